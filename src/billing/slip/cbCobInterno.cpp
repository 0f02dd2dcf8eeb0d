/*
 * Holds the building blocks that the bank classes combine: check digit rules, slip boxes, free
 * fields, and the writing and reading of fixed-width file fields. On the way out, V and Registro
 * raise an exception instead of letting a record change its length; on the way in, LerValor and
 * the date readers reject signs and impossible dates. TcbBancoModeloA takes the digit for its free
 * field through the title, so a derived bank that overrides the digit is honoured there too.
 */
#include "billing/slip/cbCobInterno.h"

#include <QDate>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace cb {

QString N7mais(const QString& x) {
    // The trimmed length is measured, so surrounding blanks do not add zeros.
    return N(x, std::max(7, int(Trim(x).size())));
}

// Weights 2 to 7 repeat from the right. Portfolio 9 with number 6 gives 6*2 + 9*7 = 75, remainder
// 9, digit "2". A remainder of 1 would need the digit 10 and becomes "P", so the result is not
// necessarily numeric.
QString RegraP(const QString& x) {
    const int r = CalcularModulo11(x, 7, true).toInt();
    if (r == 1)
        return QStringLiteral("P");
    if (r == 0)
        return QStringLiteral("0");
    return QString::number(11 - r);
}

QString AnoDocumento(const TcbTitulo& t) {
    const TDateTime data = t.DataDocumento != 0 ? t.DataDocumento : Date();
    return FormatDateTime(QStringLiteral("yy"), data);
}

void UsoBanco7(const TcbTitulo& t, QString& AUsoBanco) {
    const QString& u = t.Cedente.ContaBancaria.UsoBanco;
    if (!Trim(u).isEmpty())
        AUsoBanco = N(u, 7);
}

const TcbContaBancaria& Conta(const TcbTitulo& t) {
    return t.Cedente.ContaBancaria;
}

void RecusarRemessa(const QString& codigo, const QString& nome) {
    throw Exception(
        QStringLiteral("Geração de arquivo remessa não está disponível para o banco %1 - %2").arg(codigo, nome));
}

void RecusarRetorno(const QString& codigo, const QString& nome, bool remessaNaMensagem) {
    // The flag changes the wording alone; both paths throw.
    if (remessaNaMensagem)
        throw Exception(QStringLiteral("Processamento de arquivo remessa não está disponível para o banco %1 - %2")
                            .arg(codigo, nome));
    throw Exception(
        QStringLiteral("Processamento de arquivo retorno não está disponível para o banco %1 - %2").arg(codigo, nome));
}

QString V(const Currency& valor, int n, const TcbTitulo& t) {
    const qint64 centavos = valor.cents();
    const QString digitos = QString::number(centavos);
    // 123.45 in 13 positions becomes 0000000012345. The sign is tested apart because "-5" would
    // fit by its length.
    if (centavos < 0 || digitos.size() > n)
        throw Exception(QStringLiteral("O valor %1 do título (%2) não cabe no campo de %3 posições do arquivo remessa")
                            .arg(FormatFloat(QStringLiteral("#,##0.00"), valor.toDouble()), t.Identificacao())
                            .arg(n));
    return digitos.rightJustified(n, QLatin1Char('0'));
}

QString Data6(TDateTime d) {
    return FormatDateTime(QStringLiteral("ddmmyy"), d);
}
QString Data8(TDateTime d) {
    return FormatDateTime(QStringLiteral("ddmmyyyy"), d);
}
QString Hora6(TDateTime d) {
    // nn stands for the minutes in this format notation, where mm is the month.
    return FormatDateTime(QStringLiteral("hhnnss"), d);
}

void Registro(QStringList& linhas, const QString& registro, int tamanho) {
    // The message gives the number the record would have had, counted from 1; a refused record is
    // not appended.
    if (registro.size() != tamanho)
        throw Exception(QStringLiteral("Registro %1 do arquivo remessa tem %2 caracteres (esperados %3)")
                            .arg(linhas.size() + 1)
                            .arg(registro.size())
                            .arg(tamanho));
    linhas << registro;
}

// A return's amounts are whole numbers of cents: a sign would make a payment a debt.
Currency LerValor(const QString& campo) {
    const double valor = StrToFloat(campo);
    // The search for "-" catches "-0000", which converts to zero and passes the first test.
    if (valor < 0 || campo.contains(QLatin1Char('-')))
        throw EConvertError(QStringLiteral("Valor negativo (%1)").arg(campo));
    return Currency(valor / 100.0);
}

namespace {
TDateTime dataRetorno(const QString& campo, int ano, int mes, int dia) {
    // A field of zeros fails here too, day 0 being invalid, so an optional date has to be tested
    // before it is read.
    if (!QDate(ano, mes, dia).isValid())
        throw EConvertError(QStringLiteral("Data inválida (%1)").arg(campo));
    return EncodeDate(ano, mes, dia);
}
}  // namespace

TDateTime LerData6(const QString& campo) {
    const int dia = StrToInt(campo.mid(0, 2));
    const int mes = StrToInt(campo.mid(2, 2));
    const int aa = StrToInt(campo.mid(4, 2));
    // "010170" is 1 January 1970 and "010169" is 1 January 2069.
    return dataRetorno(campo, aa > 69 ? 1900 + aa : 2000 + aa, mes, dia);
}

TDateTime LerData8(const QString& campo) {
    return dataRetorno(campo, StrToInt(campo.mid(4, 4)), StrToInt(campo.mid(2, 2)), StrToInt(campo.mid(0, 2)));
}

void OcorrenciaInvalida(const TcbTitulo& t) {
    throw Exception(QStringLiteral("Ocorrência inválida em remessa - Nosso número: %1 / Seu número: %2")
                        .arg(t.NossoNumero, t.SeuNumero));
}

QString EnderecoSacado(const TcbTitulo& t) {
    const TcbEndereco& e = t.Sacado.Endereco;
    return e.Rua + QLatin1Char(' ') + e.Numero + QLatin1Char(' ') + e.Complemento;
}

QString TcbBancoModeloA::CalcularDigitoNossoNumero(const TcbTitulo& t) const {
    // Works from the fields alone: asking the title for its digit here would come back to this
    // method without end.
    return CalcularModulo10(N(Conta(t).CodigoAgencia, 4) + N(t.Carteira, 3) + N(t.NossoNumero, 10));
}

QString TcbBancoModeloA::GetCampoLivreCodigoBarra(const TcbTitulo& t) const {
    return N(Conta(t).CodigoAgencia, 4) + N(t.Carteira, 3) + N(t.Cedente.CodigoConvenio, 7) + N(t.NossoNumero, 10) +
           t.CalcularDigitoNossoNumero();
}

QString TcbBancoModeloB::CalcularDigitoNossoNumero(const TcbTitulo& t) const {
    return RegraP(N(t.Carteira, 2) + N(t.NossoNumero, 11));
}

QString TcbBancoModeloB::GetCampoLivreCodigoBarra(const TcbTitulo& t) const {
    const TcbContaBancaria& c = Conta(t);
    // The check digit is left out of these 25 characters, which keeps the letter "P" out of the
    // bar code.
    return N(c.CodigoAgencia, 4) + N(t.Carteira, 2) + N(t.NossoNumero, 11) + N(c.NumeroConta, 7) + QLatin1Char('0');
}

void FormatarBoletoModeloB(const TcbTitulo& t, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                           QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
    const TcbContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente = N(c.CodigoAgencia, 4) + QLatin1Char('-') + c.DigitoAgencia + QLatin1Char('/') +
                            N7mais(t.Cedente.CodigoCedente) + QLatin1Char('-') + t.Cedente.DigitoCodigoCedente;
    ANossoNumero =
        N(t.Carteira, 2) + QLatin1Char('/') + N(t.NossoNumero, 11) + QLatin1Char('-') + t.CalcularDigitoNossoNumero();
    ACarteira = N(t.Carteira, 2);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = c.UsoBanco;
}

void FormatarBoletoAgencia5(const TcbTitulo& t, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                            QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
    const TcbContaBancaria& c = Conta(t);
    AAgenciaCodigoCedente =
        N(c.CodigoAgencia, 5) + QLatin1Char('/') + N(t.Cedente.CodigoCedente, 8) + t.Cedente.DigitoCodigoCedente;
    // Agency "1234" is 01234 in the box above but 1234 plus its own digit here.
    ANossoNumero = N(c.CodigoAgencia, 4) + N(c.DigitoAgencia, 1) + QLatin1Char('/') + N(t.Carteira, 3) +
                   QLatin1Char('/') + N(t.NossoNumero, 10) + QLatin1Char('-') + t.CalcularDigitoNossoNumero();
    ACarteira = N(t.Carteira, 3);
    AEspecieDocumento = QStringLiteral("DM");
    AUsoBanco = Trim(c.UsoBanco);
}

// The correspondent bank decides what follows the portfolio, but RegraP gets 13 digits in each
// branch: 2 + 2 + 9 for 320, 2 + 2 + 8 + 1 for 422 and 2 + 11 otherwise.
QString DigitoBradesco(const TcbTitulo& t) {
    const TcbContaBancaria& c = Conta(t);
    const QString bc = Trim(c.BancoCorrespondente);
    if (bc == QLatin1String("320"))
        return RegraP(N(t.Carteira, 2) + N(c.CodigoAgenciaCorrespondente, 2) + N(t.NossoNumero, 9));
    if (bc == QLatin1String("422"))
        return RegraP(N(t.Carteira, 2) + AnoDocumento(t) + N(t.NossoNumero, 8) + Safra(N(t.NossoNumero, 8)));
    return RegraP(N(t.Carteira, 2) + N(t.NossoNumero, 11));
}

QString CampoLivreBradesco(const TcbTitulo& t) {
    const TcbContaBancaria& c = Conta(t);
    const QString bc = Trim(c.BancoCorrespondente);
    const QString inicio = N(c.CodigoAgencia, 4) + N(t.Carteira, 2);
    // For these two correspondents the beneficiary code takes the seven positions of the account.
    if (bc == QLatin1String("229") || bc == QLatin1String("707"))
        return inicio + N(t.NossoNumero, 11) + N(t.Cedente.CodigoCedente, 7) + QLatin1Char('0');
    // Year, number and extra digit fill the usual eleven positions: 2 + 8 + 1.
    if (bc == QLatin1String("422"))
        return inicio + AnoDocumento(t) + N(t.NossoNumero, 8) + Safra(N(t.NossoNumero, 8)) + N(c.NumeroConta, 7) +
               QLatin1Char('0');
    return inicio + N(t.NossoNumero, 11) + N(c.NumeroConta, 7) + QLatin1Char('0');
}

}  // namespace cb
