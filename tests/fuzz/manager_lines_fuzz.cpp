// libFuzzer target: the document-manager service's reply lines on arbitrary text: the lines
// and fields of a reply, a consult line read for every page of the centre, and the access key
// of a lot-send line. Every line is read or refused with an Exception.

#include <cstddef>
#include <cstdint>

#include <QString>

#include "edoc/manager/ManagerProtocolo.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString reply = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& line : LinhasManager(reply)) {
        for (const char* delimiter : {"|", "##"}) {
            const QString d = QString::fromLatin1(delimiter);
            (void)CamposManager(line, d);
            (void)ChaveLinhaLoteManager(line, d);
            for (const TPaginaManager page :
                 {TPaginaManager::Outra, TPaginaManager::NFe, TPaginaManager::CTe, TPaginaManager::MDFe,
                  TPaginaManager::NFSe}) {
                try {
                    (void)LerLinhaConsultaManager(line, d, page, 1);
                } catch (const Exception&) {
                }
            }
        }
        (void)DepoisDeManager(line, QStringLiteral("|"), 1);
        (void)AntesDeManager(line, QStringLiteral("|"));
    }
    return 0;
}
