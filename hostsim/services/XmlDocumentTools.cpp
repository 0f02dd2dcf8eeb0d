#include "XmlDocumentTools.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>

#include <memory>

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

void collectError(void* context, const xmlError* error) {
    auto* message = static_cast<QString*>(context);
    if (message->isEmpty() && error && error->message)
        *message = QString::fromUtf8(error->message).trimmed();
}

// The compiled schemas, one per file as it stands on disk (a schema written again under the same
// name is compiled again): compiling the authority's schema costs many times validating a
// document against it. A compiled schema is only read while validating, so the services'
// threads share it. Held for the life of the process.
xmlSchemaPtr compiledSchema(const QString& schemaFile) {
    struct Compiled {
        QDateTime modified;
        qint64 size = -1;
        xmlSchemaPtr schema = nullptr;
    };
    static QMutex mutex;
    static auto* compiled = new QHash<QString, Compiled>;
    static auto* replaced = new QList<xmlSchemaPtr>;
    const QFileInfo info(schemaFile);
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    const QMutexLocker lock(&mutex);
    Compiled& entry = (*compiled)[schemaFile];
    if (entry.schema && entry.modified == modified && entry.size == size)
        return entry.schema;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(schemaFile).constData());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    // A schema replaced on disk may still be in use by another thread's validation: the old
    // compiled form stays allocated.
    if (schema) {
        if (entry.schema)
            replaced->append(entry.schema);
        entry = {modified, size, schema};
    }
    return schema;
}

}  // namespace

bool XmlDocumentTools::validate(const xml::Document& document, const QString& schemaFile, QString* error) {
    QString message;
    xmlDocPtr doc = document.nativeHandle();
    xmlSchemaPtr schema = compiledSchema(schemaFile);
    if (!schema) {
        if (error)
            *error = QStringLiteral("schema ilegível: ") + schemaFile;
        return false;
    }
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(
        valid, [](void* ctx, xmlErrorPtr e) { collectError(ctx, e); }, &message);
    const bool ok = xmlSchemaValidateDoc(valid, doc) == 0;
    xmlSchemaFreeValidCtxt(valid);
    if (error)
        *error = message;
    return ok;
}

bool XmlDocumentTools::verifySignature(const xml::Document& document, const QString& signedElement,
                                       const QString& caFile) {
    fiscal::XmlSecurity::initialize();
    xmlDocPtr doc = document.nativeHandle();
    const xml::Element target = document.root().findDescendant(signedElement);
    xmlAttrPtr id = target ? xmlHasProp(target.nativeHandle(), BAD_CAST "Id") : nullptr;
    xmlNodePtr signature = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
    if (!id || !signature)
        return false;
    const QByteArray value = target.attribute(QStringLiteral("Id")).toUtf8();
    if (!xmlGetID(doc, BAD_CAST value.constData()))
        xmlAddID(nullptr, doc, BAD_CAST value.constData(), id);
    // One keys manager per trusted CA file as it stands on disk: making one reads the system's
    // certificate store, which costs many times verifying a signature. Verifications with one
    // manager take turns.
    struct Trust {
        QDateTime modified;
        qint64 size = -1;
        xmlSecKeysMngrPtr manager = nullptr;
        std::shared_ptr<QMutex> turn = std::make_shared<QMutex>();
    };
    static QMutex mutex;
    static auto* trusted = new QHash<QString, Trust>;
    static auto* replaced = new QList<Trust>;
    const QFileInfo info(caFile);
    Trust trust;
    {
        const QMutexLocker lock(&mutex);
        Trust& entry = (*trusted)[caFile];
        if (!entry.manager || entry.modified != info.lastModified() || entry.size != info.size()) {
            xmlSecKeysMngrPtr manager = xmlSecKeysMngrCreate();
            if (xmlSecCryptoAppDefaultKeysMngrInit(manager) < 0 ||
                xmlSecCryptoAppKeysMngrCertLoad(manager, QFile::encodeName(caFile).constData(), xmlSecKeyDataFormatPem,
                                                xmlSecKeyDataTypeTrusted) < 0) {
                xmlSecKeysMngrDestroy(manager);
                return false;
            }
            // One another thread still verifies with stays allocated.
            if (entry.manager)
                replaced->append(entry);
            entry = Trust{info.lastModified(), info.size(), manager};
        }
        trust = entry;
    }
    const QMutexLocker turn(trust.turn.get());
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(trust.manager);
    bool ok = xmlSecDSigCtxVerify(ctx, signature) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
    // The reference must cover the element itself, not some other part of the document.
    const xml::Element signatureElement = document.root().findDescendant(QStringLiteral("Signature"));
    const xml::Element reference = signatureElement.findDescendant(QStringLiteral("Reference"));
    ok =
        ok && reference && reference.attribute(QStringLiteral("URI")) == QStringLiteral("#") + QString::fromUtf8(value);
    xmlSecDSigCtxDestroy(ctx);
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
    if (!root || root.namespaceUri() != QLatin1String(kSoap12Ns) || root.name() != QLatin1String("Envelope"))
        return xml::Element();
    const xml::Element body = root.firstChild(QStringLiteral("Body")).firstChild(message);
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
    f.appendElement(QStringLiteral("Code")).appendTextElement(QStringLiteral("Value"), QStringLiteral("soap12:Sender"));
    xml::Element text = f.appendElement(QStringLiteral("Reason")).appendTextElement(QStringLiteral("Text"), reason);
    if (!lang.isEmpty())
        text.setAttribute(QStringLiteral("xml:lang"), lang);
    return fault;
}

}  // namespace hostsim
