/*
 * Writes a date and time following a pattern of letter codes. FormatDateTime() creates a formatter
 * that splits the value into date and time once; append() then walks the pattern, reading runs of
 * a repeated letter and adding to one shared output string. Codes that stand for a format from the
 * settings call append() again one level down. Meaning depends on context in two places: an M
 * after an hour is minutes, and an am/pm marker changes the hours before it.
 */
#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace {

// Tests for a word at a position without moving the scan; the caller advances p itself.
bool startsWithNoCase(const QString& format, qsizetype at, const char* word) {
    return QStringView(format).mid(at).startsWith(QLatin1String(word), Qt::CaseInsensitive);
}

class DateTimeFormatter {
public:
    // Keeps a reference to the settings, which must outlive the formatter.
    DateTimeFormatter(TDateTime value, const TFormatSettings& fs) : fs_(fs) {
        const QDateTime dt = DateTimeToQDateTime(value);
        date_ = dt.date();
        time_ = dt.time();
    }

    // Nested formats (c, ddddd, t ...) expand at most one level deep, as in the library,
    // so a settings format that names itself cannot recurse for ever.
    void append(const QString& format, int level = 0) {
        // The pattern itself is level 0 and a settings format level 1; a code inside that which
        // names another format reaches level 2 and adds nothing.
        if (level >= 2)
            return;
        // Both flags are local to the call, so a nested format neither sees nor changes the hour
        // context of the pattern around it.
        QChar lastToken = QLatin1Char(' ');
        bool use12Hour = false;
        qsizetype p = 0;
        const qsizetype n = format.size();
        while (p < n) {
            const QChar starter = format[p++];
            QChar token = starter.unicode() < 128 ? starter.toUpper() : starter;
            if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
                // In "hh:mm" the colon is no letter, so the last token is still H and mm means
                // minutes. It is then recorded as N, so a further mm means the month again.
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N');
                lastToken = token;
            }
            // Consumes the rest of the run and returns its length, with the starter already taken.
            // It compares exact characters, so "yyYY" is two runs of two.
            auto count = [&] {
                const qsizetype start = p;
                while (p < n && format[p] == starter)
                    ++p;
                return static_cast<int>(p - start + 1);
            };
            switch (token.unicode()) {
            case 'Y': {
                const int c = count();
                // For 2026, y and yy give 26, and longer runs give 2026.
                if (c <= 2)
                    number(date_.year() % 100, 2);
                else
                    number(date_.year(), 4);
                break;
            }
            case 'M': {
                const int c = count();
                if (c <= 2)
                    number(date_.month(), c);
                else if (c == 3)
                    out_ += fs_.ShortMonthNames[date_.month() - 1];
                else
                    out_ += fs_.LongMonthNames[date_.month() - 1];
                break;
            }
            case 'D': {
                const int c = count();
                switch (c) {
                case 1:
                case 2: number(date_.day(), c); break;
                case 3: out_ += fs_.ShortDayNames[dayIndex()]; break;
                case 4: out_ += fs_.LongDayNames[dayIndex()]; break;
                // Five letters insert the short date format, six or more the long one.
                case 5: append(fs_.ShortDateFormat, level + 1); break;
                default: append(fs_.LongDateFormat, level + 1); break;
                }
                break;
            }
            case 'H': {
                const int c = count();
                // The hour is on the 12-hour clock when an am/pm marker follows before the
                // next hour, outside quotes.
                bool quoted = false;
                // Looks ahead without moving p, because the marker normally stands after the hour
                // it affects.
                for (qsizetype q = p; q < n; ++q) {
                    const QChar ch = format[q];
                    if ((ch == QLatin1Char('a') || ch == QLatin1Char('A')) && !quoted) {
                        if (startsWithNoCase(format, q, "am/pm") || startsWithNoCase(format, q, "a/p") ||
                            startsWithNoCase(format, q, "ampm"))
                            use12Hour = true;
                        break;
                    }
                    if (ch == QLatin1Char('h') || ch == QLatin1Char('H'))
                        break;
                    if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
                        quoted = !quoted;
                }
                int h = time_.hour();
                // Midnight and noon both show as 12, and 13 becomes 1: 00:05 under "h:nn am/pm"
                // gives "12:05 am".
                if (use12Hour)
                    h = h == 0 ? 12 : (h > 12 ? h - 12 : h);
                number(h, std::min(c, 2));
                break;
            }
            case 'N': number(time_.minute(), std::min(count(), 2)); break;
            case 'S': number(time_.second(), std::min(count(), 2)); break;
            // The count is a minimum width: 5 ms is "5" under z and "005" under zzz.
            case 'Z': number(time_.msec(), std::min(count(), 3)); break;
            case 'T': append(count() == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1); break;
            case 'A': {
                const qsizetype at = p - 1;
                const bool pm = time_.hour() >= 12;
                if (startsWithNoCase(format, at, "am/pm")) {
                    // The marker is copied from the pattern itself, so its case is kept: "AM/PM"
                    // gives PM and "am/pm" gives pm. The ampm form below takes the strings from
                    // the settings instead.
                    out_ += format.mid(pm ? at + 3 : at, 2);
                    p = at + 5;
                    use12Hour = true;
                } else if (startsWithNoCase(format, at, "a/p")) {
                    out_ += format.mid(pm ? at + 2 : at, 1);
                    p = at + 3;
                    use12Hour = true;
                } else if (startsWithNoCase(format, at, "ampm")) {
                    out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
                    p = at + 4;
                    use12Hour = true;
                } else if (startsWithNoCase(format, at, "aaaa")) {
                    // Must be tested before the three-letter form, which would also match and
                    // leave one letter over.
                    out_ += fs_.LongDayNames[dayIndex()];
                    p = at + 4;
                } else if (startsWithNoCase(format, at, "aaa")) {
                    out_ += fs_.ShortDayNames[dayIndex()];
                    p = at + 3;
                } else {
                    out_ += starter;
                }
                break;
            }
            case 'C': {
                // Called only to skip repeated letters; a longer run means the same as one c.
                count();
                append(fs_.ShortDateFormat, level + 1);
                // At midnight only the date is shown. Milliseconds are not looked at, so
                // 00:00:00.250 also counts as midnight.
                if (time_.hour() || time_.minute() || time_.second()) {
                    out_ += QLatin1Char(' ');
                    append(fs_.LongTimeFormat, level + 1);
                }
                break;
            }
            case '/':
                // A null separator drops the character from the output.
                if (!fs_.DateSeparator.isNull())
                    out_ += fs_.DateSeparator;
                break;
            case ':':
                if (!fs_.TimeSeparator.isNull())
                    out_ += fs_.TimeSeparator;
                break;
            case '\'':
            case '"': {
                const qsizetype start = p;
                // The literal is copied without its quotes and ends at the same kind of quote, so
                // "'" can stand inside double quotes. An unclosed one runs to the end of the
                // pattern.
                while (p < n && format[p] != starter)
                    ++p;
                out_ += QStringView(format).mid(start, p - start);
                if (p < n)
                    ++p;
                break;
            }
            default: out_ += starter; break;
            }
        }
    }

    QString result() const { return out_; }

private:
    // Pads but does not cut: 12 with one digit still prints 12.
    void number(int value, int digits) { out_ += QString::number(value).rightJustified(digits, QLatin1Char('0')); }
    // QDate counts Monday as 1 and Sunday as 7; the names start on Sunday.
    int dayIndex() const { return date_.dayOfWeek() % 7; }

    const TFormatSettings& fs_;
    QDate date_;
    QTime time_;
    QString out_;
};

}  // namespace

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs) {
    DateTimeFormatter f(value, fs);
    // An empty pattern behaves as c: the short date, then the long time unless it is midnight.
    f.append(format.isEmpty() ? QStringLiteral("C") : format);
    return f.result();
}
