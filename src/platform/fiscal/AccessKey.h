#pragma once

// The 44-digit access key of a fiscal document and its modulus-11 check digit.

#include <QString>

namespace fiscal {

class AccessKey {
public:
    // The check digit of the first 43 digits (weights 2 to 9 from the right).
    static int checkDigit(const QString& first43);
    // cUF, year and month of emission ("yymm"), CNPJ, model, series, number, emission
    // type and numeric code, followed by the check digit.
    static QString compose(const QString& cUF, const QString& yymm, const QString& cnpj, const QString& model,
                           const QString& series, const QString& number, const QString& emissionType,
                           const QString& code);
    static bool isValid(const QString& key);
    // The IBGE code of a state ("PR" -> "41"), the first two digits of the keys issued there;
    // empty for an unknown state. stateOf is the way back.
    static QString stateCode(const QString& uf);
    static QString stateOf(const QString& code);
};

}  // namespace fiscal
