/*
 * Reads and checks incoming XML for simulated services and builds their SOAP 1.2 answers.
 * soap12Request parses the bytes and soap12Payload picks out the payload; detach can turn that
 * element into a document of its own for validate and verifySignature, which work on whole
 * documents. Answers are built by soap12Reply or soap12Fault. The methods share no state, and
 * refused input shows as a null document, a null element or false.
 */
#include "XmlDocumentTools.h"

#include <QFile>
#include <QStringList>

#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include "platform/fiscal/XmlSecurity.h"

namespace hostsim {

xml::Document XmlDocumentTools::detach(const xml::Element& element) {
    if (element.isNull())
        return {};
    return xml::Document::fromString(xml::Document::copyOf(element).toString());
}

QString XmlDocumentTools::text(const xml::Element& parent, const QString& path) {
    return parent.childText(path).trimmed();
}

namespace {

// context is the QString in validate's frame. Writing only while it is empty keeps the first
// error; libxml2 ends its messages with a newline, hence the trim.
void collectError(void* context, const xmlError* error) {
    auto* message = static_cast<QString*>(context);
    if (message->isEmpty() && error && error->message)
        *message = QString::fromUtf8(error->message).trimmed();
}

}  // namespace

bool XmlDocumentTools::validate(const xml::Document& document, const QString& schemaFile, QString* error) {
    QString message;
    xmlDocPtr doc = document.nativeHandle();
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(schemaFile).constData());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    // A null schema covers a file that cannot be read as well as one that is not a schema.
    if (!schema) {
        if (error)
            *error = QStringLiteral("schema ilegível: ") + schemaFile;
        return false;
    }
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(
        valid, [](void* ctx, xmlErrorPtr e) { collectError(ctx, e); }, &message);
    // Zero means valid; a positive result (invalid) and -1 (internal failure) both become false.
    // On success error is overwritten with an empty string.
    const bool ok = xmlSchemaValidateDoc(valid, doc) == 0;
    xmlSchemaFreeValidCtxt(valid);
    xmlSchemaFree(schema);
    if (error)
        *error = message;
    return ok;
}

bool XmlDocumentTools::verifySignature(const xml::Document& document, const QString& signedElement,
                                       const QString& caFile) {
    // The library has to be initialised before the xmlsec calls below.
    fiscal::XmlSecurity::initialize();
    xmlDocPtr doc = document.nativeHandle();
    const xml::Element target = document.root().findDescendant(signedElement);
    xmlAttrPtr id = target ? xmlHasProp(target.nativeHandle(), BAD_CAST "Id") : nullptr;
    xmlNodePtr signature = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
    if (!id || !signature)
        return false;
    const QByteArray value = target.attribute(QStringLiteral("Id")).toUtf8();
    // Without a DTD an attribute called Id is not an XML ID, so a Reference to it would not
    // resolve until it is registered. Looking it up first avoids adding the same value twice,
    // which xmlAddID refuses.
    if (!xmlGetID(doc, BAD_CAST value.constData()))
        xmlAddID(nullptr, doc, BAD_CAST value.constData(), id);
    xmlSecKeysMngrPtr manager = xmlSecKeysMngrCreate();
    bool ok = xmlSecCryptoAppDefaultKeysMngrInit(manager) >= 0 &&
              xmlSecCryptoAppKeysMngrCertLoad(manager, QFile::encodeName(caFile).constData(), xmlSecKeyDataFormatPem,
                                              xmlSecKeyDataTypeTrusted) >= 0;
    if (ok) {
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(manager);
        // A result of zero or more only says that processing ran to its end; whether digest and
        // signature matched is in status.
        ok = xmlSecDSigCtxVerify(ctx, signature) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
        // The reference must cover the element itself, not some other part of the document.
        const xml::Element signatureElement = document.root().findDescendant(QStringLiteral("Signature"));
        const xml::Element reference = signatureElement.findDescendant(QStringLiteral("Reference"));
        // For Id="ID35" the URI must be exactly "#ID35".
        ok = ok && reference &&
             reference.attribute(QStringLiteral("URI")) == QStringLiteral("#") + QString::fromUtf8(value);
        xmlSecDSigCtxDestroy(ctx);
    }
    xmlSecKeysMngrDestroy(manager);
    return ok;
}

namespace {
const char* const kSoap12Ns = "http://www.w3.org/2003/05/soap-envelope";
}

xml::Document XmlDocumentTools::soap12Request(const std::string& bytes) {
    try {
        return xml::Document::fromBytes(QByteArray(bytes.data(), qsizetype(bytes.size())));
    } catch (const xml::EXmlError&) {
        return xml::Document();
    }
}

xml::Element XmlDocumentTools::soap12Payload(const xml::Document& envelope, const QString& message,
                                             const QString& messageNs) {
    const xml::Element root = envelope.root();
    // Name and namespace must both match: a SOAP 1.1 envelope is also called Envelope but has
    // another namespace, so it is refused.
    if (!root || root.namespaceUri() != QLatin1String(kSoap12Ns) || root.name() != QLatin1String("Envelope"))
        return xml::Element();
    const xml::Element body = root.firstChild(QStringLiteral("Body")).firstChild(message);
    // With an empty messageNs the message element is accepted in whatever namespace it has.
    if (!messageNs.isEmpty() && body.namespaceUri() != messageNs)
        return xml::Element();
    return body.firstChild();
}

xml::Document XmlDocumentTools::soap12Reply(const QString& result, const QString& resultNs, const xml::Document& body) {
    xml::Document envelope =
        xml::Document::create(QStringLiteral("Envelope"), QString::fromLatin1(kSoap12Ns), QStringLiteral("soap12"));
    envelope.root().appendElement(QStringLiteral("Body")).appendElement(result, resultNs).appendCopy(body.root());
    return envelope;
}

xml::Document XmlDocumentTools::soap12Fault(const QString& reason, const QString& lang) {
    xml::Document fault =
        xml::Document::create(QStringLiteral("Envelope"), QString::fromLatin1(kSoap12Ns), QStringLiteral("soap12"));
    xml::Element f = fault.root().appendElement(QStringLiteral("Body")).appendElement(QStringLiteral("Fault"));
    // The text is a qualified name, so its prefix must be the one the envelope was created with
    // above.
    f.appendElement(QStringLiteral("Code")).appendTextElement(QStringLiteral("Value"), QStringLiteral("soap12:Sender"));
    xml::Element text = f.appendElement(QStringLiteral("Reason")).appendTextElement(QStringLiteral("Text"), reason);
    if (!lang.isEmpty())
        text.setAttribute(QStringLiteral("xml:lang"), lang);
    return fault;
}

}  // namespace hostsim
