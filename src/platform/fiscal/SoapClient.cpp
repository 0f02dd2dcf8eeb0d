#include "SoapClient.h"

#include <libxml/parser.h>

#include "Exception.h"
#include "HttpClient.h"
#include "HttpTransportError.h"
#include "XmlSecurity.h"

namespace fiscal {

namespace {

xmlNodePtr firstElement(xmlNodePtr parent, const char* localName = nullptr)
{
    for (xmlNodePtr n = parent ? parent->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && (!localName || xmlStrEqual(n->name, BAD_CAST localName)))
            return n;
    return nullptr;
}

// The authority's message inside Envelope/Body/<result>, as a document of its own so its
// namespace is declared once on its root; empty when the answer is not such an envelope.
QString replyOf(const QByteArray& body)
{
    XmlDocument doc(xmlReadMemory(body.constData(), body.size(), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || !xmlStrEqual(root->name, BAD_CAST "Envelope"))
        return {};
    xmlNodePtr message = firstElement(firstElement(firstElement(root, "Body")));
    if (!message)
        return {};
    XmlDocument copy(xmlNewDoc(BAD_CAST "1.0"));
    xmlDocSetRootElement(copy.get(), xmlDocCopyNode(message, copy.get(), 1));
    return XmlSecurity::serialize(copy.get());
}

} // namespace

SoapClient::SoapClient(const SoapSettings& settings) : settings_(settings) {}

QString SoapClient::call(const QString& url, const QString& service, const QString& payload) const
{
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/") + service;
    const QString envelope = QStringLiteral("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
                                            "<soap12:Body><mdfeDadosMsg xmlns=\"%1\">%2</mdfeDadosMsg></soap12:Body>"
                                            "</soap12:Envelope>")
                                 .arg(ns, payload);
    net::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = envelope.toUtf8();
    request.contentType = "application/soap+xml; charset=utf-8";
    request.connectTimeoutMs = settings_.connectTimeoutMs;
    request.timeoutMs = settings_.timeoutMs;
    request.followRedirects = false;
    request.tls.caBundleFile = settings_.caBundleFile;
    request.tls.clientCertificateFile = settings_.certificateFile;
    request.tls.clientCertificateType = QStringLiteral("P12");
    request.tls.clientKeyPassword = settings_.certificatePassword;

    net::HttpResponse response;
    try {
        response = net::HttpClient().send(request);
    } catch (const net::EHttpTransportError& e) {
        switch (e.reason) {
        case net::EHttpTransportError::Tls:
            throw EHTTPError(QStringLiteral("Falha na conexão segura (TLS) com a SEFAZ, serviço %1: %2").arg(service, e.Message));
        case net::EHttpTransportError::Timeout:
            throw EHTTPError(QStringLiteral("Tempo esgotado aguardando a SEFAZ, serviço %1: %2").arg(service, e.Message));
        default:
            throw EHTTPError(QStringLiteral("Não foi possível comunicar com a SEFAZ, serviço %1: %2").arg(service, e.Message));
        }
    }
    if (!response.isSuccess())
        throw EHTTPError(QStringLiteral("A SEFAZ respondeu HTTP %1 ao serviço %2: %3")
                             .arg(response.statusCode)
                             .arg(service, response.text().left(2000)));

    const QString reply = replyOf(response.body);
    if (reply.isEmpty())
        throw Exception(QStringLiteral("Resposta ilegível da SEFAZ ao serviço %1: %2").arg(service, response.text().left(200)));
    return reply;
}

} // namespace fiscal
