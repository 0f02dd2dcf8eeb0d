/*
 * Reads HTTP requests as SOAP 1.1 calls and packs answers back into HTTP replies. parseSoapCall
 * checks a request step by step and stops at the first failure, leaving a reason in text. For a
 * normal answer, soapEnvelope builds the frame and hands out the response element, which has to be
 * filled before soapReply turns the document into bytes.
 */
#include "SoapPeerSupport.h"

#include "platform/soap/Remotable.h"

namespace hostsim {

// On false the call may be partly filled, since action and document are stored before the later
// checks. Use it only after true.
bool parseSoapCall(const RestRequest& request, SoapCall& call, std::string& reason) {
    if (request.method != "POST") {
        reason = "SOAP 1.1 vem por POST";
        return false;
    }
    if (!request.hasHeader("SOAPAction")) {
        reason = "Requisição sem o cabeçalho SOAPAction";
        return false;
    }
    std::string action = request.header("SOAPAction");
    // The size check spares a lone quote, which is both front and back. A quoted urn:x has 7
    // characters, so substr(1, 5) leaves urn:x; two bare quotes give an empty action, which is
    // accepted.
    if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
        action = action.substr(1, action.size() - 2);
    call.action = action;
    try {
        call.document = xml::Document::fromBytes(QByteArray::fromStdString(request.body));
    } catch (const xml::EXmlError& e) {
        reason = "Envelope ilegível: " + e.Message.toStdString();
        return false;
    }
    const xml::Element root = call.document.root();
    if (root.name() != QLatin1String("Envelope") || root.namespaceUri() != soap::kSoapEnvelopeNamespace) {
        reason = "O documento não é um envelope SOAP 1.1";
        return false;
    }
    call.operation = root.firstChild(QStringLiteral("Body")).firstChild();
    if (!call.operation) {
        reason = "Envelope sem operação no corpo";
        return false;
    }
    return true;
}

RestReply soapFault(const QString& text, bool client) {
    xml::Document doc =
        xml::Document::create(QStringLiteral("Envelope"), soap::kSoapEnvelopeNamespace, QStringLiteral("soap"));
    xml::Element fault = doc.root().appendElement(QStringLiteral("Body")).appendElement(QStringLiteral("Fault"));
    // The soap prefix in this text must match the one given to create above, or the fault code no
    // longer resolves to the envelope namespace.
    fault.appendElement(QStringLiteral("faultcode"), QString())
        .appendText(client ? QStringLiteral("soap:Client") : QStringLiteral("soap:Server"));
    fault.appendElement(QStringLiteral("faultstring"), QString()).appendText(text);
    return RestReply(500, doc.toBytes("utf-8", true).toStdString(), "text/xml; charset=utf-8");
}

xml::Document soapEnvelope(const QString& responseName, const QString& ns, xml::Element& response) {
    xml::Document doc =
        xml::Document::create(QStringLiteral("Envelope"), soap::kSoapEnvelopeNamespace, QStringLiteral("soap"));
    doc.root().declareNamespace(QStringLiteral("xsi"), soap::kXsiNamespace);
    doc.root().declareNamespace(QStringLiteral("xsd"), soap::kXsdNamespace);
    response = doc.root().appendElement(QStringLiteral("Body")).appendElement(responseName, ns);
    return doc;
}

// The same encoding goes to the serialiser and into the charset, so the bytes and their label
// agree.
RestReply soapReply(const xml::Document& envelope, const char* encoding) {
    return RestReply(200, envelope.toBytes(encoding, true).toStdString(), std::string("text/xml; charset=") + encoding);
}

}  // namespace hostsim
