/*
 * Prints bank 246 slips in the shared FormatarBoletoAgencia5 layout and answers both file
 * operations with a refusal that carries the bank's code and name.
 */
#include "billing/slip/cbCob246.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco246::GetNomeBanco() const {
    return QStringLiteral("ABC do Brasil");
}

void TcbBanco246::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    FormatarBoletoAgencia5(ATitulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
}

bool TcbBanco246::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("246"), GetNomeBanco());
}

// The parameters are unnamed because nothing is read from them. The call must not return, since no
// return statement follows it.
bool TcbBanco246::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("246"), GetNomeBanco());
}
