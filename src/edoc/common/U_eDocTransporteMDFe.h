#pragma once

// What carries a manifest to the authority, as the MDF-e page (TPaginaMDFe) asks for it: the
// native centre through the MDF-e fiscal component, the document-manager centre through the
// service. Each step is one request and its reply; the transaction around it, the progress
// lines, the consult that follows and the situations written are the page's.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/rtl/Exception.h"
#include "edoc/common/U_eDocCaixaModo.h"
#include "edoc/common/U_eDocPagina.h"
#include "shared/U_KEVRA.h"

class TQuery;

// One manifest of a send, its TX2 text built and its situation already in processing.
struct TEnvioMDFe {
    int id_mdfe = 0;
    QString numero;
    // The key the text was built with, and the one the row carried before (a manifest sent
    // again may still be known by it).
    QString chave_acesso;
    QString chaveSelecao;
    QString tx2;
};

// The reply to a send for one manifest, as it came: the component's reply read (bruto) with the
// authorised XML it wrote, or the service's consult line (resposta).
struct TRespostaEnvioMDFe {
    int id_mdfe = 0;
    QString chave_acesso;
    QString resposta;
    TRetornoManager bruto;
    QString xmlAutorizado;
};

// A resolve the transport refused with an answer (not a failure to reach it): the page puts the
// manifest back in typing and, with descartar, takes it out of the transport.
class ERecusaResolucaoMDFe : public Exception {
public:
    ERecusaResolucaoMDFe(const QString& mensagem, bool descartarDocumento)
        : Exception(mensagem), descartar(descartarDocumento) {}
    const char* ClassName() const noexcept override { return "ERecusaResolucaoMDFe"; }
    bool descartar = false;
};

class TTransporteMDFe {
public:
    virtual ~TTransporteMDFe() = default;

    // The emission mode chosen in the mode box asked for, and the answer (the mode box frames
    // the change as the transport's quadro says, TCaixaModo::alterarModo); the service status
    // into the labels, with what the refresh around it does next (TPaginaMDFe::atualizarStatusMDFe).
    virtual TRespostaModo requisitarModoMDFe(const QString& modo) = 0;
    virtual TQuadroModo quadroModoMDFe() const { return {}; }
    virtual TRespostaStatus requisitarStatusMDFe() = 0;
    // The mode the transport says it is in when the centre is shown ("": none to read).
    virtual QString lerModoMDFe() { return {}; }
    // Whether the transport is in contingency when the page opens.
    virtual bool emContingenciaMDFe() { return false; }
    // Whether the page reads the service status before a send, resolve, cancellation or
    // closing of a selection that holds a manifest (the document manager does).
    virtual bool atualizaStatusAntesMDFe() const { return false; }
    // Whether the cancellation's selection check lets closed manifests ("E") through besides
    // the authorised ones (the document manager does).
    virtual bool cancelaMDFeEncerrado() const { return false; }

    // Send. The transport's own refusal before anything is built; whether the selection goes
    // out in one request (in the selection's order) or one request per manifest (in the order
    // the grid shows them); the request, with the replies per manifest; a reply in document
    // form; and whether the authorised manifests are mailed after the send.
    virtual void verificarEnvioMDFe() {}
    virtual bool envioEmLoteMDFe() const = 0;
    virtual QList<TRespostaEnvioMDFe> requisitarEnvioMDFe(const QList<TEnvioMDFe>& manifestos) = 0;
    virtual TRetornoManager lerRespostaEnvioMDFe(const TRespostaEnvioMDFe& resposta,
                                                 const QString& descricaoFormaEmissao) = 0;
    virtual bool emailAposEnvioMDFe() const { return false; }

    // The manifest as the authority has it now, in document form.
    virtual TRetornoManager consultarMDFe(const QString& chave_acesso, double id_mdfe) = 0;
    // Resolve: whether the consulted manifest still waits for an answer (a final one may get
    // its message here), and the answer asked for; a refusal raises ERecusaResolucaoMDFe.
    virtual bool resolucaoPendenteMDFe(TRetornoManager& consultado) = 0;
    virtual TRetornoManager requisitarResolucaoMDFe(int id_mdfe, const QString& chave_acesso) = 0;
    // The manifest taken out of the transport once it is back in typing (the service keeps
    // what it was sent; the component keeps nothing).
    virtual void descartarMDFe(const QString& /*chave_acesso*/) {}

    // What a result carries to be stored: the manifest's XML the transport keeps (none: the
    // stored one stays), and for a cancelled manifest its cancellation XML and time (in: the
    // result's own).
    virtual QString xmlRetornoMDFe(const TRetornoManager& /*retorno*/) { return {}; }
    virtual void cancelamentoRetornoMDFe(const TRetornoManager& /*retorno*/, QStringList& /*xml*/, QString& /*data*/) {}

    // The manifest row a closing reads (ID_MDFE bound; SITUACAO_MDFE and CHAVE_ACESSO among its
    // columns) and the closing event asked of the authority; a refusal raises.
    virtual QStringList sqlEncerramentoMDFe() const = 0;
    // The billing addresses an authorised manifest is mailed to (ID_MDFE bound, EMAIL among its
    // columns; the native centre's also CODIGO_EMPRESA and the company's mail settings).
    virtual QStringList sqlEmailMDFe() const = 0;
    virtual void requisitarEncerramentoMDFe(TQuery* manifesto) = 0;
    // The manifest row the cancellation reads (ID_MDFE bound; SITUACAO_MDFE and CHAVE_ACESSO
    // among its columns, with what the request needs) and the cancellation event's answer.
    virtual QStringList sqlCancelamentoMDFe() const = 0;
    virtual TRespostaCancelamento requisitarCancelamentoMDFe(TQuery* manifesto, const QString& justificativa) = 0;

    // The e-mail of one manifest to the addresses of its parties (TPaginaMDFe::enviarEmailMDFe
    // frames it): how it is framed; its XML file and DAMDFE made ready (the service attaches its
    // own); one address's e-mail (a row of the page's Q_MDFeEmail) asked for, with its reply as
    // it came; the reply read into the text the green line starts with (a refusal raises).
    virtual TQuadroEmail quadroEmailMDFe() const { return {}; }
    virtual void prepararEmailMDFe(TEmailDocumento& /*email*/) {}
    virtual QString requisitarEmailMDFe(TQuery* endereco, const TEmailDocumento& email) = 0;
    virtual QString lerRespostaEmailMDFe(const QString& /*resposta*/) { return {}; }
    // What the page sets up when it is shown (the document manager binds the connection to the
    // issuer of the list's first manifest and reads the service's status).
    virtual void ajustarAbaMDFe() {}
    // The manifest's XML an export writes (arquivo_mdfe: the one stored with it).
    virtual QString xmlExportacaoMDFe(const QString& chave_acesso, const QString& arquivo_mdfe) = 0;
    // The DAMDFE of the selection's current manifest: as a PDF file for the preview, and on the
    // printer.
    virtual void exportarDAMDFE(TQuery* selecao, const QString& pdf) = 0;
    virtual void imprimirDAMDFE(TQuery* selecao) = 0;
};
