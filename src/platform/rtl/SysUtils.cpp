/*
 * Converts between text and numbers, dates and times, and offers string and file-name helpers.
 * Numbers are read by scanFloat and scanInt64, dates and times by a Scanner that scanDate and
 * scanTime advance over the text. The Try functions report failure as false, the Def functions
 * return a fallback, and the plain StrTo functions throw EConvertError through convertError, with
 * a message in the session's language. Separators, date order and the century window come from the
 * TFormatSettings passed in.
 */
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DecimalDigits.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/RtlMessages.h"

TFormatSettings::TFormatSettings() {
    static const char* const shortMonths[12] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                                "jul", "ago", "set", "out", "nov", "dez"};
    static const char* const longMonths[12] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                               "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    static const char* const shortDays[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    static const char* const longDays[7] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                            "quinta-feira", "sexta-feira",   "sábado"};
    // The day arrays start with Sunday at index 0. The names go through fromUtf8 because some,
    // such as "março", are not plain ASCII.
    for (int i = 0; i < 12; ++i) {
        ShortMonthNames[i] = QString::fromUtf8(shortMonths[i]);
        LongMonthNames[i] = QString::fromUtf8(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        ShortDayNames[i] = QString::fromUtf8(shortDays[i]);
        LongDayNames[i] = QString::fromUtf8(longDays[i]);
    }
}

// Shared by the whole program; the edit masks take their date and time separators from it. It is
// constructed during static initialization, so initializers of globals in other source files
// cannot count on it being ready.
TFormatSettings FormatSettings;

namespace {

// Being noreturn, it lets callers end with a plain return of a variable that is set only on
// success.
[[noreturn]] void convertError(rtl::Message message, const QString& s) {
    throw EConvertError(rtl::messageText(message).arg(s));
}

// Takes in the control characters below the space as well, such as tab, CR and LF.
bool isBlank(QChar c) {
    return c.unicode() <= ' ';
}
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// ---- number scanning ----

bool scanFloat(const QString& s, QChar decimal, double& value) {
    // Checks the text by hand and copies it with '.' as the decimal point, so strtod sees a single
    // form: " 1,5 " with ',' as decimal becomes "1.5". Thousand separators are not accepted, and
    // value changes only on success.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    QByteArray text;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        text.append(static_cast<char>(s[i++].unicode()));
    int digits = 0;
    while (i < n && isDigit(s[i])) {
        text.append(static_cast<char>(s[i++].unicode()));
        ++digits;
    }
    if (i < n && s[i] == decimal) {
        text.append('.');
        ++i;
        while (i < n && isDigit(s[i])) {
            text.append(static_cast<char>(s[i++].unicode()));
            ++digits;
        }
    }
    // Digits may stand on just one side of the separator, so ",5" and "5," pass but a lone ","
    // does not.
    if (digits == 0)
        return false;
    if (i < n && (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e'))) {
        text.append('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            text.append(static_cast<char>(s[i++].unicode()));
        int expDigits = 0;
        while (i < n && isDigit(s[i])) {
            text.append(static_cast<char>(s[i++].unicode()));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    if (i != n)
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.constData(), &end);
    // An overflow such as "1e999" comes back from strtod as infinity and is refused here.
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool scanInt64(const QString& s, qint64 min, qint64 max, qint64& value) {
    // Accepts leading spaces, a sign and a "$" or "0x" prefix, in that order, so "-$10" is -16.
    // Trailing spaces are refused, unlike in scanFloat. value changes only on success.
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        negative = s[i++] == QLatin1Char('-');
    int base = 10;
    if (i < n && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') &&
               (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digit after it is not a number.
    if (i == n)
        return false;
    // Accumulate as a negative number so the type's minimum fits.
    qint64 acc = 0;
    // Hexadecimal text may pass the signed 32-bit range before it wraps, so here it is bounded by
    // 64 bits only and checked again below.
    const qint64 floor = base == 16 ? std::numeric_limits<qint64>::min() : min;
    for (; i < n; ++i) {
        const QChar c = s[i].toLower();
        int d = -1;
        if (isDigit(c))
            d = c.unicode() - '0';
        else if (base == 16 && c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            d = c.unicode() - 'a' + 10;
        if (d < 0 || d >= base)
            return false;
        // Tests before multiplying, so acc cannot overflow. With the 32-bit minimum, acc =
        // -214748364 and d = 8 pass, as (-2147483648 + 8) / 10 = -214748364; d = 9 raises the
        // limit to -214748363 and is refused.
        if (acc < (floor + d) / base)
            return false;
        acc = acc * base - d;
    }
    qint64 v;
    if (negative) {
        v = acc;
    } else {
        // The 64-bit minimum has no positive counterpart, so negating it would overflow.
        if (acc == std::numeric_limits<qint64>::min())
            return false;
        v = -acc;
    }
    // Callers that want a 32-bit result are recognised by the max they pass.
    if (base == 16 && max == std::numeric_limits<int>::max()) {
        // Hexadecimal integers wrap into the 32-bit range, as "$FFFFFFFF" is -1.
        if (v < 0 ? -v > 0xFFFFFFFFLL : v > 0xFFFFFFFFLL)
            return false;
        v = static_cast<qint32>(static_cast<quint32>(v));
    }
    if (v < min || v > max)
        return false;
    value = v;
    return true;
}

// ---- date scanning, as the library's ScanDate / ScanTime ----

struct Scanner {
    // A reference, so the scanned string must outlive the scanner. A failed scan can leave pos
    // past the parts it accepted, so another attempt needs a new Scanner.
    const QString& s;
    qsizetype pos = 0;

    void blanks() {
        while (pos < s.size() && s[pos] == QLatin1Char(' '))
            ++pos;
    }
    bool atEnd() const { return pos >= s.size(); }
    bool number(int& value, int& length) {
        blanks();
        qsizetype i = pos;
        int v = 0;
        // Stops once the value has four digits, so it cannot overflow: "20240315" gives 2024 and
        // leaves "0315". length counts the digits as typed, leading zeros included.
        while (i < s.size() && isDigit(s[i]) && v < 1000)
            v = v * 10 + (s[i++].unicode() - '0');
        if (i == pos)
            return false;
        length = static_cast<int>(i - pos);
        pos = i;
        value = v;
        return true;
    }
    bool character(QChar c) {
        blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool text(const QString& t) {
        blanks();
        // An empty string would match anywhere, so an empty AM or PM setting must count as no
        // match.
        if (t.isEmpty() || QStringView(s).mid(pos, t.size()).compare(t, Qt::CaseInsensitive) != 0)
            return false;
        pos += t.size();
        return true;
    }
};

enum class DateOrder { MDY, DMY, YMD };

DateOrder dateOrder(const QString& shortDateFormat) {
    // The first d, m or y decides, in either case: "dd/mm/yyyy" is DMY.
    for (QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case 'D': return DateOrder::DMY;
        case 'M': return DateOrder::MDY;
        case 'Y': return DateOrder::YMD;
        default: break;
        }
    }
    return DateOrder::MDY;
}

bool scanDate(Scanner& sc, const TFormatSettings& fs, TDateTime& value) {
    // At least two numbers are needed; "15/03" takes the current year.
    int n1, n2, n3, l1, l2, l3;
    if (!(sc.number(n1, l1) && sc.character(fs.DateSeparator) && sc.number(n2, l2)))
        return false;
    const DateOrder order = dateOrder(fs.ShortDateFormat);
    int y, m, d;
    if (sc.character(fs.DateSeparator)) {
        if (!sc.number(n3, l3))
            return false;
        int yearLength;
        switch (order) {
        case DateOrder::MDY:
            y = n3;
            yearLength = l3;
            m = n1;
            d = n2;
            break;
        case DateOrder::DMY:
            y = n3;
            yearLength = l3;
            m = n2;
            d = n1;
            break;
        default:
            y = n1;
            yearLength = l1;
            m = n2;
            d = n3;
            break;
        }
        // Looks at the digits typed, not at the value, so "0024" stays year 24.
        if (yearLength <= 2) {
            const int centuryBase = CurrentDateTime().date().year() - fs.TwoDigitYearCenturyWindow;
            // In 2024 with a window of 50 the base is 1974 and its century 1900: "80" becomes
            // 1980, while "30" becomes 1930, falls below the base and moves on to 2030.
            y += centuryBase / 100 * 100;
            if (fs.TwoDigitYearCenturyWindow > 0 && y < centuryBase)
                y += 100;
        }
    } else {
        y = CurrentDateTime().date().year();
        // Without a year, YMD reads the month before the day, just as MDY does.
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // A separator after the last number is tolerated, and trailing blanks are consumed so that the
    // caller's atEnd() test can succeed.
    sc.character(fs.DateSeparator);
    sc.blanks();
    // QDate takes care of the calendar, so a day the month lacks, such as 31/02, is refused.
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    value = QDateToDateTime(date);
    return true;
}

bool scanMeridiem(Scanner& sc, const TFormatSettings& fs, int& baseHour) {
    // The strings of the settings are tried first, then plain AM and PM. baseHour stays untouched
    // when none of them matches.
    if (sc.text(fs.TimeAMString) || sc.text(QStringLiteral("AM")))
        baseHour = 0;
    else if (sc.text(fs.TimePMString) || sc.text(QStringLiteral("PM")))
        baseHour = 12;
    else
        return false;
    return true;
}

bool scanTime(Scanner& sc, const TFormatSettings& fs, TDateTime& value) {
    // -1 means that no marker has been found yet. The marker may stand before or after the time,
    // as in "PM 3:15" and "3:15 PM".
    int baseHour = -1;
    if (scanMeridiem(sc, fs, baseHour))
        sc.blanks();
    int hour, minute = 0, second = 0, msec = 0, len;
    if (!sc.number(hour, len))
        return false;
    if (sc.character(fs.TimeSeparator)) {
        if (!sc.number(minute, len))
            return false;
        if (sc.character(fs.TimeSeparator)) {
            if (!sc.number(second, len))
                return false;
            // These digits are a count of milliseconds, not a fraction: with ',' as decimal
            // separator, "10:20:30,5" gives 5 ms.
            if (sc.character(fs.DecimalSeparator) && !sc.number(msec, len))
                return false;
        }
    }
    if (baseHour < 0)
        scanMeridiem(sc, fs, baseHour);
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12. Turning 12 into 0 before the base is added makes
        // 12 AM hour 0 and 12 PM hour 12.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    sc.blanks();
    if (hour > 23 || minute > 59 || second > 59 || msec > 999)
        return false;
    value = EncodeTime(hour, minute, second, msec);
    return true;
}

bool isPathDelimiter(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The -1 for a name without a delimiter lets ExtractFileName and ExtractFilePath add 1 and get 0,
// the start of the name.
qsizetype lastDelimiter(const QString& fileName) {
    for (qsizetype i = fileName.size() - 1; i >= 0; --i)
        if (isPathDelimiter(fileName[i]))
            return i;
    return -1;
}

qsizetype extensionStart(const QString& fileName) {
    // A dot in a directory name does not count, so "a.b/c" has no extension. A leading dot does:
    // ".cfg" is all extension.
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        if (isPathDelimiter(fileName[i]))
            return -1;
        if (fileName[i] == QLatin1Char('.'))
            return i;
    }
    return -1;
}

}  // namespace

// ---- numbers ----

bool TryStrToFloat(const QString& s, double& value, const TFormatSettings& fs) {
    return scanFloat(s, fs.DecimalSeparator, value);
}

double StrToFloat(const QString& s, const TFormatSettings& fs) {
    double v;
    if (!scanFloat(s, fs.DecimalSeparator, v))
        convertError(rtl::Message::InvalidFloat, s);
    return v;
}

double StrToFloatDef(const QString& s, double def, const TFormatSettings& fs) {
    double v;
    return scanFloat(s, fs.DecimalSeparator, v) ? v : def;
}

QString FloatToStr(double value, const TFormatSettings& fs) {
    return rtl::formatGeneral(value, 15, fs.DecimalSeparator);
}

// 1.23456 scales to 12345.6, rounds to 12346 and is handed on as 1.2346.
QString CurrToStr(double value, const TFormatSettings& fs) {
    // A currency holds four decimals; round half away from zero to them first.
    const double scaled = std::round(value * 10000.0);
    return FloatToStr(scaled / 10000.0, fs);
}

QString IntToStr(qint64 value) {
    return QString::number(value);
}

QString IntToHex(qint64 value, int digits) {
    // digits is a minimum, not a limit: 255 with 4 gives "00FF". The unsigned cast shows a
    // negative value in 64-bit two's complement, so -1 is sixteen F's.
    return QString::number(static_cast<quint64>(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

bool TryStrToInt(const QString& s, int& value) {
    qint64 v;
    // Passing the int limits also turns on the 32-bit wrap for hexadecimal text, and it makes the
    // narrowing below lossless.
    if (!scanInt64(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))
        return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& s) {
    int v;
    if (!TryStrToInt(s, v))
        convertError(rtl::Message::InvalidInteger, s);
    return v;
}

int StrToIntDef(const QString& s, int def) {
    int v;
    return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(const QString& s, qint64& value) {
    return scanInt64(s, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), value);
}

qint64 StrToInt64(const QString& s) {
    qint64 v;
    if (!TryStrToInt64(s, v))
        convertError(rtl::Message::InvalidInteger, s);
    return v;
}

qint64 StrToInt64Def(const QString& s, qint64 def) {
    qint64 v;
    return TryStrToInt64(s, v) ? v : def;
}

// ---- dates and times ----

bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& fs) {
    Scanner sc{s};
    TDateTime v;
    // Text left over after the date makes the whole string invalid. Scanning into v keeps the
    // caller's value unchanged in that case.
    if (!scanDate(sc, fs, v) || !sc.atEnd())
        return false;
    value = v;
    return true;
}

TDateTime StrToDate(const QString& s, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToDate(s, v, fs))
        convertError(rtl::Message::InvalidDate, s);
    return v;
}

TDateTime StrToDateDef(const QString& s, TDateTime def, const TFormatSettings& fs) {
    TDateTime v;
    return TryStrToDate(s, v, fs) ? v : def;
}

bool TryStrToTime(const QString& s, TDateTime& value, const TFormatSettings& fs) {
    Scanner sc{s};
    TDateTime v;
    if (!scanTime(sc, fs, v) || !sc.atEnd())
        return false;
    value = v;
    return true;
}

TDateTime StrToTime(const QString& s, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToTime(s, v, fs))
        convertError(rtl::Message::InvalidTime, s);
    return v;
}

bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& fs) {
    Scanner sc{s};
    TDateTime date, time = 0;
    // The date may stand alone or be followed by a time, with nothing after it.
    if (scanDate(sc, fs, date) && (sc.atEnd() || (scanTime(sc, fs, time) && sc.atEnd()))) {
        // The time of day counts away from zero, so for a negative date it is subtracted: day -1
        // at 06:00 is -1.25.
        value = date >= 0 ? date + time : date - time;
        return true;
    }
    // Starts over from the beginning of the text with a new scanner, so a time without a date is
    // accepted too.
    return TryStrToTime(s, value, fs);
}

TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs) {
    TDateTime v;
    if (!TryStrToDateTime(s, v, fs))
        convertError(rtl::Message::InvalidDateTime, s);
    return v;
}

TDateTime StrToDateTimeDef(const QString& s, TDateTime def, const TFormatSettings& fs) {
    TDateTime v;
    return TryStrToDateTime(s, v, fs) ? v : def;
}

QString DateToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

QString TimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& fs) {
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

// ---- strings ----

QString Trim(const QString& s) {
    qsizetype first = 0, last = s.size();
    // Comparing first with last in both loops keeps them from crossing, so a string of blanks
    // gives "".
    while (first < last && isBlank(s[first]))
        ++first;
    while (last > first && isBlank(s[last - 1]))
        --last;
    return s.mid(first, last - first);
}

QString TrimLeft(const QString& s) {
    qsizetype first = 0;
    while (first < s.size() && isBlank(s[first]))
        ++first;
    return s.mid(first);
}

QString TrimRight(const QString& s) {
    qsizetype last = s.size();
    while (last > 0 && isBlank(s[last - 1]))
        --last;
    return s.left(last);
}

// Changes only a to z, whose capitals lie 32 codes lower; 'ç' stays as it is, unlike in
// AnsiUpperCase.
QString UpperCase(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

QString LowerCase(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

QString AnsiUpperCase(const QString& s) {
    return s.toUpper();
}
QString AnsiLowerCase(const QString& s) {
    return s.toLower();
}

// Case is ignored for the letters A to Z only, so "É" and "é" differ.
bool SameText(const QString& a, const QString& b) {
    return UpperCase(a) == UpperCase(b);
}

QString QuotedStr(const QString& s) {
    QString out = s;
    // Inner quotes are doubled so they don't end the literal: it's becomes 'it''s'.
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, TReplaceFlags flags) {
    // An empty pattern would match between the characters, and QString::replace would insert
    // newPattern there.
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = flags.testFlag(rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (flags.testFlag(rfReplaceAll)) {
        QString out = s;
        return out.replace(oldPattern, newPattern, cs);
    }
    // Without rfReplaceAll only the first match is replaced.
    const qsizetype at = s.indexOf(oldPattern, 0, cs);
    if (at < 0)
        return s;
    return s.left(at) + newPattern + s.mid(at + oldPattern.size());
}

QString StringOfChar(QChar ch, int count) {
    // A negative count gives an empty string, as zero does.
    return count > 0 ? QString(count, ch) : QString();
}

// ---- file names ----

QString IncludeTrailingPathDelimiter(const QString& path) {
    // Either kind of delimiter counts as present, while a missing one is added as PathDelim. An
    // empty path becomes the delimiter alone.
    if (!path.isEmpty() && isPathDelimiter(path.back()))
        return path;
    return path + PathDelim;
}

QString ExcludeTrailingPathDelimiter(const QString& path) {
    // Removes a single delimiter, so "a//" becomes "a/" and a bare "/" becomes "".
    if (!path.isEmpty() && isPathDelimiter(path.back()))
        return path.left(path.size() - 1);
    return path;
}

QString ExtractFileName(const QString& fileName) {
    return fileName.mid(lastDelimiter(fileName) + 1);
}

QString ExtractFilePath(const QString& fileName) {
    return fileName.left(lastDelimiter(fileName) + 1);
}

QString ExtractFileDir(const QString& fileName) {
    const qsizetype at = lastDelimiter(fileName);
    // The root keeps its delimiter.
    if (at == 0)
        return fileName.left(1);
    // The delimiter is dropped here, while ExtractFilePath keeps it: "a/b.txt" gives "a" instead
    // of "a/".
    return at < 0 ? QString() : fileName.left(at);
}

QString ExtractFileExt(const QString& fileName) {
    const qsizetype at = extensionStart(fileName);
    return at < 0 ? QString() : fileName.mid(at);
}

QString ChangeFileExt(const QString& fileName, const QString& extension) {
    // extension has to bring its own dot: "a.txt" with ".bak" gives "a.bak", and with "" it gives
    // "a".
    const qsizetype at = extensionStart(fileName);
    return (at < 0 ? fileName : fileName.left(at)) + extension;
}
