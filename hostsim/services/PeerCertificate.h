#pragma once

// The CNPJ an A1 client certificate carries after the ":" of its common name, as the loopback
// authorities read it from the TLS peer.

#include <QString>

#include <httplib.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace hostsim {

inline QString peerCnpj(const httplib::Request& req) {
    if (!req.ssl)
        return {};
    X509* cert = SSL_get1_peer_certificate(const_cast<SSL*>(req.ssl));
    if (!cert)
        return {};
    char buffer[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, buffer, sizeof buffer);
    X509_free(cert);
    const QString cn = QString::fromUtf8(buffer);
    const int colon = cn.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : cn.mid(colon + 1);
}

}  // namespace hostsim
