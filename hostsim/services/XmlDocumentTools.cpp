#include "XmlDocumentTools.h"

#include <QFile>
#include <QStringList>

#include <libxml/valid.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmltree.h>

#include "XmlSecurity.h"

namespace hostsim {

xmlNodePtr XmlDocumentTools::child(xmlNodePtr parent, const char* localName)
{
    for (xmlNodePtr n = parent ? parent->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST localName))
            return n;
    return nullptr;
}

xmlNodePtr XmlDocumentTools::find(xmlNodePtr node, const char* localName)
{
    if (!node)
        return nullptr;
    if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST localName))
        return node;
    for (xmlNodePtr n = node->children; n; n = n->next)
        if (xmlNodePtr found = find(n, localName))
            return found;
    return nullptr;
}

xmlNodePtr XmlDocumentTools::firstElement(xmlNodePtr parent)
{
    for (xmlNodePtr n = parent ? parent->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            return n;
    return nullptr;
}

QString XmlDocumentTools::text(xmlNodePtr parent, const char* path)
{
    xmlNodePtr node = parent;
    for (const QString& step : QString::fromLatin1(path).split(QLatin1Char('/')))
        node = child(node, step.toLatin1().constData());
    if (!node)
        return {};
    fiscal::XmlString content(xmlNodeGetContent(node));
    return QString::fromUtf8(reinterpret_cast<const char*>(content.get())).trimmed();
}

QString XmlDocumentTools::attribute(xmlNodePtr node, const char* name)
{
    fiscal::XmlString value(node ? xmlGetProp(node, BAD_CAST name) : nullptr);
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value.get())) : QString();
}

QString XmlDocumentTools::serialize(xmlNodePtr node)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlNodeDump(buffer, node->doc, node, 0, 0);
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return text;
}

namespace {

void collectError(void* context, const xmlError* error)
{
    auto* message = static_cast<QString*>(context);
    if (message->isEmpty() && error && error->message)
        *message = QString::fromUtf8(error->message).trimmed();
}

} // namespace

bool XmlDocumentTools::validate(xmlDocPtr doc, const QString& schemaFile, QString* error)
{
    QString message;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(schemaFile).constData());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!schema) {
        if (error)
            *error = QStringLiteral("schema ilegível: ") + schemaFile;
        return false;
    }
    xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(valid, [](void* ctx, xmlErrorPtr e) { collectError(ctx, e); }, &message);
    const bool ok = xmlSchemaValidateDoc(valid, doc) == 0;
    xmlSchemaFreeValidCtxt(valid);
    xmlSchemaFree(schema);
    if (error)
        *error = message;
    return ok;
}

bool XmlDocumentTools::verifySignature(xmlDocPtr doc, const char* signedElement, const QString& caFile)
{
    fiscal::XmlSecurity::initialize();
    xmlNodePtr target = find(xmlDocGetRootElement(doc), signedElement);
    xmlAttrPtr id = target ? xmlHasProp(target, BAD_CAST "Id") : nullptr;
    xmlNodePtr signature = xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
    if (!id || !signature)
        return false;
    fiscal::XmlString value(xmlNodeListGetString(doc, id->children, 1));
    if (!xmlGetID(doc, value.get()))
        xmlAddID(nullptr, doc, value.get(), id);
    xmlSecKeysMngrPtr manager = xmlSecKeysMngrCreate();
    bool ok = xmlSecCryptoAppDefaultKeysMngrInit(manager) >= 0
              && xmlSecCryptoAppKeysMngrCertLoad(manager, QFile::encodeName(caFile).constData(),
                                                 xmlSecKeyDataFormatPem, xmlSecKeyDataTypeTrusted) >= 0;
    if (ok) {
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(manager);
        ok = xmlSecDSigCtxVerify(ctx, signature) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
        // The reference must cover the element itself, not some other part of the document.
        const QString uri = QStringLiteral("#") + QString::fromUtf8(reinterpret_cast<const char*>(value.get()));
        xmlNodePtr reference = find(signature, "Reference");
        ok = ok && reference && attribute(reference, "URI") == uri;
        xmlSecDSigCtxDestroy(ctx);
    }
    xmlSecKeysMngrDestroy(manager);
    return ok;
}

} // namespace hostsim
