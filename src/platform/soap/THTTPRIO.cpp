/*
 * Carries out a SOAP 1.1 call over HTTP: it builds the envelope from the arguments, posts it, and
 * turns the reply into a result element or an exception. Invoke runs these steps in order, with a
 * callback before sending and another once the response has arrived. BuildRequest and ParseReply
 * work from their parameters alone. BindProxy prepares the THTTPRIO that a proxy calls through,
 * creating one if the caller has none.
 */
#include "platform/soap/THTTPRIO.h"

#include "platform/net/HttpClient.h"

namespace soap {

namespace {

// Serves the text handed to OnBeforeExecute; the bytes that are sent are not affected. Encodings
// other than the Latin-1 names are decoded as UTF-8.
QString decoded(const QByteArray& bytes, const QByteArray& encoding) {
    const QByteArray e = encoding.toLower();
    if (e == "iso-8859-1" || e == "latin1")
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(bytes);
}

}  // namespace

bool SoapReply::hasResult() const {
    // The element itself is tested first, so a reply without a result element answers false
    // without reading an attribute.
    return result && result.attribute(QStringLiteral("nil"), kXsiNamespace) != QLatin1String("true");
}

QByteArray THTTPRIO::BuildRequest(const InterfaceInfo& intf, const TSoapArguments& args) {
    const OperationInfo& op = args.operation();
    xml::Document doc =
        xml::Document::create(QStringLiteral("Envelope"), kSoapEnvelopeNamespace, QStringLiteral("soap"));
    xml::Element root = doc.root();
    root.declareNamespace(QStringLiteral("xsd"), kXsdNamespace);
    root.declareNamespace(QStringLiteral("xsi"), kXsiNamespace);
    for (int i = 0; i < intf.namespaces.size(); ++i)
        root.declareNamespace(QStringLiteral("ns%1").arg(i + 1), intf.namespaces[i]);
    xml::Element body = root.appendElement(QStringLiteral("Body"));
    WriteOptions options;
    if (intf.style == SoapStyle::RpcEncoded) {
        options.encoded = true;
        // The RPC call element lives in the interface's namespace, which needs a prefix even if
        // the envelope did not declare it. The number follows on from the loop above: with two
        // declared namespaces the new prefix is ns3.
        if (root.prefixOf(intf.ns).isEmpty())
            body.declareNamespace(QStringLiteral("ns%1").arg(intf.namespaces.size() + 1), intf.ns);
    }
    xml::Element call = body.appendElement(op.name, intf.ns);
    if (options.encoded)
        call.setAttribute(QStringLiteral("encodingStyle"), kSoapEncodingNamespace, kSoapEnvelopeNamespace,
                          QStringLiteral("soap"));
    writeFields(call, op.params, args.values(), options);
    return doc.toBytes(intf.encoding.constData(), true);
}

SoapReply THTTPRIO::ParseReply(const QByteArray& body, const OperationInfo& op) {
    SoapReply reply;
    try {
        reply.document = xml::Document::fromBytes(body);
    } catch (const xml::EXmlError& e) {
        throw Exception(QStringLiteral("Resposta do serviço não é XML: %1").arg(e.Message));
    }
    const xml::Element root = reply.document.root();
    if (root.name() != QLatin1String("Envelope") || root.namespaceUri() != kSoapEnvelopeNamespace)
        throw Exception(QStringLiteral("Resposta do serviço não é um envelope SOAP 1.1"));
    const xml::Element soapBody = root.firstChild(QStringLiteral("Body"));
    if (!soapBody)
        throw Exception(QStringLiteral("Resposta do serviço sem o corpo SOAP"));
    const xml::Element fault = soapBody.firstChild(QStringLiteral("Fault"));
    // Faults are handled before the response name is compared; otherwise a fault would be reported
    // as a reply to another operation.
    if (fault) {
        QString text = fault.childText(QStringLiteral("faultstring"));
        QString code = fault.childText(QStringLiteral("faultcode"));
        if (fault.namespaceUri() != kSoapEnvelopeNamespace) {
            // A fault of another SOAP version (or of no envelope at all) is still a fault: its
            // text is reported, never read as the operation's result.
            const xml::Element reason = fault.firstChild(QStringLiteral("Reason"));
            if (text.isEmpty() && reason)
                text = reason.childText(QStringLiteral("Text"));
            const xml::Element codigo = fault.firstChild(QStringLiteral("Code"));
            if (code.isEmpty() && codigo)
                code = codigo.childText(QStringLiteral("Value"));
            if (text.isEmpty())
                text = fault.text().trimmed();
        }
        if (text.isEmpty())
            text = QStringLiteral("Falha SOAP sem descrição");
        throw ESOAPFault(text, code);
    }
    // An empty Body is no error: response and result stay unset, and hasResult answers false.
    reply.response = soapBody.firstChild();
    // For operation "Get" the element must be "GetResponse"; its namespace is not compared.
    if (reply.response && reply.response.name() != op.name + QLatin1String("Response"))
        throw Exception(QStringLiteral("Resposta do serviço para outra operação: %1 (esperada %2Response)")
                            .arg(reply.response.name(), op.name));
    if (reply.response)
        reply.result =
            op.resultElement.isEmpty() ? reply.response.firstChild() : reply.response.firstChild(op.resultElement);
    return reply;
}

SoapReply THTTPRIO::Invoke(const InterfaceInfo& intf, const TSoapArguments& args) const {
    const OperationInfo& op = args.operation();
    const QByteArray request = BuildRequest(intf, args);
    // Called before the request is sent, so an exception from the callback stops the call.
    if (OnBeforeExecute)
        OnBeforeExecute(op.name, decoded(request, intf.encoding));

    net::HttpRequest http;
    http.method = "POST";
    http.url = URL;
    http.body = request;
    http.contentType = "text/xml; charset=" + intf.encoding;
    // The action goes out in double quotes, as SOAP 1.1 expects of this header.
    http.headerLines << ("SOAPAction: \"" + intf.soapAction(op).toUtf8() + "\"");
    http.connectTimeoutMs = ConnectTimeout;
    http.timeoutMs = ReceiveTimeout;
    http.followRedirects = false;
    http.tls = Tls;
    const net::HttpResponse response = net::HttpClient().send(http);
    // Runs before the status is looked at, so the callback also receives the body of a failed
    // call.
    if (OnAfterExecute)
        OnAfterExecute(op.name, response.body);

    if (!response.isSuccess()) {
        // A server reports a Fault under 500; anything else is the HTTP error itself.
        try {
            // Called for the fault it may throw; the parsed reply is dropped. A body that is not
            // XML or holds no fault ends in the EHTTPError below, as the HTTP status then says
            // more than the parse error.
            ParseReply(response.body, op);
        } catch (const ESOAPFault&) {
            throw;
        } catch (const Exception&) {
        }
        throw EHTTPError(response.statusLine());
    }
    return ParseReply(response.body, op);
}

ProxyBinding BindProxy(THTTPRIO* rio, bool useWSDL, const QString& address, const QString& defaultAddress,
                       const QString& wsdlAddress, const QString& service, const QString& port) {
    ProxyBinding binding;
    if (!rio) {
        binding.owned = std::make_unique<THTTPRIO>();
        // The binding owns this object, while a rio passed in stays the caller's; binding.rio
        // points at the one in use either way.
        rio = binding.owned.get();
    }
    binding.rio = rio;
    if (useWSDL) {
        // With useWSDL the given address names the WSDL, so calls go to defaultAddress; without it
        // the same parameter is the service URL itself.
        rio->WSDLLocation = address.isEmpty() ? wsdlAddress : address;
        rio->Service = service;
        rio->Port = port;
        rio->URL = defaultAddress;
    } else {
        rio->URL = address.isEmpty() ? defaultAddress : address;
    }
    return binding;
}

}  // namespace soap
