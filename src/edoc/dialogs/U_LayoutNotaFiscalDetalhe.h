#pragma once

// The invoice layout editor: names a layout and opens the layout designer on its report
// template, over the invoice, its items and the VAT withholding receipt the layouts print.
// The template is kept in KEVRA_FIS.LAYOUT_NOTA_FISCAL.LAYOUT in the report engine's JSON
// format, found by the layout's description.

#include "framework/C_DetailGrid5.h"

class TDBEdit;
class TDataSet;
class TDataSource;
class TF_LayoutDesigner;
class TGroupBox;
class TLabel;
class TQuery;
class TSpeedButton;
class TUpdateSQL;
class TppDBPipeline;
class TppReport;

class TF_LayoutNotaFiscalDetalhe : public TF_DetailGrid5 {
public:
    explicit TF_LayoutNotaFiscalDetalhe(TComponent* owner);
    ~TF_LayoutNotaFiscalDetalhe() override;
    QString ClassName() const override { return QStringLiteral("TF_LayoutNotaFiscalDetalhe"); }

    TLabel* lblCodigo = nullptr;
    TDBEdit* DBE_Codigo = nullptr;
    TLabel* lblDescricao = nullptr;
    TDBEdit* DBE_Descricao = nullptr;
    TGroupBox* GB_Layout = nullptr;
    TSpeedButton* B_AbrirArquivo = nullptr;

    TQuery* Q_NotaFiscal = nullptr;
    TDataSource* DS_NotaFiscal = nullptr;
    TQuery* Q_ItemNota = nullptr;
    TDataSource* DS_ItemNota = nullptr;
    TQuery* Q_Imprime_Comprovante_Retencao = nullptr;
    TDataSource* DS_Imprime_Comprovante_Retencao = nullptr;
    TQuery* ppQ_Reports = nullptr;
    TUpdateSQL* UPD_ppQ_Reports = nullptr;
    TDataSource* DS_ppQ_Reports = nullptr;

    // While the designer is open, the designer and the report being designed.
    TF_LayoutDesigner* RB_Designer = nullptr;
    TppReport* CurrentReport = nullptr;

    // Binds the description and key edits to the list screen's records.
    void ConectaDados(TDataSource* dados);

    void B_AbrirArquivoClick(TObject* Sender);
    void DesignReport();
    void LoadReport();
    void NewReport();
    void AtualizaQuerysReport();
    void DestroiFonteDados();
    void DesignerClose(TObject* Sender, TCloseAction& Action);
    void ppQ_ReportsAfterPost(TDataSet* DataSet);
    void FormClose(TObject* Sender, TCloseAction& Action) override;

    // The run-time pipelines, nullptr while the designer was never opened.
    TppDBPipeline* RBpp_NotaFiscal = nullptr;
    TppDBPipeline* RBpp_ItemNota = nullptr;
    TppDBPipeline* RBpp_Imprime_Comprovante_Retencao = nullptr;
    // The designer's preview: the invoice whose data the report is shown on.
    void PreparaNota(int idNotaFiscal);

private:
    TDataSource* dados_ = nullptr;
    bool transacaoPropria_ = false;
};

extern TF_LayoutNotaFiscalDetalhe* F_LayoutNotaFiscalDetalhe;
