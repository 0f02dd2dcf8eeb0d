/*
 * Builds and checks 44-digit access keys, and maps state abbreviations to two-digit codes and
 * back. A key is 43 digits of fixed-width fields plus a modulo 11 check digit, which composing and
 * validating compute with the same function. The state lookups share one constant table, which
 * validation does not consult.
 */
#include "platform/fiscal/AccessKey.h"

#include <QMap>

namespace fiscal {

int AccessKey::checkDigit(const QString& first43) {
    int sum = 0;
    int weight = 2;
    // Weights run 2 to 9 from the rightmost digit and start over: a body ending in 12 after zeros
    // sums 2*2 + 1*3 = 7, giving digit 4.
    for (int i = first43.size() - 1; i >= 0; --i) {
        sum += first43.at(i).digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int digit = 11 - sum % 11;
    // Remainders 0 and 1 give 11 and 10, which do not fit one digit and become 0.
    return digit >= 10 ? 0 : digit;
}

QString AccessKey::compose(const QString& cUF, const QString& yymm, const QString& cnpj, const QString& model,
                           const QString& series, const QString& number, const QString& emissionType,
                           const QString& code) {
    // Widths 2+4+14+2+3+9+1+8 make 43. Padding never shortens a longer field, and yymm goes in as
    // given, so it must already have four digits.
    const QString body = cUF.rightJustified(2, QLatin1Char('0')) + yymm + cnpj.rightJustified(14, QLatin1Char('0')) +
                         model.rightJustified(2, QLatin1Char('0')) + series.rightJustified(3, QLatin1Char('0')) +
                         number.rightJustified(9, QLatin1Char('0')) + emissionType.left(1) +
                         code.rightJustified(8, QLatin1Char('0'));
    return body + QString::number(checkDigit(body));
}

bool AccessKey::isValid(const QString& key) {
    if (key.size() != 44)
        return false;
    // Only ASCII digits pass; digitValue() would also accept those of other scripts.
    for (QChar c : key)
        if (c < u'0' || c > u'9')
            return false;
    return checkDigit(key.left(43)) == key.at(43).digitValue();
}

namespace {

const QMap<QString, QString>& stateCodes() {
    static const QMap<QString, QString> codes{
        {QStringLiteral("RO"), QStringLiteral("11")}, {QStringLiteral("AC"), QStringLiteral("12")},
        {QStringLiteral("AM"), QStringLiteral("13")}, {QStringLiteral("RR"), QStringLiteral("14")},
        {QStringLiteral("PA"), QStringLiteral("15")}, {QStringLiteral("AP"), QStringLiteral("16")},
        {QStringLiteral("TO"), QStringLiteral("17")}, {QStringLiteral("MA"), QStringLiteral("21")},
        {QStringLiteral("PI"), QStringLiteral("22")}, {QStringLiteral("CE"), QStringLiteral("23")},
        {QStringLiteral("RN"), QStringLiteral("24")}, {QStringLiteral("PB"), QStringLiteral("25")},
        {QStringLiteral("PE"), QStringLiteral("26")}, {QStringLiteral("AL"), QStringLiteral("27")},
        {QStringLiteral("SE"), QStringLiteral("28")}, {QStringLiteral("BA"), QStringLiteral("29")},
        {QStringLiteral("MG"), QStringLiteral("31")}, {QStringLiteral("ES"), QStringLiteral("32")},
        {QStringLiteral("RJ"), QStringLiteral("33")}, {QStringLiteral("SP"), QStringLiteral("35")},
        {QStringLiteral("PR"), QStringLiteral("41")}, {QStringLiteral("SC"), QStringLiteral("42")},
        {QStringLiteral("RS"), QStringLiteral("43")}, {QStringLiteral("MS"), QStringLiteral("50")},
        {QStringLiteral("MT"), QStringLiteral("51")}, {QStringLiteral("GO"), QStringLiteral("52")},
        {QStringLiteral("DF"), QStringLiteral("53")}};
    return codes;
}

}  // namespace

QString AccessKey::stateCode(const QString& uf) {
    return stateCodes().value(uf.trimmed().toUpper());
}

QString AccessKey::stateOf(const QString& code) {
    // Searches by value; the codes are unique, so at most one state matches, and an unknown code
    // gives an empty string.
    return stateCodes().key(code.trimmed());
}

}  // namespace fiscal
