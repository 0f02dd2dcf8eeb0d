/*
 * Prints the boxes of a slip for bank 637 (agency and code, our number, portfolio, document kind,
 * bank's use) and refuses its collection files with an exception. The check digit is asked of the
 * title, which looks up the class of its bank again.
 */
#include "billing/slip/cbCob637.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco637::GetNomeBanco() const {
    return QStringLiteral("Banco Sofisa S.A.");
}

void TcbBanco637::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + N7mais(ced.CodigoCedente) + ced.DigitoCodigoCedente;
    // Sub keeps the first ten characters before N pads them: "123456789012" prints 1234567890,
    // where N alone would keep the last ten.
    nn = N(c.CodigoAgencia, 4) + "/" + N(t.Carteira, 3) + "/" + N(Sub(t.NossoNumero, 1, 10), 10) + "-" +
         t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    UsoBanco7(t, uso);
}

bool TcbBanco637::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("637"), GetNomeBanco());
}

bool TcbBanco637::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("637"), GetNomeBanco());
}
