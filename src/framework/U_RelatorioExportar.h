#pragma once

// The export chooser of the report screens: a format (workbook or PDF) and a file name; the
// consultation screen's locate button saves.

#include "framework/C_Consult_Form5.h"

class TComboBox;
class TEdit;
class TLabel;
class TQuery;
class TSaveDialog;
class TSpeedButton;
class TppReport;

class TF_RelatorioExportar : public TF_Consult_Form5 {
public:
    explicit TF_RelatorioExportar(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_RelatorioExportar"); }

    TLabel* Label2 = nullptr;
    TComboBox* cxComboFormaExportar = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* caminho = nullptr;
    TSpeedButton* b_arquivo = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;

    TQuery* Q_Registro = nullptr;
    TppReport* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    void FormCreate(TObject* Sender) override;
    void FormDestroy(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void b_arquivoClick(TObject* Sender);
    void B_LocalizaClick(TObject* Sender) override;
};

extern TF_RelatorioExportar* F_RelatorioExportar;
