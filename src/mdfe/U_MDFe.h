#pragma once

// The manifest list: the manifests of one emitter over KEVRA_FIS.V_MDFE, filtered by company,
// period, situation, driver, number, vehicle, embarked document and access key, with the
// weight panel of the current manifest and a tick column. The list query is also the header
// record the manifest editor edits, so its writer, new-record defaults, checks before posting,
// release and reopening live here, together with the look-up routines every manifest dialog
// calls through F_MDFe.

#include <QString>
#include <QVariant>

#include "framework/C_EntryGrid5.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/VclTypes.h"

class TCheckBox;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;
class TDataSource;
class TDateTimePicker;
class TEdit;
class TGroupBox;
class TLabel;
class TNumEdit;
class TPanel;
class TQuery;
class TSpeedButton;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
class TF_MDFeDetalhe;

class TF_MDFe : public TF_EntryGrid5 {
public:
    explicit TF_MDFe(TComponent* owner);
    ~TF_MDFe() override;
    QString ClassName() const override { return QStringLiteral("TF_MDFe"); }

    // Filter panel.
    TPanel* pnlFiltro = nullptr;
    TLabel* lblEmpresa = nullptr;
    TLabel* lblSemEmpresa = nullptr;
    TDBLookupComboBox* dblEmpresa = nullptr;
    TQuery* Q_Empresa = nullptr;
    TDataSource* DS_Empresa = nullptr;
    TQuery* Q_Parametros = nullptr;
    TLabel* lblEmitente = nullptr;
    TNumEdit* edtEmitente = nullptr;
    TSpeedButton* b_emitente = nullptr;
    TLabel* lblEmitenteNome = nullptr;
    TLabel* lblMotorista = nullptr;
    TNumEdit* edtMotorista = nullptr;
    TSpeedButton* btnMotorista = nullptr;
    TLabel* txtMotorista = nullptr;
    TLabel* lblMDFe = nullptr;
    TNumEdit* edtMDFe = nullptr;
    TSpeedButton* btnMDFe = nullptr;
    TLabel* txtMDFe = nullptr;
    TLabel* lblVeiculo = nullptr;
    TNumEdit* edtVeiculo = nullptr;
    TSpeedButton* btnVeiculo = nullptr;
    TLabel* txtVeiculo = nullptr;
    TLabel* lblCTeEmbarcado = nullptr;
    TNumEdit* edtCTeEmbarcado = nullptr;
    TLabel* lblChaveAcesso = nullptr;
    TEdit* Edt_ChaveAcesso = nullptr;
    TCheckBox* ckbPeriodo = nullptr;
    TDateTimePicker* edtDataInicial = nullptr;
    TDateTimePicker* edtDataFinal = nullptr;
    TGroupBox* gbSituacao = nullptr;
    TCheckBox* ckbAbertos = nullptr;
    TCheckBox* ckbEmitidos = nullptr;
    TCheckBox* ckbDenegados = nullptr;
    TCheckBox* ckbCancelados = nullptr;
    TCheckBox* ckbEncerrados = nullptr;

    // The list.
    TcxGrid* grdMDFe = nullptr;
    TcxGridDBTableView* grdMDFeDBTableView1 = nullptr;
    TcxGridDBColumn* grdMDFeDBTableView1SELECAO = nullptr;
    TPanel* pnlSelecao = nullptr;
    TSpeedButton* b_SelecionarTodos = nullptr;
    TSpeedButton* b_DesmarcarTodos = nullptr;
    TSpeedButton* b_InverterSelecao = nullptr;

    // Weight panel.
    TGroupBox* gbPeso = nullptr;
    TLabel* lblPesoTotal = nullptr;
    TLabel* lblPesoTotalKG = nullptr;
    TLabel* lblCapacidade = nullptr;
    TLabel* lblCapacidadeKG = nullptr;
    TLabel* lblCapacidadeTolerancia = nullptr;
    TLabel* lblCapacidadeToleranciaKG = nullptr;
    TLabel* lblCapacidadeToleranciaPercentual = nullptr;
    TLabel* lblPesoExcedido = nullptr;
    TLabel* lblPesoExcedidoKG = nullptr;

    TQuery* Q_Aux = nullptr;

    // Work on the ticked manifests.
    TSpeedButton* B_Edoc = nullptr;
    TSpeedButton* bExportarXML = nullptr;
    TSpeedButton* btnEventoCondutor = nullptr;

    // Look-up routines of the manifest dialogs.
    void ApertaF3(Word Key, TSpeedButton* btnPesquisa);
    void btnPesquisa(const QString& SQL, TDBEdit* DBEdit, bool ExecOnExit);
    void DBEditOnExit(const QString& tabela, const QString& campo, const QString& chave, const QString& criterio,
                      const QVariant& valor, TDBText* DBText, const QString& vSQL);
    bool validaEmpresaEmitente();
    void validarEmitenteTerceiro(double codigo_emitente);
    // A manifest is made and handed over for one company: with none chosen the user is asked for
    // one and true is returned.
    bool recusaSemEmpresa();
    QString BuscaGTINProduto(int vCodigoEmpresa, const QString& vCodigoProduto);
    // The shared search dialog (style pgWordSearch, no order field): the chosen value, null when
    // the user cancels.
    QVariant pesquisar(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator);
    // The search of active drivers (employees of the configured driver function).
    QVariant PesquisaMotorista();
    // The outside carriers (registered carriers whose CNPJ is no company's) that emit the
    // manifests chosen by `condicao`, a constant condition on m.ID_MDFE that may bind :ID_MDFE.
    QVariantList TransportadorasTerceiras(const QString& condicao, const QVariant& id_mdfe = QVariant());

    // Release ('F') and reopening ('R') of a manifest, with the release checks.
    void fecharReabrirMDFe(const QString& Operacao, int id_mdfe);
    void validaContratante();
    void validaAverbacao();

    // Points F_MDFe, F_MDFeDetalhe and the editor's dialogs at this list's own before its
    // editor, its dialogs or the event screen work: with two lists open each keeps its own.
    void ativar();
    // The one manifest editor of this list: made on the first call, freed with the list.
    TF_MDFeDetalhe* Editor();

    // Ticks.
    void SelecionarMDFes(int selecao);
    void InverterSelecao();

    // Handlers.
    void FormShow(TObject* Sender) override;
    void MainTableAfterOpen(TDataSet* DataSet) override;
    void MainTableAfterPost(TDataSet* DataSet) override;
    void MainTableBeforeOpen(TDataSet* DataSet);
    void MainTableAfterInsert(TDataSet* DataSet);
    void MainTableBeforePost(TDataSet* DataSet);
    void MainTableAfterScroll(TDataSet* DataSet);
    void B_LocalizaClick(TObject* Sender) override;
    void B_NovoClick(TObject* Sender);
    void B_AlteraClick(TObject* Sender) override;
    void B_ExcluiClick(TObject* Sender) override;
    void B_EdocClick(TObject* Sender);
    void bExportarXMLClick(TObject* Sender);
    void btnEventoCondutorClick(TObject* Sender);
    void dblEmpresaCloseUp(TObject* Sender);
    void ckbPeriodoClick(TObject* Sender);
    void ckbSituacaoClick(TObject* Sender);
    void Edt_ChaveAcessoExit(TObject* Sender);
    void b_emitenteClick(TObject* Sender);
    void edtEmitenteExit(TObject* Sender);
    void btnMotoristaClick(TObject* Sender);
    void edtMotoristaExit(TObject* Sender);
    void btnVeiculoClick(TObject* Sender);
    void edtVeiculoExit(TObject* Sender);
    void btnMDFeClick(TObject* Sender);
    void edtMDFeExit(TObject* Sender);
    void grdMDFeDBTableView1CustomDrawCell(int record, bool selected, TColor& fontColor);
    void AtualizarDemonstrativoPeso();

private:
    int QuantidadeSelecionados();
    QVariantList idsSelecionados();
    void exportarXML(const QString& pasta, int quantidade);
    void postarLinhaEmEdicao();
    QString PastaTemporaria();
    void lerParametrosEmpresa();
    QVariant empresaEscolhida() const;
    // A company is chosen (the host's current company may be one the user is not permitted).
    bool empresaInformada() const;
    TCheckBox* caixaDaSituacao(const QString& descricao) const;
    bool somenteSelecaoAlterada() const;
    void recusaSeAlteradoPorOutros();
    bool emitentePermiteEdicao(bool novo);
    void poeCodigo(const QVariant& codigo, TNumEdit* edit, void (TF_MDFe::*saida)(TObject*));
    QVariantList idsMostrados();

    TF_MDFeDetalhe* editor_ = nullptr;
    bool postandoSelecao_ = false;
    bool haviaPendentes_ = false;
};

extern TF_MDFe* F_MDFe;

// A text as a string list gives it back: its lines joined by CR LF, one after the last.
QString TextoEmLinhasCRLF(const QString& texto);
