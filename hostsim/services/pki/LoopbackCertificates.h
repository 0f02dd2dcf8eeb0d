#pragma once

// Certificates made at run time for loopback TLS and signatures: a CA, a server
// certificate for 127.0.0.1 and localhost, and a client certificate as PEM files and as
// a password-protected PKCS#12 file (with the CA in its chain). The authority simulator,
// the demo host and the tests' fake servers all use these.

#include <QDateTime>
#include <QString>

namespace hostsim {

struct LoopbackCertificates {
    QString caCert;        // PEM
    QString caKey;         // PEM, unencrypted: fakes that issue certificates sign with it
    QString serverCert;    // PEM, subjectAltName IP:127.0.0.1, DNS:localhost
    QString serverKey;     // PEM, unencrypted
    QString clientPkcs12;  // PKCS#12 with the client key, its certificate and the CA
    QString clientCert;    // PEM of the same client certificate
    QString clientKey;     // PEM, unencrypted

    struct Options {
        // Empty: the company name and CNPJ, as an A1 certificate's common name carries them.
        QString clientCommonName;
        QString clientCnpj = QStringLiteral("11222333000181");
        QDateTime clientNotAfter = QDateTime::currentDateTimeUtc().addYears(1);
        // A1 certificates hold RSA keys (the XML signatures are RSA-SHA1); elliptic-curve
        // keys are much quicker to make where only TLS is tested.
        bool rsaKeys = true;
    };

    // Writes the files into folder, which must exist.
    static LoopbackCertificates create(const QString& folder, const QString& clientPassword, const Options& options);
    static LoopbackCertificates create(const QString& folder, const QString& clientPassword);
};

} // namespace hostsim
