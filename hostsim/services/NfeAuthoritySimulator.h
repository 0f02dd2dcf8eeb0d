#pragma once

// The tax authority's NF-e 4.00 web services on 127.0.0.1: SOAP 1.2 over TLS with a required
// client certificate, each service's envelope and data area checked as the authority does
// (AuthorityRules). Batches (synchronous and asynchronous, with a receipt), receipt queries,
// consultations, service status, cancellation events, the national EPEC service and number
// invalidation (refused for a number already used). It checks the envelope, the schema, the signature, the access key
// and the state of each note, answers with the authority's status codes and keeps what it authorised, so a consultation
// answers from that state. The state's authoriser answers under "/ws", the contingency authorisers under "/svcan" and
// "/svcrs", the national EPEC service under "/an", the consumer notes' (NFC-e) authoriser under "/nfce", which also
// checks each note's QR code.

#include <functional>
#include <memory>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace hostsim {

class NfeAuthoritySimulator {
public:
    struct Options {
        QString serverCert;  // PEM
        QString serverKey;   // PEM
        QString clientCa;    // PEM of the CA whose client certificates are accepted
        QString schemasDir;  // the authority's published schemas (nfe-4.00)
    };

    explicit NfeAuthoritySimulator(const Options& options);
    ~NfeAuthoritySimulator();

    // Binds 127.0.0.1 (port 0: any free port) and serves on a thread of its own; returns the port.
    int start(int port = 0);
    void stop();
    QString baseUrl() const;

    // A note the authority already holds: status "100" authorised, "101" cancelled, "302" denied.
    void registerNote(const QString& key, const QString& protocol, const QString& status);
    // A consumer notes' security code (CSC) the taxpayer registered under its id; the QR code
    // of every NFC-e is checked against it (unknown id: 463, other hash: 464).
    void acceptConsumerToken(const QString& id, const QString& csc);
    // An EPEC the national service already registered (the demo's contingency notes).
    void registerEpec(const QString& key);
    // A lot the authority received under this receipt and has processed: each of its notes is
    // authorised with a protocol of its own, answered by the receipt query and the consultation.
    void registerLot(const QString& receipt, const QStringList& keys);
    // How many receipt queries of an asynchronous batch answer 105 (in processing) before 104.
    void setProcessingRounds(int rounds);
    // A registered event's reply (retEvento) gives its infEvento the Id the schema allows, "ID"
    // and the protocol, as some authorisers write it; unset: a bare infEvento.
    void setEventReplyIds(bool on);
    // How a receipt reply lists a processed lot's protocols, given them in the lot's order (a
    // reply out of order or short of notes); unset: all of them, in that order.
    void setReceiptProtocols(std::function<QStringList(const QStringList&)> reshape);
    // Every lot received is done: its next receipt query answers its protocols.
    void finishLots();
    // Recipients (CNPJ or CPF) whose notes are denied (302) instead of authorised.
    void denyRecipients(const QStringList& documents);
    // The service status the authorisers answer (107 in operation by default).
    void setServiceStatus(const QString& status, const QString& reason);
    // The moment the authority holds as now (a test replaying documents of a past date); a null
    // one gives the machine's clock back.
    void setClock(const QDateTime& now);
    // The dhEvento of the last event of a type (e.g. "110140", "110111") received for a key,
    // whatever the answer; empty when none came.
    QString eventTime(const QString& key, const QString& type) const;
    // Counts of what was asked, for the tests.
    int receiptQueries() const;
    int batchesReceived() const;

    // The NF-e component's configuration ("nfeConfig.ini") naming the services under baseUrl
    // for the states, the contingency authorisers and the national service, in both
    // environments, with homologation chosen, the XML folder and the servers' trust root.
    static QString componentConfiguration(const QString& baseUrl, const QString& xmlFolder, const QString& caCert,
                                          const QStringList& states = {QStringLiteral("PR")},
                                          int connectTimeoutMs = 3000, int timeoutMs = 5000);

    // The consumer-note component's configuration ("nfceConfig.ini"): the consumer notes'
    // authoriser under baseUrl + "/nfce" for the states, the security code and its id, the
    // addresses printed on the receipt.
    static QString consumerComponentConfiguration(const QString& baseUrl, const QString& xmlFolder,
                                                  const QString& caCert, const QString& idToken, const QString& csc,
                                                  const QStringList& states = {QStringLiteral("PR")},
                                                  int connectTimeoutMs = 3000, int timeoutMs = 5000);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace hostsim
