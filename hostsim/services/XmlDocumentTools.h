#pragma once

// Small libxml2 helpers for the fake services: element look-up by local name, text,
// serialisation, schema validation and XML-DSig verification against a trusted CA.

#include <QString>

#include <libxml/tree.h>

namespace hostsim {

class XmlDocumentTools {
public:
    static xmlNodePtr child(xmlNodePtr parent, const char* localName);
    static xmlNodePtr find(xmlNodePtr node, const char* localName);   // depth-first, node included
    static xmlNodePtr firstElement(xmlNodePtr parent);
    static QString text(xmlNodePtr parent, const char* path);        // "infEvento/chMDFe"
    static QString attribute(xmlNodePtr node, const char* name);
    static QString serialize(xmlNodePtr node);
    // Validates a whole document; the first error message comes back in error.
    static bool validate(xmlDocPtr doc, const QString& schemaFile, QString* error);
    // Verifies the enveloped signature of the element named signedElement, whose
    // certificate must chain to caFile.
    static bool verifySignature(xmlDocPtr doc, const char* signedElement, const QString& caFile);
};

} // namespace hostsim
