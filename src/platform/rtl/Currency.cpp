#include "platform/rtl/Currency.h"

#include <cmath>

#include "platform/rtl/Exception.h"

Currency::Currency(double value) {
    const double scaled = value * 10000.0;
    // Beyond the 64-bit range the library raises rather than wrap.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw EConvertError(QStringLiteral("Valor fora da faixa do tipo moeda"));
    raw_ = std::llround(scaled);
}
