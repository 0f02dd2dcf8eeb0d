#pragma once

// The CT-e and trip pages of the centres: the queries of the two lists and of the selection, the
// builder of the CT-e's TX2 text, the pages' grids, their operations (selection, checks, send
// and resolve, the situations kept in KEVRA_FIS.CTE, cancellation, export, e-mail, freight
// letters, insurance registration, the romaneio's and trip's links) and what those keep between
// two calls. What reaches the tax authority is the centre's transport (TTransporteCTe: the
// fiscal component or the document-manager service), which the page holds; the frame around each
// step is this page's. The TX2 text's rules and queries are TMontadorTX2CTe's (edoc/tx2).

#include <functional>
#include <memory>

#include <QList>
#include <QVariant>
#include <QString>
#include <QStringList>

#include "platform/rtl/TComponent.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/common/U_eDocPagina.h"
#include "edoc/common/U_eDocTransporteCTe.h"
#include "edoc/tx2/Tx2CTe.h"
#include "shared/U_KEVRA.h"

class IAverbacaoSeguroCTe;
class TCheckBox;
class TDataSet;
class TSpeedButton;
class TTabSheet;
class TppDBPipeline;
class TppReport;
namespace report {
class Item;
class Label;
class Memo;
class Picture;
}  // namespace report

class TDataSource;
class TF_eDocCentro;
class TF_eDocNFeCancelamento;
class TQuery;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
namespace U_AverbacaoSeguro {
struct TXMLAverbacao;
}

// A CT-e access key (model 57) with the emission form as its 35th digit and its check digit
// computed again; any other text comes back as it was.
QString chaveComFormaEmissaoCTe(const QString& chave, int forma);

// The CT-e's virtual contingency authorisers by UF: SVC-SP serves "AP, PE, RR, SP, PR, MG", SVC-RS
// the states of its own list; a UF on neither has no contingency server.
bool ufServidaSvcSPCTe(const QString& uf);
bool ufServidaSvcRSCTe(const QString& uf);

// The CT-e mode of the document-manager service's configuration: "CONTINGENCIA" in FS-DA, with
// the centre's environment label, mode combo and contingency group set so; "NORMAL" otherwise.
QString modoCTeDoManager(TF_eDocCentro* f);

class TPaginaCTe : public TComponent, public TPaginaDocumento {
public:
    // The page makes its queries and grids on the form (under their own names), the grids and
    // buttons on its tabs: abaCTe the stand-alone CT-e's, abaViagem the trip's.
    TPaginaCTe(TF_eDocCentro* form, TTabSheet* abaCTe, TTabSheet* abaViagem);
    ~TPaginaCTe() override;

    // The two tabs, with "Averbar Seguro" of the CT-e tab and "Desfazer Manifestação" of the trip
    // tab (the form's handlers, btnAverbarSeguroClick and btnDesfazerFaturamentoCTeClick).
    TTabSheet* TabSheetCTe = nullptr;
    TTabSheet* TabSheetViagem = nullptr;
    TSpeedButton* btnAverbarSeguroManual = nullptr;
    TSpeedButton* btnDesfazerFaturamentoCTe = nullptr;

    // The centre's CT-e transport, set by the centre when it is made (until then, one that
    // refuses every request).
    TTransporteCTe* transporte = nullptr;

    bool ativa() override;
    // The CT-e page, or the trip page while its tab is shown.
    bool paginaCTeAtiva();
    // The money columns of the CT-e list and of the trip list shown with "#,0.00".
    static void Q_CteAfterOpen(TDataSet* DataSet);
    static void Q_ViagemAfterOpen(TDataSet* DataSet);
    void selecionarTodos(int valor) override;
    void inverterSelecao() override;
    void enviar() override;
    void resolver() override;
    void cancelar() override;
    void exportarXml() override;
    void visualizar() override;
    void imprimir() override;
    void reenviarEmail() override;
    void atualizarStatus() override;
    // "Atualiza" on the CT-e and trip pages: the page's status refresh around the transport's
    // request.
    void atualizarStatusCTe();
    void alterarModo() override;
    void inutilizar() override;
    // The trip page shown: the transport's set-up on its list; the mode, the transport's.
    void ajustarAbaAtiva() override;
    QString lerModoTransporte() override;
    TRecusasFaturamento recusasFaturamento() const override;
    // "Documentos" on the CT-e and trip pages (documentosCTe).
    void documentos() override;

    // Entries and modes. The set-up the transports share once the entry's list holds a CT-e
    // (the company's settings, the certificate notice, the reasons, the FS-DA switch, the modes
    // on their first item and the status); the transport's modes in the mode box, FS-DA marked
    // when the company does not allow it; and the modes of the company's state (Normal, FS-DA,
    // SVC-SP for AP, MT, MS, PE, RR and SP, SVC-RS for the other states, none without a state,
    // EPEC and NFF), which name the status label of the state's authoriser.
    void prepararEntradaPadraoCTe(TQuery* lista);
    void carregarModosCTe();
    QStringList modosCTeDoEstado();
    // The CT-e mode chosen in the mode box, by its text (no item chosen: the record stays as it
    // came).
    void formaEmissaoCTe(TFormaEmissao& forma);
    // The CT-e emission mode changed to the one named (the mode box's frame around the
    // transport's request).
    void alterarModoCTe(const QString& modo);
    // The CT-e emitter the caller handed in (nothing reads it).
    double FEmitente_CTe = 0;
    void parametroControleCTe(double vEmitente_CTe);

    // Lists and selection. The CT-e ids of the current CT-e or trip grid in the order it shows
    // its rows (groups expanded, as sorted by the user); the ticked rows of each grid under
    // CLAUSULA_IN key 1.
    QList<QVariant> idsCTeNaOrdemDaGrade();
    void selecionarCTeAvulso();
    void selecionarCTeViagem();
    void selecionarTodosLista(int valor);
    void inverterSelecaoLista();
    // The trip page for a romaneio: its trip CT-e in the trip list.
    void vincularViagemRomaneio(int sequencial_romaneio);
    void habilitaEdoc_Nfe_Cte(int sequencial_romaneio);
    // The page just shown (trip, romaneio or manifest page): its buttons, its company's
    // settings and the modes.
    void configurarPaginaAtiva();
    // Whether showing a page puts the mode combo back on its first item and shows the
    // contingency box from the page's own mode (false in the document-manager centre).
    bool reiniciaModoAoTrocarPagina = true;
    // The transport's NF-e mode list, refilled when the romaneio page is shown.
    std::function<void()> carregarModosNFe;
    // Whether the transport's CT-e, NF-e or MDF-e component is out of normal mode, for the contingency
    // group of the page shown; unset where the centre has no component, the list's mode answers.
    std::function<bool()> componenteCTeEmContingencia;
    std::function<bool()> componenteNFeEmContingencia;
    std::function<bool()> componenteMDFeEmContingencia;
    // The UF configured in the transport's CT-e component, which decides its contingency server.
    std::function<QString()> ufComponenteCTe;
    // The romaneio under the cursor of the romaneio list: its trip page and its manifests.
    void Q_RomaneioAfterScroll(TDataSet* DataSet);
    void acompanharRomaneios(TQuery* romaneios);
    // A tick changed in the trip grid or in the stand-alone grid: the action buttons follow the
    // last ticked CT-e's kind.
    void marcacaoCTeAlterada(bool viagem);
    void cxGridDBTViagemSelPropertiesEditValueChanged(TObject* Sender);
    void cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(TObject* Sender);
    // "Observações" of the trip page: the first ticked CT-e's observations, in typing only.
    void btnObservacoesViagemClick();
    void verificaSelecaoObservacoesCTe(TQuery* selecao);
    TSpeedButton* btnObservacoesViagem = nullptr;

    // Send, resolve and the situations they leave.
    bool validarSelecaoCTe(const QString& operacao);
    // True when the selection went through: the cargo-insurance follow-up runs after it only.
    bool enviarCTeSelecionados(TQuery* selecao);
    bool resolverCTeSelecionados(TQuery* selecao);
    // The frame of one CT-e's resolve: the consult, the transport's resolve while the answer is
    // still pending, then the situation and the result line. A refused resolve puts the CT-e
    // back in typing; any failure is logged and the walk goes on.
    void resolverCTe(int id_cte, const QString& chave_acesso, TRetornoManager& retorno);
    // The result written to the CT-e's row: the XML the transport keeps for it, then its
    // situation (typing only while resolving, after the transport let the CT-e go).
    void aplicarSituacaoCTe(const TRetornoManager& retorno, bool resolvendo);
    void gravarXMLRetornoCTe(const TRetornoManager& retorno);
    void exibirRetornoCTe(const TRetornoManager& retorno);
    void setarSituacaoCTeAutorizada(const TRetornoManager& retorno);
    void setarSituacaoCTeDenegado(double id_cte);
    void setarSituacaoCTeDigitacao(double id_cte);
    void setarSituacaoCTeCancelado(double id_cte, const QString& chave_acesso, const QString& tipo,
                                   const QStringList* pXmlCancelamento, const QString& pDataCancelamento);
    void setarSituacaoCTeProcessamento(double id_cte);
    // The send of the selection: after the transport's own checks, as one lot when the
    // transport sends one (enviarLoteCTe), else each ticked CT-e in the order the list shows it,
    // checked, written with the emission form in force, put in processing and built, then the
    // transport's request (requisitarEnvioCTe) and its reply written to the row. A request that
    // fails ends the send; a reply that cannot be written is logged in red and the next CT-e
    // follows. retorno: the last CT-e's.
    void enviarCTe(TQuery* selecao, TRetornoManager& retorno);
    // The lot: each ticked CT-e (in the selection's order) checked, written with the emission
    // form, put in processing and built into the lot's text; the transport's one request; then
    // each reply line of a selected CT-e written and logged (a line that cannot be written is
    // logged in red and the next one follows).
    void enviarLoteCTe(TQuery* selecao, TRetornoManager& retorno);
    // The CT-e's TX2: the builder's checks (each failure named in the log) and its text, with
    // what the transport's text carries.
    bool validarTX2CTe(const QString& chave, double id_cte);
    void montarTX2CTe(TCTe& cte);
    void setarFormaEmissaoCTe(TCTe& cte);
    void gravarXMLCTe(const QStringList& xml, double id_cte);
    void remarcarSelecaoCTe(TQuery* selecao);

    // Cancellation. Only authorised CT-e, and a CT-e sent in SCAN only in that mode.
    void verificaSelecaoCancelamentoCTe(TQuery* selecao);
    QString validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                         const QString& p_mensagem_cancelamento,
                                         const QString& p_justificativa_cancelamento, double id_cte,
                                         const QString& pDataCancelamento);
    void cancelarCTeBanco(int id_cte, const QString& dataCancelamento);
    // Opens Q_CancelamentoCTe for the CT-e and refuses, with its warning, one not authorised,
    // listed in an active manifest or with a receivable title already received.
    bool podeCancelarCTe(double id_cte);
    // Whether a receivable title of the CT-e has been received in part or whole.
    bool existeTituloCTeRecebido(double id_cte);
    // Whether the CT-e's category marks it as issued outside the system (no event is sent).
    bool documentoEmitidoForaSistema(double id_cte);
    // The opening checks of a cancellation and the processing situation; then, once the dialog
    // confirmed, in a transaction of its own (inside one the caller holds, a savepoint) the
    // books' cancellation, the transport's event request (requisitarCancelamentoCTe) and, for an
    // event registered ("101" or "135"), the cancelled CT-e with the authority's protocol, XML
    // and time. Another answer is undone and logged; a failure is shown, undone and raised.
    void cancelarCTe(double id_cte);
    void cancelarCTeFacade();
    void gerenciaCancelamentoCTe(TQuery* selecao);

    // Export, e-mail and preview.
    void verificaSelecaoExportaXMLCTe(TQuery* selecao);
    void verificaSelecaoReenviarEmailCTe(TQuery* selecao, bool pEnviandoAposAutorizacao);
    void exportarXmlCTeFacade();
    // Each CT-e of the selection as "<key>.xml" in the folder, and one CT-e: the XML the
    // transport gives (the stored one, arquivo_cte, or the service's).
    void gerenciaExportacao(TQuery* selecao, const QString& pasta);
    void exportarXmlCTe(const QString& chave_acesso, const QString& pasta, const QString& arquivo_cte);
    // E-mail resend of the CT-e pages: the check, the question, the transport's sending.
    void reenviarEmailCTeFacade();
    // DACTE and XML of one CT-e to the billing addresses of its taker, through the transport's
    // steps; never raises but for a stop the transport passes on.
    void enviarEmailCTe(const QString& chave_acesso, double id_cte, double id_entidade, const QString& numero_cte,
                        const QString& nome, double codigo_empresa, const QStringList& xml, bool exibirLogEmail);
    // The line "emaildestinatario=" with the billing addresses ("FA") of the CT-e's taker,
    // joined by ","; a taker without one is named in three red lines of the log.
    void montarEmailDestinatarioCTe(TCTe& cte);
    // The party the CT-e's taker role (TOMADOR_PAPEL 0-4) names in a row of the selection: its
    // entity and name; another role names none (0 and empty).
    static void tomadorCTe(TQuery* selecao, double& id_entidade, QString& nome);
    // Each CT-e of the query to its taker: after a send only the authorised ones, silently, and
    // only when the transport mails them.
    void gerenciaReenvioEmailsCte(TQuery* query, bool pEnviandoAposAutorizacao);
    // The DACTE of the selected CT-e: the preview of the transport's PDFs (previewCTeEmPdf), and
    // the print of those authorised, cancelled or issued in contingency, the buttons waiting
    // meanwhile; the user is told which were not printed.
    void previewCTe();
    void imprimirCTeFacade();
    // The conference reports of the CT-e the preview could not show as PDFs.
    void mostrarConferenciaCTe(bool conferencia, bool manuais);
    void previewCTeEmPdf(const std::function<QString(TQuery*)>& pdfDoCTe);

    // The freight letters of the ticked CT-e, their reprint control and entry notes, and undoing
    // the trip CT-e's invoicing (U_eDocPaginaCTe_CartaFrete.cpp). p_imprimir: true prints,
    // false previews.
    void imprimeCartaFrete(bool p_imprimir);
    // The reprint path of the letters already printed, through its control.
    void reimprimirCartaFrete(bool imprimir);
    void controlarReimpressaoCartaFrete(bool imprimir);
    void registrarEmissaoCartaFrete(double sequencial_carta_frete);
    // The emission row appended: the user and the server's date, then applied at once.
    void qryImpressaocartaFreteAfterInsert(TDataSet* DataSet);
    void qryImpressaocartaFreteAfterPost(TDataSet* DataSet);
    void ppCartaFreteBeforePrint();
    void geraNotaEntradaCartaFrete();
    void desfazerFaturamentoCTe(int id_viagem, int id_cte);
    // "Documentos" of the CT-e pages: the ticked CT-e under key 16, the freight letters' and
    // fuelling orders' dialog, then the entry notes of the letters printed. "Desfazer
    // Faturamento": the ticked trip CT-e undone one by one, the selection ticked again.
    void documentosCTe();
    void desfazerFaturamentoCTeSelecionados();
    // The fuelling orders of the trips of the selected CT-e, printed without the print dialog
    // (p_imprimir) or previewed, and their report, made on first use and owned by the form
    // (U_eDocCentro_Abastecimento.cpp).
    void previewAbastecimentoViagem(bool p_imprimir);
    class TRelatorioAbastecimento& relatorioAbastecimento();

    // Cargo-insurance registration of the CT-e (U_eDocPaginaCTe_Averbacao.cpp); "Averbar Seguro"
    // registers the selected CT-e, refused while the centre runs without control.
    void averbarSeguroSelecionados();
    void averbarSeguroCTe(TQuery* query, bool atualizarStatus);
    // The insurance follow-up of a send, resolve or cancellation: the batch on the selection,
    // with the centre's status refresh where it has one.
    void registrarAverbacaoCTe(TQuery* selecao);
    void processarAverbacaoCTe(TQuery* query);
    void gravarRetornoAverbacao(const U_AverbacaoSeguro::TXMLAverbacao& retorno, bool cancelamento, double id_cte);
    TQuery* selecionarCTeAverbacaoPendente();
    // Reopens the list of the page shown with exactly these CT-e ticked.
    void restaurarSelecaoCTe(const QList<QVariant>& ids);

    // The manifest page of a romaneio's or a trip's manifests.
    void verificaMDFeViagem(int sequencial_romaneio, int id_cte_viagem);
    void habilitaEdocViagem(int sequencial_romaneio, int id_cte_viagem);

    // The CT-e handed over under CLAUSULA_IN key 15, and the CT-e of the trips under key 14
    // (or of the trips of a romaneio), each with its tick (cached updates).
    TQuery* Q_Cte = nullptr;
    TDataSource* DS_CTe = nullptr;
    TUpdateSQL* UpdCTe = nullptr;
    TQuery* Q_Viagem = nullptr;
    TDataSource* DS_Viagem = nullptr;
    TUpdateSQL* Upd_Viagem = nullptr;
    // The ticked CT-e of the list shown.
    TQuery* Q_CTeSelecionado = nullptr;
    TQuery* Q_ViagemCteNfe = nullptr;
    TQuery* Q_VerificaFat_NFe_CTe = nullptr;
    TQuery* Q_buscaNotaporCte = nullptr;
    // The taker of a CT-e (by its role) with its billing addresses, one row per address.
    TQuery* Q_EnvEmail = nullptr;

    // The grids of the two pages: a tick, the document, and the hidden id the selection reads.
    TcxGrid* cxGrid5 = nullptr;
    TcxGridDBTableView* cxGridDBTCTeAvulso = nullptr;
    TcxGridDBColumn* cxGridDBTCTeAvulsoSEL = nullptr;
    TcxGridDBColumn* cxGridDBTCTeAvulsoID_CTE = nullptr;
    TcxGrid* cxGrid4 = nullptr;
    TcxGridDBTableView* cxGridDBTViagem = nullptr;
    TcxGridDBColumn* cxGridDBTViagemSEL = nullptr;
    TcxGridDBColumn* cxGridDBTViagemID_CTE = nullptr;

    // The builder of the CT-e's TX2 text, with its field dictionary.
    std::unique_ptr<TMontadorTX2CTe> montadorTX2;

    // The CT-e a cancellation reads (ID_CTE bound).
    TQuery* Q_CancelamentoCTe = nullptr;
    // The cancellation-reasons dialog while a CT-e cancellation runs.
    TF_eDocNFeCancelamento* dialogoCancelamentoCTe = nullptr;

    // The trip page opened for a romaneio: its trip and romaneio, and the romaneio the cursor
    // link handled last.
    int v_id_viagem_romaneio = 0;
    int v_sequencial_romaneio_viagem = 0;
    // The message of the last CT-e cancellation, for the facade's closing line.
    QString mensagemCancelamento;

    // Freight letters of the ticked CT-e never printed (key 6) and printed before (key 5), the
    // emission rows of one letter, and the report that prints a letter in three copies.
    TQuery* Q_CartaFrete = nullptr;
    TDataSource* DS_CartaFrete = nullptr;
    TQuery* Q_CartaFreteImpressa = nullptr;
    TDataSource* dsCartaFreteImpressa = nullptr;
    TQuery* qryImpressaocartaFrete = nullptr;
    TppDBPipeline* ppBDECartaFrete = nullptr;
    TppReport* ppCartaFrete = nullptr;
    report::Label* pplblSemValor1 = nullptr;
    report::Label* pplblSemValor2 = nullptr;
    report::Label* pplblSemValor3 = nullptr;
    report::Memo* ppMemo1 = nullptr;
    report::Memo* ppMemo2 = nullptr;
    report::Memo* ppMemo3 = nullptr;
    report::Label* pplblcontrato = nullptr;
    report::Label* ppLabel278 = nullptr;
    // The header of the three copies: logos, the emitter's data and their captions, and the
    // labels "ADIANTAMENTO DE FRETE" and "MOTORISTA", which the carriers' header rule shows or
    // hides together.
    QList<TComponent*> cabecalhoCartaFrete;
    // The numbers of the CT-e's documents, one label per copy.
    QList<report::Label*> notasCartaFrete;
    // Sends a report to its printer (the report's own print path unless a test puts a printer
    // of its own here).
    std::function<void(TppReport&)> enviarImpressora;

    // The trip page's insurance button, the pending registrations and the insurer's client (a
    // centre without one registers nothing).
    TSpeedButton* btnAverbarSeguro = nullptr;
    TQuery* Q_CtePendenteAverbacaoSeguro = nullptr;
    TQuery* Q_insereAverbacao = nullptr;
    TQuery* Q_ExcluiAverbacao = nullptr;
    std::shared_ptr<IAverbacaoSeguroCTe> averbacao;

    // The DACTE conference report of the CT-e not yet valid (key 5; key 25 the paper ones).
    TQuery* Q_DacteConferencia = nullptr;
    TDataSource* DS_DacteConferencia = nullptr;
    TppDBPipeline* ppDBDacteConferencia = nullptr;
    TppReport* DacteConferencia = nullptr;
    // Its company logo (loaded once), page label and each CT-e's documents, service components
    // with cargo quantities, and vehicles.
    report::Picture* ppImageDacte = nullptr;
    report::Label* ppLabelPagina = nullptr;
    int paginasDacte = 0;
    TQuery* Q_DocDacte = nullptr;
    TQuery* Q_ServicoDacte = nullptr;
    TQuery* Q_DacteTransportador = nullptr;
    void ppHeaderBand1BeforePrint(report::Label* pagina);
    void ppDetailBand4BeforePrint();
    // A document with an NF-e key shows that key alone; another its description and the CNPJ
    // of the place its cargo is picked up.
    void ppDetailBand6BeforePrint(report::Item* descricao, report::Item* retirada, report::Item* chave);
    // The paper CT's conference report (key 25), with its own logo.
    TppReport* ppRCT = nullptr;
    report::Picture* ppImage4 = nullptr;
    void ppRCTBeforePrint();

    // The manifests of a romaneio or a trip, for the manifest page.
    TQuery* Q_VerificaFatVia_MDFe = nullptr;
    TQuery* Q_MDFeRomaneioViagem = nullptr;
    int v_sequencial_viagem_selecionada = 0;

private:
    // The transport of a centre without a CT-e transport (every request refused), and the
    // refusal of a walk that would reach it, before the walk starts.
    std::unique_ptr<TTransporteCTe> semTransporte_;
    void exigirTransporteCTe();
};

// The freight letters, the insurance registration, the DACTE conference report and the
// manifests of a romaneio or trip: their queries, reports and buttons on the form.
void criarCartaFreteCTe(TF_eDocCentro* form, TPaginaCTe* pagina);
void criarAverbacaoCTe(TF_eDocCentro* form, TPaginaCTe* pagina);
void criarConferenciaCTe(TF_eDocCentro* form, TPaginaCTe* pagina);
