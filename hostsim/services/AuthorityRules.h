#pragma once

// What the three tax-authority simulators (MDF-e, NF-e, CT-e) check alike, as the authority
// publishes it: the SOAP 1.2 envelope of each service (its action, the namespace of the message
// element, the header it requires), the data area (compressed where the service takes it so, in
// UTF-8, without edit characters, namespace prefixes or namespaces other than the document's)
// and the access key given to a consultation or an event (check digit, year, month, CNPJ, age,
// state). Each rule answers with the authority's code and text.

#include <string>

#include <QDateTime>
#include <QString>

#include "platform/xml/XmlDocument.h"

namespace hostsim {

// One of the authority's services as its WSDL publishes it.
struct AuthorityService {
    QString name;             // "MDFeRecepcaoSinc"
    QString wsdlNamespace;    // of the message element and of the header
    QString action;           // the SOAP action the Content-Type carries
    QString messageElement;   // "mdfeDadosMsg"
    QString header;           // "mdfeCabecMsg"; empty: the service takes no header
    bool compressed = false;  // the data area goes gzip-compressed in Base64
    QString dataVersion;      // the versaoDados the header must carry ("3.00")
};

// The document family a simulator serves: its namespace and how its texts name it.
struct AuthorityDocument {
    QString ns;       // "http://www.portalfiscal.inf.br/mdfe"
    QString name;     // "MDF-e"
    QString article;  // "do" / "da": "namespace padrao do MDF-e"
};

struct AuthorityVerdict {
    QString status;  // empty: no rule broken
    QString reason;
    bool rejected() const { return !status.isEmpty(); }
};

// Where a request arrived: the state and the environment of the service at that address.
struct ServedAt {
    QString uf;                           // empty: a service of several states (contingency, national)
    QString tpAmb = QStringLiteral("2");  // "1" production, "2" homologation
};

// A request as the authority takes it.
struct AuthorityRequest {
    int httpStatus = 200;  // other: refused before the service, with fault as the SOAP Fault's reason
    QString fault;
    AuthorityVerdict verdict;  // the header or the data area broke a rule: the service answers it
    xml::Document payload;     // the data area, as a document of its own (null when refused)
    QString headerState;       // cUF of the header, when the service takes one
};

AuthorityRequest receiveAuthorityRequest(const AuthorityService& service, const AuthorityDocument& document,
                                         const std::string& contentType, const std::string& body);

// The rules on a key given to a consultation or an event: check digit (236), year (592), month
// (593), CNPJ or CPF (594), the state served (226) and, for a consultation, its age (460).
AuthorityVerdict accessKeyRules(const QString& key, const ServedAt& at, const QDateTime& now, bool consultation);

// The environment of a document against the service's (252) and its state against the state
// served (226).
AuthorityVerdict servedRules(const QString& tpAmb, const QString& cUF, const ServedAt& at);

// The place a request arrived at, from its path: "/<UF>/<producao|homologacao>/..." (both parts
// optional; a state-less path of a state's service is fallbackUf's).
ServedAt servedAt(const std::string& path, const QString& fallbackUf);

// What a service answers to: the data area (null when a rule before the service refused it),
// that rule's verdict and where the request arrived.
struct Incoming {
    xml::Document doc;
    AuthorityVerdict early;
    ServedAt at;
};

// The pattern of what may stand before a service's path: a state and an environment.
inline const std::string kServedPlace = "(?:/[A-Z]{2})?(?:/producao|/homologacao)?";

// The IBGE code of the state served (Parana's where none is named).
QString servedStateCode(const ServedAt& at);

// The rejection of the schema (215) with the validator's message.
AuthorityVerdict schemaRejection(const QString& error);

}  // namespace hostsim
