#pragma once

// SOAP 1.2 calls to the authority's web services over TLS with the A1 certificate as the
// client certificate. Each failure has its own message: no answer (refused, unreachable),
// TLS, time-out, an HTTP error (its body kept) and a reply that is not readable XML.

#include <QString>

namespace net {
class HttpSession;
}
namespace xml {
class Document;
}

namespace fiscal {

class Pkcs12Certificate;

struct SoapSettings {
    QString caBundleFile;  // trusted roots of the authority's servers; empty: the system's
    int connectTimeoutMs = 10000;
    int timeoutMs = 60000;
    // The element that carries the message in the body and the prefix of its namespace, to
    // which the service's name is appended (the MDF-e's unless a component says otherwise).
    QString messageElement = QStringLiteral("mdfeDadosMsg");
    QString wsdlNamespace = QStringLiteral("http://www.portalfiscal.inf.br/mdfe/wsdl/");
};

class SoapClient {
public:
    // The client certificate is the one the operation already opened (it also signs). With a
    // session, the call goes over the connection its earlier calls left open.
    SoapClient(const SoapSettings& settings, const Pkcs12Certificate& certificate, net::HttpSession* session = nullptr);

    // Posts payload inside the message element of the service's namespace and returns the
    // authority's reply: the first element inside the result element of the answer body.
    // A payload that is not XML raises before anything is sent.
    QString call(const QString& url, const QString& service, const QString& payload) const;
    // The same with the payload already parsed (a null document raises).
    QString call(const QString& url, const QString& service, const xml::Document& payload) const;

private:
    SoapSettings settings_;
    const Pkcs12Certificate& certificate_;
    net::HttpSession* session_;
};

}  // namespace fiscal
