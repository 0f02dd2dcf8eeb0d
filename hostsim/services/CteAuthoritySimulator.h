#pragma once

// The tax authority's CT-e 4.00 web services on 127.0.0.1: SOAP 1.2 over TLS with a required
// client certificate. Reception (synchronous), consult, service status and events
// (cancellation). It checks the envelope and the data area (AuthorityRules), the schema, the road modal against its own
// schema, the signature and the access key of what it gets, answers with the authority's status codes (100, 110, 135,
// 101 and the rejections) and keeps what it authorised, so a consult answers from that state. Tests start it on a free
// port; the demo host starts it too.

#include <memory>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace hostsim {

class CteAuthoritySimulator {
public:
    struct Options {
        QString serverCert;  // PEM
        QString serverKey;   // PEM
        QString clientCa;    // PEM of the CA whose client certificates are accepted
        QString schemasDir;  // the authority's published schemas (cte-4.00)
    };

    explicit CteAuthoritySimulator(const Options& options);
    ~CteAuthoritySimulator();

    // Binds 127.0.0.1 (port 0: any free port) and serves on a thread of its own; returns the port.
    int start(int port = 0);
    void stop();
    // "https://127.0.0.1:<port>"; the services answer under "/ws/<service>", optionally after
    // the state served ("/PR") and the environment ("/producao", "/homologacao"; homologation
    // without one). A path without a state serves several (the contingency authorisers).
    QString baseUrl() const;

    // A CT-e the authority already holds, so consults and events on it are answered as the
    // authority would. status: "100" authorised, "101" cancelled, "110" denied, "105" still in
    // processing (no protocol yet).
    void registerCte(const QString& key, const QString& protocol, const QString& status);
    // CT-e whose reception is answered "110" (use denied), by emitter CNPJ or recipient CNPJ/CPF.
    void denyFor(const QStringList& documents);
    // The situation the authority holds of a key ("" when it does not know it).
    QString statusOf(const QString& key) const;
    // The dhEvento of the last event of a type (e.g. "110111") received for a key, whatever the
    // answer; empty when none came.
    QString eventTime(const QString& key, const QString& type) const;
    // The number of CT-e received for authorisation since the start.
    int receptions() const;
    // The moment the authority holds as now (a test replaying documents of a past date); a null
    // one gives the machine's clock back.
    void setClock(const QDateTime& now);

    // The fiscal component's configuration ("cteConfig.ini") naming the services under baseUrl
    // for each of the states and the virtual contingency authorisers, in both environments,
    // with the homologation environment chosen, the folder for the XML and the trust root.
    static QString componentConfiguration(const QString& baseUrl, const QString& xmlFolder, const QString& caCert,
                                          const QStringList& states = {QStringLiteral("PR")},
                                          int connectTimeoutMs = 3000, int timeoutMs = 5000);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace hostsim
