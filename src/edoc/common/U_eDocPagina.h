#pragma once

// A page of the e-document centre: one kind of document in a list of its own (the MDF-e, the
// CT-e and trips, the NF-e with its romaneio and purchase-order lists, the NFS-e, the received
// documents, the point of sale's coupons). The form's operation buttons and the selection bar
// act on the page that is shown; every page answers the same operations, each with the
// routines of its own unit, on its own queries. The form keeps the components, the lifecycle
// and the services every page uses (progress log, status panel, timers, EPEC banner).

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TF_eDocCentro;
class TQuery;

// The authority's answer to a cancellation event, as a transport step reads it: its status
// code ("135" registered), message, protocol and, when the transport reports it, the event time
// ("dd/mm/yyyy hh:nn:ss").
struct TRespostaCancelamento {
    QString codigo;
    QString mensagem;
    QString protocolo;
    QString dataCancelamento;
    bool comData = false;
};

// What a service-status request leaves for the refresh around it (TPaginaDocumento::
// atualizarStatusServico): the refresh timer switched on, off or left as it is (an expired
// certificate leaves it, so the button stays off), and whether the progress log is cleared.
struct TRespostaStatus {
    enum class Temporizador { Manter, Ligar, Desligar };
    Temporizador temporizador = Temporizador::Manter;
    bool limparLog = false;
};

// One document's e-mail as its page sends it (TPaginaDocumento::enviarEmailDocumento): its key,
// number and XML, the subject and message, the red line when its recipient has no address
// (none: nothing is said), whether the caller asked for the progress lines, and the files
// attached as the transport made them ready (none: the service attaches its own).
struct TEmailDocumento {
    QString chave_acesso{};
    QString numero{};
    QStringList xml{};
    QString assunto{};
    QString mensagem{};
    QString semEndereco{};
    bool exibirLogEmail = false;
    QString arquivoXml{};
    QString arquivoPdf{};
};

// How a transport's e-mail is framed: whether its progress lines show even when the caller asked
// for none, and whether a stop (EAbort) reaches the caller instead of ending the e-mail quietly
// (the document manager's do both).
struct TQuadroEmail {
    bool linhasSempre = false;
    bool repassaInterrupcao = false;
};

// The transport's steps of one document's e-mail: the attachments made ready, the addresses
// opened (a row per address, EMAIL among its columns), one address's e-mail asked for with its
// reply as it came, and the reply read into the text the green line starts with (a refusal
// raises).
struct TPassosEmail {
    TQuadroEmail quadro;
    std::function<void(TEmailDocumento&)> preparar;
    std::function<TQuery*()> enderecos;
    std::function<QString(TQuery*, const TEmailDocumento&)> requisitar;
    std::function<QString(const QString&)> lerResposta;
};

// The e-mail steps of a transport T from its routines of one kind, with the addresses as the page
// opens them.
template <class T>
TPassosEmail passosEmail(T* transporte, TQuadroEmail (T::*quadro)() const, void (T::*preparar)(TEmailDocumento&),
                         std::function<TQuery*()> enderecos, QString (T::*requisitar)(TQuery*, const TEmailDocumento&),
                         QString (T::*lerResposta)(const QString&)) {
    return {.quadro = (transporte->*quadro)(),
            .preparar = [=](TEmailDocumento& email) { (transporte->*preparar)(email); },
            .enderecos = std::move(enderecos),
            .requisitar = [=](TQuery* endereco,
                              const TEmailDocumento& email) { return (transporte->*requisitar)(endereco, email); },
            .lerResposta = [=](const QString& resposta) { return (transporte->*lerResposta)(resposta); }};
}

class TPaginaDocumento {
public:
    explicit TPaginaDocumento(TF_eDocCentro* centro) : f(centro) {}
    virtual ~TPaginaDocumento() = default;
    TPaginaDocumento(const TPaginaDocumento&) = delete;
    TPaginaDocumento& operator=(const TPaginaDocumento&) = delete;

    // Whether the page is the one the centre shows (its operations are the buttons').
    virtual bool ativa() = 0;

    // "Selecionar Todos" (1) and "Desmarcar Todos" (0), and "Inverter Seleção".
    virtual void selecionarTodos(int valor) = 0;
    virtual void inverterSelecao() = 0;

    // The operation buttons, each on the documents ticked on the page.
    virtual void enviar() = 0;
    virtual void resolver() = 0;
    virtual void cancelar() = 0;
    virtual void exportarXml() = 0;
    virtual void visualizar() = 0;
    virtual void imprimir() = 0;
    virtual void reenviarEmail() = 0;

    // The authority's (or the service's) status of the page's document kind, and its emission
    // mode changed to the one chosen in the mode box.
    virtual void atualizarStatus() = 0;
    virtual void alterarModo() = 0;
    // The status refresh of the page's kind: nothing while the "Atualiza" button is off;
    // otherwise the button off, "Consultando Status do Serviço...", the transport's request
    // (which shows the answer in the labels), then the timer and the log as its reply says. A
    // failure is raised with its message.
    void atualizarStatusServico(const std::function<TRespostaStatus()>& requisitar);

    // One document's e-mail to each of its addresses: the attachments, "Configurando envio de
    // email..." and "Carregando parâmetros...", the addresses (none: semEndereco in red, when
    // given), then for each "Enviando email...", the request, "Recuperando retorno..." and the
    // green line (the reply read, then enviado for the address's row). The lines show when the
    // caller asked for them or the transport always shows them. A failure gives the buttons
    // back and ends the e-mail with its message in red where the lines show; nothing is raised
    // but a stop the transport passes on.
    void enviarEmailDocumento(TEmailDocumento& email, const std::function<QString(TQuery*)>& enviado,
                              const TPassosEmail& passos);
    // "Inutiliza": the numbering of the page's kind declared unused; a page without one refuses.
    virtual void inutilizar();
    [[noreturn]] static void recusarInutilizacao();

    // What the page sets up, asked of its transport, when the centre turns to one of its tabs
    // (each page looks at its own tabs; a page with nothing to set up does nothing).
    virtual void ajustarAbaAtiva() {}
    // The emission mode the page's transport says it is in when the centre is shown ("" where
    // the transport has none to read); a page without a mode of its own is in the NF-e's.
    virtual QString lerModoTransporte();
    // What follows the page's send once the buttons are back (the romaneio page's follow-ups).
    virtual void aposEnvio() {}
    // "Documentos": the printouts of the documents ticked on the page (the CT-e and the NF-e
    // pages have theirs; any other page has none and does nothing).
    virtual void documentos() {}
    // One ticked note of a cancellation through the NF-e reasons dialog
    // (TPaginaNFe::gerenciaCancelamento), cancelled as the page cancels its notes; a page without
    // notes of its own there cancels it as the NF-e pages do.
    virtual void cancelarNotaSelecionada(double id_nota);

    // The checks the centre makes before a send, resolve or cancellation whatever page is shown:
    // a point-of-sale note the centre was opened on is sent and resolved only at the point of
    // sale (recusaPDV, when given, is the warning, and the answer false), then the billing dates
    // of the romaneio list open (TPaginaNFe::validarDataFaturamentoRomaneio).
    bool verificarAntesDaOperacao(const QString& recusaPDV);

    // Selection rules that more than one page runs (U_eDocCentro_Selecao.cpp); a refusal is
    // shown and aborts, as does an empty selection. Exporting XML (the selection from its
    // current row): only authorised or cancelled notes. Printing their documents (from its
    // current row): only authorised notes, or notes in contingency still in typing or processing.
    static void verificaSelecaoExportaXml(TQuery* selecao);
    static void verificaSelecaoAutorizada(TQuery* selecao);
    // Undoing the invoicing (the whole selection): only documents in typing, but for those whose
    // order was invoiced, imported from a third party or re-delivered; the messages name the
    // page's documents (recusasFaturamento: notes, unless the page says otherwise).
    void verificaSelecaoFaturamento(TQuery* selecao);
    struct TRecusasFaturamento {
        QString semSelecao;
        QString foraDeDigitacao;
    };
    virtual TRecusasFaturamento recusasFaturamento() const;

    // The ids of the selection's rows (from its first row) under the column campo.
    static QList<QVariant> idsDaSelecao(TQuery* selecao, const QString& campo);
    // The open list ticked (SEL) exactly on the rows whose campo is one of ids, every other row
    // unticked: after an operation the ticks are the operation's selection, never rows the
    // person had unticked before pressing. The list is left on its first row.
    static void marcarSomente(TQuery* lista, const QString& campo, const QList<QVariant>& ids);

    // The refusals of an operation the page shown does not have, and of a status asked of a page
    // this module does not open.
    [[noreturn]] static void operacaoIndisponivel();
    [[noreturn]] void paginaIndisponivel();

protected:
    TF_eDocCentro* const f;
};
