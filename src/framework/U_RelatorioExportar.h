#pragma once

// The export chooser of the report screens: a format (workbook or PDF) and a file name.

#include "TForm.h"

class TComboBox;
class TEdit;
class TLabel;
class TPanel;
class TQuery;
class TSaveDialog;
class TSpeedButton;
class TppReport;

class TF_RelatorioExportar : public TForm {
public:
    explicit TF_RelatorioExportar(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_RelatorioExportar"); }

    TPanel* ToolBar1 = nullptr;
    TSpeedButton* B_Localiza = nullptr;
    TSpeedButton* b_detalhe = nullptr;
    TSpeedButton* b_imprime = nullptr;
    TLabel* Label2 = nullptr;
    TComboBox* cxComboFormaExportar = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* caminho = nullptr;
    TSpeedButton* b_arquivo = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;

    TQuery* Q_Registro = nullptr;
    TppReport* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void b_arquivoClick(TObject* Sender);
    void B_LocalizaClick(TObject* Sender);
};

extern TF_RelatorioExportar* F_RelatorioExportar;
