#pragma once

// What the fake services need beyond the XML toolkit: a detached copy of an element as a
// document of its own, schema validation, XML-DSig verification against a trusted CA, and the
// SOAP 1.2 envelopes the authority's web services take and give.

#include <string>

#include <QString>

#include "platform/xml/XmlDocument.h"

namespace hostsim {

class XmlDocumentTools {
public:
    // A copy of one element as a document of its own, reparsed so ids and namespaces are as
    // a sender's parser would see them; a null document for a null element.
    static xml::Document detach(const xml::Element& element);
    // The trimmed text of parent's child at path ("infEvento/chMDFe").
    static QString text(const xml::Element& parent, const QString& path);
    // Validates a whole document; the first error message comes back in error.
    static bool validate(const xml::Document& doc, const QString& schemaFile, QString* error);
    // Verifies the enveloped signature of the element named signedElement, whose
    // certificate must chain to caFile.
    static bool verifySignature(const xml::Document& doc, const QString& signedElement, const QString& caFile);

    // A request's bytes as a document; a null one when they are not XML.
    static xml::Document soap12Request(const std::string& bytes);
    // The payload of a SOAP 1.2 request: the first element of Body/<message> (message in
    // messageNs when one is given); null when the envelope is not such a request.
    static xml::Element soap12Payload(const xml::Document& envelope, const QString& message,
                                      const QString& messageNs = QString());
    // A reply envelope whose Body/<result xmlns=resultNs> holds a copy of body's root.
    static xml::Document soap12Reply(const QString& result, const QString& resultNs, const xml::Document& body);
    // A Fault of the sender's side with its reason (in language lang when given).
    static xml::Document soap12Fault(const QString& reason, const QString& lang = QString());
};

}  // namespace hostsim
