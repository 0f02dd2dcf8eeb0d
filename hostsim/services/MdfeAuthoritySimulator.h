#pragma once

// The tax authority's MDF-e web services on 127.0.0.1: SOAP 1.2 over TLS with a required
// client certificate. It checks the envelope (AuthorityRules), the data area, the access key,
// the schema and the signature of what it gets,
// answers with the authority's status codes and keeps what it authorised, so a consult
// answers from that state. Tests start it on a free port; the demo host starts it too.

#include <memory>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace hostsim {

class MdfeAuthoritySimulator {
public:
    struct Options {
        QString serverCert;  // PEM
        QString serverKey;   // PEM
        QString clientCa;    // PEM of the CA whose client certificates are accepted
        QString schemasDir;  // the authority's published schemas (mdfe-3.00)
    };

    explicit MdfeAuthoritySimulator(const Options& options);
    ~MdfeAuthoritySimulator();

    // Binds 127.0.0.1 (port 0: any free port) and serves on a thread of its own; returns the port.
    int start(int port = 0);
    void stop();
    // "https://127.0.0.1:<port>"; the services answer under "/ws/<service>", optionally after
    // "/producao" or "/homologacao" (the environment served; homologation without one).
    QString baseUrl() const;

    // A manifest the authority already holds (the demo data's authorised, cancelled or closed
    // ones), so consults and events on it are answered as the authority would.
    // status: "100" authorised, "101" cancelled, "132" closed, "105" still in processing.
    void registerManifest(const QString& key, const QString& protocol, const QString& status);

    // Checks what it gets also against the published validation rules a manifest's data can
    // break (MdfeValidationRules), with the emitters (CNPJ or CPF) it has not enabled. On from
    // the start, as the authority has them.
    void applyPublishedRules(bool apply, const QStringList& emittersWithoutPermission = {});
    // The moment the authority holds as now (a test replaying documents of a past date); a null
    // one gives the machine's clock back.
    void setClock(const QDateTime& now);
    // The dhEvento of the last event of a type (e.g. "110114") received for a key, whatever the
    // answer; empty when none came.
    QString eventTime(const QString& key, const QString& type) const;

    // The fiscal component's configuration ("mdfeConfig.ini") naming the services under baseUrl
    // for each of the states, in both environments, with the homologation environment chosen,
    // the folder for the authorised XML and the trust root of the servers.
    static QString componentConfiguration(const QString& baseUrl, const QString& xmlFolder, const QString& caCert,
                                          const QStringList& states = {QStringLiteral("PR")},
                                          int connectTimeoutMs = 3000, int timeoutMs = 5000);

    // Service paths, as the component's configuration names them.
    static QString recepcaoSincPath() { return QStringLiteral("/ws/MDFeRecepcaoSinc"); }
    static QString consultaPath() { return QStringLiteral("/ws/MDFeConsulta"); }
    static QString statusServicoPath() { return QStringLiteral("/ws/MDFeStatusServico"); }
    static QString recepcaoEventoPath() { return QStringLiteral("/ws/MDFeRecepcaoEvento"); }

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace hostsim
