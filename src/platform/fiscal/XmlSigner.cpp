/*
 * Builds an empty Signature template in the libxml2 tree behind an xml::Document and lets xmlsec1
 * fill in the digest, the signature value and the certificate. The text form of sign parses, calls
 * the document form and serialises the result. The signer keeps only a reference to its
 * Pkcs12Certificate, which must outlive it.
 */
#include "platform/fiscal/XmlSigner.h"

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

#include "platform/rtl/Exception.h"
#include "platform/fiscal/Pkcs12Certificate.h"
#include "platform/xml/XmlDocument.h"
#include "platform/fiscal/XmlSecurity.h"

namespace fiscal {

namespace {

// The private key and only the signer's certificate, so KeyInfo carries exactly one. The
// certificate is shared with the opened PKCS#12, not copied: a copy decodes its public key
// again, which cost a quarter of converting and signing a manifest.
xmlSecKeyPtr signingKey(const Pkcs12Certificate& certificate) {
    EVP_PKEY* pkey = certificate.privateKey();
    // The adopting calls below take over one reference each, so one is added first; otherwise
    // destroying the key would release what the Pkcs12Certificate still holds.
    EVP_PKEY_up_ref(pkey);
    xmlSecKeyDataPtr value = xmlSecOpenSSLEvpKeyAdopt(pkey);
    xmlSecKeyPtr key = xmlSecKeyCreate();
    xmlSecKeySetValue(key, value);
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
    X509* cert = certificate.certificate();
    X509_up_ref(cert);
    xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, cert);
    // The same certificate is adopted twice, as the key's own and in the list written to KeyInfo,
    // so it needs a second reference.
    X509_up_ref(cert);
    xmlSecOpenSSLKeyDataX509AdoptCert(x509, cert);
    return key;
}

}  // namespace

XmlSigner::XmlSigner(const Pkcs12Certificate& certificate) : certificate_(certificate) {
    XmlSecurity::initialize();
}

QString XmlSigner::sign(const QString& xml, const QString& elementName) const {
    xml::Document doc;
    try {
        doc = xml::Document::fromString(xml);
    } catch (const xml::EXmlError&) {
        throw Exception(QStringLiteral("Falha ao assinar: o documento não é XML válido"));
    }
    sign(doc, elementName);
    return doc.toString();
}

void XmlSigner::sign(xml::Document& document, const QString& elementName) const {
    xmlDocPtr doc = document.nativeHandle();
    const xml::Element element = document.root().findDescendant(elementName);
    xmlNodePtr target = element.nativeHandle();
    xmlAttrPtr idAttr = target ? xmlHasProp(target, BAD_CAST "Id") : nullptr;
    // A missing element leaves target null and so idAttr null too: one test covers both failures,
    // before the tree is changed.
    if (!idAttr)
        throw Exception(
            QStringLiteral("Falha ao assinar: elemento \"%1\" com atributo Id não encontrado").arg(elementName));
    const QByteArray id = element.attribute(QStringLiteral("Id")).toUtf8();
    // The reference finds its target through the document's table of IDs, where a plain attribute
    // named Id is not entered by parsing alone. An Id already registered is not added again.
    if (!xmlGetID(doc, BAD_CAST id.constData()))
        xmlAddID(nullptr, doc, BAD_CAST id.constData(), idAttr);

    xmlNodePtr signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    xmlAddChild(xmlDocGetRootElement(doc), signature);
    const QByteArray uri = "#" + id;
    xmlNodePtr reference =
        xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
    // Transforms run in the order they are added: the Signature is taken out first, then what
    // remains is canonicalised and digested.
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId);
    xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId);
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
    xmlSecTmplX509DataAddCertificate(xmlSecTmplKeyInfoAddX509Data(keyInfo));

    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    // The context owns the key from here and frees it when destroyed, which happens before rc is
    // tested so that both outcomes release it.
    ctx->signKey = signingKey(certificate_);
    const int rc = xmlSecDSigCtxSign(ctx, signature);
    xmlSecDSigCtxDestroy(ctx);
    if (rc < 0)
        throw Exception(QStringLiteral("Falha ao assinar o elemento \"%1\"").arg(elementName));
}

}  // namespace fiscal
