/*
 * Applies two sets of rules for bank 399, chosen by the title's CobrancaRegistrada, which affects
 * the check digit, the free field and the printed fields. For registered titles, a
 * BancoCorrespondente of 637 also changes how the account and its digit are written. Remittance
 * and return files are refused.
 */
#include "billing/slip/cbCob399.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

int TcbBanco399::DataJuliano(TDateTime DT) const {
    const QDate d = DateTimeToQDate(DT);
    // 10 March 2024 is day 70 and gives 70 * 10 + 4 = 704, while 5 January gives 54. An int keeps
    // no leading zeros, so whoever prints the value must restore the four digits.
    return d.dayOfYear() * 10 + d.year() % 10;
}

QString TcbBanco399::GetNomeBanco() const {
    return QStringLiteral("HSBC");
}

QString TcbBanco399::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    if (t.CobrancaRegistrada != 0)
        return Mod11(N(t.NossoNumero, 10), 7);
    return Mod11(t.NossoNumero, 9);
}

QString TcbBanco399::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    if (t.CobrancaRegistrada != 0) {
        // The account part has to fill seven positions, as 5 + 2 or 6 + 1, for the whole to reach
        // 10 + 1 + 4 + 7 + 3 = 25. The last branch relies on DigitoConta having two characters.
        QString conta;
        if (Trim(c.BancoCorrespondente) != "637")
            conta = N(c.NumeroConta, 5) + N(c.DigitoConta, 2);
        else if (c.DigitoConta.size() == 1)
            conta = N(c.NumeroConta, 6) + c.DigitoConta;
        else
            conta = N(c.NumeroConta, 5) + c.DigitoConta;
        return N(t.NossoNumero, 10) + Mod11(N(t.NossoNumero, 10), 7) + N(c.CodigoAgencia, 4) + conta + "001";
    }
    // Drops the last three characters of NossoNumero, so 12345678 leaves 12345. The clamp to 0
    // matters for shorter numbers, because QString::left returns the whole string when given a
    // negative length.
    return N(ced.CodigoCedente, 7) + N(t.NossoNumero.left(std::max<qsizetype>(0, t.NossoNumero.size() - 3)), 13) +
           N(t.DataJuliana, 4) + "2";
}

void TcbBanco399::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    esp = QString();
    // Past this point only esp has been set; on return the other output strings keep what the
    // caller put in them.
    if (t.CobrancaRegistrada != 1)
        return;
    if (Trim(c.BancoCorrespondente) == "637" && c.DigitoConta.size() == 1)
        ag = N(c.CodigoAgencia, 4) + "/" + N(c.NumeroConta, 6) + "-" + c.DigitoConta;
    else
        ag = N(c.CodigoAgencia, 4) + "/" + N(c.NumeroConta, 5) + "-" + N(c.DigitoConta, 2);
    nn = N(t.NossoNumero, 10) + "-" + t.CalcularDigitoNossoNumero();
    uso = Trim(c.UsoBanco);
}

bool TcbBanco399::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("399"), GetNomeBanco());
}

bool TcbBanco399::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("399"), GetNomeBanco());
}
