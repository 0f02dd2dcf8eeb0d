/*
 * Works out the title-number digit, the bar code free field and the slip texts for bank 001. The
 * length of the agreement code switches all three between a 17- and an 11-position title number,
 * so the three must change together. Both file methods only pass the bank's code and name to a
 * refusing helper.
 */
#include "billing/slip/cbCob001.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

namespace {
// A seven-character agreement selects the 17-digit title number.
bool c7(const TcbTitulo& t) {
    return t.Cedente.CodigoConvenio.size() == 7;
}
}  // namespace

QString TcbBanco001::GetNomeBanco() const {
    return QStringLiteral("Banco do Brasil SA");
}

QString TcbBanco001::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return c7(t) ? Mod11(N(t.NossoNumero, 17), 9) : Mod11(N(t.NossoNumero, 11), 9);
}

QString TcbBanco001::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    // Either branch must come to 25 positions: 6 + 17 + 2 here, 11 + 4 + 8 + 2 below. The long
    // title number leaves no room for branch and beneficiary code, so zeros fill the remaining
    // six.
    if (c7(t))
        return "000000" + N(t.NossoNumero, 17) + N(t.Carteira, 2);
    return N(t.NossoNumero, 11) + N(c.CodigoAgencia, 4) + N(ced.CodigoCedente, 8) + N(t.Carteira, 2);
}

void TcbBanco001::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "-" + c.DigitoAgencia + "/" + N(ced.CodigoCedente, 8) + "-" + ced.DigitoCodigoCedente;
    nn = c7(t) ? N(t.NossoNumero, 17) : N(t.NossoNumero, 11);
    // Any value other than 1 leaves the title number printed without its digit.
    if (c.ImprimirDigitoBoleto == 1)
        nn += "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 2);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco001::GerarRemessa(TcbCobranca&, QStringList&) const {
    // No return follows, so the helper has to leave by exception; coming back normally would run
    // off the end of a bool function.
    RecusarRemessa(QStringLiteral("001"), GetNomeBanco());
}

bool TcbBanco001::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("001"), GetNomeBanco());
}
