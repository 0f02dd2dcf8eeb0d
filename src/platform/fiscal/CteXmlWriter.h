#pragma once

// The CT-e 4.00 document (model 57) with its road modal, written from a bill of lading's TX2
// text: "incluirCTe" … "salvarCTe" with the document's own fields, followed by the groups the
// layout places in it (documents, service components, cargo quantities, previous documents,
// multimodal links, complemented CT-e, observations).

#include <QString>

namespace fiscal {

struct Tx2Group;

class CteXmlWriter {
public:
    // qrCodeUrl is the authority's QR-code address; the key and environment are appended.
    explicit CteXmlWriter(const QString& qrCodeUrl);

    // Places each field by its id in schema order and fills the Id attribute (the key is
    // composed from the identification when the text has none, and checked against it when
    // it has one), the modal version and infCTeSupl. A layout version other than 4.00, an
    // unknown id or group, or a key that does not match raises EConvertError.
    QString write(const Tx2Group& document) const;
    QString write(const QString& tx2) const;

private:
    QString qrCodeUrl_;
};

}  // namespace fiscal
