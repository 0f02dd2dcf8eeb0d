#pragma once

// libxml2 and xmlsec1 set-up and ownership helpers shared by signing and verification.

#include <memory>

#include <QString>

#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

namespace fiscal {

struct XmlDocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlString = std::unique_ptr<xmlChar, XmlCharFree>;

class XmlSecurity {
public:
    // Initialises libxml2, xmlsec1 and its OpenSSL back end once per process.
    static void initialize();
    // The document as UTF-8 text without an XML declaration, exactly as signed.
    static QString serialize(xmlDocPtr doc);
};

} // namespace fiscal
