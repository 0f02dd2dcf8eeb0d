/*
 * Opens a PKCS#12 file with its password and serves what signing and TLS need from it: the
 * certificate in DER, the key in PEM, the expiry, the common name and RSA-SHA1 signatures. The
 * constructor either leaves both key_ and cert_ set or throws, so the other methods use them
 * without checking. They only read these two; pem_ alone is filled later, on first request.
 */
#include "platform/fiscal/Pkcs12Certificate.h"

#include <QFile>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "platform/rtl/Exception.h"

namespace fiscal {

Pkcs12Certificate::Pkcs12Certificate(const QString& path, const QString& password) {
    QFile file(path);
    if (path.trimmed().isEmpty() || !file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Certificado digital não encontrado: \"%1\"").arg(path));
    const QByteArray data = file.readAll();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.constData());
    // d2i_PKCS12 moves the pointer it is given past the parsed bytes, so it gets p, a separate
    // cursor into data.
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, data.size());
    if (!p12)
        throw Exception(QStringLiteral("Certificado digital ilegível (não é PKCS#12): \"%1\"").arg(path));
    QByteArray secret = password.toUtf8();
    STACK_OF(X509)* chain = nullptr;
    const bool opened = PKCS12_parse(p12, secret.constData(), &key_, &cert_, &chain) == 1;
    secret.fill('\0');
    PKCS12_free(p12);
    sk_X509_pop_free(chain, X509_free);
    ERR_clear_error();
    // The destructor does not run when a constructor throws, so whatever the parse left behind is
    // released here; both free functions accept null.
    if (!opened || !key_ || !cert_) {
        EVP_PKEY_free(key_);
        X509_free(cert_);
        key_ = nullptr;
        cert_ = nullptr;
        throw Exception(QStringLiteral("Senha do certificado digital inválida: \"%1\"").arg(path));
    }
}

Pkcs12Certificate::~Pkcs12Certificate() {
    if (!pem_.isEmpty())
        OPENSSL_cleanse(pem_.data(), size_t(pem_.size()));
    EVP_PKEY_free(key_);
    X509_free(cert_);
}

QDateTime Pkcs12Certificate::notAfter() const {
    struct tm t {};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert_), &t) != 1)
        return {};
    // struct tm counts years from 1900 and months from 0: tm_year 130 with tm_mon 0 is January
    // 2030.
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC)
        .toLocalTime();
}

QString Pkcs12Certificate::subjectName() const {
    char buffer[512];
    X509_NAME_get_text_by_NID(X509_get_subject_name(cert_), NID_commonName, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

QByteArray Pkcs12Certificate::der() const {
    unsigned char* out = nullptr;
    const int size = i2d_X509(cert_, &out);
    QByteArray result(reinterpret_cast<const char*>(out), size > 0 ? size : 0);
    OPENSSL_free(out);
    return result;
}

QByteArray Pkcs12Certificate::privateKeyPem() const {
    std::call_once(pemWritten_, [this] {
        BIO* bio = BIO_new(BIO_s_secmem());
        if (!bio)
            bio = BIO_new(BIO_s_mem());
        if (PEM_write_bio_PrivateKey(bio, key_, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
            char* data = nullptr;
            const long size = BIO_get_mem_data(bio, &data);
            pem_ = QByteArray(data, int(size));
        }
        BIO_free(bio);
    });
    // Building from pointer and size copies the bytes. Returning pem_ itself would share its
    // buffer, and a caller's wipe would then detach and clear a different copy.
    return QByteArray(pem_.constData(), pem_.size());
}

QByteArray Pkcs12Certificate::signSha1(const QByteArray& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t size = 0;
    QByteArray signature;
    // The Final call with a null buffer only reports the largest signature size; the second one
    // writes the signature and sets its real length. A 2048-bit RSA key gives 256 bytes both
    // times.
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key_) == 1 &&
        EVP_DigestSignUpdate(ctx, data.constData(), data.size()) == 1 &&
        EVP_DigestSignFinal(ctx, nullptr, &size) == 1) {
        signature.resize(int(size));
        EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size);
        signature.resize(int(size));
    }
    EVP_MD_CTX_free(ctx);
    return signature;
}

}  // namespace fiscal
