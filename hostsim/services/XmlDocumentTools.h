#pragma once

// What the fake services need beyond the XML toolkit: a detached copy of an element as a
// document of its own, schema validation and XML-DSig verification against a trusted CA.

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
};

} // namespace hostsim
