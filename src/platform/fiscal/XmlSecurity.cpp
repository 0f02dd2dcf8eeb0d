#include "platform/fiscal/XmlSecurity.h"

#include <mutex>

#include <libxml/parser.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmlsec.h>

#include "platform/rtl/Exception.h"

namespace fiscal {

void XmlSecurity::initialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            throw Exception(QStringLiteral("Falha ao iniciar a biblioteca de assinatura XML"));
    });
}

}  // namespace fiscal
