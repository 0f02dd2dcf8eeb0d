/*
 * Lays out bank 212 slips through the shared FormatarBoletoAgencia5 helper and hands both file
 * operations to the refusal helpers.
 */
#include "billing/slip/cbCob212.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco212::GetNomeBanco() const {
    return QStringLiteral(" Banco Original S/A");
}

void TcbBanco212::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    FormatarBoletoAgencia5(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
}

// RecusarRemessa must not return here: no return statement follows it, and running off the end of
// a bool function is undefined behaviour.
bool TcbBanco212::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("212"), GetNomeBanco());
}

bool TcbBanco212::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("212"), GetNomeBanco());
}
