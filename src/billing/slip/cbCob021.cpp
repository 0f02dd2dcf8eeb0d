/*
 * Works out the two-digit title-number check, the bar code free field and the slip texts for bank
 * 021. The free field carries its own pair of check digits from DuploDigito, separate from the
 * pair printed after the title number. Files are refused in both directions.
 */
#include "billing/slip/cbCob021.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

namespace {
// The ASBACE key's double digit: the modulo-10 digit is raised until the modulo-11 remainder
// is not 1.
QString DuploDigito(const QString& k) {
    int e1 = CalcularModulo10(k).toInt();
    int r = CalcularModulo11(k + QString::number(e1), 7, true).toInt();
    // A remainder of 1 would make the second digit 11 - 1 = 10, which does not fit one position.
    // The first digit therefore moves on, wrapping from 9 to 0, and the remainder is taken again
    // with the new digit in place.
    while (r == 1) {
        e1 = (e1 + 1) % 10;
        r = CalcularModulo11(k + QString::number(e1), 7, true).toInt();
    }
    // Remainder 4 gives 7; remainder 0 gives 0 rather than 11.
    const int e2 = r > 1 ? 11 - r : 0;
    return QString::number(e1) + QString::number(e2);
}
}  // namespace

QString TcbBanco021::GetNomeBanco() const {
    return QStringLiteral("BANESTES");
}

QString TcbBanco021::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const QString d1 = Mod11(N(t.NossoNumero, 8), 9);
    // The second digit also covers the first, so the order is fixed: nine characters go in, and
    // the second argument rises from 9 to 10.
    return d1 + Mod11(N(t.NossoNumero, 8) + d1, 10);
}

QString TcbBanco021::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    // Account and digit are joined before being cut to 11 characters. The key is 8 + 11 + 1 + 3 =
    // 23 positions, and the double digit completes 25.
    const QString k = N(t.NossoNumero, 8) + N(Sub(c.NumeroConta + c.DigitoConta, 1, 11), 11) + "4" + "021";
    return k + DuploDigito(k);
}

void TcbBanco021::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + N(ced.CodigoCedente, 11) + "-" + ced.DigitoCodigoCedente;
    nn = N(t.NossoNumero, 8) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 2);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco021::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("021"), GetNomeBanco());
}

bool TcbBanco021::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("021"), GetNomeBanco());
}
