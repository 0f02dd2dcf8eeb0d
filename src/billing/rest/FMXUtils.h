#pragma once

// Text helpers of the bank-slip platform client.

#include <QString>

class TFMXUtils {
public:
    // Each character as its code in upper-case hexadecimal, at least two digits.
    static QString StringToHex(const QString& S);
    // Each pair of hexadecimal digits as the character of that code (a trailing odd digit is
    // ignored), then without its first character and cut to 100 characters.
    static QString HexToString(const QString& H);
    // Every JSON escape "\\uXXXX" (surrogate pairs joined) as the character it stands for; at
    // the first escape that is not one, the rest of the text is kept as it is.
    static QString ReplaceHexToString(const QString& H);
    // The text without its double quotes.
    static QString ReplaceCommaText(const QString& ALista);
    // 7-bit ASCII: letters lose their accents (Unicode decomposition), anything else outside
    // ASCII becomes "?".
    static QString RemoveAcento(const QString& AInputString);
};
