#pragma once

// A page of the e-document centre: one kind of document in a list of its own (the MDF-e, the
// CT-e and trips, the NF-e with its romaneio and purchase-order lists, the NFS-e, the received
// documents, the point of sale's coupons). The form's operation buttons and the selection bar
// act on the page that is shown; every page answers the same operations, each with the
// routines of its own unit, on its own queries. The form keeps the components, the lifecycle
// and the services every page uses (progress log, status panel, timers, EPEC banner).

#include <QList>
#include <QString>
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
