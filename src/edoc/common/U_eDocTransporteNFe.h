#pragma once

// What carries a note to the authority, as the NF-e pages (TPaginaNFe: the single note, the
// romaneio and the purchase order) ask for it: the native centre through the NF-e (and
// consumer-note) fiscal component, the document-manager centre through the service. The page
// holds the centre's transport; a centre without one gets the page's own, which refuses what
// needs the authority as the shared centre always did.

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "edoc/records/EdocRegistros.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Colors.h"
#include "edoc/common/U_eDocCaixaModo.h"
#include "edoc/common/U_eDocPagina.h"
#include "shared/U_KEVRA.h"

class TQuery;
struct TContextoSeguimentos;
namespace boletos {
struct PedidoGeracaoBoleto;
}

// A lot being sent: its notes with their TX2 text, in the selection's order, and its number
// where the transport numbers its lots.
struct TLoteNFe {
    double numero = 0;
    QList<TNFe> notas;
};

// A line of the log as the transport's reply gives it.
struct TLinhaLogNFe {
    QString texto;
    TColor cor = clBlack;
};

// A lot (or one note sent again) as the transport sent it: whether its answers are then asked
// for (an EPEC event ends with its send), the lines the log shows of the send (the event's),
// and the component's reply to the send as it came and as read (its status and receipt, and
// whether the authority answered at once).
struct TEnvioLoteNFe {
    bool aguardaRetorno = true;
    QList<TLinhaLogNFe> linhas;
    QString resposta;
    TRetornoManager autorizacao;
    bool sincrono = false;
};

// One note's answer as it came, for the transport to read (lerRespostaNFe): the service's
// consult line or a synchronous send's whole reply (resposta), or a protocol of the authority's
// receipt (bruto), with the mode it is read in. Before it is read the page stores the receipt
// number and the XML it brings, when it brings them.
struct TRespostaNFe {
    double id_nota = 0;
    QString chave_acesso;
    QString resposta;
    TRetornoManager bruto;
    // A synchronous send's one note: its answer is written as a resolve writes it, and the XML
    // the transport left is stored after it when the note has none yet.
    bool sincrono = false;
    QString descricaoFormaEmissao;
    QString recibo;
    std::optional<QString> xml;
};

// The answers to a lot: the lines the log shows of the lot as a whole (a lot refused, a
// synchronous answer, a receipt query that ran out of tries), then one answer per note, in the
// order they are written. A refused lot has no follow-up.
struct TRespostaLoteNFe {
    QList<TLinhaLogNFe> linhas;
    QList<TRespostaNFe> notas;
    bool recusado = false;
};

// A resolve the service refused with an answer (not a failure to reach it): the page puts the
// note back in typing and, with descartar, takes it out of the transport in the normal form
// first.
class ERecusaResolucaoNFe : public Exception {
public:
    ERecusaResolucaoNFe(const QString& mensagem, bool descartarDocumento)
        : Exception(mensagem), descartar(descartarDocumento) {}
    const char* ClassName() const noexcept override { return "ERecusaResolucaoNFe"; }
    bool descartar = false;
};

// The answer to a note's cancellation as the page's frame reads it: the note's situation after
// it ("C" once cancelled), the cancellation's protocol and time, the line the log shows of it,
// and the event's XML where the transport keeps one.
struct TRespostaCancelamentoNFe {
    QString situacao;
    QString protocoloCancelamento;
    QString dataCancelamento;
    QString mensagem;
    QString xml;
};

class TTransporteNFe {
public:
    virtual ~TTransporteNFe() = default;

    // Modes and status. The mode list of the page's company and the service status into the
    // labels; the point-of-sale (model 65) note the centre opened on (its company's
    // consumer-note component; a centre without one refuses the note); the emission mode chosen
    // in the mode box asked for, and the answer (the mode box frames the change as the
    // transport's quadro says, TCaixaModo::alterarModo); the service status asked for the
    // status button, with what the refresh around it does next (TPaginaNFe::atualizarStatusNFe).
    virtual void prepararModosNFe() = 0;
    virtual void prepararNFCe() = 0;
    virtual TRespostaModo requisitarModoNFe(const QString& modo) = 0;
    virtual TQuadroModo quadroModoNFe() const { return {}; }
    virtual TRespostaStatus requisitarStatusNFe() = 0;
    // The mode the transport says it is in when the centre is shown ("": none to read).
    virtual QString lerModoNFe() { return {}; }
    // Whether FS-DA is the mode box's second item whatever its text says (the document manager
    // marks the item when the company may not use it); otherwise the mode is read by its text.
    virtual bool fsdaPelaPosicaoNFe() const { return false; }
    // Whether the status refresh reads the company's country (CODIGO_PAIS_EMPRESA) without its
    // surrounding blanks when it looks for a company abroad (the document manager compares it as
    // stored).
    virtual bool paisEmpresaSemBrancosNFe() const { return true; }

    // Send (the page's TPaginaNFe::enviarLoteNFe runs the frame: the lot built, the progress
    // lines, each note's answer written and shown, the e-mail follow-up). The transport's own
    // refusals of the selection, told to the user (true: refused); the lot started; the
    // emission mode a note of the lot goes in and its TX2 text; then the lot sent, and its
    // answers asked for (the service's consult, the authority's receipt) with the receipt and
    // the XML files the transport leaves written; one answer read in document form; whether the
    // lot's authorised notes are mailed after it.
    virtual bool recusarEnvioLoteNFe(TQuery* selecao) = 0;
    virtual void iniciarLoteNFe(TLoteNFe& /*lote*/) {}
    virtual void formaEmissaoLoteNFe(TQuery* selecao, TNFe& nota) = 0;
    virtual void montarTX2NFe(TNFe& nota) = 0;
    virtual TEnvioLoteNFe requisitarLoteNFe(TQuery* selecao, const TLoteNFe& lote) = 0;
    // (A transport that sends nothing has no answers to give.)
    virtual TRespostaLoteNFe consultarLoteNFe(TQuery* /*selecao*/, const TLoteNFe& /*lote*/,
                                              const TEnvioLoteNFe& /*envio*/) {
        return {};
    }
    virtual TRetornoManager lerRespostaNFe(const TRespostaNFe& /*resposta*/) { return {}; }
    virtual bool emailAposEnvioNFe() const { return false; }
    // An EPEC note sent again for its normal transmission (TPaginaNFe::reenviarNFe), with its
    // TX2 text built: the send, then its answers; no answer of the service raises.
    virtual TEnvioLoteNFe requisitarReenvioNFe(const TLoteNFe& /*lote*/, const TNFe& /*nota*/) { return {}; }
    virtual TRespostaLoteNFe consultarReenvioNFe(const TLoteNFe& /*lote*/, const TNFe& /*nota*/,
                                                 const QString& /*chave_acesso*/, const TEnvioLoteNFe& /*envio*/) {
        return {};
    }

    // What the page's writer of an answer (TPaginaNFe::gravarRetornoNFe) asks. The authorised
    // note's whole XML as the transport keeps it ("" keeps the stored one); whether a note
    // answered cancelled is cancelled in the books too; the note taken out of the transport (the
    // service keeps what it was sent) before it goes back to typing or is sent again; whether the
    // normal form a note goes back to carries the screen's contingency reason.
    virtual QString xmlRetornoNFe(const TRetornoManager& /*retorno*/) { return {}; }
    virtual bool livrosNoRetornoCanceladoNFe() const { return false; }
    virtual void descartarNFe(const QString& /*chave_acesso*/) {}
    virtual bool motivoNaFormaNormalNFe() const { return false; }
    // The authorised XML the transport left of the note (the component's "<key>-nfe.xml").
    virtual std::optional<QString> xmlArquivoNFe(const QString& /*chave_acesso*/) { return std::nullopt; }

    // Resolve (the page's TPaginaNFe::resolverNFeFacade walks the notes and writes their
    // answers). Whether the mode of that code allows it. The notes of a lot resolved by their
    // receipt, when the transport does and the user agrees: the receipt asked of the authority
    // and one protocol of it in document form. Whether an EPEC note is sent as a lot of one
    // in place of its consult. One note consulted (document form); whether the answer is still
    // pending; whether a pending note is asked to be resolved, and that request's answer (a
    // refusal raises ERecusaResolucaoNFe). Without that request a note is only consulted: a
    // pending one is said to be still in processing and kept, and a failed consult ends the
    // walk of the notes.
    virtual bool resolveNoModoNFe(int codigoForma) const { return codigoForma == 1; }
    virtual bool resolveLotePorReciboNFe() const { return false; }
    virtual TRetornoRecibo consultarReciboNFe(const QString& /*recibo*/, int /*quantidade*/) { return {}; }
    virtual TRetornoManager lerProtocoloReciboNFe(const TRetornoManager& protocolo, double /*id_nota*/) {
        return protocolo;
    }
    virtual bool reenviaEPECNoResolveNFe() const { return false; }
    virtual TRetornoManager consultarNFe(const QString& chave_acesso, double id_nota) = 0;
    virtual bool resolucaoPendenteNFe(const TRetornoManager& consultado) const {
        const QString& s = consultado.situacao;
        return s == QLatin1String("P") || s.isEmpty() || s == QLatin1String("REGISTRADA") ||
               s == QLatin1String("ENVIADA") || s == QLatin1String("RECEBIDA");
    }
    virtual bool requisitaResolucaoNFe() const { return false; }
    virtual TRetornoManager requisitarResolucaoNFe(double /*id_nota*/, const QString& /*chave_acesso*/) { return {}; }
    // Whether the resolve's follow-ups still run after a failure ended the walk of the notes;
    // without them the run answers false.
    virtual bool seguimentosAposFalhaResolve() const { return true; }

    // Cancellation of one authorised note with the cancellation dialog's answers (the page's
    // TPaginaNFe::cancelarNFe runs the frame: the checks, the transaction, the books, the
    // progress lines, the situation written, the follow-ups and the error box). The transport's
    // own refusal, before anything is touched.
    virtual void verificarCancelamentoNFe() {}
    // Whether the note goes as a point-of-sale note through the consumer-note component: it is
    // not put in processing, and its coupon is marked cancelled in place of the books.
    virtual bool cancelamentoPeloCupomNFe() const { return false; }
    // Whether inside a caller's transaction the cancellation keeps to a savepoint of its own and
    // leaves every commit to the caller; otherwise it works in the caller's transaction, which
    // its processing and cancelled writers commit.
    virtual bool cancelamentoNFeEmSavepoint() const { return true; }
    // Whether the books are cancelled before the lines "Carregando dados Cancelamento..." and
    // "Recebendo Retorno..." (otherwise right after them).
    virtual bool livrosAntesDasLinhasCancelamentoNFe() const { return false; }
    // The colour of the lines of a cancellation the authority did not make.
    virtual TColor corRecusaCancelamentoNFe() const { return clRed; }
    // The cancellation asked for the note's row (TPaginaNFe::Q_cancelamento), and its answer; a
    // failure raises.
    virtual TRespostaCancelamentoNFe requisitarCancelamentoNFe(TQuery* nota) = 0;
    // The cancellation XML a cancelled note is stored with, once the books are committed.
    virtual QString xmlCancelamentoNFe(const QString& /*chave_acesso*/, const TRespostaCancelamentoNFe& resposta) {
        return resposta.xml;
    }

    // The XML an export of the note writes: the one stored with it (its ARQUIVO_NFE); the
    // document manager fetches the service's, refusing a key that names no file first.
    virtual QString xmlExportacaoNFe(const QString& chave_acesso, double id_nota_fiscal);
    // What the romaneio page sets up when it is shown (the document manager binds the connection
    // to the company and places its print button).
    virtual void ajustarAbaRomaneioNFe() {}

    // The DANFE of the selection's current note (its ARQUIVO_NFE) on the printer chosen, and as
    // a PDF file.
    virtual void imprimirDanfe(TQuery* selecao) = 0;
    virtual void exportarDanfe(TQuery* selecao, const QString& pdf) = 0;
    // Before the DANFEs of the selection are printed or previewed: the document manager is told
    // whether they print the taxable unit (nothing for the native centre).
    virtual void enviarImprimirUnidadeTributada() {}
    // The e-mail of one note to every billing ("FA") address of the recipient
    // (TPaginaNFe::enviarEmailNFe frames it): how it is framed; its XML file and DANFE made
    // ready (the service attaches its own); the recipient's addresses opened (EMAIL among the
    // columns); one address's e-mail asked for, with its reply as it came; the reply read into
    // the text the green line starts with (a refusal raises).
    virtual TQuadroEmail quadroEmailNFe() const { return {}; }
    virtual void prepararEmailNFe(TEmailDocumento& /*email*/) {}
    virtual TQuery* enderecosEmailNFe(double id_entidade, double codigo_empresa) = 0;
    virtual QString requisitarEmailNFe(TQuery* endereco, const TEmailDocumento& email) = 0;
    virtual QString lerRespostaEmailNFe(const QString& /*resposta*/) { return {}; }

    // What the NF-e entry says when the id names no note of the company's own.
    virtual QString textoSemNotaPropria() const {
        return QStringLiteral("Não foi encontrado nenhum documento eletrônico a ser gerenciado");
    }

    // What the follow-ups of the send, resolve and cancellation do differently on this
    // transport (the page builds the shared context first).
    virtual void ajustarSeguimentos(TContextoSeguimentos& /*contexto*/) {}
    // The slip road for one company's output notes; a test may stand in for it.
    virtual bool gerarBoletos(const boletos::PedidoGeracaoBoleto& pedido);
    // Whether the note's titles go to the slips and trade bills (a return note may not), and
    // whether its slips are made as a return's (previewed, marked on the slip form).
    virtual bool incluirNotaBoletos(double /*id_nota*/, double /*codigo_empresa*/) { return true; }
    virtual bool boletoNotaDevolucao(double /*id_nota*/, double /*codigo_empresa*/) { return false; }
    // Whether "Documentos" asks what to do with the titles still without a slip; without the
    // question the slips are made and their failure reaches the caller.
    virtual bool perguntaBoletosPendentes() const { return true; }
    // Whether the receipts write the romaneios under key 12 and act on the stub control and the
    // loading list of the choice (the document-manager centre shows those two and does nothing).
    virtual bool comprovantesDoRomaneio() const { return true; }
    // Whether the conference report shows the recipient's address complement after the number.
    virtual bool conferenciaComComplemento() const { return true; }
};
