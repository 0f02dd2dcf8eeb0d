#include "XmlSigner.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include "Exception.h"
#include "Pkcs12Certificate.h"
#include "XmlSecurity.h"

namespace fiscal {

namespace {

xmlNodePtr findElement(xmlNodePtr node, const xmlChar* name)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, name))
            return node;
        if (xmlNodePtr found = findElement(node->children, name))
            return found;
    }
    return nullptr;
}

// The private key and only the signer's certificate, so KeyInfo carries exactly one.
xmlSecKeyPtr signingKey(const Pkcs12Certificate& certificate)
{
    EVP_PKEY* pkey = certificate.privateKey();
    EVP_PKEY_up_ref(pkey);
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(pkey);
    xmlSecKeyPtr key = xmlSecKeyCreate();
    xmlSecKeySetValue(key, value);
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
    xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, X509_dup(certificate.certificate()));
    xmlSecOpenSSLKeyDataX509AdoptCert(x509, X509_dup(certificate.certificate()));
    return key;
}

} // namespace

XmlSigner::XmlSigner(const Pkcs12Certificate& certificate) : certificate_(certificate)
{
    XmlSecurity::initialize();
}

QString XmlSigner::sign(const QString& xml, const QString& elementName) const
{
    const QByteArray bytes = xml.toUtf8();
    XmlDocument doc(xmlReadMemory(bytes.constData(), bytes.size(), nullptr, "UTF-8", XML_PARSE_NONET));
    if (!doc)
        throw Exception(QStringLiteral("Falha ao assinar: o documento não é XML válido"));
    const QByteArray name = elementName.toUtf8();
    xmlNodePtr target = findElement(xmlDocGetRootElement(doc.get()), BAD_CAST name.constData());
    xmlAttrPtr idAttr = target ? xmlHasProp(target, BAD_CAST "Id") : nullptr;
    if (!idAttr)
        throw Exception(QStringLiteral("Falha ao assinar: elemento \"%1\" com atributo Id não encontrado").arg(elementName));
    XmlString id(xmlNodeListGetString(doc.get(), idAttr->children, 1));
    xmlAddID(nullptr, doc.get(), id.get(), idAttr);

    xmlNodePtr signature = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId,
                                                     xmlSecTransformRsaSha1Id, nullptr);
    xmlAddChild(xmlDocGetRootElement(doc.get()), signature);
    const QByteArray uri = "#" + QByteArray(reinterpret_cast<const char*>(id.get()));
    xmlNodePtr reference = xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr,
                                                           BAD_CAST uri.constData(), nullptr);
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId);
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId);
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
    xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(keyInfo));

    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    ctx->signKey = signingKey(certificate_);
    const int rc = xmlSecDSigCtxSign(ctx, signature);
    xmlSecDSigCtxDestroy(ctx);
    if (rc < 0)
        throw Exception(QStringLiteral("Falha ao assinar o elemento \"%1\"").arg(elementName));
    return XmlSecurity::serialize(doc.get());
}

} // namespace fiscal
