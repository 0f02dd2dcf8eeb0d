/*
 * Writes a number by a picture such as "#,##0.00;(0)". FormatFloat picks the section for the
 * value's sign, Section parses it into tokens and placeholder counts, and the decimal digits are
 * rounded to those counts before NumberWriter merges digits and tokens into text. The rounding has
 * to come first: it decides whether the value has become zero, and the writer copies digits
 * without rounding. Values that are not finite or reach 1e18 in size bypass all this and go to
 * FloatToStr.
 */
#include <cmath>

#include <QStringList>

#include "platform/rtl/DecimalDigits.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// The format's sections (positive;negative;zero), split outside quoted text.
QStringList sections(const QString& format) {
    QStringList out;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
            continue;
        }
        // The quote characters are copied too, because Section needs them to tell literal text
        // from placeholders.
        current += c;
    }
    out << current;
    return out;
}

// One section, read the way the library reads it: digit placeholders '0' and '#', the first
// '.', ',' anywhere turning on thousands grouping, "E+"/"E-" starting the exponent.
struct Section {
    enum Kind { Literal, Digit, Point, Exponent };
    struct Token {
        Kind kind;
        QString text;          // Literal
        bool zero = false;     // Digit: '0' (shown even when not needed)
        bool expPlus = false;  // Exponent: "E+" shows the sign always
        int expDigits = 0;
    };
    QList<Token> tokens;
    bool thousands = false;
    bool scientific = false;
    int intPlaceholders = 0;
    int minIntDigits = 0;
    int decPlaceholders = 0;
    int minDecDigits = 0;

    explicit Section(const QString& f) {
        bool afterPoint = false;
        int firstIntZero = -1;
        for (qsizetype i = 0; i < f.size(); ++i) {
            const QChar c = f[i];
            if (isQuote(c)) {
                const qsizetype end = f.indexOf(c, i + 1);
                // An unclosed quote takes the rest of the section as literal text.
                const qsizetype stop = end < 0 ? f.size() : end;
                literal(f.mid(i + 1, stop - i - 1));
                i = stop;
            } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !scientific) {
                const bool zero = c == QLatin1Char('0');
                tokens.append(Token{Digit, {}, zero});
                if (afterPoint) {
                    ++decPlaceholders;
                    // The last '0' sets the minimum: "0.0#" gives minDecDigits 1 and
                    // decPlaceholders 2.
                    if (zero)
                        minDecDigits = decPlaceholders;
                } else {
                    if (zero && firstIntZero < 0)
                        firstIntZero = intPlaceholders;
                    ++intPlaceholders;
                }
            } else if (c == QLatin1Char('.') && !afterPoint && !scientific) {
                afterPoint = true;
                tokens.append(Token{Point, {}});
            } else if (c == QLatin1Char(',') && !scientific) {
                thousands = true;
            } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !scientific && i + 1 < f.size() &&
                       (f[i + 1] == QLatin1Char('+') || f[i + 1] == QLatin1Char('-'))) {
                scientific = true;
                Token t{Exponent, QString(c)};
                t.expPlus = f[i + 1] == QLatin1Char('+');
                i += 2;
                while (i < f.size() && f[i] == QLatin1Char('0')) {
                    ++t.expDigits;
                    ++i;
                }
                // The loop's own ++i would otherwise skip the character after the exponent's
                // zeros.
                --i;
                tokens.append(t);
            } else {
                literal(QString(c));
            }
        }
        // Each integer placeholder from the first '0' on counts as required, even a '#': "#,##0"
        // gives 4 - 3 = 1 and "0##" gives 3 - 0 = 3.
        minIntDigits = firstIntZero < 0 ? 0 : intPlaceholders - firstIntZero;
    }

private:
    void literal(const QString& text) {
        if (!tokens.isEmpty() && tokens.back().kind == Literal)
            tokens.back().text += text;
        else
            tokens.append(Token{Literal, text});
    }
};

// Holds references to the section and the settings, so both must outlive it. It serves a single
// write(), since nextDigit_ and out_ are not reset.
class NumberWriter {
public:
    NumberWriter(const Section& s, const rtl::DecimalDigits& d, const TFormatSettings& fs) : s_(s), fs_(fs) {
        // The scientific form divides by the power of ten that leaves as many integer digits
        // as there are integer placeholders.
        const int shift = s.scientific && !d.isZero() ? d.exponent + 1 - s.intPlaceholders : 0;
        // For 12345 in "0.00E+00", with d.exponent 4 and one integer placeholder, the shift is 4 +
        // 1 - 1 = 4: the digits become 1.23 and the exponent is written as +04.
        exponent_ = shift;
        for (int p = d.exponent - shift; p >= 0; --p)
            intDigits_ += QLatin1Char(d.digitAt(p + shift));
        // Leading zeros go first and the minimum is padded back after, so a zero value has no
        // integer digits under "#" and one under "0".
        while (intDigits_.startsWith(QLatin1Char('0')))
            intDigits_.remove(0, 1);
        if (intDigits_.size() < s.minIntDigits)
            intDigits_ = intDigits_.rightJustified(s.minIntDigits, QLatin1Char('0'));
        for (int i = 1; i <= s.decPlaceholders; ++i)
            decDigits_ += QLatin1Char(d.digitAt(shift - i));
        // Only decimals beyond the last '0' placeholder may go: "50" becomes "5" for ".##" and
        // stays for ".00".
        while (decDigits_.size() > s.minDecDigits && decDigits_.endsWith(QLatin1Char('0')))
            decDigits_.chop(1);
    }

    QString write() {
        int placeholder = 0;
        int decIndex = 0;
        bool pointSeen = false;
        for (const Section::Token& t : s_.tokens) {
            switch (t.kind) {
            case Section::Literal: out_ += t.text; break;
            case Section::Digit:
                if (!pointSeen) {
                    integerPlaceholder(placeholder++);
                } else if (decIndex < decDigits_.size()) {
                    out_ += decDigits_[decIndex++];
                }
                break;
            case Section::Point:
                // Writes the integer digits no placeholder has claimed, as when the section is
                // ".00" and has no integer placeholder at all.
                flushInteger();
                pointSeen = true;
                // When the decimals are all trimmed the separator goes too, so 5 in "0.##" is "5".
                if (!decDigits_.isEmpty())
                    out_ += fs_.DecimalSeparator;
                break;
            case Section::Exponent:
                flushInteger();
                out_ += t.text;
                if (exponent_ < 0)
                    out_ += QLatin1Char('-');
                else if (t.expPlus)
                    out_ += QLatin1Char('+');
                out_ += QString::number(std::abs(exponent_)).rightJustified(t.expDigits, QLatin1Char('0'));
                break;
            }
        }
        flushInteger();
        return out_;
    }

private:
    // Placeholder k of n shows digit k - (n - len); the first one shows every digit beyond
    // the placeholders.
    void integerPlaceholder(int k) {
        // 1234567 over four placeholders: k = 0 runs to 0 - (4 - 7) = 3 and writes 1234, then k =
        // 1 to 3 write 5, 6 and 7. For 12 over four, k = 0 and k = 1 end below 0 and write
        // nothing.
        const int n = s_.intPlaceholders;
        const int len = static_cast<int>(intDigits_.size());
        const int from = k == 0 ? 0 : k - (n - len);
        const int to = k - (n - len);
        for (int i = std::max(from, 0); i <= to && i < len; ++i)
            digit(i);
    }

    void flushInteger() {
        while (nextDigit_ < intDigits_.size())
            digit(static_cast<int>(nextDigit_));
    }

    void digit(int i) {
        if (i < nextDigit_)
            return;
        out_ += intDigits_[i];
        nextDigit_ = i + 1;
        // Seven digits get a separator after the first and the fourth, where six and three digits
        // remain, as in 1,234,567.
        const qsizetype fromRight = intDigits_.size() - 1 - i;
        if (s_.thousands && fromRight > 0 && fromRight % 3 == 0)
            out_ += fs_.ThousandSeparator;
    }

    const Section& s_;
    const TFormatSettings& fs_;
    QString intDigits_;
    QString decDigits_;
    int exponent_ = 0;
    qsizetype nextDigit_ = 0;
    QString out_;
};

}  // namespace

QString FormatFloat(const QString& format, double value, const TFormatSettings& fs) {
    const QStringList parts = sections(format);
    if (!std::isfinite(value) || std::fabs(value) >= 1e18 || format.isEmpty())
        return FloatToStr(value, fs);
    // A missing or empty section falls back to the first one.
    auto sectionFor = [&](int index) {
        return index < parts.size() && !parts[index].isEmpty() ? parts[index] : parts[0];
    };
    QString text = sectionFor(value < 0 ? 1 : (value == 0 ? 2 : 0));
    Section section(text);
    rtl::DecimalDigits d = rtl::decimalDigits(value);
    if (section.scientific)
        d.roundToSignificant(std::max(section.intPlaceholders + section.decPlaceholders, 1));
    else
        d.roundToDecimals(section.decPlaceholders);
    // A value that rounds to zero is shown by the zero section, without a sign.
    bool minus = value < 0 && (parts.size() < 2 || parts[1].isEmpty());
    // -0.001 in "0.00" rounds to zero and becomes "0.00". The digits are zero already, so the new
    // section needs no second rounding.
    if (d.isZero() && value != 0) {
        minus = false;
        text = sectionFor(2);
        section = Section(text);
    }
    return (minus ? QStringLiteral("-") : QString()) + NumberWriter(section, d, fs).write();
}
