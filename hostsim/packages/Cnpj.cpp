/*
 * Reduces a text to its digits, works out both check digits from the leading ones and compares
 * them with the last two, and offers the same test to SQL as a function.
 */
#include "Cnpj.h"

#include "PackageSupport.h"

namespace hostsim {

namespace {

int checkDigit(const QString& digits, int count) {
    static const int weights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // The first digit takes weights from position 1 (5,4,...), the second from position 0.
    const int offset = 13 - count;
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += digits.at(i).digitValue() * weights[offset + i];
    const int r = sum % 11;
    // A remainder of 2 gives 9 and one of 10 gives 1, so the result is a single digit.
    return r < 2 ? 0 : 11 - r;
}

}  // namespace

bool Cnpj::isValid(const QString& text) {
    QString digits;
    for (QChar c : text) {
        if (c.isDigit())
            digits += c;
        else if (c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char('-') && c != QLatin1Char(' '))
            return false;
    }
    // The size test comes first so that at(0) is not read from an empty string. Fourteen zeros
    // would otherwise pass, since a zero sum gives check digit 0.
    if (digits.size() != 14 || digits.count(digits.at(0)) == 14)
        return false;
    return checkDigit(digits, 12) == digits.at(12).digitValue() && checkDigit(digits, 13) == digits.at(13).digitValue();
}

void Cnpj::registerRoutines() {
    oracle::PackageRegistry::instance().addFunction(
        QStringLiteral("KEVRA_MAT.CNPJ"), {inText("P_CNPJ")}, db::FieldType::String, [](oracle::RoutineCall& call) {
            call.result = isValid(call.arg(0).toString()) ? QStringLiteral("S") : QStringLiteral("N");
        });
}

}  // namespace hostsim
