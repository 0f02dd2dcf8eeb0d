#pragma once

// The MDF-e 3.00 document with its road modal, written from a manifest's TX2 text.

#include <QString>

namespace xml {
class Document;
}

namespace fiscal {

struct Tx2Group;

class MdfeXmlWriter {
public:
    // qrCodeUrl is the authority's QR-code address; the key and environment are appended.
    explicit MdfeXmlWriter(const QString& qrCodeUrl);

    // Places each field by its id and each group where the layout puts it, in schema order,
    // and fills the Id attribute, the modal version and infMDFeSupl when the text has none.
    // An unknown id or group, or a group out of place, raises EConvertError naming the line.
    QString write(const Tx2Group& document) const;
    QString write(const QString& tx2) const;
    // The same document as the toolkit's tree, for a caller that goes on working on it.
    xml::Document writeDocument(const Tx2Group& document) const;
    xml::Document writeDocument(const QString& tx2) const;

private:
    QString qrCodeUrl_;
};

}  // namespace fiscal
