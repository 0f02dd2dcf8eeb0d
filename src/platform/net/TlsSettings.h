#pragma once

// TLS settings of an HTTP request. The server's certificate chain and host name are always
// verified; these settings choose the trusted roots and the client's own certificate.

#include <QByteArray>
#include <QString>

namespace net {

struct TlsSettings {
    // PEM file of trusted CA certificates; empty: the system's trusted roots.
    QString caBundleFile;

    // Client certificate: a PEM file (certificate, optionally followed by its key) or a
    // PKCS#12 file (".p12"/".pfx": certificate and key together).
    QString clientCertificateFile;
    // Or the certificate itself in memory, DER or PEM (PKCS#12 bytes with type "P12").
    QByteArray clientCertificateData;
    // "PEM", "DER" or "P12"; empty: "P12" for files named ".p12" or ".pfx", otherwise "PEM".
    QString clientCertificateType;
    // PEM private key, when it is not inside the certificate file.
    QString clientKeyFile;
    QByteArray clientKeyData;
    // Password of the private key or of the PKCS#12 file.
    QString clientKeyPassword;

    bool hasClientCertificate() const { return !clientCertificateFile.isEmpty() || !clientCertificateData.isEmpty(); }
};

}  // namespace net
