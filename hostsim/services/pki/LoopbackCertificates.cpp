/*
 * Makes a set of test keys and certificates: a self-signed root, then a server and a client
 * certificate signed with the root's key, written to one folder. create drives the steps: for each
 * certificate it generates a key, fills in the certificate, adds the extensions special to its
 * role and signs last, because the signature covers everything before it. The returned struct
 * holds file paths; the keys and certificates in memory are released when create ends. Failed key
 * generation, extensions, signing or writing throws Exception.
 */
#include "LoopbackCertificates.h"

#include <memory>

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

struct PkeyFree { void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); } };
struct X509Free { void operator()(X509* p) const { X509_free(p); } };
using Key = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw Exception(QStringLiteral("Certificados de teste: falha em %1").arg(QLatin1String(what)));
}

Key newKey(bool rsa)
{
    Key key(rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// value is in OpenSSL's configuration syntax, such as "critical,CA:TRUE". X509_add_ext stores a
// copy, so ext is freed here; -1 appends it after the extensions already present.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Extensions go in before the signature, so each certificate is signed once at the end.
Cert newCertificate(EVP_PKEY* key, const QString& commonName, X509* issuer, long serial, const QDateTime& notAfter)
{
    Cert cert(X509_new());
    // The field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // One hour back, so that the certificate is already valid for a peer whose clock is slightly
    // behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    ASN1_TIME_set(X509_getm_notAfter(cert.get()), time_t(notAfter.toSecsSinceEpoch()));
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1,
                               -1, 0);
    // Without an issuer the certificate names itself as issuer, which makes it the root. Its own
    // subject must therefore be complete by this point.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (!issuer) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "CA:FALSE");
    }
    // "hash" is computed from the subject's public key, so X509_set_pubkey has to come before
    // this.
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    return cert;
}

void sign(X509* cert, EVP_PKEY* key)
{
    // X509_sign returns the signature's length, or 0 on failure.
    check(X509_sign(cert, key, EVP_sha256()) > 0, "signature");
}

// Runs write on the opened file and returns path, so the caller can store it directly. An existing
// file is overwritten, and the file is closed before a failed write is reported.
template <typename Write>
QString writeFile(const QString& path, Write write)
{
    FILE* f = fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        throw Exception(QStringLiteral("Não foi possível criar \"%1\"").arg(path));
    const bool ok = write(f);
    fclose(f);
    if (!ok)
        throw Exception(QStringLiteral("Não foi possível gravar \"%1\"").arg(path));
    return path;
}

QString writeCert(const QString& path, X509* cert)
{
    return writeFile(path, [&](FILE* f) { return PEM_write_X509(f, cert) == 1; });
}

QString writeKey(const QString& path, EVP_PKEY* key)
{
    return writeFile(path, [&](FILE* f) { return PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
}

} // namespace

LoopbackCertificates LoopbackCertificates::create(const QString& folder, const QString& clientPassword,
                                                  const Options& options)
{
    const QDir dir(folder);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    Key caKey = newKey(options.rsaKeys);
    Cert ca = newCertificate(caKey.get(), QStringLiteral("AC KEVRA TESTE"), nullptr, 1, now.addYears(5));
    sign(ca.get(), caKey.get());

    Key serverKey = newKey(options.rsaKeys);
    // Serials 1, 2 and 3 keep the certificates of this one issuer distinct.
    Cert server = newCertificate(serverKey.get(), QStringLiteral("127.0.0.1"), ca.get(), 2, now.addYears(1));
    addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    sign(server.get(), caKey.get());

    Key clientKey = newKey(options.rsaKeys);
    // With the default options the name is "EMPRESA EXEMPLO LTDA:11222333000181". A given
    // clientCommonName is used as it stands, and clientCnpj then has no effect.
    const QString clientName = options.clientCommonName.isEmpty()
                                   ? QStringLiteral("EMPRESA EXEMPLO LTDA:") + options.clientCnpj
                                   : options.clientCommonName;
    // The expiry is the caller's, so a past clientNotAfter gives an expired certificate.
    Cert client = newCertificate(clientKey.get(), clientName, ca.get(), 3, options.clientNotAfter);
    addExtension(client.get(), ca.get(), NID_ext_key_usage, "clientAuth,emailProtection");
    sign(client.get(), caKey.get());

    LoopbackCertificates files;
    files.caCert = writeCert(dir.filePath(QStringLiteral("ca.pem")), ca.get());
    files.caKey = writeKey(dir.filePath(QStringLiteral("ca-key.pem")), caKey.get());
    files.serverCert = writeCert(dir.filePath(QStringLiteral("server.pem")), server.get());
    files.serverKey = writeKey(dir.filePath(QStringLiteral("server-key.pem")), serverKey.get());
    files.clientCert = writeCert(dir.filePath(QStringLiteral("client.pem")), client.get());
    files.clientKey = writeKey(dir.filePath(QStringLiteral("client-key.pem")), clientKey.get());

    STACK_OF(X509)* chain = sk_X509_new_null();
    // The stack only borrows ca: sk_X509_free below releases the stack but not the certificate,
    // which the unique_ptr still owns.
    sk_X509_push(chain, ca.get());
    const QByteArray password = clientPassword.toUtf8();
    const QByteArray friendlyName = clientName.toUtf8();
    // The zeros select OpenSSL's default algorithms and iteration counts.
    PKCS12* p12 = PKCS12_create(password.constData(), friendlyName.constData(), clientKey.get(), client.get(), chain,
                                0, 0, 0, 0, 0);
    sk_X509_free(chain);
    check(p12 != nullptr, "PKCS#12 creation");
    files.clientPkcs12 = writeFile(dir.filePath(QStringLiteral("client.pfx")),
                                   [&](FILE* f) { return i2d_PKCS12_fp(f, p12) == 1; });
    PKCS12_free(p12);
    return files;
}

LoopbackCertificates LoopbackCertificates::create(const QString& folder, const QString& clientPassword)
{
    return create(folder, clientPassword, Options());
}

} // namespace hostsim
