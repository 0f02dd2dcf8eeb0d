/*
 * Supplies bank 208's display name and forwards the digit, the free field and the slip texts to
 * shared helpers. No rule is worked out here, so a change in those helpers also changes this
 * bank's slips.
 */
#include "billing/slip/cbCob208.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco208::GetNomeBanco() const {
    return QStringLiteral("BTG Pactual");
}

QString TcbBanco208::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    // Digit and free field come from the same family of helpers; replace them as a pair.
    return DigitoBradesco(t);
}

QString TcbBanco208::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return CampoLivreBradesco(t);
}

void TcbBanco208::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    FormatarBoletoModeloB(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
}
