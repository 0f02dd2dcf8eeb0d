#pragma once

// The base of the module's report screens: parameters on the form, preview, print and
// export buttons, and the exports of a query to a workbook or a CSV file and of a report
// to a PDF file.

#include <QString>

#include "platform/vcl/Events.h"
#include "platform/vcl/TForm.h"

class TDataSet;
class TPanel;
class TPrintDialog;
class TQuery;
class TSpeedButton;
class TppReport;
class TsiLang;
namespace report {
class Report;
}

class TF_Print_Form5 : public TForm {
public:
    explicit TF_Print_Form5(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Print_Form5"); }

    TPanel* ToolBar1 = nullptr;
    TSpeedButton* B_Visualiza = nullptr;
    TSpeedButton* B_Imprime = nullptr;
    TSpeedButton* B_Exportar = nullptr;
    TSpeedButton* B_Envia = nullptr;
    TSpeedButton* B_Sair = nullptr;
    TPrintDialog* PrintDialog1 = nullptr;
    TsiLang* siLang_F_Print_Form5 = nullptr;

    // For derived screens; the base does not read them.
    TQuery* MainTable = nullptr;
    TppReport* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    QString forma_exportar;
    QString caminho;

    void Preview(TObject* Sender, report::Report* Report);
    void exportar_excel(TDataSet* Q_Registro, const QString& caminho, int NumeroTotalColunas);
    void exportar_excel2(TDataSet* Q_Registro, const QString& caminho);
    void exportar_excel_filtro_fields(TDataSet* Q_Registro, const QString& pFields, const QString& caminho);
    void exportar_csv_filtro_fields(TDataSet* DataSet, const QString& caminho, const QString& pJsonArrayStr);
    void exportar_pdf(TppReport* ppRelatorio, const QString& caminho);
    void exportar_relatorio(TQuery* Q_Registro, TppReport* ppRelatorio, int NumeroTotalColunas);

    virtual void FormCreate(TObject* Sender);
    virtual void FormKeyPress(TObject* Sender, QChar& Key);
    virtual void FormShow(TObject* Sender);
    virtual void B_VisualizaClick(TObject* Sender);
    virtual void B_ImprimeClick(TObject* Sender);
    void B_ConfiguraClick(TObject* Sender);
    void B_SairClick(TObject* Sender);
    void ToolButton6Click(TObject* Sender);

private:
    // No when the user keeps the existing file.
    bool podeSobrescrever(const QString& arquivo);
    // pFields null: every field.
    void exportaPlanilha(TDataSet* Q_Registro, const QString& caminho, const QString* pFields);
    // Writes the workbook, offers to show it and reports any failure instead of raising.
    void exportaPlanilhaConcluida(TDataSet* Q_Registro, const QString& caminho, const QString* pFields);
    void abrePlanilha(const QString& caminho);

    bool BotaoClicado = false;
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;
};

extern TF_Print_Form5* F_Print_Form5;

// The report screens' button guard: the focused editor posts its text, a click that comes
// while the previous one still runs does nothing, and the flag clears also on error.
void ExecutaBotaoGuardado(TForm* form, bool& BotaoClicado, TObject* Sender, const TNotifyEvent& evento);

// After pending messages: keeps the handlers the derived screen bound to the preview and
// print buttons and binds both buttons to the guard.
void InstalaGuardaBotoes(TForm* form, TSpeedButton* visualiza, TSpeedButton* imprime, bool& BotaoClicado,
                         TNotifyEvent& EventoVisualizaFilho, TNotifyEvent& EventoImprimeFilho);
