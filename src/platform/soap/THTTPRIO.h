#pragma once

// The SOAP 1.1 client: writes an operation's request envelope from the registered
// descriptions, POSTs it with its SOAPAction over the module's HTTP client (https always
// verified), and hands back the reply's result element. A Fault, whatever the HTTP status,
// raises ESOAPFault with its faultstring; any other HTTP error raises EHTTPError with the
// status line; transport failures raise the HTTP client's EHttpTransportError.
//
// Replies are parsed by the XML toolkit with its limits: no DTD, no entity of its own, no
// network access, bounded size and nesting.
//
// Nothing ever fetches a service description: the WSDL flag of the getters only chooses the
// default address.

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>

#include "platform/net/TlsSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/soap/Invokable.h"
#include "platform/xml/XmlDocument.h"

namespace soap {

class ESOAPFault : public Exception {
public:
    ESOAPFault(const QString& faultString, const QString& faultCode = QString())
        : Exception(faultString), FaultCode(faultCode) {}
    const char* ClassName() const noexcept override { return "ESOAPFault"; }
    QString FaultCode;
};

// A parsed reply: the response element and its result element (null when absent).
class SoapReply {
public:
    xml::Document document;
    xml::Element response;
    xml::Element result;

    bool hasResult() const;
    // The result read into a new object of T; null when the result element is absent or nil.
    template <class T>
    std::unique_ptr<T> object() const {
        if (!hasResult())
            return nullptr;
        auto out = std::make_unique<T>();
        readObject(result, *out);
        return out;
    }
    // The result's text (a string result).
    QString text() const { return result ? result.text() : QString(); }
};

class THTTPRIO {
public:
    // The endpoint of the calls.
    QString URL;
    // Kept for the getters' description mode; never fetched.
    QString WSDLLocation;
    QString Service;
    QString Port;

    int ConnectTimeout = 30000;  // milliseconds
    int ReceiveTimeout = 60000;
    net::TlsSettings Tls;

    // Called with the operation's name and the request text just before it is sent.
    std::function<void(const QString& methodName, const QString& request)> OnBeforeExecute;
    // Called with the reply's bytes as received (before they are parsed).
    std::function<void(const QString& methodName, const QByteArray& response)> OnAfterExecute;

    // The request envelope of a call, as the bytes that go on the wire.
    static QByteArray BuildRequest(const InterfaceInfo& intf, const TSoapArguments& args);
    // Parses a reply; raises ESOAPFault for a Fault and Exception for text that is no envelope.
    static SoapReply ParseReply(const QByteArray& body, const OperationInfo& op);

    SoapReply Invoke(const InterfaceInfo& intf, const TSoapArguments& args) const;
};

// The getters' common steps: an empty address takes the default (the description address in
// description mode); without a client a new one is made, owned by the binding.
struct ProxyBinding {
    THTTPRIO* rio = nullptr;
    std::unique_ptr<THTTPRIO> owned;
};
ProxyBinding BindProxy(THTTPRIO* rio, bool useWSDL, const QString& address, const QString& defaultAddress,
                       const QString& wsdlAddress, const QString& service, const QString& port);

}  // namespace soap
