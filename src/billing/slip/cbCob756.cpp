/*
 * Computes the check digit, free field and printed boxes for bank 756. The digit uses weights of
 * its own, applied from the left, instead of the shared modulo routines. The instalment label goes
 * into the bar code, so a title with an unusable one raises an exception when the free field is
 * built, while its printed boxes can still be filled.
 */
#include "billing/slip/cbCob756.h"

#include "billing/slip/cbCobInterno.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

using namespace cb;

namespace {
// The instalment, three digits filled with zeros on the left ("1" is "001"). A label that is
// not a number ("1/3") cannot go into the bar code and is refused.
QString parcela(const TcbTitulo& t) {
    const QString p = Trim(t.Parcela);
    // isDigit also accepts the decimal digits of other scripts, hence the ASCII limit. An empty
    // label skips the loop and ends as "000".
    for (QChar ch : p)
        if (!ch.isDigit() || ch.unicode() > 0x7f)
            throw Exception(QStringLiteral("Parcela inválida no título (%1): \"%2\" não é um número de parcela")
                                .arg(t.Identificacao(), t.Parcela));
    // N would silently cut "1234" to "234", so the length is checked first.
    if (p.size() > 3)
        throw Exception(QStringLiteral("Parcela inválida no título (%1): \"%2\" tem mais de 3 dígitos")
                            .arg(t.Identificacao(), t.Parcela));
    return N(p, 3);
}
}  // namespace

QString TcbBanco756::GetNomeBanco() const {
    return QStringLiteral("SICOOB");
}

QString TcbBanco756::CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    static const int pesos[] = {3, 1, 9, 7};
    const QString s =
        N(c.CodigoAgencia, 4) + N(ced.CodigoCedente, 9) + N(ced.DigitoCodigoCedente, 1) + N(t.NossoNumero, 7);
    // Agency 1, code 2 with digit 3 and number 4 give 1*7 + 2*3 + 3*1 + 4*3 = 28, remainder 6,
    // digit "5".
    int soma = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        soma += StrToInt(QString(s[i])) * pesos[i % 4];
    const int r = soma % 11;
    return QString::number(r <= 1 ? 0 : 11 - r);
}

QString TcbBanco756::GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    // 1 + 4 + 2 + 6 + 1 + 7 + 1 + 3 = 25 characters; the portfolio appears twice, with one digit
    // and with two.
    return N(t.Carteira, 1) + N(c.CodigoAgencia, 4) + N(t.Carteira, 2) +
           N(RemoverZerosAEsquerda(ced.CodigoCedente), 6) + N(ced.DigitoCodigoCedente, 1) + N(t.NossoNumero, 7) +
           N(t.CalcularDigitoNossoNumero(), 1) + parcela(t);
}

void TcbBanco756::FormatarBoleto(const TcbTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                                 QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) const {
    const TcbTitulo& t = ATitulo;
    const TcbContaBancaria& c = t.Cedente.ContaBancaria;
    const TcbCedente& ced = t.Cedente;
    QString& ag = AAgenciaCodigoCedente;
    QString& nn = ANossoNumero;
    QString& cart = ACarteira;
    QString& esp = AEspecieDocumento;
    QString& uso = AUsoBanco;
    ag = N(c.CodigoAgencia, 4) + "/" + N(RemoverZerosAEsquerda(ced.CodigoCedente), 6) + ced.DigitoCodigoCedente;
    nn = N(t.NossoNumero, 7);
    if (c.ImprimirDigitoBoleto == 1)
        nn += "-" + t.CalcularDigitoNossoNumero();
    cart = N(t.Carteira, 1);
    esp = "DM";
    uso = Trim(c.UsoBanco);
}
