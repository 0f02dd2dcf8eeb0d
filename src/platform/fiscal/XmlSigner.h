#pragma once

// Enveloped XML-DSig signatures of the authority's layouts: C14N, RSA-SHA1, SHA-1 digest,
// the signer's certificate in KeyInfo, the Signature appended to the document element.

#include <QString>

namespace xml {
class Document;
}

namespace fiscal {

class Pkcs12Certificate;

class XmlSigner {
public:
    explicit XmlSigner(const Pkcs12Certificate& certificate);

    // Signs the element named elementName (it carries the Id attribute the reference points
    // to). Raises Exception when the text is not XML or has no such element.
    QString sign(const QString& xml, const QString& elementName) const;
    // The same on a document in hand, which receives the Signature.
    void sign(xml::Document& document, const QString& elementName) const;

private:
    const Pkcs12Certificate& certificate_;
};

}  // namespace fiscal
