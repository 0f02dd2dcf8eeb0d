/*
 * Fills the printed boxes of a slip for bank 643 and answers requests for collection files with an
 * exception. The bank's use box takes the account's text as stored, blank or not, so the caller's
 * earlier text is replaced.
 */
#include "billing/slip/cbCob643.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco643::GetNomeBanco() const {
    return QStringLiteral("Banco Pine S/A");
}

void TcbBanco643::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + N(ced.CodigoCedente, 7);
    // The check digit follows the ten digits with no hyphen. A longer number loses its leading
    // digits: "123456789012" prints 3456789012.
    nn = N(c.CodigoAgencia, 4) + "/" + N(t.Carteira, 3) + "/" + N(t.NossoNumero, 10) + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    uso = c.UsoBanco;
}

bool TcbBanco643::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("643"), GetNomeBanco());
}

bool TcbBanco643::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("643"), GetNomeBanco());
}
