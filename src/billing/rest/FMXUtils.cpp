/*
 * Pure text conversions without shared state: characters to hexadecimal digits and back, JSON
 * escapes to characters, and the stripping of quotes and accents. Both decoders rely on one strict
 * digit reader, which answers -1 for anything but plain digits, and both stop at the first bad
 * group instead of raising.
 */
#include "billing/rest/FMXUtils.h"

namespace {

int hexDigits(const QString& text, int at, int count) {
    if (at + count > text.size())
        return -1;
    bool ok = false;
    const int value = text.mid(at, count).toInt(&ok, 16);
    // toInt alone would also accept a sign, so "+5" would pass as 5; the loop admits digits only.
    for (int i = at; i < at + count; ++i)
        if (!QStringLiteral("0123456789abcdefABCDEF").contains(text.at(i)))
            return -1;
    return ok ? value : -1;
}

}  // namespace

QString TFMXUtils::StringToHex(const QString& S) {
    QString out;
    for (QChar c : S)
        out += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

QString TFMXUtils::HexToString(const QString& H) {
    QString out;
    for (int i = 0; i + 1 < H.size(); i += 2) {
        const int code = hexDigits(H, i, 2);
        if (code < 0)
            break;
        out += QChar(code);
    }
    return out.mid(1).left(100);
}

QString TFMXUtils::ReplaceHexToString(const QString& H) {
    QString out;
    int i = 0;
    while (i < H.size()) {
        const int at = H.indexOf(QStringLiteral("\\u"), i);
        if (at < 0)
            break;
        const int code = hexDigits(H, at + 2, 4);
        if (code < 0)
            break;
        // Text before an escape is added only once its digits prove valid, so after a break the
        // tail from i still holds it together with the bad escape.
        out += H.mid(i, at - i);
        i = at + 6;
        if (QChar::isHighSurrogate(char16_t(code)) && H.mid(i, 2) == QStringLiteral("\\u")) {
            const int low = hexDigits(H, i + 2, 4);
            if (low >= 0 && QChar::isLowSurrogate(char16_t(low))) {
                out += QChar(char16_t(code));
                out += QChar(char16_t(low));
                i += 6;
                continue;
            }
        }
        out += QChar(char16_t(code));
    }
    return out + H.mid(i);
}

QString TFMXUtils::ReplaceCommaText(const QString& ALista) {
    QString out = ALista;
    return out.remove(QLatin1Char('"'));
}

QString TFMXUtils::RemoveAcento(const QString& AInputString) {
    const QString decomposed = AInputString.normalized(QString::NormalizationForm_D);
    QString out;
    for (QChar c : decomposed) {
        // Decomposed, "ç" is "c" plus a combining cedilla; dropping the mark leaves the ASCII
        // letter.
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out += c.unicode() < 0x80 ? c : QLatin1Char('?');
    }
    return out;
}
