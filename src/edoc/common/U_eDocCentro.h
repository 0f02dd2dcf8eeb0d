#pragma once

// What the two e-document centres share: one screen whose pages list the documents another
// screen hands over (in this module the manifests of KEVRA.CLAUSULA_IN key 16), the selection
// rules, the TX2 text, the checks before each operation and the writers of the documents'
// situations. What reaches the tax authority is the transport's: the native centre
// (TF_eDoc_Nativo) drives the fiscal component, the document-manager centre (TF_eDoc) posts
// to the outside service; each implements the transport steps declared at the end of this
// class. An entry (gerenciar...) fills one page and shows the form modally. Operations act on
// the rows ticked on the active page; their progress goes to the progress log.
//
// Each page (TPaginaDocumento, U_eDocPagina.h) owns its queries, working state and routines in
// a unit of its own (U_eDocPaginaMDFe.h, U_eDocPaginaNFe.h, U_eDocPaginaDFe.h, ...); the form
// keeps the components, the lifecycle, the handlers, the services every page uses and the
// transport steps each centre implements. The mode box of the manager area (environment,
// emission mode, contingency reason, status labels) and the frame of a mode change are
// TCaixaModo's (U_eDocCaixaModo.h), held as caixaModo. The notices over the operations (TAvisosServico), the
// EPEC banner (TAvisoContingencia) and the printer preference (TPreferenciaImpressao) are
// objects of their own, each holding its components and routines; the form's handlers call them.

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "framework/C_Form5.h"
#include "platform/vcl/Colors.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/records/IImplementsEdoc.h"
#include "edoc/common/U_eDocCaixaModo.h"
#include "edoc/common/U_eDocAvisoContingencia.h"
#include "edoc/common/U_eDocAvisosServico.h"
#include "edoc/common/U_eDocPagina.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/common/U_eDocPaginaDFe.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/common/U_eDoc_NFSe.h"
#include "edoc/common/U_eDoc_PDV.h"
#include "edoc/common/U_eDocPreferenciaImpressao.h"
#include "shared/U_KEVRA.h"
#include "platform/vcl/VclTypes.h"

class TComboBox;
class TDataSet;
class TDataSource;
class TGroupBox;
class TLabel;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TQuery;
class TRichEdit;
class TSpeedButton;
class TTabSheet;
class TTimer;
class TUpdateSQL;
class TcxGridDBTableView;
class TF_eDocNFeCancelamento;
class TIdHTTP;
class TClienteManager;
class TspdMDFe;
namespace U_AverbacaoSeguro {
struct TXMLAverbacao;
}
class TSaveDialog;
struct TContextoSeguimentos;
namespace boletos {
struct PedidoGeracaoBoleto;
}

// What the cancellation dialog answered (or the caller that stands for it): the justification
// and reason, the reprint flag, the physical reception and the destination order (0: none),
// and whether the user confirmed.
struct TRespostasCancelamento {
    QString justificativa;
    QString motivo;
    int reimpressao = 0;
    int recepcao = 0;
    int pedidoDestino = 0;
    bool confirmado = false;
    void informar(const QString& justificativaDada, const QString& motivoDado, int reimprime, int id_recepcao_produto,
                  int sequencial_pedido_destino, bool cancelamento_nota) {
        *this = TRespostasCancelamento{justificativaDada,         motivoDado,       reimprime, id_recepcao_produto,
                                       sequencial_pedido_destino, cancelamento_nota};
    }
    // What each cancellation clears before it shows the dialog.
    void limpar() {
        justificativa.clear();
        confirmado = false;
    }
};

class TF_eDocCentro : public TF_Single_Form5, public IImplementsEdoc {
    friend class TPaginaMDFe;
    friend class TPaginaCTe;
    friend class TPaginaNFe;
    friend class TPaginaNFSe;
    friend class TPaginaDFe;
    friend class TCentroPDV;
    friend class TAvisoContingencia;

public:
    explicit TF_eDocCentro(TComponent* owner);
    ~TF_eDocCentro() override;

    // Top: the certificate notice (with the communication panel over the manager area) and the
    // EPEC banner with its timer.
    std::unique_ptr<TAvisosServico> avisosServico;
    std::unique_ptr<TAvisoContingencia> avisoContingencia;

    // Pages. Each tab, and what stands on it (grids, the tab's buttons, the NF-e page's print-only
    // panel), is held by its page object (paginaNFe, paginaCTe, paginaMDFe, paginaNFSe, paginaDFe).
    TPageControl* PageControl1 = nullptr;

    // Selection bar.
    TPanel* Panel4 = nullptr;
    TSpeedButton* b_SelecionarTodos = nullptr;
    TSpeedButton* b_DesmarcarTodos = nullptr;
    TSpeedButton* b_InverterSelecao = nullptr;

    // Operations.
    TPanel* Panel1 = nullptr;
    TLabel* lblOperacoes = nullptr;
    TLabel* LblDanfeDacte = nullptr;
    TLabel* lblExtras = nullptr;
    TSpeedButton* btnEnvia = nullptr;
    TSpeedButton* btnResolve = nullptr;
    TSpeedButton* btnCancela = nullptr;
    TSpeedButton* btnEncerra = nullptr;
    TSpeedButton* btnImprime = nullptr;
    TSpeedButton* btnPreview = nullptr;
    TSpeedButton* btnComprovante = nullptr;
    TSpeedButton* btnReenvia = nullptr;
    TSpeedButton* btnExporta = nullptr;
    TSpeedButton* btnInutiliza = nullptr;
    TSpeedButton* btnDocumentos = nullptr;
    TSpeedButton* BtnCertificados = nullptr;
    TSpeedButton* btnTermoCompromisso = nullptr;
    TSpeedButton* btnGerarBoleto = nullptr;
    TSpeedButton* BtnMonitoramento = nullptr;

    // Manager area.
    TPanel* pnlGerenciador = nullptr;
    TGroupBox* GroupBoxProgresso = nullptr;
    TRichEdit* RichProgresso = nullptr;
    // The mode box (the "Gerenciador e-Doc" group: environment, emission mode, contingency
    // reason, status labels, FS-DA switch) and the mode change's frame (U_eDocCaixaModo.h);
    // the status button in its group is the form's.
    TCaixaModo caixaModo{this};
    // The printer box and the person's printing preference.
    std::unique_ptr<TPreferenciaImpressao> preferenciaImpressao;
    TSpeedButton* btnAtualizaStatus = nullptr;

    TPopupMenu* ppChaveAcesso = nullptr;
    TMenuItem* CopiarChaveAcesso1 = nullptr;

    TTimer* TimerAtualizaStatus = nullptr;

    // The document-manager service's client (base address, login cookie, reply delimiter). The
    // driver inclusion of both centres goes through the service, and the document-manager
    // centre sends everything through it; IdHTTP1 is its HTTP component.
    TClienteManager* clienteManager = nullptr;
    TIdHTTP* IdHTTP1 = nullptr;

    // Queries. The lists of the pages this module does not open carry no statement and stay
    // closed, so they never count as the active list.
    TQuery* Q_Parametros = nullptr;
    TQuery* Q_ParametrosVendas = nullptr;
    TQuery* Q_ParametrosPlugBoleto = nullptr;
    TQuery* Q_Observacoes = nullptr;
    TDataSource* DS_Observacoes = nullptr;

    // Fields of the form.
    bool FSemControle = false;
    QString Caminho_Logo;
    QString Caminho_RTM;

    // IImplementsEdoc.
    void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                          int pCodigoEmpresa) override;
    void gerenciarRomaneio() override;
    void gerenciarCTe() override;
    void gerenciarMDFe() override = 0;  // each centre prepares its transport
    void gerenciarViagem() override;
    void gerenciarNFSe(int id_nota_fiscal) override;
    void gerenciarOrdemCompra(int id_ordem_compra) override;
    TNFe gerenciarNFe(int id_nota_fiscal) override;
    void fncSetIdentificador(const QString& pIdentificador) override;
    void fncSetEmitenteCTe(double pEmitente) override;
    TQuery* selecionarNFe() override;
    TQuery* selecionarCTe() override;

    // Common services.
    void exibirLog(const QString& texto, TColor cor);
    // A request to the document-manager service: ServerURL followed by the path, with the
    // login cookie; a service that lets the time limit run out raises a message saying so.
    QString requisitarGet(const QString& caminho);
    QString requisitarPost(const QString& caminho, const QStringList& campos);
    // The reply delimiter of the service the client is bound to.
    const QString& delimitador() const;
    // A reply in the service's error form (ErroServico.h) raises its class and message; any
    // other reply, whatever words its text holds, passes.
    void validaException(const QString& retorno);
    bool validaExceptionSemRetornarExcecao(const QString& retorno);
    // The reasons dialog of a cancellation (abaRomaneio: started from the romaneio page);
    // the caller owns it.
    virtual TF_eDocNFeCancelamento* criarDialogoCancelamento(bool abaRomaneio);
    // The answers of the cancellation dialog, which every page's cancellation reads (kept for
    // the module's life, as the dialog of one centre may outlive another).
    static TRespostasCancelamento& respostasCancelamento();
    // Stores the cancellation data (the same six values as the dialog's callback), held until
    // the next call.
    void dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime, int id_recepcao_produto,
                           int sequencial_pedido_destino, bool cancelamento_nota);
    // The cancellation dialog's callback: on OK it hands over the answers, on its destruction the
    // cleared flags.
    void InformacoesDoCancelamento(TObject* sender);
    void btnCancelaClick(TObject* Sender);
    void Q_NFeAfterOpen(TDataSet* DataSet);
    bool verificaMDFeDocumento(double id_cte, double id_nota);

    // Lifecycle, buttons, timers, the handlers of the EPEC banner.
    void FormCreate(TObject* Sender) override;
    void FormShow(TObject* Sender) override;
    void FormClose(TObject* Sender, TCloseAction& Action);
    void habilitarBotoes(bool habilitar, int manterExtras);
    TcxGridDBTableView* gridAtiva(TcxGridDBTableView* view);
    void TimerStandByTimer(TObject* Sender);
    void TimerAtualizaStatusTimer(TObject* Sender);
    // The showing reads the transport's current mode right after the first preference load (the
    // Manager centre asks its service; the native centre has nothing to read).
    virtual void lerModoManager() {}
    void Q_ParametrosAfterOpen(TDataSet* DataSet);
    QString GetNomeDiretorioTemp();
    void btnAtualizaStatusClick(TObject* Sender);
    void atualizarStatusFacade();
    void btnContingenciaClick(TObject* Sender);
    void DBText4Click(TObject* Sender);
    void configurarConexaoManager(const QString& cnpj);
    void Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs);
    void validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica);

    // The pages, in the order the buttons look for the one shown, and that page (none: the
    // tab shown is no page's; paginaMostrada serves such a tab as the NF-e page).
    QList<TPaginaDocumento*> paginas;
    TPaginaDocumento* paginaDocumentoAtiva();
    TPaginaDocumento& paginaMostrada();
    // The point of sale's coupons, driven by the point-of-sale screen through this centre.
    std::unique_ptr<TCentroPDV> pdv;

    // The operation buttons: one dispatch to the page shown (the selection rules more than one
    // page runs are TPaginaDocumento's, each page's own are the page's).
    void btnResolveClick(TObject* Sender);
    void btnEnviaClick(TObject* Sender);
    void resolverFacade();
    void enviarFacade();
    virtual void exportarXmlFacade();
    virtual void previewFacade();
    virtual void imprimeFacade();
    void reenviarEmailFacade();
    void cancelarFacade();
    void encerrarFacadeClick(TObject* Sender);

    // Emission modes and document returns (U_eDocCentro_Status.cpp): the mode box's handlers
    // (the FS-DA restriction, then the mode change of the page shown).
    void comboModoChange(TObject* Sender);
    void comboModoCloseUp(TObject* Sender);
    void alterarModoFacade();
    // One coloured progress-log line for a document-form return.
    void exibirRetornoDocumento(const TRetornoManager& retorno, const QString& prefixo);

    TQuery* listaAtiva();
    // The list shown read again with exactly the notes of an operation's selection ticked (the
    // query from its first row, or the ids taken before the operation ran).
    void reselecionarDocumentos(TQuery* notas);
    void reselecionarDocumentos(const QList<QVariant>& notas);
    // End of the service status and returns section.

    // The MDF-e page's bar buttons, "Observações" and "Inserir Condutor".
    void btnObservacaoMDFeClick(TObject* Sender);
    void btnInserirCondutorClick(TObject* Sender);

    // The page's queries, working state, tab, grid and buttons, owned by the form.
    TPaginaMDFe* paginaMDFe = nullptr;
    // End of the MDF-e page section.

    // The certificate notice of the kind (TAvisosServico), with the expiry the centre's transport
    // reads (the fiscal component's certificate, the document-manager service's); a centre
    // without one shows none.
    void VerificaVencimentoCertificado(const QString& tipo) { avisosServico->VerificaVencimentoCertificado(tipo); }

protected:
    void comBotoesDesabilitados(const std::function<void()>& operacao);
    bool paginaAtiva(TTabSheet* pagina) const;
    void mostrarSomente(TTabSheet* pagina);
    // The MDF-e entry's screen: only the page's tab, its buttons and the DAMDFE label; each
    // centre places the print buttons.
    void mostrarPaginaMDFe();
    void prepararEmpresa(const QString& tipo);
    void abrirParametros(const QVariant& codigo_empresa);
    // The company's parameters (Q_Parametros) reopened for the company of the active list.
    void abrirParametrosEmpresa();
    QVariant empresaListaAtiva();
    void criarComponentes();

public:
    // CT-e and trip pages (their routines, queries and transport: TPaginaCTe, U_eDocPaginaCTe.h;
    // TTransporteCTe, U_eDocTransporteCTe.h): the page change, the invalidation and the
    // handlers of their buttons.
    // The page change: the CT-e page's shared set-up, then each page's own
    // (TPaginaDocumento::ajustarAbaAtiva).
    void PageControl1Change(TObject* Sender);
    void gravarArquivoXMLExportacao(const QString& arquivo, const QString& pasta, const QString& xml);
    // An export that failed: the error box, the buttons back, and the failure raised.
    [[noreturn]] void falhaExportacaoXml(const QString& mensagem);
    void inutilizarFacade();

    // The freight letters' documents dialog, undoing the trip CT-e's invoicing and the
    // cargo-insurance registration (U_eDocPaginaCTe_CartaFrete.cpp, U_eDocPaginaCTe_Averbacao.cpp).
    void btnDocumentosClick(TObject* Sender);
    void btnDesfazerFaturamentoCTeClick(TObject* Sender);
    void btnAverbarSeguroClick(TObject* Sender);

    // The page's queries, tabs, grids, buttons, working state, routines and transport, owned by
    // the form.
    TPaginaCTe* paginaCTe = nullptr;
    // End of the CT-e and trip pages section.

    // NF-e, romaneio and purchase-order pages: the handlers of their buttons and lists; the
    // routines, queries, working state, tabs, buttons, the print-only panel and the centre's NF-e
    // transport (TTransporteNFe) are the page's (TPaginaNFe, U_eDocPaginaNFe.h). The entries are
    // gerenciarNFe, gerenciarRomaneio, gerenciarOrdemCompra.
    TPaginaNFe* paginaNFe = nullptr;
    void Q_RomaneioAfterOpen(TDataSet* DataSet);
    void btnExportaRomaneioExcelClick(TObject* Sender);
    // The access key of the note (or received document) shown, to the clipboard.
    void CopiarChaveAcesso1Click(TObject* Sender);
    // "Desfazer Faturamento": each ticked row of the romaneio in a transaction of its own
    // (the server's undo and the retained ICMS-ST units given back); a failing row is rolled
    // back whole and ends the run, the rows before it stay undone.
    void btnDesfazerClick(TObject* Sender);

    // The observation editor on Q_Observacoes's current text (kind "ne", "ns", "ct" or "mdf"), for
    // a document in the given situation; shown modally and released (every page's).
    void mostrarObservacoes(const QString& situacao, const QString& tipo);
    // "Documentos" on the NF-e pages: the duplicatas and the slips of the selected notes, each
    // company of the selection with a slip form of its own.
    void btnDocumentosNFeClick();
    // "Certificados": the certificate and guide form once per selected note.
    void BtnCertificadosClick(TObject* Sender);
    // "Gerar Boleto": the pending slips of the selected notes.
    void btnGerarBoletoClick(TObject* Sender);
    // "Termo Compromisso": the commitment term of the ticked loads with the company's model.
    void btnTermoCompromissoClick(TObject* Sender);
    // "Comprovantes" (also "Comprovante" of the print-only panel): the receipts choice for the
    // selected notes, their romaneios under key 12, and the receipts it asks for.
    void btnComprovanteClick(TObject* Sender);

    // The received-documents page of an entry note (TPaginaDFe, U_eDocPaginaDFe.h): the DANFE
    // or DACTE of its current document is each centre's transport's (TTransporteDFe).
    TPaginaDFe* paginaDFe = nullptr;

    // NFS-e page (U_eDoc_NFSe.cpp): its operations, the RPS text and what it asks of the
    // centre (TTransporteNFSe) are TPaginaNFSe's.
    TPaginaNFSe* paginaNFSe = nullptr;
    // End of the NFS-e page section.
    // "Monitoramento": the trip's XML sent for monitoring (the NF-e pages' follow-up).
    void BtnMonitoramentoClick(TObject* Sender);

    // The pre-printed forms of a company without electronic NF-e (the page's routines and
    // print-only panel, U_eDocPaginaNFe_Formulario.cpp): print, the note's data as the form
    // scrolls, and the cancellation of printed notes, "Integral" and "Formulário".
    void btnImprimeNotaClick(TObject* Sender);
    void Q_NotaFiscalAfterScroll(TDataSet* DataSet);
    void BtnCancelaIntegralClick(TObject* Sender);
    void BtnCancelaFormularioClick(TObject* Sender);
    // End of the NF-e pages section.
};
