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
    // The IBGE code of the state whose authority is called, for the services whose header
    // carries it.
    QString stateCode;
};

// How each of the authority's services takes its message: the SOAP action (carried in the
// Content-Type, as SOAP 1.2 does), the element of the body that holds the message and its
// namespace (the service's WSDL namespace), the header element the service requires (with the
// state's code and the version of the data; empty: none) and whether the signed document goes
// gzip-compressed in Base64 as the element's text instead of inline.
struct SoapService {
    const char* name;
    const char* wsdlNamespace;
    const char* action;
    const char* messageElement;
    const char* header;
    bool compressed;
};

// The service of that name in the table; null for one the authority does not publish.
const SoapService* soapService(const QString& name);

class SoapClient {
public:
    // The client certificate is the one the operation already opened (it also signs). With a
    // session, the call goes over the connection its earlier calls left open.
    SoapClient(const SoapSettings& settings, const Pkcs12Certificate& certificate, net::HttpSession* session = nullptr);

    // Posts payload inside the message element of the service's namespace (as the table has it)
    // and returns the authority's reply: the first element inside the result element of the
    // answer body. A payload that is not XML, or a service not in the table, raises before
    // anything is sent.
    QString call(const QString& url, const QString& service, const QString& payload) const;
    // The same with the payload already parsed (a null document raises).
    QString call(const QString& url, const QString& service, const xml::Document& payload) const;

private:
    SoapSettings settings_;
    const Pkcs12Certificate& certificate_;
    net::HttpSession* session_;
};

}  // namespace fiscal
