#pragma once

// Decimal digits of a double as the run-time library's number formats see them: at most
// fifteen significant digits, rounded half away from zero from there on.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace rtl {

struct DecimalDigits {
    QByteArray digits;  // significant digits, no leading zeros ("0" for zero)
    int exponent = 0;   // value = d.ddd * 10^exponent
    bool negative = false;

    bool isZero() const { return digits.isEmpty() || digits == "0"; }
    // Keeps `count` significant digits (count may be 0 or negative: the value may round up to
    // one digit of the next power of ten, or to zero).
    void roundToSignificant(int count);
    // Keeps `decimals` digits after the decimal point.
    void roundToDecimals(int decimals) { roundToSignificant(exponent + 1 + decimals); }
    void dropTrailingZeros();
    // The digit at a power of ten (10^power), '0' outside the digits.
    char digitAt(int power) const;
};

DecimalDigits decimalDigits(double value, int precision = 15);

// The general format: `precision` significant digits, fixed notation unless that needs more
// integer digits than the precision or the value is below 0.00001, then "1,5E-6" (the
// exponent with no leading zeros and no plus sign).
QString formatGeneral(double value, int precision, QChar decimalSeparator);

}  // namespace rtl
