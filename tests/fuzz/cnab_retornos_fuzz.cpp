// libFuzzer target: the three CNAB return readers (341/653 in 400 characters, 104 in 240 and
// 400) on arbitrary bytes read as an ANSI file. Every input is read or refused with an
// exception; what is read makes a report.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QStringList>

#include "billing/slip/cbCobranca.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList linhas = rtl::fromText(rtl::decode(bytes, rtl::Encoding::Ansi));
    for (const char* classe : {"TcbBanco341", "TcbBanco653", "TcbBanco104"}) {
        TcbCobranca cobranca;
        cobranca.NomeArquivo = QStringLiteral("fuzz.ret");
        try {
            if (GetClass(QString::fromLatin1(classe))()->LerRetorno(cobranca, linhas))
                cobranca.GerarRelatorio();
        } catch (const Exception&) {
        }
    }
    return 0;
}
