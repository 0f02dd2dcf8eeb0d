#pragma once

// The manifest editor: one MDF-e manifest, its header bound to the list's current row (the
// list's MainTable is the editor's MainTable) and its children in queries of its own, one per
// page. Child rows edited in the detail dialogs are saved by those dialogs; rows the editor
// makes itself (bulk insertions, data copied from CT-e, rows typed into grids) are written the
// moment they are posted or deleted.

#include <QString>
#include <QVariant>

#include "C_DetailGrid5.h"
#include "VclTypes.h"

class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TDBText;
class TDataSet;
class TDataSource;
class TEdit;
class TField;
class TGroupBox;
class TLabel;
class TPageControl;
class TPanel;
class TQuery;
class TSpeedButton;
class TTabControl;
class TTabSheet;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;

class TF_MDFeDetalhe : public TF_DetailGrid5 {
public:
    explicit TF_MDFeDetalhe(TComponent* owner);
    ~TF_MDFeDetalhe() override;
    QString ClassName() const override { return QStringLiteral("TF_MDFeDetalhe"); }

    TSpeedButton* b_Fechar = nullptr;

    TPanel* pnlPrincipal = nullptr;

    // Top panel: company, category, emitter with its address block, access key.
    TPanel* pnlTopo = nullptr;
    TDBLookupComboBox* lcbEmpresa = nullptr;
    TDBEdit* edtCodigoCategoria = nullptr;
    TSpeedButton* btnPesquisaCategoria = nullptr;
    TDBText* txtDescCategoria = nullptr;
    TDBEdit* edtEmitente = nullptr;
    TSpeedButton* btnPesquisaEmitente = nullptr;
    TDBText* txtEmitenteRazaoSocial = nullptr;
    TDBText* txtEmitenteCNPJ = nullptr;
    TDBText* txtEmitenteIE = nullptr;
    TDBText* txtEmitenteCEP = nullptr;
    TDBText* txtEmitenteEndereco = nullptr;
    TDBText* txtEmitenteNumero = nullptr;
    TDBText* txtEmitenteBairro = nullptr;
    TDBText* txtEmitenteMunicipio = nullptr;
    TDBText* txtEmitenteUF = nullptr;
    TDBText* txtEmitentePais = nullptr;
    TDBEdit* edtChaveAcesso = nullptr;

    TPageControl* pgcPrincipal = nullptr;
    TTabSheet* tabDados = nullptr;
    TTabSheet* tabDocumentos = nullptr;
    TTabSheet* tabTransporte = nullptr;
    TTabSheet* tabTotais = nullptr;
    TTabSheet* tabObservacao = nullptr;

    // Page "Dados": identification.
    TGroupBox* gbIdentificacao = nullptr;
    TDBEdit* dbeSerieNota = nullptr;
    TDBEdit* dbeNumeroMDFe = nullptr;
    TDBText* txtModoEmissao = nullptr;
    TDBEdit* edtDataEmissao = nullptr;
    TDBEdit* edtDataSaida = nullptr;
    TDBLookupComboBox* lcbModalidade = nullptr;
    TDBLookupComboBox* lcbTipoEmitente = nullptr;
    TDBLookupComboBox* DBLookupComboBoxtipo = nullptr;
    // The loading panel stays open for a manifest created outside the module.
    TPanel* pnlCarregamento = nullptr;
    TDBLookupComboBox* lcbUfInicial = nullptr;
    TDBLookupComboBox* lcbUfFinal = nullptr;

    // Page "Observações".
    TGroupBox* gbObservacoesGerais = nullptr;
    TDBMemo* memInformacaoComplementar = nullptr;
    TGroupBox* gbInformacoesFisco = nullptr;
    TDBMemo* memInformacaoFisco = nullptr;

    // Constant look-up lists.
    TQuery* Q_TipoEmitente = nullptr;
    TDataSource* DS_TipoEmitente = nullptr;
    TQuery* Q_Modalidade = nullptr;
    TDataSource* DS_Modalidade = nullptr;
    TQuery* Q_TipoTransportador = nullptr;
    TDataSource* DS_TipoTransportador = nullptr;
    TQuery* Q_UnidadeMedida = nullptr;
    TDataSource* DS_UnidadeMedida = nullptr;
    TQuery* Q_UFInicial = nullptr;
    TDataSource* DS_UFInicial = nullptr;
    TQuery* Q_UFFinal = nullptr;
    TDataSource* DS_UFFinal = nullptr;
    TQuery* Q_TipoCarga = nullptr;
    TDataSource* DS_TipoCarga = nullptr;
    TQuery* Q_Emitente = nullptr;

    // Page "Documentos".
    TTabControl* tbcDocumentos = nullptr;
    TcxGrid* grdDocumentos = nullptr;
    TcxGridDBTableView* grdDocumentosDBTableView1 = nullptr;
    TSpeedButton* btnInserirDoc = nullptr;
    TSpeedButton* btnAlterarDoc = nullptr;
    TSpeedButton* btnExcluirDoc = nullptr;
    TSpeedButton* btnIncluirRomaneioViagem = nullptr;
    TQuery* Q_Documentos = nullptr;
    TUpdateSQL* UpdateSQL_Documentos = nullptr;
    TDataSource* DS_Documentos = nullptr;
    TQuery* Q_ValidaDocumento = nullptr;

    // Page "Totais".
    TDBText* txtQuantidadeCTe = nullptr;
    TDBText* txtQuantidadeCT = nullptr;
    TDBText* txtQuantidadeNFe = nullptr;
    TDBText* txtQuantidadeNF = nullptr;
    TDBEdit* edtValorMerc = nullptr;
    TDBLookupComboBox* lcbUnMedida = nullptr;
    TDBEdit* edtPesoBruto = nullptr;
    TGroupBox* gbLacres = nullptr;
    TcxGrid* grdLacre = nullptr;
    TcxGridDBTableView* grdLacreDBTableView1 = nullptr;
    TSpeedButton* btnIncluirLacre = nullptr;
    TSpeedButton* btnExcluiLacre = nullptr;
    TQuery* Q_Lacre = nullptr;
    TUpdateSQL* UpdateSQL_Lacre = nullptr;
    TDataSource* DS_Lacre = nullptr;
    TQuery* Q_Totais = nullptr;

    // Edit masks of CNPJ and CPF columns of the children, read at every showing.
    QString MASK_CNPJ;
    QString MASK_CPF;
    // The traction vehicle's code as last taken.
    double veiculoOld = 0;
    // Unloading municipality of the last document row posted; a new row starts from it.
    double ultimoMunicipio = 0;

    double GeraNumeroMdfe(double vEntidade, const QString& vSerie, const QString& vEspecie);

    // Handlers (record and header).
    void FormShow(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action) override;
    void B_NovoClick(TObject* Sender) override;
    void b_FecharClick(TObject* Sender);
    void edtEmitenteExit(TObject* Sender);
    void edtEmitenteKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void btnPesquisaEmitenteClick(TObject* Sender);
    void edtCodigoCategoriaExit(TObject* Sender);
    void edtCodigoCategoriaKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void btnPesquisaCategoriaClick(TObject* Sender);
    void CarregarDadosEmitente();
    void AtualizarSituacaoTela();
    void HabilitarControles(QWidget* container, bool habilitar);
    void pgcPrincipalChange(TObject* Sender);

    // Handlers (documents, loads and totals).
    void tbcDocumentosChange(TObject* Sender);
    void ConfigurarGridDocumentos();
    void btnInserirDocClick(TObject* Sender);
    void btnAlterarDocClick(TObject* Sender);
    void btnExcluirDocClick(TObject* Sender);
    void btnIncluirRomaneioViagemClick(TObject* Sender);
    void Q_DocumentosAfterOpen(TDataSet* DataSet);
    void Q_DocumentosNewRecord(TDataSet* DataSet);
    void Q_DocumentosBeforePost(TDataSet* DataSet);
    void IncluirDocumentosRomaneioViagem(int numero);
    void ExcluirDocumentosRomaneio(int sequencialRomaneio);
    void ExcluirDocumentosViagem(int idCteViagemPedido);
    void ImportarDadosCTe();
    void AtualizarTotais();
    void AbrirTotais();
    void btnIncluirLacreClick(TObject* Sender);
    void btnExcluiLacreClick(TObject* Sender);
    void Q_LacreNewRecord(TDataSet* DataSet);

    // Vehicles, drivers, CIOT and cargo (U_MDFeDetalhe_Transporte.cpp)
    // Built by criarTransporte: the sub-pages of "Transporte" and the cargo fields of "Dados".
    TPageControl* pgcTransporte = nullptr;
    TTabSheet* tabVeiculo = nullptr;
    TTabSheet* tabCIOT = nullptr;
    TQuery* Q_Motorista = nullptr;
    TDataSource* DS_Motorista = nullptr;
    TQuery* Q_MDfeCiot = nullptr;
    TDataSource* DS_MDfeCiot = nullptr;
    TQuery* q_validaCiot = nullptr;
    TQuery* Q_BuscaVeiculo = nullptr;
    TDBEdit* edtProdutoPredominante = nullptr;
    void criarTransporte();
    // At every showing, after the header is open and the pages made current.
    void abrirTransporte();
    // Opening the page "Transporte" (also after a load or trip brought vehicles).
    void transporteAoAbrir();
    // The product edit's exit step.
    void edtProdutoPredominanteExit(TObject* Sender);
    // The traction vehicle's exit step.
    void edtVeiculoExit(TObject* Sender);

    // Toll vouchers, route, contractors, insurance and freight payment (U_MDFeDetalhe_Percurso.cpp)
    TTabSheet* tabValePedagio = nullptr;
    TTabSheet* tabPercurso = nullptr;
    TTabSheet* tabContratante = nullptr;
    TTabSheet* tabSeguro = nullptr;
    TTabSheet* tabPagamentoFrete = nullptr;
    TQuery* Q_ValePedagio = nullptr;
    TDataSource* DS_ValePedagio = nullptr;
    TQuery* Q_Percurso = nullptr;
    TDataSource* DS_Percurso = nullptr;
    TQuery* Q_Contratante = nullptr;
    TDataSource* DS_Contratante = nullptr;
    TQuery* Q_mdfe_seguro = nullptr;
    TDataSource* DS_mdfe_seguro = nullptr;
    TQuery* Q_PagamentoFrete = nullptr;
    TDataSource* DS_PagamentoFrete = nullptr;
    TQuery* Q_ValidaSeguro = nullptr;
    TQuery* Q_ValidaAverbacao = nullptr;
    TQuery* q_validaContratante = nullptr;
    void criarPercurso();
    void abrirPercurso();
    // Reopens the freight payments (after a release or return, and on opening "Transporte").
    void abrirPagamentoFrete();
    // Reopens the contractor list.
    void abrirContratante();

private:
    void criarLookups();
    void criarTopo();
    void criarDados();
    void criarDocumentos();
    void criarTotais();
    void criarObservacao();
    void criarDialogos();
    void destruirDialogos();
};

extern TF_MDFeDetalhe* F_MDFeDetalhe;
