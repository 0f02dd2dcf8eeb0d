#pragma once

// What carries a CT-e to the authority, as the CT-e and trip pages (TPaginaCTe) ask for it: the
// native centre through the CT-e fiscal component, the document-manager centre through the
// service. Each step is one request and its reply; the progress lines, the transaction of a
// cancellation, the consult of a resolve, the situations written and the error boxes are the
// page's. A centre that sets no CT-e transport leaves the page with one that refuses every
// request (U_eDocPaginaCTe.cpp).

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/rtl/Exception.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/common/U_eDocCaixaModo.h"
#include "edoc/common/U_eDocPagina.h"
#include "shared/U_KEVRA.h"

class TQuery;

// The authority's (or the service's) answer to a CT-e cancellation event, with the reply as it
// came (the native centre keeps it as the event's XML when the component wrote no file).
struct TRespostaCancelamentoCTe : TRespostaCancelamento {
    QString resposta;
};

// One CT-e of a lot sent in one request: its key and the reply line the transport read for it.
struct TRespostaLoteCTe {
    QString chave_acesso;
    QString resposta;
};

// A resolve the transport refused with an answer (not a failure to reach it): the page puts the
// CT-e back in typing and, with descartar, takes it out of the transport first. A refusal
// without a message has already said why in the log.
class ERecusaResolucaoCTe : public Exception {
public:
    ERecusaResolucaoCTe(const QString& mensagem, bool descartarDocumento)
        : Exception(mensagem), descartar(descartarDocumento) {}
    const char* ClassName() const noexcept override { return "ERecusaResolucaoCTe"; }
    bool descartar = false;
};

class TTransporteCTe {
public:
    virtual ~TTransporteCTe() = default;

    // What the CT-e and trip entries set up once their list holds a CT-e: the company's
    // settings, the certificate notice, the reasons, the modes and the status (the page's
    // prepararEntradaPadraoCTe, with what the transport adds or does otherwise).
    virtual void prepararEntradaCTe(TQuery* lista) = 0;
    // The emission modes of the mode box, in their order (the second one is FS-DA).
    virtual QStringList modosCTe() = 0;
    // The emission mode chosen in the mode box asked for, and the answer (the mode box frames
    // the change as the transport's quadro says, TCaixaModo::alterarModo); the service status
    // into the labels, with what the refresh around it does next (TPaginaCTe::atualizarStatusCTe).
    virtual TRespostaModo requisitarModoCTe(const QString& modo) = 0;
    virtual TQuadroModo quadroModoCTe() const { return {}; }
    virtual TRespostaStatus requisitarStatusCTe() = 0;
    // The mode the transport says it is in when the centre is shown ("": none to read).
    virtual QString lerModoCTe() { return {}; }
    // Whether the page reads the service status before a send or resolve of a selection, and
    // before the insurance walk that follows a send, resolve or cancellation; and whether a
    // confirmed cancellation reads it first.
    virtual bool atualizaStatusCTeAntes() const { return false; }
    virtual bool atualizaStatusAntesCancelamentoCTe() const { return false; }

    // The CT-e's TX2 text: whether it carries the line of the taker's billing addresses
    // ("emaildestinatario=") and the consumption-tax reform's group.
    virtual bool emailDestinatarioTX2CTe() const { return false; }
    virtual bool reformaTributariaTX2CTe() const { return true; }

    // Send. The transport's own refusal before anything is built; whether the selection goes
    // out as one lot or one request per CT-e. A lot (asked only of a transport that sends lots):
    // its text opened by its header (and its number), each CT-e's text added; the reply line of
    // each CT-e the transport read back, and a line in document form. One CT-e: its request, and
    // its reply read (false: the reply leaves the CT-e as it stands). And what follows a CT-e
    // whose reply could not be written.
    virtual void verificarEnvioCTe() {}
    virtual bool envioEmLoteCTe() const { return false; }
    // Whether a CT-e the page's check refused still makes its request, without its text (the
    // document manager's: the service's answer to it is the send's), and whether a send that
    // went through ticks its selection again (the document manager's leaves the list as it is;
    // only a failed send re-ticks).
    virtual bool enviaCTeRecusado() const { return false; }
    virtual bool remarcaAposEnvioCTe() const { return true; }
    // The emission mode the lot's replies are read with (false: the mode box's text names it, as
    // for one CT-e).
    virtual bool formaEmissaoLoteCTe(TFormaEmissao& /*forma*/) { return false; }
    virtual QStringList cabecalhoLoteCTe(double& /*numeroLote*/) { return {}; }
    virtual QList<TRespostaLoteCTe> requisitarLoteCTe(const QStringList& /*lote*/, double /*numeroLote*/) { return {}; }
    virtual TRetornoManager lerRespostaLoteCTe(const TRespostaLoteCTe& /*resposta*/, double /*id_cte*/,
                                               const QString& /*descricaoFormaEmissao*/) {
        return {};
    }
    virtual TRetornoManager requisitarEnvioCTe(const TCTe& cte) = 0;
    virtual bool retornoEnvioCTe(const TCTe& cte, TRetornoManager& retorno, const QString& formaEmissao) = 0;
    virtual void envioCTeNaoAplicado(const TCTe& /*cte*/) {}

    // The CT-e as the authority has it now, in document form.
    virtual TRetornoManager consultarCTe(const QString& chave_acesso, double id_cte) = 0;
    // "Inutiliza" on a CT-e page: the authority no longer offers it, which the transport says;
    // the document-manager centre opens its own dialog.
    virtual void inutilizarCTe();
    // Resolve: whether the consulted CT-e still waits for an answer, and the answer asked for; a
    // refusal raises ERecusaResolucaoCTe.
    virtual bool resolucaoPendenteCTe(const TRetornoManager& consultado) = 0;
    virtual TRetornoManager requisitarResolucaoCTe(int id_cte, const QString& chave_acesso) = 0;
    // The CT-e taken out of the transport once it is back in typing (the service keeps what it
    // was sent; the component keeps nothing).
    virtual void descartarCTe(const QString& /*chave_acesso*/) {}
    // What a result carries to be stored: the CT-e's authorised XML the transport keeps (none:
    // the stored one stays), and for a cancelled CT-e its cancellation XML and time (in: the
    // result's own).
    virtual QString xmlRetornoCTe(const TRetornoManager& /*retorno*/) { return {}; }
    virtual void cancelamentoRetornoCTe(const TRetornoManager& /*retorno*/, QStringList& /*xml*/, QString& /*data*/) {}

    // The cancellation event of the CT-e row (Q_CancelamentoCTe) with the justification, and its
    // answer; a refusal the transport cannot write raises its message. Once a registered event
    // is committed: the cancellation XML to store (none: the stored one stays) and its time (in:
    // the answer's or the books'; the transport may give its own).
    virtual TRespostaCancelamentoCTe requisitarCancelamentoCTe(TQuery* cte, const QString& justificativa) = 0;
    virtual QStringList xmlCancelamentoCTe(const QString& chave_acesso, double id_cte,
                                           const TRespostaCancelamentoCTe& resposta, QString& dataCancelamento) = 0;

    // The XML an export of the CT-e writes, asked once the export has said "Recuperando XML":
    // the one stored with it (arquivo_cte); the document manager reads the company's settings
    // afresh, refuses a key that names no file and fetches the service's.
    virtual QString xmlExportacaoCTe(const QString& /*chave_acesso*/, const QString& arquivo_cte) {
        return arquivo_cte;
    }
    // What the trip page sets up when it is shown, on its list (the document manager binds the
    // connection to the issuer of the list's first trip and reads the service's status).
    virtual void ajustarAbaViagemCTe(TQuery* /*viagens*/) {}

    // The DACTE of the selection's current CT-e: as a PDF file for the preview (empty: the CT-e
    // has none), and on the printer.
    virtual QString exportarDACTE(TQuery* selecao) = 0;
    virtual void imprimirDACTE(TQuery* selecao) = 0;
    // Whether the authorised CT-e of a send are mailed to their takers after it (the service
    // mails them itself). The e-mail of one CT-e to the billing addresses of its taker
    // (TPaginaCTe::enviarEmailCTe frames it): how it is framed; its XML file and DACTE made ready
    // (the service attaches its own); the taker's addresses opened (EMAIL among the columns);
    // one address's e-mail asked for, with its reply as it came; the reply read into the text
    // the green line starts with (a refusal raises).
    virtual bool emailAposEnvioCTe() const { return true; }
    virtual TQuadroEmail quadroEmailCTe() const { return {}; }
    virtual void prepararEmailCTe(TEmailDocumento& /*email*/) {}
    virtual TQuery* enderecosEmailCTe(double id_entidade, double codigo_empresa) = 0;
    virtual QString requisitarEmailCTe(TQuery* endereco, const TEmailDocumento& email) = 0;
    virtual QString lerRespostaEmailCTe(const QString& /*resposta*/) { return {}; }
};
