#pragma once

// What the bank-rule units share: field notation of the rules, the two templates most banks
// follow, and the field rules of the fixed-width collection files.

#include <QString>
#include <QStringList>

#include "billing/slip/cbCobranca.h"

namespace cb {

// X:n (zeros on the left, cut from the left), X:n blank, X:n right.
inline QString N(const QString& x, int n) {
    return FormatarCampo(x, n, false, QLatin1Char('0'));
}
inline QString NB(const QString& x, int n) {
    return FormatarCampo(x, n, false, QLatin1Char(' '));
}
inline QString AR(const QString& x, int n) {
    return FormatarCampo(x, n, true, QLatin1Char(' '));
}
// CC:7+: seven characters, or the code's own length when longer.
QString N7mais(const QString& x);
// X[i..j], counted from 1.
inline QString Sub(const QString& x, int i, int j) {
    return x.mid(i - 1, j - i + 1);
}
inline QString Mod11(const QString& x, int base) {
    return CalcularModulo11(x, base, false);
}
inline QString Safra(const QString& x) {
    return CalcularModulo11Safra(x, 9, false);
}
QString RegraP(const QString& x);
// The document year's last two digits (the clock's while the document has no date), so a slip
// reprinted in another year keeps its check digit and bar code.
QString AnoDocumento(const TcbTitulo& t);
// U:7 when U is not blank after trimming, else the caller's text.
void UsoBanco7(const TcbTitulo& t, QString& AUsoBanco);

const TcbContaBancaria& Conta(const TcbTitulo& t);

// Banks that refuse remittance and return files, with the code and name of their message.
[[noreturn]] void RecusarRemessa(const QString& codigo, const QString& nome);
[[noreturn]] void RecusarRetorno(const QString& codigo, const QString& nome, bool remessaNaMensagem = false);

// ---- collection files ----

// A(n)
inline QString A(const QString& x, int n) {
    return FormatarCampo(x, n, true, QLatin1Char(' '));
}
// V(n): whole cents, zero-filled; a value whose cents need more than n digits (or a negative
// one) is refused naming the title, so no record grows beyond its layout.
QString V(const Currency& valor, int n, const TcbTitulo& t);
QString Data6(TDateTime d);  // ddmmyy
QString Data8(TDateTime d);  // ddmmyyyy
QString Hora6(TDateTime d);  // hhmmss
// Appends a record after checking it has the layout's length.
void Registro(QStringList& linhas, const QString& registro, int tamanho);

// Reading: an amount field (cents), a 6-digit date (year pivot 69), an 8-digit date.
Currency LerValor(const QString& campo);
TDateTime LerData6(const QString& campo);
TDateTime LerData8(const QString& campo);
inline QString Campo(const QString& linha, int de, int ate) {
    return linha.mid(de - 1, ate - de + 1);
}

[[noreturn]] void OcorrenciaInvalida(const TcbTitulo& t);
// The payer's street line of the detail records.
QString EnderecoSacado(const TcbTitulo& t);

// The template most banks of the A family follow: check digit Mod10(A:4 + P:3 + N:10),
// free field A:4 + P:3 + CV:7 + N:10 + dv.
class TcbBancoModeloA : public TcbBancoRegras {
public:
    QString CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const override;
    QString GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const override;
};

// The B family: check digit by rule P over P:2 + N:11, free field A:4 + P:2 + N:11 + C:7 + "0".
class TcbBancoModeloB : public TcbBancoRegras {
public:
    QString CalcularDigitoNossoNumero(const TcbTitulo& ATitulo) const override;
    QString GetCampoLivreCodigoBarra(const TcbTitulo& ATitulo) const override;
};

// The boxes most B-family banks print: agency-digit / code-digit, P:2 / N:11-dv, P:2, "DM",
// the bank's use as stored.
void FormatarBoletoModeloB(const TcbTitulo& t, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                           QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco);
// The boxes of the A-family banks with a five-digit agency (246, 212).
void FormatarBoletoAgencia5(const TcbTitulo& t, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                            QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco);

// The check digit and free field of 237 and 208, with their correspondent banks.
QString DigitoBradesco(const TcbTitulo& t);
QString CampoLivreBradesco(const TcbTitulo& t);

}  // namespace cb
