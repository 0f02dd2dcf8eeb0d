/*
 * Works out the check digit, the barcode free field and the printed fields of a bank 275 slip from
 * the agency, the account and NossoNumero. The printed number ends in the check digit, while the
 * free field carries the account's own DigitoConta instead. Remittance and return files are
 * refused.
 */
#include "billing/slip/cbCob275.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco275::GetNomeBanco() const {
    return QStringLiteral("Banco Real S.A.");
}

QString TcbBanco275::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    // Keep the order of the parts, because a modulo 10 digit depends on the position of each
    // figure.
    return CalcularModulo10(N(t.NossoNumero, 15) + N(c.CodigoAgencia, 4) + N(c.NumeroConta, 7));
}

QString TcbBanco275::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    // The numbers passed give 4 + 7 + 1 + 13 = 25, the length the boleto standard sets for the
    // free field.
    return N(c.CodigoAgencia, 4) + N(c.NumeroConta, 7) + N(c.DigitoConta, 1) + N(t.NossoNumero, 13);
}

void TcbBanco275::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + N(c.NumeroConta, 7) + "-" + c.DigitoConta;
    // Uses 15, as the check digit calculation does, and not the 13 of the barcode.
    nn = N(t.NossoNumero, 15) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 1);
    esp = QString();
    uso = Trim(c.UsoBanco);
}

bool TcbBanco275::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("356"), GetNomeBanco());
}

bool TcbBanco275::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("356"), GetNomeBanco());
}
