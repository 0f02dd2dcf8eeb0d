#include "platform/fiscal/XmlSecurity.h"

#include <mutex>

#include <libxml/parser.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include "platform/rtl/Exception.h"

namespace fiscal {

void XmlSecurity::initialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            throw Exception(QStringLiteral("Falha ao iniciar a biblioteca de assinatura XML"));
        // The authority refuses edit characters between the tags of a message: the signature's
        // elements follow one another without line feeds and its Base64 values run on one line.
        xmlSecSetDefaultLineFeed(BAD_CAST "");
        xmlSecBase64SetDefaultLineSize(1 << 20);
    });
}

}  // namespace fiscal
