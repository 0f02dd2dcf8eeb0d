#include "platform/fiscal/SoapClient.h"

#include "platform/rtl/Exception.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransportError.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

namespace {

const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// The authority's message inside Envelope/Body/<result>, as a document of its own so its
// namespace is declared once on its root; empty when the answer is not such an envelope.
QString replyOf(const QByteArray& body) {
    try {
        const xml::Document doc = xml::Document::fromBytes(body);
        const xml::Element root = doc.root();
        if (root.name() != QLatin1String("Envelope"))
            return {};
        const xml::Element message = root.firstChild(QStringLiteral("Body")).firstChild().firstChild();
        return message ? xml::Document::copyOf(message).toString() : QString();
    } catch (const xml::EXmlError&) {
        return {};
    }
}

// Wipes the copy of the private key once the request is done.
struct WipedKey {
    QByteArray& key;
    ~WipedKey() { key.fill('\0'); }
};

}  // namespace

SoapClient::SoapClient(const SoapSettings& settings, const Pkcs12Certificate& certificate, net::HttpSession* session)
    : settings_(settings), certificate_(certificate), session_(session) {}

QString SoapClient::call(const QString& url, const QString& service, const QString& payload) const {
    xml::Document message;
    try {
        message = xml::Document::fromString(payload);
    } catch (const xml::EXmlError& e) {
        throw Exception(
            QStringLiteral("Mensagem para a SEFAZ, serviço %1, não é XML válido: %2").arg(service, e.Message));
    }
    return call(url, service, message);
}

QString SoapClient::call(const QString& url, const QString& service, const xml::Document& message) const {
    if (message.isNull())
        throw Exception(QStringLiteral("Mensagem para a SEFAZ, serviço %1, vazia").arg(service));
    xml::Document envelope = xml::Document::create(QStringLiteral("Envelope"), kSoap12, QStringLiteral("soap12"));
    envelope.root()
        .appendElement(QStringLiteral("Body"))
        .appendElement(settings_.messageElement, settings_.wsdlNamespace + service)
        .appendCopy(message.root());

    net::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = envelope.toBytes("UTF-8", false).trimmed();
    request.contentType = "application/soap+xml; charset=utf-8";
    request.connectTimeoutMs = settings_.connectTimeoutMs;
    request.timeoutMs = settings_.timeoutMs;
    request.followRedirects = false;
    request.tls.caBundleFile = settings_.caBundleFile;
    request.tls.clientCertificateData = certificate_.der();
    request.tls.clientCertificateType = QStringLiteral("DER");
    request.tls.clientKeyData = certificate_.privateKeyPem();
    const WipedKey wiped{request.tls.clientKeyData};

    net::HttpResponse response;
    try {
        response = session_ ? session_->send(request) : net::HttpClient().send(request);
    } catch (const net::EHttpTransportError& e) {
        switch (e.reason) {
        case net::EHttpTransportError::Tls:
            throw EHTTPError(
                QStringLiteral("Falha na conexão segura (TLS) com a SEFAZ, serviço %1: %2").arg(service, e.Message));
        case net::EHttpTransportError::Timeout:
            throw EHTTPError(
                QStringLiteral("Tempo esgotado aguardando a SEFAZ, serviço %1: %2").arg(service, e.Message));
        default:
            throw EHTTPError(
                QStringLiteral("Não foi possível comunicar com a SEFAZ, serviço %1: %2").arg(service, e.Message));
        }
    }
    if (!response.isSuccess())
        throw EHTTPError(QStringLiteral("A SEFAZ respondeu HTTP %1 ao serviço %2: %3")
                             .arg(response.statusCode)
                             .arg(service, response.text().left(2000)));

    const QString reply = replyOf(response.body);
    if (reply.isEmpty())
        throw Exception(
            QStringLiteral("Resposta ilegível da SEFAZ ao serviço %1: %2").arg(service, response.text().left(200)));
    return reply;
}

}  // namespace fiscal
