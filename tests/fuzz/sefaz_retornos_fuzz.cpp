// libFuzzer target: the readers of the tax authority's replies on arbitrary text. Every input
// is read or raises Exception; a reader never crashes, hangs or leaves a protocol list longer
// than the count it was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "platform/rtl/Exception.h"
#include "edoc/native/U_ControleTipoDocumento_Retornos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString retorno = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    using Leitor = void (*)(const QString&, TRetornoManager&);
    for (Leitor ler : {static_cast<Leitor>(LerRetornoSefazSimples), static_cast<Leitor>(LerRetornoAutorizacao),
                       static_cast<Leitor>(LerRetornoEvento), static_cast<Leitor>(LerDetalheEvento),
                       static_cast<Leitor>(LerRetornoInutilizacao)}) {
        TRetornoManager r;
        try {
            ler(retorno, r);
        } catch (const Exception&) {
        }
    }
    const int quantidade = size > 0 ? data[0] % 4 : 0;
    TRetornoRecibo recibo;
    try {
        LerRetornoProtocolos(retorno, quantidade, recibo);
        if (recibo.protNFe.size() > quantidade)
            std::abort();
    } catch (const Exception&) {
    }
    QString valor;
    ExtrairValorTag(retorno, QStringLiteral("<cStat"), QStringLiteral("</cStat"), valor);
    ConverterDataHoraSefaz(retorno, valor);
    return 0;
}
