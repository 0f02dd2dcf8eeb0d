#pragma once

// Certificates made at run time for loopback TLS and signatures: a CA, a server
// certificate for 127.0.0.1 and an A1 client certificate as PKCS#12 with a password.

#include <QDateTime>
#include <QString>

namespace hostsim {

struct TestCertificates {
    QString caCert;        // PEM
    QString serverCert;    // PEM, subjectAltName IP:127.0.0.1
    QString serverKey;     // PEM
    QString clientPkcs12;  // PKCS#12 with the client key and certificate
    QString clientCert;    // PEM of the same client certificate
    QString clientKey;     // PEM

    // Writes the files into folder (which must exist). The client certificate's common
    // name carries the company name and CNPJ, as A1 certificates do.
    static TestCertificates create(const QString& folder, const QString& clientPassword,
                                   const QString& clientCnpj = QStringLiteral("11222333000181"),
                                   const QDateTime& clientNotAfter = QDateTime::currentDateTimeUtc().addYears(1));
};

} // namespace hostsim
