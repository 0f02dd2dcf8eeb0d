/*
 * Builds bank 409 slips around two chained modulo 11 digits. The first covers NossoNumero, and the
 * second covers a leading 1, NossoNumero and the first digit. The free field and the printed
 * number both carry the pair, so their expressions must stay the same or the slip would contradict
 * its barcode. Remittance and return files are refused.
 */
#include "billing/slip/cbCob409.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

QString TcbBanco409::GetNomeBanco() const {
    return QStringLiteral("UNIBANCO");
}

QString TcbBanco409::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return Mod11(N(t.NossoNumero, 10), 9);
}

QString TcbBanco409::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const QString dv = t.CalcularDigitoNossoNumero();
    // A due date of 15 March 2024 makes this start with 04240315. The positions are 2 + 6 + 4 + 1
    // + 10 + 1 + 1 = 25.
    return "04" + FormatDateTime("yymmdd", t.DataVencimento) + N(c.CodigoAgencia, 4) + N(c.DigitoAgencia, 1) +
           N(t.NossoNumero, 10) + dv + Mod11("1" + N(t.NossoNumero, 10) + dv, 9);
}

void TcbBanco409::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    const QString dv = t.CalcularDigitoNossoNumero();
    ag = NB(c.CodigoAgencia, 4) + "-" + N(c.DigitoAgencia, 1) + "/" + N(ced.CodigoCedente, 6) + "-" +
         N(ced.DigitoCodigoCedente, 1);
    // The 1 printed in front is the same 1 that enters the second digit.
    nn = "1/" + N(t.NossoNumero, 10) + dv + "/" + Mod11("1" + N(t.NossoNumero, 10) + dv, 9);
    cart = AR(t.Carteira, 3);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}

bool TcbBanco409::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("409"), GetNomeBanco());
}

bool TcbBanco409::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("409"), GetNomeBanco());
}
