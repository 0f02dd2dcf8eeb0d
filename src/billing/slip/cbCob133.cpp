/*
 * Supplies bank 133's display name and leaves the slip texts to the shared model B formatter.
 */
#include "billing/slip/cbCob133.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco133::GetNomeBanco() const {
    return QStringLiteral("CRESOL");
}

void TcbBanco133::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    // The shared routine receives all five output strings, and nothing is adjusted afterwards.
    FormatarBoletoModeloB(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
}
