/*
 * Gives bank 274 its name and sends its slip layout to the shared FormatarBoletoModeloB helper.
 */
#include "billing/slip/cbCob274.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco274::GetNomeBanco() const {
    return QStringLiteral("Banco BMP");
}

void TcbBanco274::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    // The caller's five output strings are passed straight through, so their final content is
    // decided by the helper.
    FormatarBoletoModeloB(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
}
