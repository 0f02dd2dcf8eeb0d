/*
 * Computes two different check digits for bank 347 and builds the free field and the printed
 * fields. The modulo 10 digit from digitoCampo goes into both the barcode and the printed agency
 * text. The modulo 11 digit is what CalcularDigitoNossoNumero returns, and it appears in neither
 * the free field nor the printed number. Remittance and return files are refused.
 */
#include "billing/slip/cbCob347.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

namespace {
// One helper serves barcode and slip so that both show the same digit; its inputs are NossoNumero,
// agency and CodigoCedente, in that order.
QString digitoCampo(const TcbTitulo& t) {
    return CalcularModulo10(N(t.NossoNumero, 13) + N(t.Cedente.ContaBancaria.CodigoAgencia, 4) +
                            N(t.Cedente.CodigoCedente, 7));
}
}  // namespace

QString TcbBanco347::GetNomeBanco() const {
    return QStringLiteral("SUDAMERIS");
}

QString TcbBanco347::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    return Mod11(N(t.Carteira, 2) + N(t.NossoNumero, 6), 9);
}

QString TcbBanco347::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    // With one position for the digit, 4 + 7 + 1 + 13 fills the 25 positions of the free field.
    return N(c.CodigoAgencia, 4) + N(ced.CodigoCedente, 7) + digitoCampo(t) + N(t.NossoNumero, 13);
}

void TcbBanco347::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "." + N(ced.CodigoCedente, 7) + "." + digitoCampo(t);
    nn = N(t.NossoNumero, 13);
    cart = AR(t.Carteira, 2);
    // A Duplicata and its Indicacao variant share a code, so edDuplicataServicoIndicacao prints 08
    // just as edDuplicataServico does. Kinds not listed clear the field, so no earlier text of the
    // caller's survives.
    switch (t.EspecieDocumento) {
    case edDuplicataMercantil:
    case edDuplicataMercantialIndicacao: esp = "01"; break;
    case edDuplicataServico:
    case edDuplicataServicoIndicacao: esp = "08"; break;
    case edNotaSeguro: esp = "03"; break;
    case edRecibo: esp = "05"; break;
    default: esp = QString(); break;
    }
    uso = Trim(c.UsoBanco);
}

bool TcbBanco347::GerarRemessa(TcbCobranca&, QStringList&) const {
    RecusarRemessa(QStringLiteral("347"), GetNomeBanco());
}

bool TcbBanco347::LerRetorno(TcbCobranca&, const QStringList&) const {
    RecusarRetorno(QStringLiteral("347"), GetNomeBanco(), true);
}
