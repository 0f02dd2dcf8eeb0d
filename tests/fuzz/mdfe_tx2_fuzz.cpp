// libFuzzer target: the TX2 reader and the MDF-e XML writer on arbitrary text. Every input
// either converts or raises EConvertError; what converts is well-formed XML. Nothing may
// crash or hang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "platform/rtl/Exception.h"
#include "platform/fiscal/MdfeXmlWriter.h"
#include "platform/fiscal/Tx2Document.h"
#include "platform/xml/XmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fiscal::MdfeXmlWriter writer(QStringLiteral("https://qr.example/mdfe/qrCode"));
    const QString tx2 = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString xml;
    try {
        xml = writer.write(fiscal::readTx2(tx2));
    } catch (const EConvertError&) {
        return 0;
    }
    try {
        xml::Document::fromString(xml);
    } catch (const xml::EXmlError&) {
        std::abort();   // a value reached the document unescaped
    }
    return 0;
}
