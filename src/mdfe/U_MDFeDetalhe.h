#pragma once

// The manifest editor: one MDF-e manifest, its header bound to the list's current row (the
// list's MainTable is the editor's MainTable) and its children in queries of its own, one per
// page. Child rows edited in the detail dialogs are saved by those dialogs; rows the editor
// makes itself (bulk insertions, data copied from CT-e, rows typed into grids) are written the
// moment they are posted or deleted.

#include <functional>

#include <QString>
#include <QVariant>

#include "framework/C_DetailGrid5.h"
#include "platform/vcl/VclTypes.h"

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
class TF_MDFe;
class TF_MDFeDetalheDocCt;
class TF_MDFeDetalheDocCte;
class TF_MDFeDetalheDocNfe;
class TF_MDFeDetalheLacre;
class TF_MDFeDetalheMotorista;
class TF_MDFeDetalheSeguro;
class TF_MDFeDetalheValePedagio;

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
    // Points F_MDFeDetalhe and the seven dialogs' global variables at this editor's own, so
    // the dialogs that look the editor up through them find this one.
    void ativar();
    // The list this editor edits the rows of.
    TF_MDFe* Lista() const { return lista_; }

    // Handlers (record and header).
    void FormShow(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action) override;
    void B_NovoClick(TObject* Sender) override;
    void B_GravaClick(TObject* Sender) override;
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
    // Position 1 is the traction vehicle, 2 to 4 the trailers "Reboque 1" to "Reboque 3".
    TDBEdit* edtVeiculo = nullptr;
    TDBEdit* edtVeiculo2 = nullptr;
    TDBEdit* edtVeiculo3 = nullptr;
    TDBEdit* edtVeiculo4 = nullptr;
    TSpeedButton* btnVeiculo = nullptr;
    TSpeedButton* btnVeiculo2 = nullptr;
    TSpeedButton* btnVeiculo3 = nullptr;
    TSpeedButton* btnVeiculo4 = nullptr;
    TDBEdit* DBEditRNTRC = nullptr;
    TLabel* txtRNTRC = nullptr;
    TPageControl* pgcMotoristaCiot = nullptr;
    TTabSheet* tabMotorista = nullptr;
    TTabSheet* tabCIOT = nullptr;
    TcxGrid* grdMotorista = nullptr;
    TcxGridDBTableView* grdMotoristaDBTableView1 = nullptr;
    TSpeedButton* btnInserirMot = nullptr;
    TSpeedButton* btnAlterarMotorista = nullptr;
    TSpeedButton* btnExcluiMot = nullptr;
    TcxGrid* grdCiot = nullptr;
    TcxGridDBTableView* grdCiotDBTableView1 = nullptr;
    TSpeedButton* btnInserirCiot = nullptr;
    TSpeedButton* btnExcluirCiot = nullptr;
    TQuery* Q_Motorista = nullptr;
    TUpdateSQL* UpdateSQL_Motorista = nullptr;
    TDataSource* DS_Motorista = nullptr;
    TQuery* Q_MDfeCiot = nullptr;
    TUpdateSQL* UpdateSQL_MDfeCiot = nullptr;
    TDataSource* DS_MDfeCiot = nullptr;
    TQuery* q_validaCiot = nullptr;
    TQuery* Q_BuscaVeiculo = nullptr;
    // Cargo fields of "Dados".
    TDBEdit* edtProdutoPredominante = nullptr;
    TSpeedButton* btnProdutoPredominante = nullptr;
    TDBEdit* edtProdutoPredominanteDesc = nullptr;
    TDBEdit* edtClassificacaoFiscal = nullptr;
    TSpeedButton* btnClassificacaoFiscal = nullptr;
    TDBText* txtDescricaoClassificacao = nullptr;
    TDBText* txtCodigoNCM = nullptr;
    TDBEdit* edtGTIN = nullptr;
    TDBLookupComboBox* cbxTipoCarga = nullptr;
    TDBEdit* edtCEPInicial = nullptr;
    TSpeedButton* btnCEP_INICIAL = nullptr;
    TDBEdit* edtCEPFinal = nullptr;
    TSpeedButton* btnCEPFinal = nullptr;
    void criarTransporte();
    // At every showing, after the header is open and the pages made current.
    void abrirTransporte();
    // Opening the page "Transporte" (also after a load or trip brought vehicles).
    void transporteAoAbrir();
    void pgcTransporteChange(TObject* Sender);
    void edtVeiculoEnter(TObject* Sender);
    // The traction vehicle's exit step.
    void edtVeiculoExit(TObject* Sender);
    void edtVeiculo2Exit(TObject* Sender);
    void edtVeiculo3Exit(TObject* Sender);
    void edtVeiculo4Exit(TObject* Sender);
    void btnVeiculoClick(TObject* Sender);
    void btnVeiculo2Click(TObject* Sender);
    void btnVeiculo3Click(TObject* Sender);
    void btnVeiculo4Click(TObject* Sender);
    // The codes held by the positions other than `posicao`, joined with commas ("0" for none).
    QString VeiculosInformados(int posicao);
    void btnInserirMotClick(TObject* Sender);
    void btnAlterarMotoristaClick(TObject* Sender);
    void btnExcluiMotClick(TObject* Sender);
    void Q_MotoristaAfterOpen(TDataSet* DataSet);
    void Q_MotoristaNewRecord(TDataSet* DataSet);
    void Q_MotoristaBeforePost(TDataSet* DataSet);
    void btnInserirCiotClick(TObject* Sender);
    void btnExcluirCiotClick(TObject* Sender);
    void Q_MDfeCiotAfterOpen(TDataSet* DataSet);
    void Q_MDfeCiotNewRecord(TDataSet* DataSet);
    void Q_MDfeCiotBeforeEdit(TDataSet* DataSet);
    void btnProdutoPredominanteClick(TObject* Sender);
    // The product edit's exit step.
    void edtProdutoPredominanteExit(TObject* Sender);
    void HabilitarDadosProduto(bool habilitar);
    void btnClassificacaoFiscalClick(TObject* Sender);
    void edtClassificacaoFiscalExit(TObject* Sender);
    void btnCEP_INICIALClick(TObject* Sender);
    void btnCEPFinalClick(TObject* Sender);
    void edtCEPInicialExit(TObject* Sender);
    void edtCEPFinalExit(TObject* Sender);

    // Toll vouchers, route, contractors, insurance and freight payment (U_MDFeDetalhe_Percurso.cpp)
    TTabSheet* tabValePedagio = nullptr;
    TTabSheet* tabPercurso = nullptr;
    TTabSheet* tabContratante = nullptr;
    TTabSheet* tabSeguro = nullptr;
    TTabSheet* tabPagamentoFrete = nullptr;
    TcxGrid* grdValePedagio = nullptr;
    TcxGridDBTableView* grdValePedagioDBTableView1 = nullptr;
    TSpeedButton* btnInserirValePedagio = nullptr;
    TSpeedButton* btnAlterarValePedagio = nullptr;
    TSpeedButton* btnExcluirValePedagio = nullptr;
    TcxGrid* grdPercurso = nullptr;
    TcxGridDBTableView* grdPercursoDBTableView1 = nullptr;
    TSpeedButton* btnInserirPercurso = nullptr;
    TSpeedButton* btnExcluirPercurso = nullptr;
    TcxGrid* grdContratante = nullptr;
    TcxGridDBTableView* grdContratanteDBTableView1 = nullptr;
    TSpeedButton* btnInserirContratante = nullptr;
    TSpeedButton* btnExcluirContratante = nullptr;
    TcxGrid* grdSeguro = nullptr;
    TcxGridDBTableView* grdSeguroDBTableView1 = nullptr;
    TSpeedButton* btnInserirSeguro = nullptr;
    TSpeedButton* btnAlterarSeguro = nullptr;
    TSpeedButton* btnExcluirSeguro = nullptr;
    TcxGrid* grdPagamentoFrete = nullptr;
    TcxGridDBTableView* grdPagamentoFreteDBTableView1 = nullptr;
    TSpeedButton* B_AddPagFrete = nullptr;
    TSpeedButton* B_ModPagFrete = nullptr;
    TSpeedButton* B_ExcluiPagFrete = nullptr;
    TQuery* Q_ValePedagio = nullptr;
    TUpdateSQL* UpdateSQL_ValePedagio = nullptr;
    TDataSource* DS_ValePedagio = nullptr;
    TQuery* Q_Percurso = nullptr;
    TUpdateSQL* UpdateSQL_Percurso = nullptr;
    TDataSource* DS_Percurso = nullptr;
    TQuery* Q_Contratante = nullptr;
    TUpdateSQL* UpdateSQL_Contratante = nullptr;
    TDataSource* DS_Contratante = nullptr;
    TQuery* Q_mdfe_seguro = nullptr;
    TUpdateSQL* UpdateSQL_Seguro = nullptr;
    TDataSource* DS_mdfe_seguro = nullptr;
    TQuery* Q_PagamentoFrete = nullptr;
    TUpdateSQL* UpdateSQL_PagamentoFrete = nullptr;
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
    void btnInserirValePedagioClick(TObject* Sender);
    void btnAlterarValePedagioClick(TObject* Sender);
    void btnExcluirValePedagioClick(TObject* Sender);
    void Q_ValePedagioNewRecord(TDataSet* DataSet);
    void Q_ValePedagioAfterOpen(TDataSet* DataSet);
    void btnInserirPercursoClick(TObject* Sender);
    void btnExcluirPercursoClick(TObject* Sender);
    void Q_PercursoNewRecord(TDataSet* DataSet);
    void btnInserirContratanteClick(TObject* Sender);
    void btnExcluirContratanteClick(TObject* Sender);
    void Q_ContratanteAfterOpen(TDataSet* DataSet);
    void Q_ContratanteNewRecord(TDataSet* DataSet);
    void Q_ContratanteBeforePost(TDataSet* DataSet);
    void btnInserirSeguroClick(TObject* Sender);
    void btnAlterarSeguroClick(TObject* Sender);
    void btnExcluirSeguroClick(TObject* Sender);
    void Q_mdfe_seguroAfterOpen(TDataSet* DataSet);
    void Q_mdfe_seguroNewRecord(TDataSet* DataSet);
    void Q_mdfe_seguroBeforePost(TDataSet* DataSet);
    void B_AddPagFreteClick(TObject* Sender);
    void B_ModPagFreteClick(TObject* Sender);
    void B_ExcluiPagFreteClick(TObject* Sender);
    void Q_PagamentoFreteNewRecord(TDataSet* DataSet);
    void Q_PagamentoFreteBeforePost(TDataSet* DataSet);
    void Q_PagamentoFreteBeforeDelete(TDataSet* DataSet);

private:
    // Shared by the transport and route pages (U_MDFeDetalhe_Transporte.cpp).
    // Saves the header before a child action: while it is new, or (todoEstado) also while
    // it is being changed; the header is in editing afterwards.
    void gravaCabecalhoAntes(bool todoEstado);
    QVariant idMdfe() const;
    TField* cabecalho(const QString& coluna) const;
    // Stores a header column, putting the header into editing only when the value changes.
    void poeCabecalho(const QString& coluna, const QVariant& valor);
    TSpeedButton* botaoTransporte(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                                  int width);
    TcxGridDBTableView* gradeTransporte(QWidget* parent, const QString& name, TDataSource* source, TcxGrid** grid);
    void reabreFilho(TQuery* query);
    // The shared search dialog in word-search style; the chosen row's result column or null.
    QVariant pesquisaTransporte(const QString& sql, int resultado, int campo, int operador);
    // Vehicles.
    bool veiculoExitPosicao(int posicao);
    void limpaVeiculo(int posicao, bool codigo);
    void mostraVeiculo(int posicao, bool mostrar);
    void habilitaReboques(bool habilitar);
    void trocaMotoristaDoVeiculo(const QVariant& codigo);
    void pesquisaVeiculo(int posicao);
    TDBEdit* edicaoVeiculo(int posicao) const;
    TSpeedButton* botaoVeiculo(int posicao) const;
    QWidget* pnlVeiculoDados[4] = {};
    void pesquisaCEP(TDBEdit* edit, const QString& colunaUF);
    void verificaCEP(TDBEdit* edit);
    // Route and freight payment.
    void editaPagamento(int operacao);
    void habilitaPagamento();
    void validaContrato();

private:
    void criarLookups();
    void criarTopo();
    void criarDados();
    void criarDocumentos();
    void criarTotais();
    void criarObservacao();
    void criarValidacoes();
    void criarDialogos();
    void destruirDialogos();
    void ligarCabecalho();
    void posicionarUFs();
    void habilitarFilhos(QWidget* container, bool habilitar);
    TField* cabecalho(const char* nome) const;
    bool cabecalhoEmEdicao() const;
    // A header-level save the child actions run first: the save, then editing again.
    void gravarCabecalho();
    // Writes a row the editor posted itself at once, outside any transaction.
    static void gravarLinha(TQuery* query);
    int modeloDaAba() const;
    TF_DetailGrid5* dialogoDaAba(int aba) const;
    void validarVinculo(TDataSet* DataSet);
    void incluirRomaneio(int sequencialRomaneio);
    void incluirViagem(int idCteViagem);
    // `trazidoPor`: 'R' a load, 'V' a trip.
    void incluirMotorista(TQuery* origem, const QString& trazidoPor);
    void excluirEmGrupo(const QString& pergunta, const QString& naoEncontrado, const std::function<bool()>& exclui);
    void aposExclusaoEmGrupo();
    void importarSeguros(const QVariant& idMdfe);
    struct Totais {
        int cte = 0, ct = 0, nfe = 0, nf = 0;
        double valor = 0, peso = 0;
    };
    Totais lerTotais();
    void gravarContagens(const Totais& t);

    TDataSource* fonteCabecalho_ = nullptr;
    bool mostrando_ = false;
    TF_MDFe* lista_ = nullptr;
    TF_MDFeDetalheDocCte* dialogoDocCte_ = nullptr;
    TF_MDFeDetalheDocCt* dialogoDocCt_ = nullptr;
    TF_MDFeDetalheDocNfe* dialogoDocNfe_ = nullptr;
    TF_MDFeDetalheMotorista* dialogoMotorista_ = nullptr;
    TF_MDFeDetalheValePedagio* dialogoValePedagio_ = nullptr;
    TF_MDFeDetalheLacre* dialogoLacre_ = nullptr;
    TF_MDFeDetalheSeguro* dialogoSeguro_ = nullptr;
};

extern TF_MDFeDetalhe* F_MDFeDetalhe;
