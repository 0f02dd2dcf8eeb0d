#pragma once

// The NF-e pages of the centres: the single note handed over by another screen, the notes of
// the romaneio (loads under CLAUSULA_IN key 14) and the notes of a cattle purchase order. The
// page owns their lists, grids and routines: the selection rules, send and resolve, printing,
// the pre-printed forms, cancellation, undoing the invoicing, e-mail, slips, receipts and
// reports (this unit's source and its _Documentos, _Comprovantes, _Formulario and _Relatorios
// units). What reaches the authority is the centre's transport (TTransporteNFe: the fiscal
// component or the document-manager service), which the page holds.

#include <map>
#include <memory>
#include <utility>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/rtl/TComponent.h"
#include "edoc/common/U_eDocPagina.h"
#include "edoc/common/U_eDocTransporteNFe.h"

class TDataSource;
struct TContextoSeguimentos;
struct TFormaEmissao;
struct TNFe;
class TDBText;
class TRelatoriosNFe;
class TQuery;
class TF_eDocCentro;
class TF_eDocNFeCancelamento;
class TFormularioNFe;
class TGroupBox;
class TLabel;
class TPanel;
class TSpeedButton;
class TTabSheet;
class TUpdateSQL;
class TcxGrid;
class TcxGridDBColumn;
class TcxGridDBTableView;
struct TcxCellStyle;
class QImage;

class TPaginaNFe : public TComponent, public TPaginaDocumento {
public:
    // The page makes its lists, their tick updates, and its grids and buttons on its tabs (the
    // single note's, the romaneio's and the purchase order's), on the selection bar and on the
    // print-only panel the form placed for it.
    TPaginaNFe(TF_eDocCentro* form, TTabSheet* abaNFe, TTabSheet* abaRomaneio, TTabSheet* abaOrdemCompra,
               TPanel* painelImpressao);

    // The three tabs; the single note's cancellation group; "Observações" and "Desfazer
    // Faturamento" of the romaneio tab, "Observações" of the purchase-order tab, and "Exportar
    // para Excel" of the selection bar (the form's handlers: btnDesfazerClick,
    // btnExportaRomaneioExcelClick).
    TTabSheet* TabSheetNFe = nullptr;
    TTabSheet* TabSheetRomaneio = nullptr;
    TTabSheet* TabSheetOrdemCompra = nullptr;
    TGroupBox* GroupCancelamento = nullptr;
    TSpeedButton* btnObservacoesRomaneio = nullptr;
    TSpeedButton* btnDesfazer = nullptr;
    TSpeedButton* btnObservacoesCompraGado = nullptr;
    TSpeedButton* btnExportaRomaneioExcel = nullptr;
    // The print-only panel, in place of the operations when the company prints notes only (its
    // routines are the pre-printed forms', U_eDocPaginaNFe_Formulario.cpp): the certificate's
    // date, "Imprime", "Integral" and "Formulário" (btnImprimeNotaClick, BtnCancelaIntegralClick,
    // BtnCancelaFormularioClick), "Comprovante" and "Documentos".
    TPanel* Pnl_Impressao = nullptr;
    TLabel* lblInfoDataCertificado = nullptr;
    TSpeedButton* btnImprimeNota = nullptr;
    TSpeedButton* BtnCancelaIntegral = nullptr;
    TSpeedButton* BtnCancelaFormulario = nullptr;
    TSpeedButton* btnComprovantePy = nullptr;
    TSpeedButton* btnDocumentosPy = nullptr;

    bool ativa() override;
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
    // "Atualiza" on the NF-e pages: nothing for a company abroad (country 5860) or in FS-DA or
    // EPEC; otherwise the page's status refresh around the transport's request.
    void atualizarStatusNFe();
    void alterarModo() override;
    void inutilizar() override;
    // The romaneio page shown: the transport's set-up; the mode, the transport's; after a send,
    // the romaneio's follow-ups.
    void ajustarAbaAtiva() override;
    QString lerModoTransporte() override;
    void aposEnvio() override;
    // "Documentos" on the NF-e pages: the duplicatas and slips of the ticked notes.
    void documentos() override;
    // A ticked note cancelled at the authority, or in the books for a company without NF-e (its
    // sales settings, which the cancellation opened for the dialog).
    void cancelarNotaSelecionada(double id_nota) override;

    static QStringList sqlNFe();
    static QStringList sqlRomaneio();
    static QStringList sqlOrdemCompra();

    // The centre's NF-e transport, set by the centre when it is made; until then the page's
    // own, which refuses what needs the authority.
    TTransporteNFe* transporte = nullptr;

    // The NF-e mode chosen in the mode box, by its text (or FS-DA by its place, when the
    // transport says so).
    TFormaEmissao formaEmissaoNFe();
    // The NF-e emission mode changed to the one named (the mode box's frame around the
    // transport's request).
    void alterarModoNFe(const QString& modo);
    // What follows the send, resolve and cancellation (carrier e-mail, expedition files, card
    // capture, bank slips, Supplier Pay, trip monitoring, traceability), with the centre's
    // progress log and situation writer and the transport's DANFE and slips
    // (U_eDocCentro_Seguimentos.cpp).
    TContextoSeguimentos contextoSeguimentos();

    // The note handed over is a point-of-sale (model 65) note.
    bool FIs_NFCe = false;
    // The purchase order's slaughter date is in a closed SIF assessment, and the order (or the
    // settlement of the entry note) has ICMS collection guides: both refuse a cancellation.
    bool V_ExistGuiaRecolhimento = false;
    bool V_ValidaSigSifApuracaoFechamentoAbate = false;
    // The caller's billing-date control (parametroControleDataFaturamento): 1 checks the
    // romaneio's notes against the date, for the company.
    int vParametroDataFaturamento = 0;
    int vCodigoEmpresa = 0;
    QString vDataFaturamento;
    // The re-deliveries among the romaneio's ticked notes, and the load the romaneio list
    // stands on.
    int V_QtdeReentradaSelecionado = 0;
    int v_sequencial_romaneio_selecionado = 0;
    // The company's sales settings ask for trip monitoring ("Monitoramento") and for the
    // traceability integration.
    bool utilizaSistemaMonitoramento = false;
    bool utilizaIntegracaoSafeTrace = false;
    // The slip platform's settings statement as the form was made.
    QString FSQLPlugBoleto;

    // The list shown (romaneio, purchase order or the single note), its ticks and the ticked
    // notes written under key 1 (the romaneio's count of re-deliveries among them).
    TQuery* listaNFeAtiva();
    // "Selecionar Todos" (1) and "Desmarcar Todos" (0) on the NF-e list shown; a romaneio of
    // more than 50 rows asks whether only the first 50 are ticked.
    void selecionarTodosNFe(int valor);
    // "Inverter Seleção": the rows the grid shows change, the rows a filter hides keep theirs.
    void inverterSelecaoNFe();
    // The ids of the first `limite` notes the grid shows, in its order.
    QList<QVariant> notasMostradas(TcxGridDBTableView* view, int limite);
    void selecionarNotasRomaneio();
    void selecionarNotasOrdemCompra();

    // Selection rules of the NF-e pages.
    bool verificaSelecaoEnvioNFe(const QString& operacao);
    void verificaSelecaoReenviarEmail(TQuery* selecao, bool pEnviandoAposAutorizacao);
    void verificaSelecaoCancelamento(TQuery* selecao);
    void verificaSelecaoObservacoes(TQuery* selecao);
    // Refuses (error, then the silent abort) a billing date that is not open for the company,
    // is closed, or is not the note's date; the romaneio's notes in normal mode each checked.
    // Both dates are texts dd/mm/yyyy, shown as given.
    void validarDataFaturamento(const QString& dataFaturamento, const QString& dataNota, double codigo_empresa);
    void validarDataFaturamentoRomaneio();

    // What the routines read of a note and of a purchase order.
    QString modeloNotaFiscal(double id_nota);
    int tipoDocumentoNota(double id_nota);
    double empresaDaNota(double id_nota);
    QString descricaoSituacaoNFe(const QString& situacao);
    // Whether a note's order has a return incident report.
    bool VerificaBO(double id_nota_fiscal);
    bool verificaGuiaRecolhimento(int id_ordem_compra, int codigo_empresa);

    // Refusals made before any note changes (U_eDocPaginaNFe_Recusas.cpp).
    // Whether the load has an order on account and order (its category asks for the acquirer's
    // sales-note key) whose acquirer's key or remittance closing is still missing; a database
    // failure is logged in red and counts as none.
    bool remessaContaOrdemPendente(int sequencialRomaneio);
    // Whether a slaughter lot of the cattle order's settlements is in a closed SIF assessment.
    bool existeApuracaoAbateFechada(int id_ordem_compra_gado);
    // Whether the selection holds both entry (0) and return (1) notes.
    bool misturaEntradaDevolucao(TQuery* selecao);
    // The lot send's refusals, told to the user (true when refused): on the romaneio page a load
    // of the ticked notes whose remittance on account and order is not complete (red line), on
    // the purchase-order page entry and return notes together (error box).
    bool recusarEnvioLote(TQuery* selecao);
    bool recusarLoteEntradaDevolucao(TQuery* selecao);
    // Warns, naming the manifest's situation, when a manifest not in typing or cancelled carries
    // the note (true: the note must not be cancelled).
    bool recusarCancelamentoPorMDFe(double id_nota);
    // The undo of a load's invoicing stops (warning, then the silent abort) on the romaneio row
    // whose remittance on account and order was closed.
    void recusarDesfazerRemessaFechada(TQuery* romaneio);
    // False in the document-manager centre, whose undo goes on for such a load.
    bool recusaRemessaFechadaNoDesfazer = true;

    // Send of the selected notes (the page's selection query) and resolve of the ticked notes
    // through the centre's transport, then what follows them; the list comes back with exactly
    // the notes of the operation ticked.
    void enviarNFe(TQuery* selecao);
    void resolverNFeSelecionadas();
    // The lot of the selection (from its first row): the transport's refusals, then each note
    // put in its mode and in processing, the carrier rule checked, its number brought to the
    // lists and its TX2 text built; the lot sent by the transport and its answers asked for,
    // each note's answer written and shown (the last one left in retorno), then, where the
    // transport mails them, the e-mail of the lot's authorised notes. A note's answer that
    // cannot be read or written stops the lot; the notes not yet written stay in processing.
    void enviarLoteNFe(TQuery* selecao, TRetornoManager& retorno);
    // A note's answer written, the same through either transport: "A" authorised (with the XML
    // the transport keeps of it), "G" denied, "C" cancelled (in the books too where the transport
    // says so), "P" in processing with the carrier rule checked and, for an EPEC receipt with
    // reenviar, the note sent again for its normal transmission; "D" back to typing in the
    // normal form.
    void gravarRetornoNFe(const TRetornoManager& retorno, bool reenviar);
    // An EPEC note sent again for its normal transmission: into processing, its TX2 text, the
    // transport's send and its answers written and shown (never sent again from there, so a note
    // the authority keeps in processing cannot loop); the last answer.
    TRetornoManager reenviarNFe(const QString& id_nota, const QString& chave_acesso);
    // The resolve of the notes of the query (from its first row): the Resolve button's and the
    // EPEC batch dialog's. Only in a mode the transport resolves in; the notes of a lot by its
    // receipt when the transport and the user agree, else note by note (resolverNotasNFe); then
    // the notes ticked again and the follow-ups of the notes it settled (Supplier Pay, slips and
    // card capture), which read the notes under key 1. False, with no follow-ups, when the
    // resolve was refused, or failed on a transport that runs none after a failure.
    bool resolverNFeFacade(TQuery* notas);
    // One note cancelled, the same frame through either transport: only an authorised one that
    // no open manifest carries and the transport does not refuse; nothing is touched before the
    // dialog confirmed. Then the note in processing and, in a transaction of the cancellation's
    // own (inside one the caller holds, a savepoint where the transport keeps to one), the books'
    // cancellation (a point-of-sale note's coupon), the transport's request and, for a note the
    // answer shows cancelled, the books committed, the note written cancelled with its XML and
    // the follow-ups of a cancelled note (Supplier Pay); any other answer undoes the books. A
    // failure is shown in the error box, undone and raised.
    void cancelarNFe(double id_nota_fiscal);
    // The note as its cancellation reads it (Q_cancelamento, also the printed notes'): the books'
    // date (the one stored, else the server's), the event's zone and, for a note issued from a
    // point-of-sale coupon, that coupon.
    static QStringList sqlCancelamentoNFe();
    // On the romaneio page, after its send or e-mail resend with the buttons back: the carrier
    // e-mail and the customers' expedition files of the ticked notes.
    void aposEnvioRomaneio();
    // The mode chosen now and its reason, written on the note (also the normal form, so that
    // the server keys the note for it) and its description on the record.
    void aplicarFormaEmissaoNFe(TNFe& nota);
    // The e-mail of the lot's notes the authority authorised (no progress lines).
    void enviarEmailAposAutorizacao(const QList<int>& notas);
    // The notes under key 1 as the resolve walks them, by number.
    std::unique_ptr<TQuery> notasParaResolver();
    // The notes of the query's lot resolved by their receipt (the first note's, in processing,
    // when the lot has more than one note), when the transport does and the user agrees; true
    // when nothing is left to resolve note by note. Any failure leaves them to the notes.
    bool resolverLoteNFe(TQuery* notas);
    // One note that has its key: an EPEC note sent again where the transport does so, any other
    // consulted, its resolve asked for while it is pending (where the transport asks), and its
    // answer written and shown; a failure is the red line (where the transport only consults, a
    // failed consult ends the walk). Then the XML the transport left, for a note without one.
    void resolverNotaNFe(TQuery* notas, double id_nota, const QString& chave_acesso);
    // An answer as the resolve writes it: still pending at the authority, it is said so and the
    // note kept; otherwise written and shown, a failure the red line.
    void resolverRetornoNFe(const TRetornoManager& retorno);

    // The DANFE of the selected notes: on the printer or, when the company prints to PDF, in
    // one merged "Danfe<ddmmyyyyhhnnss>.pdf"; the notes not yet valid go under key 5.
    void imprimirNFeFacade();
    // The print facades' closing message: the documents not printed, or that all went out.
    void avisarImpressao(const QStringList& naoImpressos, int impressos);
    void previewNFe();
    // "Exporta XML" on the NF-e pages: each selected note's XML as "<key>.xml" in a folder the
    // user picks.
    void exportarXmlNFeFacade();
    // Each note of the selection as "<key>.xml" in the folder (once per note, whatever page it
    // came from), and one note: the XML its transport gives (the stored one, or the service's).
    void gerenciaExportacao(TQuery* selecao, const QString& pasta);
    void exportarXmlNFe(const QString& chave_acesso, const QString& pasta, double id_nota_fiscal);

    // "Cancela" on the NF-e pages, on their selection; with a selection and a page, the same
    // frame for the page's selection (the NFS-e page's): the selection checked, confirmed, the
    // buttons off and the log cleared, then the reasons dialog with each note cancelled by the
    // page (TPaginaDocumento::cancelarNotaSelecionada).
    void cancelarNFeFacade();
    void cancelarNFeFacade(TQuery* selecao, TPaginaDocumento& pagina);
    // The reasons dialog (its reprint choice imprime) and the cancellation of the selection, each
    // note by pagina (none: the page shown), then, with cancelarViagem, the trip monitoring of
    // the load, confirmed or not; true when the user confirmed. Failures other than an abort are
    // logged in red.
    bool cancelarNFeComDialogo(TQuery* selecao, int imprime, bool cancelarViagem, TPaginaDocumento* pagina = nullptr);
    // The company's sales settings, the dialog and, confirmed, each note of the selection
    // cancelled by pagina (none: the page shown), the notes ticked again after.
    void gerenciaCancelamento(TQuery* selecao, TPaginaDocumento* pagina = nullptr);
    // A note cancelled in the host's books with the dialog's answers: its reprint flag, physical
    // reception and destination order (each note's own when the dialog listed several notes with
    // reader items), the note's justification when the user gave none; a server error is
    // raised in the user's words.
    // The justification a cancellation goes with: the dialog's; blank, the note's stored one;
    // without one, the typing error's.
    QString justificativaCancelamentoNFe(const QString& justificativaNota) const;
    void cancelarNotaFiscalBanco(double id_nota, const QString& justificativaNota, const QString& data_cancelamento);
    // The coupon of a point-of-sale note marked cancelled, inside the caller's transaction.
    void setarNFCeCancelada(double id_cupom, const QString& justificativa);
    // The error box of a failed cancellation: a company issuing electronic notes is pointed to
    // the red line of the log, any other is shown the error itself.
    void avisarErroCancelamento(double id_nota, const QString& mensagem);
    // The retained ICMS-ST units of an output note given back when its invoicing is undone.
    void recalcularICMSSTRetido(const QString& sequencial_nota_saida);
    void excluirControleICMSSTRetido(double sequencialNotaSaida);
    // An order of the load carries an item taken from a product account entry, with lots and
    // a material of an EFD item type (a stock reclassification); the webhook's guard names it
    // romaneioPossuiItemLote.
    bool romaneioPossuiReclassificacao(double sequencial_romaneio);
    bool romaneioPossuiItemLote(double sequencial_romaneio);
    // The cattle purchase order whose settlement gathers the entry note (0 when none).
    int ordemCompraDoAcerto(double sequencial_nota_entrada);
    // The stock reclassification webhook told of a load's undone invoicing, before it is undone
    // in the database; only for such a load and when the webhooks integration is configured. A
    // failure raises "Erro ao comunicar com o WebHooks" with its reason.
    void enviarReclassificacaoWebhook(const QString& AId_Reclassificacao, const QString& AOperacao);

    // "Observações" of the romaneio and purchase-order pages: the first selected note's text in
    // the observation editor (entry or output note).
    void observacoes();
    void gerenciaObservacoes(TQuery* selecao);
    // "Reenvia Email" on the NF-e pages: the check, the question, each note's DANFE and XML to
    // its recipient; then, when the company mails its slips, the slips of the authorised notes.
    void reenviarEmailNFeFacade();
    // Each note of the query from its first row: with pEnviandoAposAutorizacao only the
    // authorised ones, without progress lines.
    void gerenciaReenvioemails(TQuery* selecao, bool pEnviandoAposAutorizacao);
    // DANFE and XML of one note to every billing ("FA") address of the recipient, through the
    // transport's steps; never raises but for a stop the transport passes on.
    void enviarEmailNFe(const QString& chave_acesso, double id_entidade, const QString& numero, const QString& nome,
                        double codigo_empresa, const QStringList& xml, bool exibirLogEmail);

    // Slips and titles of the notes (U_eDocPaginaNFe_Documentos.cpp).
    // The slips of "Documentos": the output notes not paid by trade bill, on one slip form of
    // the given company, marked as a return's when `devolucao`.
    void imprimirBoletosDocumentos(const QList<double>& notas, double empresa, bool devolucao);
    // The order number the load's list shows for the note; null when the list does not hold it.
    QString numeroPedidoRomaneio(double id_nota);
    // The slips of the authorised notes of the selection, through the follow-up's slip step.
    void gerarBoletosAutorizadas(TQuery* selecao, int operacao);
    // Whether the titles of the output notes under key 7 may have slips issued (each account and
    // species homologated, or authorised by the supplier).
    bool boletosLiberados();
    // Whether no receivable title of the output notes under key 9 is still open (true when
    // they have none).
    bool titulosReceberBaixados();
    // Whether a receivable title of the output notes under key 9 has no bank slip.
    bool existemTitulosSemBoleto();
    // The pending-slips question of "Documentos": when a title of the notes under key 9 has no
    // slip yet, the user answers (6 Yes, 7 No, 2 Cancel) in the slip-message dialog; without
    // such titles (or when the dialog fails) the answer stays 6. False only when cancelled.
    bool perguntarBoletosPendentes(int& resposta);

    // Receipts, stubs and reports (U_eDocPaginaNFe_Comprovantes.cpp, _Relatorios.cpp).
    void imprimeComprovante(int linhas, bool Visualiza);
    void imprimirRelacaoCanhotos(bool Visualiza);
    // The driver's stub control of a romaneio and day, previewed.
    void imprimirControleCanhotos(TObject* Sender, int empresa, int romaneio, const QString& diaInicial,
                                  const QString& diaFinal);
    // Whether the note's order category gives documents of no fiscal value (1) or not (0).
    int geraDocumentoSemValidadeFiscal(const QVariant& idNotaFiscal);
    // The reports of the NF-e pages, made on their first print and kept by the form, so each
    // logo is loaded once (U_eDocPaginaNFe_Relatorios.h).
    TRelatoriosNFe& relatoriosNFe();
    // The DANFE conference report of the notes under key 5, titled "Documento para Conferência"
    // or, for a cancelled note, "Documento Cancelado"; previewed, or sent to the printer.
    void imprimirConferenciaNFe(bool cancelada, bool impressora);
    // The return vouchers of the selection's current note, and its pallet voucher, previewed
    // when it has any.
    void imprimirVoucher();
    void imprimirValePallet();

    // Notes of a company without electronic NF-e, printed on pre-printed 18 x 18 cm forms
    // through the layout of their category, and their cancellation in the books
    // (U_eDocPaginaNFe_Formulario.cpp).
    // Every selected note on its form: the selection checked, the number of the first blank
    // form confirmed, then a new report per note; a note becomes "A" only once it printed.
    // Template, printer and report failures are shown and end the run.
    void imprimirNotaFormulario(TQuery* selecao);
    // At least one and at most 50 notes, all in typing ("D").
    bool validarSelecaoImpressao();
    void CriaNovoReport();
    void criarPipelinesNota(double id_nota_fiscal);
    void removerPipelinesNota();
    // The paper form "Custom" of 18 by 18 cm on the current printer.
    void AtribuiPropriedadesImpressora();
    void setarSituacaoNotaImpressa(double id_nota_fiscal);
    // "Integral" (0) and "Formulário" (1): the selection's printed notes cancelled.
    void cancelarImpressao(int pImprime);
    void habilitaControlesImpressao(bool habilitar, bool habilitarCasoException);
    // A printed ("A") note cancelled in the books, once the user confirmed the cancellation.
    void cancelarNotaImpressa(double id_nota_fiscal);

    // The single note (key 1 of the NF-e entry), the romaneio's notes and the purchase order's
    // notes, each with its tick (cached updates), and the ticked notes of the list shown.
    TQuery* Q_NFe = nullptr;
    TDataSource* DS_NFE = nullptr;
    // The current note's access key; a click offers "Copiar Chave Acesso".
    TDBText* DBText4 = nullptr;
    TQuery* Q_Romaneio = nullptr;
    TDataSource* DS_Romaneio = nullptr;
    TQuery* Q_OrdemCompra = nullptr;
    TDataSource* DS_Ordemcompra = nullptr;
    TQuery* Q_NFeSelecionada = nullptr;
    // The note being cancelled (the electronic note's row, or a printed note's).
    TQuery* Q_cancelamento = nullptr;
    TUpdateSQL* UpdNFe = nullptr;
    TUpdateSQL* UpdRomaneio = nullptr;
    TUpdateSQL* UpdOrdemCompra = nullptr;

    // The NF-e page's note.
    TcxGrid* cxGridNFe = nullptr;
    TcxGridDBTableView* cxGridDBTNFe = nullptr;
    // The romaneio and purchase-order grids.
    TcxGrid* cxGrid2 = nullptr;
    TcxGridDBTableView* DBTVRomaneio = nullptr;
    TcxGrid* cxGrid3 = nullptr;
    TcxGridDBTableView* DBTVOrdemCompra = nullptr;
    TcxGridDBColumn* DBTVOrdemCompraIdNotaFiscal = nullptr;
    // The romaneio grid's tick, key and pending-slips columns.
    TcxGridDBColumn* DBTVRomaneioSEL = nullptr;
    TcxGridDBColumn* DBTVRomaneioIdNotaFiscal = nullptr;
    TcxGridDBColumn* DBTVRomaneioBoletosPendentes = nullptr;
    // The native centre draws a note's pending slips (the slip's image and a red count); the
    // document manager's grid shows the count plainly.
    bool desenhaBoletosPendentes = false;
    // The merged DANFEs of a run in PDF mode are opened (the native centre) or sent to the
    // printer (the document manager's).
    bool abreDanfesJuntados = true;
    // A printer run hands every note it cannot print to the conference report (the native
    // centre); the document manager's only a cancelled note with the cancelled stamp.
    bool conferenciaDeNaoImprimiveis = true;
    // Set while a print run makes its DANFEs: each from the note's stored XML as it stands (the
    // XML file the component kept is taken, and stored in the note, by the preview only).
    bool imprimindoDanfes = false;
    void DBTVRomaneioCustomDrawCell(int record, TcxGridDBColumn* column, TcxCellStyle& estilo);
    static QImage imagemBoletoPendente();
    TcxGridDBColumn* DBTVOrdemCompraSEL = nullptr;
    // The cancellation-reasons dialog while an NF-e cancellation runs.
    TF_eDocNFeCancelamento* dialogoCancelamentoNFe = nullptr;
    // The pre-printed notes' print data, made on their first print.
    TFormularioNFe* formulario = nullptr;

private:
    // The note path of the resolve: the selection checked for operation "R", then each note
    // asked of the authority and its answer written (a note without its key goes back to
    // typing). A failure is logged in red, ends the walk and ticks the notes again; false when
    // refused, or when the transport runs no follow-ups after such a failure.
    bool resolverNotasNFe(TQuery* notas, const QList<QVariant>& ids);
    // One answer of a send: the receipt and XML it brings stored, read, written and shown.
    TRetornoManager aplicarRespostaNFe(const TRespostaNFe& resposta, bool reenviar);
    // The lines a transport's reply gives, into the log.
    void exibirLinhasNFe(const QList<TLinhaLogNFe>& linhas);
    // The line of a note still in processing at the authority.
    void exibirPendenteNFe(const TRetornoManager& retorno);
    // A note back in the normal form (with the screen's contingency reason where the transport
    // says so).
    void setarFormaNormalNFe(double id_nota);
    // The transport of a centre that has none of its own.
    std::unique_ptr<TTransporteNFe> semTransporte;
};
