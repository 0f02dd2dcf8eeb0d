/*
 * Derives the check digits of a bank 356 slip from the same three parts, NossoNumero, agency and
 * account, run through CalcularModulo10. The number passed with NossoNumero changes with the use:
 * 15 for CalcularDigitoNossoNumero, 13 for the barcode and 7 for the printed agency text.
 * Remittance and return files are refused.
 */
#include "billing/slip/cbCob356.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco356::GetNomeBanco() const {
    return QStringLiteral("Banco Real ABN AMRO");
}

QString TcbBanco356::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    return CalcularModulo10(N(t.NossoNumero, 15) + N(c.CodigoAgencia, 4) + N(c.NumeroConta, 7));
}

QString TcbBanco356::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    // The digit sits between account and NossoNumero, giving 4 + 7 + 1 + 13 = 25 positions. Its
    // inner 13 matches the last part, so the digit covers the number in the form the barcode
    // carries.
    return N(c.CodigoAgencia, 4) + N(c.NumeroConta, 7) +
           CalcularModulo10(N(t.NossoNumero, 13) + N(c.CodigoAgencia, 4) + N(c.NumeroConta, 7)) + N(t.NossoNumero, 13);
}

void TcbBanco356::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    // The digit after the hyphen depends on NossoNumero, so it can differ between slips of one
    // account.
    ag = N(c.CodigoAgencia, 4) + "/" + N(c.NumeroConta, 7) + "-" +
         CalcularModulo10(N(t.NossoNumero, 7) + N(c.CodigoAgencia, 4) + N(c.NumeroConta, 7));
    nn = N(t.NossoNumero, 7);
    cart = N(t.Carteira, 2);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco356::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("356"), GetNomeBanco());
}

bool TcbBanco356::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("356"), GetNomeBanco());
}
