#include "platform/fiscal/AccessKey.h"

namespace fiscal {

int AccessKey::checkDigit(const QString& first43) {
    int sum = 0;
    int weight = 2;
    for (int i = first43.size() - 1; i >= 0; --i) {
        sum += first43.at(i).digitValue() * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int digit = 11 - sum % 11;
    return digit >= 10 ? 0 : digit;
}

QString AccessKey::compose(const QString& cUF, const QString& yymm, const QString& cnpj, const QString& model,
                           const QString& series, const QString& number, const QString& emissionType,
                           const QString& code) {
    const QString body = cUF.rightJustified(2, QLatin1Char('0')) + yymm + cnpj.rightJustified(14, QLatin1Char('0')) +
                         model.rightJustified(2, QLatin1Char('0')) + series.rightJustified(3, QLatin1Char('0')) +
                         number.rightJustified(9, QLatin1Char('0')) + emissionType.left(1) +
                         code.rightJustified(8, QLatin1Char('0'));
    return body + QString::number(checkDigit(body));
}

bool AccessKey::isValid(const QString& key) {
    if (key.size() != 44)
        return false;
    for (QChar c : key)
        if (!c.isDigit())
            return false;
    return checkDigit(key.left(43)) == key.at(43).digitValue();
}

}  // namespace fiscal
