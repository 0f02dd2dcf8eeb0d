#pragma once

// What carries a note to the authority, as the NF-e pages (TPaginaNFe: the single note, the
// romaneio and the purchase order) ask for it: the native centre through the NF-e (and
// consumer-note) fiscal component, the document-manager centre through the service. The page
// holds the centre's transport; a centre without one gets the page's own, which refuses what
// needs the authority as the shared centre always did.

#include <QList>
#include <QString>
#include <QStringList>

#include "edoc/records/EdocRegistros.h"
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
    // Whether FS-DA is the mode box's second item whatever its text says (the document manager
    // marks the item when the company may not use it); otherwise the mode is read by its text.
    virtual bool fsdaPelaPosicaoNFe() const { return false; }

    // Send (the page's TPaginaNFe::enviarLoteNFe builds the lot). The transport's own refusals
    // of the selection, told to the user (true: refused); the lot started; the emission mode a
    // note of the lot goes in and its TX2 text; then the lot asked of the authority, each note's
    // answer written and logged, the last one left in retorno.
    virtual bool recusarEnvioLoteNFe(TQuery* selecao) = 0;
    virtual void iniciarLoteNFe(TLoteNFe& /*lote*/) {}
    virtual void formaEmissaoLoteNFe(TQuery* selecao, TNFe& nota) = 0;
    virtual void montarTX2NFe(TNFe& nota) = 0;
    virtual void requisitarLoteNFe(TQuery* selecao, const TLoteNFe& lote, TRetornoManager& retorno) = 0;

    // Resolve (the page's TPaginaNFe::resolverNFeFacade walks the notes). Whether the mode of
    // that code allows it; the notes of the query's lot resolved by their receipt when the user
    // agrees (true: nothing is left to resolve note by note); one note that has its key, asked
    // of the authority and its answer written.
    virtual bool resolveNoModoNFe(int codigoForma) const { return codigoForma == 1; }
    virtual bool resolverLoteNFe(TQuery* /*notas*/) { return false; }
    virtual void resolverNotaNFe(TQuery* notas, double id_nota, const QString& chave_acesso) = 0;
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
