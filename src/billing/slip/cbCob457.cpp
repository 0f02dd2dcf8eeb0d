/*
 * Names bank 457 and prints its slips in the shared FormatarBoletoModeloB layout.
 */
#include "billing/slip/cbCob457.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco457::GetNomeBanco() const {
    return QStringLiteral("UY3");
}

void TcbBanco457::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    // Keep the arguments in this order: the five outputs share one type, so the compiler would not
    // notice a swap.
    FormatarBoletoModeloB(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
}
