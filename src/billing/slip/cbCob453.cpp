/*
 * Builds bank 453 slips whose check digit covers the agency, the contract fields and NossoNumero.
 * The free field carries those fields with the digit behind them, whereas the printed agency text
 * shows the account instead of the contract. Remittance and return files are refused.
 */
#include "billing/slip/cbCob453.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco453::GetNomeBanco() const {
    return QStringLiteral("BANCO RURAL");
}

QString TcbBanco453::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const int x = CalcularDigitoPesos1973(N(c.CodigoAgencia, 4) + N(c.TipoContrato, 2) + N(c.NumeroContrato, 7) +
                                          N(c.DigitoContrato, 1) + N(t.NossoNumero, 7))
                      .toInt();
    // Takes the complement to 10, so 3 gives 7. The outer % 10 is there for 0, which would
    // otherwise give the two characters 10 and lengthen the printed number. QString::toInt yields
    // 0 for text that is not a number, and the digit is then 0.
    return QString::number((10 - x) % 10);
}

QString TcbBanco453::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    // The agency goes in with 3 here but with 4 in the check digit. The parts take 1 + 3 + 2 + 7 +
    // 1 + 7 + 1 + 3 = 25 positions.
    return "0" + N(c.CodigoAgencia, 3) + N(c.TipoContrato, 2) + N(c.NumeroContrato, 7) + N(c.DigitoContrato, 1) +
           N(t.NossoNumero, 7) + N(t.CalcularDigitoNossoNumero(), 1) + "000";
}

void TcbBanco453::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + " " + N(c.TipoConta, 2) + "." + N(c.NumeroConta, 7) + "-" + c.DigitoConta;
    nn = N(t.NossoNumero, 7) + "-" + t.CalcularDigitoNossoNumero();
    // The title's Carteira is not read; the slip prints CV whatever it holds.
    cart = "CV";
    esp = "DM";
    uso = N(c.UsoBanco, 10);
}

bool TcbBanco453::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("453"), GetNomeBanco());
}

bool TcbBanco453::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("453"), GetNomeBanco());
}
