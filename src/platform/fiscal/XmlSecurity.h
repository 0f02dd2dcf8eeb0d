#pragma once

// xmlsec1 set-up shared by signing and verification. The documents themselves are the XML
// toolkit's (xml::Document); xmlsec1 works on the libxml2 tree each one owns.

namespace fiscal {

class XmlSecurity {
public:
    // Initialises libxml2, xmlsec1 and its OpenSSL back end once per process.
    static void initialize();
};

}  // namespace fiscal
