/*
 * Builds a small certificate chain with OpenSSL and writes it to disk: a self-signed CA, then a
 * server and a client certificate signed by it. The CA key and certificate must come first,
 * because newCertificate takes the issuer's name and signing key from them. create holds the
 * OpenSSL objects as raw pointers and frees them itself once the files are written.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "Exception.h"

namespace hostsim {

namespace {

// The caller owns the returned key and releases it with EVP_PKEY_free.
EVP_PKEY* newKey()
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    if (!key)
        throw Exception(QStringLiteral("Falha ao gerar chave RSA"));
    return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context gives the extension builder both certificates; the "hash" value, for one, is
    // computed from the public key of cert, so that key must already be set.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores its own copy, which is why ext is freed right after; -1 appends it at
    // the end.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// With issuer and issuerKey both null the result is a self-signed CA; with both given it is an end
// certificate that cannot sign others. The caller owns the result.
X509* newCertificate(EVP_PKEY* key, const QString& commonName, X509* issuer, EVP_PKEY* issuerKey, long serial,
                     const QDateTime& notAfter)
{
    X509* cert = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Validity starts an hour in the past, so a peer whose clock runs slightly behind still
    // accepts the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    ASN1_TIME_set(X509_getm_notAfter(cert), time_t(notAfter.toSecsSinceEpoch()));
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1,
                               -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (!issuer) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "CA:FALSE");
    }
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

// A null cert or key leaves that part out, so one helper writes both kinds of file. The key is
// written unencrypted, as no cipher is passed.
QString writePem(const QString& path, X509* cert, EVP_PKEY* key)
{
    FILE* f = fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        throw Exception(QStringLiteral("Não foi possível criar \"%1\"").arg(path));
    if (cert)
        PEM_write_X509(f, cert);
    if (key)
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    return path;
}

} // namespace

TestCertificates TestCertificates::create(const QString& folder, const QString& clientPassword,
                                          const QString& clientCnpj, const QDateTime& clientNotAfter)
{
    const QDir dir(folder);
    TestCertificates files;
    EVP_PKEY* caKey = newKey();
    // The serials 1, 2 and 3 must stay distinct, since a certificate is identified by its issuer
    // and serial together.
    X509* ca = newCertificate(caKey, QStringLiteral("AC KEVRA TESTE"), nullptr, nullptr, 1,
                              QDateTime::currentDateTimeUtc().addYears(5));
    EVP_PKEY* serverKey = newKey();
    X509* server = newCertificate(serverKey, QStringLiteral("127.0.0.1"), ca, caKey, 2,
                                  QDateTime::currentDateTimeUtc().addYears(1));
    // The extension is added after signing would invalidate it, so the server is re-signed.
    addExtension(server, ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(server, ca, NID_ext_key_usage, "serverAuth");
    X509_sign(server, caKey, EVP_sha256());
    EVP_PKEY* clientKey = newKey();
    X509* client = newCertificate(clientKey, QStringLiteral("EMPRESA EXEMPLO LTDA:") + clientCnpj, ca, caKey, 3,
                                  clientNotAfter);
    addExtension(client, ca, NID_ext_key_usage, "clientAuth,emailProtection");
    X509_sign(client, caKey, EVP_sha256());

    files.caCert = writePem(dir.filePath(QStringLiteral("ca.pem")), ca, nullptr);
    files.serverCert = writePem(dir.filePath(QStringLiteral("server.pem")), server, nullptr);
    files.serverKey = writePem(dir.filePath(QStringLiteral("server-key.pem")), nullptr, serverKey);
    files.clientCert = writePem(dir.filePath(QStringLiteral("client.pem")), client, nullptr);
    files.clientKey = writePem(dir.filePath(QStringLiteral("client-key.pem")), nullptr, clientKey);

    const QByteArray password = clientPassword.toUtf8();
    // The null argument is the list of extra certificates, so client.pfx does not contain the CA;
    // a reader takes it from ca.pem. The zeros select OpenSSL's default algorithms and iteration
    // counts.
    PKCS12* p12 = PKCS12_create(password.constData(), "A1 TESTE", clientKey, client, nullptr, 0, 0, 0, 0, 0);
    files.clientPkcs12 = dir.filePath(QStringLiteral("client.pfx"));
    FILE* f = fopen(QFile::encodeName(files.clientPkcs12).constData(), "wb");
    if (f) {
        i2d_PKCS12_fp(f, p12);
        fclose(f);
    }
    PKCS12_free(p12);
    X509_free(client);
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(clientKey);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);
    // The failed open is reported only here, after the frees, so that throwing does not skip them.
    if (!f)
        throw Exception(QStringLiteral("Não foi possível criar \"%1\"").arg(files.clientPkcs12));
    return files;
}

} // namespace hostsim
