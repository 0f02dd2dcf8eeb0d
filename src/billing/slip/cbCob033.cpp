/*
 * Works out the title-number digit, the bar code free field and the slip texts for bank 033. A
 * title number of up to seven characters is handled at width 7 and a longer one at width 12, and
 * the digit, the bar code and the slip all apply that same limit. Files are refused in both
 * directions.
 */
#include "billing/slip/cbCob033.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

namespace {
// Brings either form to 12 positions for the bar code: "1234567" becomes "000001234567". The slip
// shows the short form without these five zeros.
QString nossoNumero(const TcbTitulo& t) {
    return t.NossoNumero.size() > 7 ? N(t.NossoNumero, 12) : "00000" + N(t.NossoNumero, 7);
}
}  // namespace

QString TcbBanco033::GetNomeBanco() const {
    return QStringLiteral("Santander");
}

QString TcbBanco033::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return t.NossoNumero.size() > 7 ? Mod11(N(t.NossoNumero, 12), 9) : Mod11(N(t.NossoNumero, 7), 9);
}

QString TcbBanco033::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbCedente& ced = t.Cedente;
    // 1 + 7 + 12 + 1 + 1 + 3 = 25 positions, which holds only while the title digit is a single
    // character.
    return "9" + N(ced.CodigoCedente, 7) + nossoNumero(t) + t.CalcularDigitoNossoNumero() + "0" + N(t.Carteira, 3);
}

void TcbBanco033::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    // The printed beneficiary code has a length switch of its own, independent of the title
    // number's.
    ag = N(c.CodigoAgencia, 4) + "/" +
         (ced.CodigoCedente.size() > 7 ? N(ced.CodigoCedente, 9) : N(ced.CodigoCedente, 7));
    nn = (t.NossoNumero.size() > 7 ? N(t.NossoNumero, 12) : N(t.NossoNumero, 7)) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco033::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("033"), GetNomeBanco());
}

bool TcbBanco033::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("033"), GetNomeBanco());
}
