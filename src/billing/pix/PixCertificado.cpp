// The request and renewal of the bank PSP's client certificate with a signing request.

#include <memory>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QFile>
#include <QFileInfo>

#include "billing/pix/PixCD.h"

namespace {

// These deleters let unique_ptr release the OpenSSL objects on every way out, including the
// exceptions raised while the request is being built.
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct ReqFree {
    void operator()(X509_REQ* r) const { X509_REQ_free(r); }
};

// Yields an empty pointer when the PEM text is empty, malformed or locked with another password;
// the caller tests for that. The BIO reads pem in place without copying it, so the bytes must
// outlive the BIO.
std::unique_ptr<EVP_PKEY, KeyFree> lerChave(const QByteArray& pem, const QByteArray& senha) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    // With no callback given, OpenSSL takes the last argument itself as a zero-terminated
    // password, which constData() provides.
    return std::unique_ptr<EVP_PKEY, KeyFree>(PEM_read_bio_PrivateKey(
        bio.get(), nullptr, nullptr, senha.isEmpty() ? nullptr : const_cast<char*>(senha.constData())));
}

}  // namespace

// Looks for the private key in a fixed order: an existing key file, the key held in memory, then
// the callback. A file that exists but cannot be opened does not fall through to the next source;
// pem stays empty and the key check below raises.
QString TPixCDPSPItau::GerarCertificadoCSR() {
    component();
    QByteArray pem;
    if (!ArquivoChavePrivada().isEmpty() && QFileInfo::exists(ArquivoChavePrivada())) {
        QFile f(ArquivoChavePrivada());
        if (f.open(QIODevice::ReadOnly))
            pem = f.readAll();
    } else if (!ChavePrivada().isEmpty()) {
        pem = ChavePrivada();
    } else if (QuandoNecessitarCredenciais) {
        QString valor;
        QuandoNecessitarCredenciais(QStringLiteral("ChavePrivada"), valor);
        if (!valor.trimmed().isEmpty()) {
            // The answer is stored and then read back, so a later call finds it in ChavePrivada
            // and does not ask again.
            SetChavePrivada(valor.toUtf8());
            pem = ChavePrivada();
        }
    }
    // A value of spaces counts as missing. raise() traces and throws, so the first missing
    // property ends the call.
    const auto exigir = [this](const QString& valor, const QString& nome) {
        if (valor.trimmed().isEmpty())
            raise(EACBrPSPException(QStringLiteral("Propriedade %1 não atribuida").arg(nome)));
    };
    TPixCDLoc& c = component();
    exigir(ClientID(), QStringLiteral("ClientID"));
    exigir(c.Recebedor.Nome(), QStringLiteral("ACBrPixCD.Recebedor.Nome"));
    exigir(c.Recebedor.Cidade(), QStringLiteral("ACBrPixCD.Recebedor.Cidade"));
    exigir(c.Recebedor.UF(), QStringLiteral("ACBrPixCD.Recebedor.UF"));
    exigir(c.DadosAutomacao.NomeAplicacao, QStringLiteral("ACBrPixCD.DadosAutomacao.NomeAplicacao"));
    auto chave = lerChave(pem, SenhaPFX());
    if (!chave)
        raise(EACBrPSPException(QStringLiteral("Chave privada não disponível para a requisição de certificado")));

    // Version 0 is how PKCS#10 encodes its version 1.
    std::unique_ptr<X509_REQ, ReqFree> req(X509_REQ_new());
    X509_REQ_set_version(req.get(), 0);
    // The name belongs to req and must not be freed here.
    X509_NAME* nome = X509_REQ_get_subject_name(req.get());
    // The arguments -1 and 0 append the entry as a separate component, so the subject keeps the
    // order of the calls below.
    const auto entrada = [nome](const char* campo, const QString& valor) {
        const QByteArray v = valor.toUtf8();
        X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(v.constData()),
                                   int(v.size()), -1, 0);
    };
    entrada("CN", ClientID());
    entrada("O", c.Recebedor.Nome());
    entrada("OU", c.DadosAutomacao.NomeAplicacao);
    entrada("L", c.Recebedor.Cidade());
    entrada("ST", c.Recebedor.UF());
    entrada("C", QStringLiteral("BR"));
    // The public key goes in before signing because the signature covers the subject and the key
    // together.
    X509_REQ_set_pubkey(req.get(), chave.get());
    if (X509_REQ_sign(req.get(), chave.get(), EVP_sha512()) <= 0)
        raise(EACBrPSPException(QStringLiteral("Falha ao assinar a requisição de certificado")));
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_REQ(out.get(), req.get());
    char* data = nullptr;
    // BIO_get_mem_data only lends a pointer into out's buffer; the text is copied into the QString
    // before out is released.
    const long n = BIO_get_mem_data(out.get(), &data);
    return QString::fromLatin1(data, int(n));
}

// Test and pre-production both use the sandbox address. Only that branch checks the authentication
// here, so building the address can have side effects there.
QString TPixCDPSPItau::enderecoCertificado(const QString& caminho) {
    if (component().Ambiente == TACBrPixCDAmbienteLoc::ambProducao)
        return base(URLTokenProducao, QStringLiteral("URLTokenProducao")) +
               QStringLiteral("/seguranca/v1/certificado/") + caminho;
    VerificarAutenticacao();
    return base(URLSandbox, QStringLiteral("URLSandbox")) + QStringLiteral("/sandboxapi/seguranca/v1/certificado/") +
           caminho;
}

QString TPixCDPSPItau::SolicitarCertificado(const QString& TokenTemporario) {
    const QString url = enderecoCertificado(QStringLiteral("solicitacao"));
    const QByteArray csr = GerarCertificadoCSR().toLatin1();
    // The address and the signing request are built first, because the sandbox address runs
    // VerificarAutenticacao, which may use the same request fields. Clearing comes after that and
    // before this request is filled.
    LimparHTTP();
    // A temporary token has precedence over the PSP's own Token; when both are empty the request
    // carries no Authorization line from here.
    const QString token = TokenTemporario.trimmed().isEmpty() ? Token : TokenTemporario.trimmed();
    if (!token.isEmpty())
        HttpHeaders.prepend("Authorization:Bearer " + token.toUtf8());
    HttpBody = csr;
    return enviarCertificado(url);
}

QString TPixCDPSPItau::RenovarCertificado() {
    const QString url = enderecoCertificado(QStringLiteral("renovacao"));
    const QByteArray csr = GerarCertificadoCSR().toLatin1();
    LimparHTTP();
    PrepararHTTP();
    // Unlike SolicitarCertificado, the renewal leaves its authentication to the PSP's regular
    // configuration.
    ConfigurarAutenticacao(QStringLiteral("POST"), QStringLiteral("/renovacao"));
    HttpBody = csr;
    return enviarCertificado(url);
}

QString TPixCDPSPItau::enviarCertificado(const QString& url) {
    HttpContentType = "text/plain";
    // The code starts at 0, so an exchange that sets no status also ends in the exception below.
    int code = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, code, resposta);
    if (code != 200)
        raise(EACBrPixHttpException(
            QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(code).arg(QStringLiteral("POST"), url)));
    return QString::fromUtf8(resposta);
}
