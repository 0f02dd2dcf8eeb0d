#pragma once

// An A1 digital certificate: a PKCS#12 file holding the private key and its certificate.

#include <memory>
#include <mutex>

#include <QByteArray>
#include <QDateTime>
#include <QString>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace fiscal {

class Pkcs12Certificate {
public:
    // Raises Exception naming the file when it is missing or unreadable, and a distinct
    // message when the password does not open it. The password is kept nowhere.
    Pkcs12Certificate(const QString& path, const QString& password);
    ~Pkcs12Certificate();
    Pkcs12Certificate(const Pkcs12Certificate&) = delete;
    Pkcs12Certificate& operator=(const Pkcs12Certificate&) = delete;

    EVP_PKEY* privateKey() const { return key_; }
    X509* certificate() const { return cert_; }

    QDateTime notAfter() const;
    QString subjectName() const;
    // The certificate in DER, as KeyInfo carries it in Base64.
    QByteArray der() const;
    // The private key in unencrypted PEM, for a TLS client handshake of this process: a copy
    // of its own, which the caller wipes once used. Written once and kept with the key (wiped
    // when the certificate goes): every call to a web service hands it to the TLS layer.
    QByteArray privateKeyPem() const;
    // RSA-SHA1 signature of data with the private key.
    QByteArray signSha1(const QByteArray& data) const;

private:
    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
    mutable std::once_flag pemWritten_;
    mutable QByteArray pem_;  // never shared: the copies handed out are deep
};

}  // namespace fiscal
