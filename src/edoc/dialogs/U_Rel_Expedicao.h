#pragma once

// The loading list ("Romaneio para Carregamento"): the romaneios of a company and period, of
// which the user selects some and prints, per romaneio, shipping place, packaging type and
// order, the products to load with their quantities and the per-place product summaries; in
// bands on the preview (from "&Visualiza" and "&Imprime"), or as text on a dot-matrix printer
// ("&Matricial"). With more than one romaneio selected the shipment summary by product follows,
// previewed or, from "&Imprime", printed with the print dialog's printer and copies.
//
// The receipts choice of the native centre runs it headless: carregaFShow(nullptr),
// executaPesquisa(nullptr, company, date, date) with the romaneios written under key 12 of
// KEVRA.CLAUSULA_IN, b_selecionaClick(nullptr), then a click of B_Visualiza.

#include "framework/C_Print_Form.h"

class TCheckBox;
class TDBGrid;
class TDBLookupComboBox;
class TDataSource;
class TDateTimePicker;
class TLabel;
class TQuery;
class TSpeedButton;
class TppDBPipeline;
class TppReport;
namespace report {
class Band;
class Label;
class TRDprint;
}  // namespace report

class TF_Rel_Expedicao : public TF_Print_Form {
public:
    explicit TF_Rel_Expedicao(TComponent* owner);
    ~TF_Rel_Expedicao() override;
    QString ClassName() const override { return QStringLiteral("TF_Rel_Expedicao"); }

    TDBLookupComboBox* combo_empresas = nullptr;
    TDateTimePicker* AdrockDateTimeEdit1 = nullptr;
    TDateTimePicker* AdrockDateTimeEdit2 = nullptr;
    TSpeedButton* b_executa = nullptr;
    TCheckBox* CheckBox1 = nullptr;  // "Não Expedidos"
    TCheckBox* CheckBox2 = nullptr;  // "Expedidos"
    TCheckBox* cbxResumoLinha = nullptr;
    TCheckBox* chkOrdenarResumo = nullptr;
    TCheckBox* chkPreferenciasLinha = nullptr;
    TCheckBox* CHK_ImprimirPorPedido = nullptr;
    TDBGrid* DBGrid1 = nullptr;
    TSpeedButton* b_seleciona = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;  // "&Matricial"

    TQuery* Q_Empresa = nullptr;
    TDataSource* DS_Empresa = nullptr;
    TQuery* Q_Romaneio = nullptr;
    TDataSource* DS_Romaneio = nullptr;
    TQuery* Q_Relatorio = nullptr;
    TDataSource* DS_Relatorio = nullptr;
    TQuery* Q_ResumoLocalEmbarque = nullptr;
    TDataSource* DS_ResumoLocalEmbarque = nullptr;
    TQuery* Q_ResumoDataProducao = nullptr;
    TDataSource* DS_ResumoDataProducao = nullptr;
    TQuery* Q_ResumoAbate = nullptr;
    TDataSource* DS_ResumoAbate = nullptr;

    TppDBPipeline* ppRelatorio = nullptr;
    TppDBPipeline* ppResumoLocalEmbarque = nullptr;
    TppDBPipeline* ppResumoDataProducao = nullptr;
    TppDBPipeline* ppResumoAbate = nullptr;
    TppReport* ppRpt_Romaneio_Carregamento = nullptr;
    report::TRDprint* RDprint1 = nullptr;

    // The selected romaneio numbers joined by "," in list order.
    QString clausula_in;

    void FormShow(TObject* Sender) override;
    void carregaFShow(TObject* Sender);
    void executaPesquisa(TObject* Sender, int codigo_empresa, const QString& dt_ini, const QString& dt_fim);
    void b_executaClick(TObject* Sender);
    void b_selecionaClick(TObject* Sender);
    void combo_empresasClick(TObject* Sender);
    void B_VisualizaClick(TObject* Sender) override;
    void B_ImprimeClick(TObject* Sender) override;
    void SpeedButton1Click(TObject* Sender);

    // The print queue of the dot-matrix printer: the installation's setting; empty shows the
    // text job on the preview.
    static QString impressoraMatricial();

private:
    void criaRelatorio();
    void registraSelecionados();
    QList<int> selecionados() const;
    void relatorioInicio();
    void cabecalhoLocal(report::Band* band, bool& imprime);
    void rodapeEmbalagem(report::Band* band, bool& imprime);
    void cabecalhoPedido(report::Band* band, bool& imprime);
    void rodapeRomaneio(report::Band* band, bool& imprime);
    void abreResumoLocal(const QVariant& local, const QVariant& romaneio, const QString& tipoEmbalagem);
    void verificaPesosZerados();

    QString TextoSQL;
    QString sql_original;
    double habilitaPEPS = 0;
    double pedidoExpedido = 0;
    QVariant ultimoLocal, ultimoRomaneio;
    QString ultimaEmbalagem;
    int ultimoPEPS = 0;
};

extern TF_Rel_Expedicao* F_Rel_Expedicao;
