#pragma once

// The outside document-manager service on 127.0.0.1 over plain HTTP for manifests (mdfe), notes
// (nfe) and bills of lading (cte): it logs users in by their cookie, takes lots or single
// documents as TX2 text, turns each into the authority's XML with the fiscal components'
// writers, signs it, authorises (or rejects) it, and answers consults (the fields the request's
// Campos name, the XML in CDATA on one line), XML fetches, resolve, discard, cancellation,
// closing, driver inclusion, e-mail, printing (a PDF address of its own or a printer of its
// own), status and mode requests in the service's delimited text. Each document is kept under
// its issuer and kind; a request sees only the documents of the CNPJ its cookie names, and the
// notes received by that CNPJ, which it may only print. It keeps
// what it received for the tests and the demo.

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace hostsim {

class ServicoNFSeSimulado;
class ServicoPDVSimulado;

class DocumentManagerSimulator {
public:
    struct Options {
        QString grupo = QStringLiteral("KEVRA");
        QString usuario = QStringLiteral("kevra");
        QString senha;  // required: a request with another password is refused
        QString delimitador = QStringLiteral("|");
        int ambiente = 2;  // 1 production, 2 homologation
        QString vencimentoCertificado = QStringLiteral("31/12/2030 23:59:59");
        // The issuers' A1 certificate the service signs with; none: the XML goes unsigned.
        QString certificado;
        QString senhaCertificado;
        // The service's request log: one line per request ("date method path?query"), without
        // the cookie or the body; none when empty.
        QString arquivoLog;
        // The SQLite file of the service invoices' records (table "TspdNFSe", the key dialog's
        // ODBC data source); none: a file in a temporary folder of the simulator's own.
        QString arquivoNFSe;
    };

    struct Documento {
        QString tipo;  // mdfe, nfe, cte
        QString chave;
        QString cnpj;
        QString numero;
        QString serie;
        QString lote;
        QString situacao;  // AUTORIZADA, REJEITADA, REGISTRADA, ENVIADA, CANCELADA, ENCERRADA
        QString cstat;
        QString motivo;
        QString protocolo;
        QString dataAutorizacao;  // dd/MM/yyyy HH:mm:ss
        QString xml;
        // The TX2 the document was sent with: a document registered with it and without its
        // XML gets the XML the service wrote then (signed, with its protocol, and for a
        // cancelled one the cancellation's XML too).
        QString tx2;
        QString protocoloCancelamento;
        QString dataCancelamento;
        QString justificativa;
        QString xmlCancelamento;
        QString protocoloEncerramento;
        QString dataEncerramento;
        QStringList condutores;  // "name;CPF"
    };

    struct Requisicao {
        QString metodo;
        QString caminho;   // the raw path
        QString consulta;  // the raw query
        QString corpo;     // the raw body
        QString cookie;
        QString cnpj;  // the issuer the cookie names
    };

    explicit DocumentManagerSimulator(const Options& options);
    ~DocumentManagerSimulator();

    // Binds 127.0.0.1 (port 0: any free port) and serves on a thread of its own; returns the port.
    int start(int port = 0);
    void stop();
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const;
    QString baseUrl() const;

    // The next sends are rejected with this status and motive until cleared (empty status).
    void rejeitarEnvios(const QString& cstat, const QString& motivo);
    // The next cancellations answer this status and motive (the document stays authorised)
    // until cleared (empty status).
    void rejeitarCancelamentos(const QString& cstat, const QString& motivo);
    // The consults by lot answer the service's exception of this class and message until
    // cleared (empty class).
    void falharConsultasLote(const QString& classe, const QString& mensagem);
    // The next n requests answer HTTP 500; with a path, the next n requests to that path
    // ("/ManagerAPIWeb/mdfe/resolve") and no other.
    void falharRequisicoes(int n, const QString& caminho = QString());
    // Every answer waits this long first (milliseconds; 0: none).
    void atrasarRespostas(int ms);
    // Sends are only received; a resolve then authorises them.
    void adiarAutorizacao(bool adiar);
    void setNumeracaoAutomatica(bool ativa);
    // The expiry ("dd/MM/yyyy HH:mm:ss") of the certificate the service holds for one issuer
    // (digits of its CNPJ); the others keep Options::vencimentoCertificado. Once it is past, the
    // service's status answers for that issuer that the certificate expired.
    void definirVencimentoCertificado(const QString& cnpj, const QString& vencimento);
    // The next resolves answer the authority's paralysed service ("cstat|motivo", e.g. 108 and
    // "Serviço Paralisado Momentaneamente") and leave the document as it is, until cleared
    // (empty status).
    void paralisarResolucoes(const QString& cstat, const QString& motivo);
    // A document the service already holds (kept under its kind, issuer and key), as a
    // database that was sent before the service started says. A note or bill given with its
    // TX2 and no XML is written, signed and given its protocol as the send would have done; a
    // TX2 the writers refuse raises.
    void registrarDocumento(const Documento& documento);
    // A note the authority's distribution gave the service for its recipient (its authorised
    // nfeProc): to that recipient's login the service prints it and hands out its PDF, as it does
    // its own documents; it is not the recipient's to consult, cancel or resend, and no other
    // issuer sees it. Raises when the XML is not an authorised note addressed to that CNPJ.
    void registrarNFeRecebida(const QString& cnpjDestinatario, const QString& xml);
    // The manifests' mode: "NORMAL" or "CONTINGENCIA"; the notes' and bills' modes: "NORMAL",
    // "FSDA", "SVCAN", "SVCRS", "SVCSP" or "EPEC".
    QString modo(const QString& tipo = QStringLiteral("mdfe")) const;

    // The document of that key, of any kind and issuer.
    std::optional<Documento> documento(const QString& chave) const;
    QList<Requisicao> requisicoes() const;
    QStringList emailsEnviados() const;  // "address;key"
    QStringList impressoes() const;      // "printer;key" of the documents printed by the service
    // The last taxable-unit printing flag the kind's mode request set ("0", "1"; empty: none).
    QString unidadeTributada(const QString& tipo) const;
    void limparRequisicoes();
    // The service invoices' side (requests under /ManagerAPIWeb/nfse/).
    ServicoNFSeSimulado& nfse();
    // The point-of-sale coupons' side (requests under /ManagerAPIWeb/nfce/ and the print
    // manager). Its scripts are set between requests, never while one runs.
    ServicoPDVSimulado& pdv();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace hostsim
