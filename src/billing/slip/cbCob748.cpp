/*
 * Works out the check digit, the free field and the printed boxes for bank 748. beneficiario feeds
 * the same five digits to the number's check digit and to the free field, so the two stay in step.
 * The free field carries two check digits: the number's own, obtained through the title, and a
 * last one over the 24 characters before it.
 */
#include "billing/slip/cbCob748.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

namespace {
// The beneficiary's code, or the account when the code is empty.
QString beneficiario(const TcbTitulo& t) {
    const QString cc = N(t.Cedente.CodigoCedente, 5);
    return cc == "00000" ? N(t.Cedente.ContaBancaria.NumeroConta, 5) : cc;
}
}  // namespace

QString TcbBanco748::GetNomeBanco() const {
    return QStringLiteral("SICREDI");
}

QString TcbBanco748::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    // Agency 1, post 2, code 3 and number 4 give 0001020000300000004: sum 37, remainder 4, digit
    // "7".
    return Mod11(N(c.CodigoAgencia, 4) + N(c.PostoAgencia, 2) + beneficiario(t) + N(t.NossoNumero, 8), 9);
}

QString TcbBanco748::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    // k holds 1 + 1 + 9 + 4 + 2 + 5 + 2 = 24 characters.
    const QString k = (t.CobrancaRegistrada == 1 ? "1" : "3") + N(t.Carteira, 1) +
                      N(t.NossoNumero + t.CalcularDigitoNossoNumero(), 9) + N(c.CodigoAgencia, 4) +
                      N(c.PostoAgencia, 2) + beneficiario(t) + "10";
    return k + Mod11(k, 9);
}

void TcbBanco748::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "." + c.PostoAgencia + "." + N(ced.CodigoCedente, 5);
    // "07200003" prints as 07/200003, then the hyphen and the digit.
    nn = N(Sub(t.NossoNumero, 1, 2), 2) + "/" + N(Sub(t.NossoNumero, 3, 8), 6) + "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 3);
    esp = "DM";
    UsoBanco7(t, uso);
}
