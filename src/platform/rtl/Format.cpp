/*
 * Expands the % specifiers of a template with values from a list of variants. Format() scans the
 * text once, reading for each specifier an optional argument index, alignment, width and
 * precision, then takes the value, checks its type against the conversion letter and pads the
 * result. The helpers above it classify variants and build digits without a sign, which Format()
 * adds itself. A malformed specifier, a missing argument or a type that does not fit raises
 * EConvertError.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rtl/DecimalDigits.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/RtlMessages.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Being noreturn, it lets the checks below go on without a return of their own. The message
// carries the whole template, not just the failing specifier.
[[noreturn]] void invalid(const QString& format) {
    throw EConvertError(rtl::messageText(rtl::Message::InvalidFormat).arg(format));
}

bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// Integers pass as floats, so %f accepts 5, while %d rejects a double, even 5.0.
bool isFloat(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isInteger(v);
}

// Numbers are not text here: %s with an integer raises instead of converting it.
bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QChar;
}

// The integer as the library's 32-bit Integer sees it when it fits, else as Int64, so that
// negative values print as two's complement of the right width in %x and %u.
quint64 unsignedBits(const QVariant& v) {
    const qint64 n = v.toLongLong();
    if (v.typeId() == QMetaType::ULongLong)
        return v.toULongLong();
    // An Int64 variant holding -1 therefore prints as FFFFFFFF under %x, while -5000000000 keeps
    // all 64 bits.
    if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
        return static_cast<quint32>(static_cast<qint32>(n));
    return static_cast<quint64>(n);
}

// Digits of |value| with `decimals` decimals, thousands grouped when asked; the caller adds
// the sign.
QString fixed(double value, int decimals, bool thousands, const TFormatSettings& fs) {
    // Two decimals with grouping give the pattern ",0.00". FormatFloat gets the absolute value, so
    // it adds no minus of its own.
    QString pattern = thousands ? QStringLiteral(",0") : QStringLiteral("0");
    if (decimals > 0)
        pattern += QLatin1Char('.') + QString(std::min(decimals, 18), QLatin1Char('0'));
    return FormatFloat(pattern, std::fabs(value), fs);
}

QString scientific(double value, int precision, const TFormatSettings& fs) {
    rtl::DecimalDigits d = rtl::decimalDigits(value, std::clamp(precision, 1, 18));
    d.roundToSignificant(std::clamp(precision, 1, 18));
    // decimalDigits() strips trailing zeros; padding restores them, so that 1.5 at precision 3
    // shows as 1,50E+000 with a comma separator. Precision counts all significant digits here, not
    // decimals.
    QString mantissa = QString::fromLatin1(d.digits).leftJustified(std::clamp(precision, 1, 18), QLatin1Char('0'));
    QString out = mantissa.left(1);
    if (mantissa.size() > 1)
        out += fs.DecimalSeparator + mantissa.mid(1);
    const int e = d.isZero() ? 0 : d.exponent;
    out += QStringLiteral("E") + QLatin1Char(e < 0 ? '-' : '+') +
           QString::number(std::abs(e)).rightJustified(3, QLatin1Char('0'));
    return out;
}

}  // namespace

QString Format(const QString& format, const QVariantList& args, const TFormatSettings& fs) {
    QString out;
    int argIndex = 0;
    const qsizetype n = format.size();
    // Arguments are taken in sequence from argIndex, which an explicit index in the template can
    // move.
    auto nextArg = [&]() -> const QVariant& {
        if (argIndex >= args.size())
            invalid(format);
        return args[argIndex++];
    };
    // A number in the specifier, or '*' taking it from the arguments; -1 when absent.
    auto readNumber = [&](qsizetype& i) {
        if (i < n && format[i] == QLatin1Char('*')) {
            ++i;
            const QVariant& v = nextArg();
            // A star takes its number from the list before the value itself, so "%*.*f" uses up
            // the width, the precision and then the value.
            if (!isInteger(v))
                invalid(format);
            return v.toInt();
        }
        int value = -1;
        // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
        // nonsense, hence the ASCII limit.
        while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
            value = (value < 0 ? 0 : value * 10) + (format[i].unicode() - '0');
            ++i;
        }
        return value;
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= n)
            invalid(format);
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // This first number may be an argument index or a width; only a following colon tells
        // which. In "%0:8.2f" the 0 is the index and 8 the width, while in "%8.2f" the 8 is
        // already the width.
        int number = readNumber(i);
        if (i < n && format[i] == QLatin1Char(':')) {
            // A colon with no number before it means argument 0.
            if (number < 0)
                number = 0;
            // Later specifiers carry on from here: after "%1:s" a plain "%s" takes argument 2.
            argIndex = number;
            ++i;
            number = -1;
        }
        bool left = false;
        if (number < 0 && i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        const int width = number >= 0 ? number : readNumber(i);
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            // A point with no digits after it means precision 0, whereas no point at all leaves
            // -1, which selects each conversion's default.
            precision = std::max(readNumber(i), 0);
        }
        if (i >= n)
            invalid(format);
        // The value is fetched only after index, width and precision are settled, since each of
        // those can move argIndex.
        const QVariant& v = nextArg();
        QString text;
        switch (format[i].toLower().unicode()) {
        case 'd': {
            if (!isInteger(v))
                invalid(format);
            const bool isUnsigned = v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong;
            const qint64 value = isUnsigned ? 0 : v.toLongLong();
            // The magnitude in unsigned arithmetic, so the smallest Int64 has one too.
            const quint64 magnitude = isUnsigned
                                          ? v.toULongLong()
                                          : (value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value));
            // Precision is a minimum number of digits and leaves out the sign: -5 under "%.3d"
            // gives -005.
            text = (value < 0 ? QStringLiteral("-") : QString()) +
                   QString::number(magnitude).rightJustified(std::max(precision, 0), QLatin1Char('0'));
            break;
        }
        case 'u':
            if (!isInteger(v))
                invalid(format);
            text = QString::number(unsignedBits(v)).rightJustified(std::max(precision, 0), QLatin1Char('0'));
            break;
        case 'x':
            if (!isInteger(v))
                invalid(format);
            text =
                QString::number(unsignedBits(v), 16).toUpper().rightJustified(std::max(precision, 0), QLatin1Char('0'));
            break;
        case 'f':
        case 'n':
        case 'm': {
            if (!isFloat(v))
                invalid(format);
            const double value = v.toDouble();
            const bool money = format[i].toLower() == QLatin1Char('m');
            // Without a precision, %m follows the currency setting and %f and %n show two
            // decimals.
            const int decimals = precision >= 0 ? precision : (money ? fs.CurrencyDecimals : 2);
            text = fixed(value, decimals, format[i].toLower() != QLatin1Char('f'), fs);
            if (money)
                text = fs.CurrencyString + QLatin1Char(' ') + text;
            // The sign is decided on the rounded value: -0.004 with two decimals rounds to zero
            // and shows no minus. It is prepended after the currency string, so it stands in front
            // of it.
            rtl::DecimalDigits shown = rtl::decimalDigits(value);
            shown.roundToDecimals(decimals);
            if (shown.negative && !shown.isZero())
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'g':
            if (!isFloat(v))
                invalid(format);
            text = rtl::formatGeneral(v.toDouble(), precision > 0 ? std::min(precision, 18) : 15, fs.DecimalSeparator);
            break;
        case 'e':
            if (!isFloat(v))
                invalid(format);
            text = scientific(v.toDouble(), precision > 0 ? precision : 15, fs);
            if (std::signbit(v.toDouble()) && v.toDouble() != 0)
                text.prepend(QLatin1Char('-'));
            break;
        case 's':
            if (!isText(v))
                invalid(format);
            text = v.toString();
            // For text the precision is a maximum length: "%.3s" cuts "abcdef" to "abc".
            if (precision >= 0)
                text.truncate(precision);
            break;
        default: invalid(format);
        }
        // Width only pads with spaces; a longer text is kept whole.
        if (width > text.size())
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
    }
    return out;
}
