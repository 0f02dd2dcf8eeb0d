/*
 * Turns a double into a string of significant digits plus a power-of-ten exponent, so that
 * rounding and layout work on decimal text instead of binary fractions. decimalDigits() builds
 * that form, the rounding methods shorten it, and formatGeneral() lays it out as text.
 */
#include "platform/rtl/DecimalDigits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rtl {

DecimalDigits decimalDigits(double value, int precision) {
    DecimalDigits d;
    // Negative zero counts as unsigned.
    d.negative = std::signbit(value) && value != 0;
    // NaN and infinities also come back as "0", so a caller that must tell them apart tests the
    // value first, as formatGeneral() does.
    if (value == 0 || !std::isfinite(value)) {
        d.digits = "0";
        return d;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    const char* e = std::strchr(buf, 'e');
    d.exponent = std::atoi(e + 1);
    // Only digit characters are kept, which skips the decimal point whatever the C locale prints
    // there.
    for (const char* p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.append(*p);
    d.dropTrailingZeros();
    return d;
}

void DecimalDigits::roundToSignificant(int count) {
    if (isZero() || count >= digits.size())
        return;
    if (count < 0) {
        digits = "0";
        exponent = 0;
        return;
    }
    // With count 0 the first digit decides: 0.7 to no decimals has exponent -1 and count 0, so it
    // becomes "1" with exponent 0.
    const bool up = digits[count] >= '5';
    digits.truncate(count);
    if (up) {
        int i = count - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            digits[i] = static_cast<char>(digits[i] + 1);
        } else {
            // The carry ran past the first digit: 9.96 to one decimal goes from "996" to "99",
            // then "100" with exponent 1, and ends as "1", which is 10.
            digits.prepend('1');
            ++exponent;
        }
    }
    if (digits.isEmpty()) {
        digits = "0";
        exponent = 0;
    }
    dropTrailingZeros();
}

void DecimalDigits::dropTrailingZeros() {
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    if (digits == "0")
        exponent = 0;
}

char DecimalDigits::digitAt(int power) const {
    const int index = exponent - power;
    return index >= 0 && index < digits.size() ? digits[index] : '0';
}

QString formatGeneral(double value, int precision, QChar decimalSeparator) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const DecimalDigits d = decimalDigits(value, precision);
    if (d.isZero())
        return QStringLiteral("0");
    const QString digits = QString::fromLatin1(d.digits);
    QString out = d.negative ? QStringLiteral("-") : QString();
    const int exp = d.exponent;
    // Exponent -5 still prints fixed, as 0,00001; -6 switches to 1E-6.
    if (exp >= precision || exp < -5) {
        out += digits[0];
        if (digits.size() > 1)
            out += decimalSeparator + digits.mid(1);
        return out + QLatin1Char('E') + QString::number(exp);
    }
    if (exp >= 0) {
        // Trailing zeros were dropped, so the integer part is padded back: 1500 is "15" with
        // exponent 3.
        out += digits.left(exp + 1).leftJustified(exp + 1, QLatin1Char('0'));
        if (digits.size() > exp + 1)
            out += decimalSeparator + digits.mid(exp + 1);
    } else {
        out += QLatin1Char('0') + decimalSeparator + QString(-exp - 1, QLatin1Char('0')) + digits;
    }
    return out;
}

}  // namespace rtl
