/*
 * Converts dates and numbers to text and back under Oracle-style masks. A date mask is first split
 * into items by parseDateMask; formatDate then builds its text item by item, while parseDate moves
 * a single position through the input as the items consume it. Both directions meet in
 * julianFromDateTime and dateTimeFromJulian, which keep a moment as a Julian day number in a
 * double. Number masks are not split: formatNumber walks the mask itself, and parseNumber takes
 * from it just which separators to remove. No state is kept between calls; the caller passes the
 * NlsSettings, and bad input leaves through raiseOra.
 */
#include "platform/db/oracle/OracleFormat.h"

#include <cmath>

#include <QDate>
#include <QTime>

#include "platform/db/oracle/OracleError.h"

namespace oracle {

namespace {

const char* const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Portuguese names are accepted by parseDate beside the English ones; formatDate writes the
// English names. MARÇO is not plain ASCII, so this list has to be read as UTF-8.
const char* const kMonthsPt[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                                 "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char* const kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

// Several spellings share one element: SYYYY becomes YYYY, HH becomes HH12, and AM, PM, A.M. and
// P.M. all become AM. Where the spelling still matters, it is kept in MaskItem::literal.
enum class Elem {
    Literal,
    YYYY,
    YYY,
    YY,
    Y,
    RRRR,
    RR,
    MONTH,
    MON,
    MM,
    DDD,
    DD,
    DAY,
    DY,
    D,
    HH24,
    HH12,
    MI,
    SS,
    FF,
    AM,
    FM,
    FX,
    Q,
    J
};

// One piece of a date mask. ffDigits has a meaning for FF alone and stays 6 when no digit follows
// it in the mask.
struct MaskItem {
    Elem elem;
    QString literal;  // Literal text; for names: the case pattern as written
    int ffDigits = 6;
};

// Splits a mask from left to right, taking the first key that fits at the current position.
// "DD/MM/RR" gives five items: DD, a literal "/", MM, a literal "/", RR. Matching runs on the
// upper-case copy, while the stored text comes from the mask as written, because its case later
// steers the case of names and AM/PM.
QVector<MaskItem> parseDateMask(const QString& mask) {
    QVector<MaskItem> out;
    const QString up = mask.toUpper();
    int i = 0;
    const int n = int(mask.size());
    struct Key {
        const char* text;
        Elem elem;
    };
    // The order matters, since the first hit wins: a key must stand before its own prefixes. With
    // DD ahead of DDD, the mask "DDD" would split into DD and D; the same goes for MONTH and MON,
    // HH24 and HH, and the YYYY family.
    static const Key keys[] = {
        {"YYYY", Elem::YYYY}, {"SYYYY", Elem::YYYY}, {"RRRR", Elem::RRRR},   {"YYY", Elem::YYY}, {"YY", Elem::YY},
        {"RR", Elem::RR},     {"Y", Elem::Y},        {"MONTH", Elem::MONTH}, {"MON", Elem::MON}, {"MM", Elem::MM},
        {"MI", Elem::MI},     {"DDD", Elem::DDD},    {"DAY", Elem::DAY},     {"DD", Elem::DD},   {"DY", Elem::DY},
        {"D", Elem::D},       {"HH24", Elem::HH24},  {"HH12", Elem::HH12},   {"HH", Elem::HH12}, {"SS", Elem::SS},
        {"FF", Elem::FF},     {"A.M.", Elem::AM},    {"P.M.", Elem::AM},     {"AM", Elem::AM},   {"PM", Elem::AM},
        {"FM", Elem::FM},     {"FX", Elem::FX},      {"Q", Elem::Q},         {"J", Elem::J},
    };
    while (i < n) {
        const QChar c = mask[i];
        // Text in double quotes is copied without the quotes and never searched for elements, so
        // letters such as those in "de" can stand in a mask. A quote left open raises ORA-01861.
        if (c == u'"') {
            const int j = int(mask.indexOf(u'"', i + 1));
            if (j < 0)
                raiseOra(1861, QStringLiteral("literal does not match format string"));
            out.push_back({Elem::Literal, mask.mid(i + 1, j - i - 1)});
            i = j + 1;
            continue;
        }
        bool matched = false;
        for (const Key& k : keys) {
            const int len = int(qstrlen(k.text));
            if (up.mid(i, len) == QLatin1String(k.text)) {
                MaskItem item{k.elem, mask.mid(i, len)};
                i += len;
                // One digit directly after FF is its precision and is consumed here, so "FF3" is a
                // single item with ffDigits 3.
                if (k.elem == Elem::FF && i < n && mask[i].isDigit())
                    item.ffDigits = mask[i++].digitValue();
                out.push_back(item);
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        // A letter or digit that starts no key is an error; other characters, such as "/", ":" or
        // a blank, stand for themselves.
        if (c.isLetterOrNumber())
            raiseOra(1821, QStringLiteral("date format not recognized"));
        out.push_back({Elem::Literal, QString(c)});
        ++i;
    }
    return out;
}

// Month and day names follow the case of the mask: "MON" JAN, "Mon" Jan, "mon" jan.
QString withCase(const QString& name, const QString& pattern) {
    // Just the first two letters of the pattern decide, so "MOnth" counts as all upper case.
    if (pattern.size() >= 2 && pattern[0].isUpper() && pattern[1].isUpper())
        return name.toUpper();
    if (!pattern.isEmpty() && pattern[0].isUpper())
        return name.left(1).toUpper() + name.mid(1).toLower();
    return name.toLower();
}

// The width is a minimum: a longer number is not cut. With fm set the leading zeros go, so 7 gives
// "7" instead of "07".
QString pad(int v, int width, bool fm) {
    return fm ? QString::number(v) : QString::number(v).rightJustified(width, u'0');
}

}  // namespace

// Julian days begin at noon, while QDate numbers a whole calendar day, so midnight is that number
// less 0.5. For 2000-01-01 toJulianDay() is 2451545: midnight gives 2451544.5 and 18:00 gives
// 2451545.25. An invalid time counts as midnight.
double julianFromDateTime(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    return double(d.toJulianDay()) - 0.5 + (t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0);
}

// The inverse of julianFromDateTime. Adding 0.5 moves the day boundary back to midnight, so the
// floor is the QDate number and the rest is the time of day. The time is rounded to the nearest
// millisecond, because a fraction of a day is seldom exact in a double and truncation could lose
// one.
QDateTime dateTimeFromJulian(double julian) {
    const double shifted = julian + 0.5;
    qint64 day = qint64(std::floor(shifted));
    qint64 ms = qint64(std::llround((shifted - double(day)) * 86400000.0));
    // Rounding can reach a full day: a fraction of 0.999999999 gives 86399999.9 ms, which rounds
    // to 86400000. That is no valid QTime, so it carries over to midnight of the next day.
    if (ms >= 86400000) {
        ++day;
        ms -= 86400000;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// An empty mask falls back to the date format of the settings. The mask is split before the date
// is taken apart, so a bad mask raises whatever the value is.
QString formatDate(double julian, const QString& maskIn, const NlsSettings& nls) {
    const QString mask = maskIn.isEmpty() ? nls.dateFormat : maskIn;
    const QVector<MaskItem> items = parseDateMask(mask);
    const QDateTime dt = dateTimeFromJulian(julian);
    const QDate d = dt.date();
    const QTime t = dt.time();
    bool fm = false;
    QString out;
    for (const MaskItem& it : items) {
        switch (it.elem) {
        case Elem::Literal: out += it.literal; break;
        // FM is a switch: it drops padding from here on, and a second FM in the same mask brings
        // it back.
        case Elem::FM: fm = !fm; break;
        case Elem::FX: break;
        case Elem::YYYY:
        case Elem::RRRR: out += pad(d.year(), 4, fm); break;
        case Elem::YYY: out += pad(d.year() % 1000, 3, fm); break;
        case Elem::YY:
        case Elem::RR: out += pad(d.year() % 100, 2, fm); break;
        case Elem::Y: out += QString::number(d.year() % 10); break;
        // Integer division groups the months in threes: August gives (8 - 1) / 3 + 1 = 3.
        case Elem::Q: out += QString::number((d.month() - 1) / 3 + 1); break;
        case Elem::MM: out += pad(d.month(), 2, fm); break;
        case Elem::MONTH: {
            QString name = withCase(QString::fromLatin1(kMonths[d.month() - 1]), it.literal);
            // Full names are filled with blanks to nine characters, the length of SEPTEMBER and
            // WEDNESDAY, so that columns line up unless FM is on.
            out += fm ? name : name.leftJustified(9);
            break;
        }
        case Elem::MON: out += withCase(QString::fromLatin1(kMonths[d.month() - 1]).left(3), it.literal); break;
        case Elem::DD: out += pad(d.day(), 2, fm); break;
        case Elem::DDD: out += pad(d.dayOfYear(), 3, fm); break;
        // Qt counts Monday as 1 and Sunday as 7. The remainder by 7 turns Sunday into 0, so the
        // printed number runs from 1 for Sunday to 7 for Saturday; kDays is indexed by the same
        // remainder.
        case Elem::D: out += QString::number(d.dayOfWeek() % 7 + 1); break;
        case Elem::DAY: {
            QString name = withCase(QString::fromLatin1(kDays[d.dayOfWeek() % 7]), it.literal);
            out += fm ? name : name.leftJustified(9);
            break;
        }
        case Elem::DY: out += withCase(QString::fromLatin1(kDays[d.dayOfWeek() % 7]).left(3), it.literal); break;
        case Elem::HH24: out += pad(t.hour(), 2, fm); break;
        // Hours 0 and 12 both print as 12, and 15 prints as 3.
        case Elem::HH12: out += pad(t.hour() % 12 == 0 ? 12 : t.hour() % 12, 2, fm); break;
        case Elem::MI: out += pad(t.minute(), 2, fm); break;
        case Elem::SS: out += pad(t.second(), 2, fm); break;
        case Elem::FF: {
            // Milliseconds are widened to nine digits and then cut to the precision asked for: 45
            // ms becomes "045000000", so FF prints "045000" and FF2 prints "04".
            const QString ms = QString::number(t.msec()).rightJustified(3, u'0') + QStringLiteral("000000");
            out += ms.left(it.ffDigits);
            break;
        }
        case Elem::AM: {
            // The hour chooses between AM and PM; the mask gives just the style. At 9 o'clock the
            // mask "P.M." prints "A.M." and "pm" prints "am".
            QString s = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            if (it.literal.contains(u'.'))
                s = s.left(1) + QLatin1Char('.') + s.mid(1) + QLatin1Char('.');
            out += it.literal[0].isUpper() ? s : s.toLower();
            break;
        }
        case Elem::J: out += QString::number(d.toJulianDay()); break;
        }
    }
    return out;
}

// Reads text along the mask into separate fields, then checks them together and builds the date,
// because elements may come in any order. Under "DD/MM/RR" the text "25/12/23" fills day 25, month
// 12 and year 2023 and returns 2460303.5, midnight of that day.
double parseDate(const QString& textIn, const QString& maskIn, const NlsSettings& nls) {
    const QString mask = maskIn.isEmpty() ? nls.dateFormat : maskIn;
    const QVector<MaskItem> items = parseDateMask(mask);
    const QString text = textIn;
    const QDate today = QDate::currentDate();
    // Defaults for elements that are not read: the current year and month, the first day,
    // midnight. The text "10:30" under "HH24:MI" is thus 10:30 on the first of the current month.
    int year = today.year(), month = today.month(), day = 1, hour = 0, minute = 0, second = 0, msec = 0;
    int dayOfYear = -1;
    bool pm = false, hasAmPm = false, hour12 = false;
    int i = 0;
    const int n = int(text.size());
    auto skipSpaces = [&]() {
        while (i < n && text[i].isSpace())
            ++i;
    };
    // Reads at most maxWidth digits, so "20240115" divides properly under "YYYYMMDD". It returns
    // the digit count with the value, since year and fraction elements need to know how much was
    // written. A sign is taken just for widths of four or more; in a narrower field it raises
    // ORA-01858, as does a field without digits.
    auto number = [&](int maxWidth) {
        skipSpaces();
        int v = 0, digits = 0;
        bool neg = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+') && maxWidth >= 4) {
            neg = text[i] == u'-';
            ++i;
        }
        while (i < n && digits < maxWidth && text[i].isDigit()) {
            v = v * 10 + text[i].digitValue();
            ++i;
            ++digits;
        }
        if (digits == 0)
            raiseOra(1858, QStringLiteral("a non-numeric character was found where a numeric was expected"));
        return std::pair<int, int>(neg ? -v : v, digits);
    };
    // Finds the longest full name or prefix that the text starts with, in both lists, and steps
    // over it. The longest must win: taking "MAR" from "MARCH" would leave "CH" behind. Returns
    // the index, or -1 with no name consumed. alt may be null.
    auto name = [&](const char* const* names, int count, int prefix, const char* const* alt) {
        skipSpaces();
        const QString rest = text.mid(i).toUpper();
        int best = -1, bestLen = 0;
        for (int k = 0; k < count; ++k) {
            for (const char* const* list : {names, alt}) {
                if (!list)
                    continue;
                const QString full = QString::fromUtf8(list[k]);
                for (const QString& cand : {full, full.left(prefix)}) {
                    if (cand.size() > bestLen && rest.startsWith(cand)) {
                        best = k;
                        bestLen = int(cand.size());
                    }
                }
            }
        }
        if (best >= 0)
            i += bestLen;
        return best;
    };
    for (int k = 0; k < items.size(); ++k) {
        const MaskItem& it = items[k];
        // These two change output layout and consume no text, so they are passed over before the
        // test for the end of the input.
        if (it.elem == Elem::FM || it.elem == Elem::FX)
            continue;
        if (i >= n) {
            skipSpaces();
            break;  // Oracle takes a shorter text: the missing elements keep their defaults
        }
        switch (it.elem) {
        case Elem::Literal: {
            // Punctuation is interchangeable, so "25-12-23" fits "DD/MM/RR". Punctuation may also
            // be absent where the text already has a letter or digit: in "251223" each "/" is
            // skipped without moving. A blank in the mask is optional too. Letters and digits of a
            // literal must match exactly, including case.
            for (QChar c : it.literal) {
                if (i < n && (text[i] == c || (!text[i].isLetterOrNumber() && !c.isLetterOrNumber())))
                    ++i;
                else if (c.isSpace())
                    continue;
                else if (i < n && text[i].isLetterOrNumber() && !c.isLetterOrNumber())
                    continue;
                else
                    raiseOra(1861, QStringLiteral("literal does not match format string"));
            }
            break;
        }
        case Elem::YYYY:
        case Elem::RRRR: {
            auto [v, digits] = number(4);
            // The digit count decides, not the value: "24" becomes 2024 and "99" becomes 1999,
            // while "0024" stays year 24.
            year = (digits <= 2 && it.elem == Elem::RRRR) ? (v < 50 ? 2000 + v : 1900 + v) : v;
            break;
        }
        // The shorter year forms take their missing leading digits from today's year. While the
        // year is 20xx, "99" under YY means 2099, whereas RR makes it 1999.
        case Elem::YYY: year = today.year() / 1000 * 1000 + number(3).first; break;
        case Elem::YY: year = today.year() / 100 * 100 + number(2).first; break;
        case Elem::Y: year = today.year() / 10 * 10 + number(1).first; break;
        case Elem::RR: {
            // Up to four digits are read although the element has two letters, so "2023" is
            // accepted under RR and kept as it is.
            auto [v, digits] = number(4);
            year = digits > 2 ? v : (v < 50 ? 2000 + v : 1900 + v);
            break;
        }
        case Elem::MM: month = number(2).first; break;
        case Elem::MON:
        case Elem::MONTH: {
            const int m = name(kMonths, 12, 3, kMonthsPt);
            if (m < 0)
                raiseOra(1843, QStringLiteral("not a valid month"));
            month = m + 1;
            break;
        }
        case Elem::DD: day = number(2).first; break;
        case Elem::DDD: dayOfYear = number(3).first; break;
        // A weekday, as number or name, is read past but not compared with the resulting date.
        case Elem::D: number(1); break;
        case Elem::DAY:
        case Elem::DY:
            if (name(kDays, 7, 3, nullptr) < 0)
                raiseOra(1846, QStringLiteral("not a valid day of the week"));
            break;
        case Elem::HH24:
            hour = number(2).first;
            if (hour > 23)
                raiseOra(1850, QStringLiteral("hour must be between 0 and 23"));
            break;
        case Elem::HH12:
            hour = number(2).first;
            // The conversion to 24 hours waits until the loop is over, because the AM/PM marker
            // may stand before or after the hour.
            hour12 = true;
            if (hour < 1 || hour > 12)
                raiseOra(1849, QStringLiteral("hour must be between 1 and 12"));
            break;
        case Elem::MI:
            minute = number(2).first;
            if (minute > 59)
                raiseOra(1851, QStringLiteral("minutes must be between 0 and 59"));
            break;
        case Elem::SS:
            second = number(2).first;
            if (second > 59)
                raiseOra(1852, QStringLiteral("seconds must be between 0 and 59"));
            break;
        case Elem::FF: {
            auto [v, digits] = number(9);
            // The digits are a fraction, so their count sets the scale: "5" gives 5 / 10^-2 = 500
            // ms and "123456" gives 123456 / 10^3 = 123 ms, with the finer part cut off.
            msec = int(v / std::pow(10.0, digits - 3));
            break;
        }
        case Elem::AM: {
            skipSpaces();
            // Four characters are enough for the longest form, "P.M."; the position then moves by
            // four or two to suit the form found. Either marker is accepted whichever of them the
            // mask names.
            const QString rest = text.mid(i, 4).toUpper();
            hasAmPm = true;
            if (rest.startsWith(QLatin1String("PM")) || rest.startsWith(QLatin1String("P.M.")))
                pm = true;
            else if (!(rest.startsWith(QLatin1String("AM")) || rest.startsWith(QLatin1String("A.M."))))
                raiseOra(1855, QStringLiteral("AM/A.M. or PM/P.M. required"));
            i += rest.startsWith(QLatin1String("A.M.")) || rest.startsWith(QLatin1String("P.M.")) ? 4 : 2;
            break;
        }
        case Elem::J: {
            // A Julian day sets year, month and day at once, replacing what earlier elements gave.
            auto [v, digits] = number(7);
            Q_UNUSED(digits);
            const QDate jd = QDate::fromJulianDay(v);
            year = jd.year();
            month = jd.month();
            day = jd.day();
            break;
        }
        case Elem::Q:
        case Elem::FM:
        case Elem::FX: break;
        }
    }
    // Blanks at the end are accepted; other text left after the last mask element raises
    // ORA-01830.
    skipSpaces();
    if (i < n)
        raiseOra(1830, QStringLiteral("date format picture ends before converting entire input string"));
    // The remainder makes 12 AM hour 0 and 12 PM hour 12; 3 PM becomes 15. Without a marker the
    // hour stays as read, and after HH24 the marker has no effect.
    if (hour12 && hasAmPm)
        hour = (hour % 12) + (pm ? 12 : 0);
    // The range checks run in this order because the day check below builds a QDate from year and
    // month, which must be valid by then. QDate has no year 0.
    if (year == 0 || year < -4713 || year > 9999)
        raiseOra(1841, QStringLiteral("(full) year must be between -4713 and +9999, and not be 0"));
    if (month < 1 || month > 12)
        raiseOra(1843, QStringLiteral("not a valid month"));
    QDate date;
    // A day of the year takes precedence over month and day. Day 60 of 2024 is 29 February; day
    // 366 of 2023 falls in 2024, and the changed year reveals the error.
    if (dayOfYear > 0) {
        date = QDate(year, 1, 1).addDays(dayOfYear - 1);
        if (date.year() != year)
            raiseOra(1848, QStringLiteral("day of year must be between 1 and 365 (366 for leap year)"));
    } else {
        // The limit is the real length of that month, so 31 April raises ORA-01847, and so does 29
        // February outside a leap year.
        if (day < 1 || day > QDate(year, month, 1).daysInMonth())
            raiseOra(1847, QStringLiteral("day of month must be between 1 and last day of month"));
        date = QDate(year, month, day);
    }
    return julianFromDateTime(QDateTime(date, QTime(hour, minute, second, msec)));
}

namespace {

// Writes a plain decimal without exponent from Qt's shortest round-trip form.
QString plainDecimal(double v) {
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 comes out as 0.3. The code below is
    // needed just for values that this form writes with an exponent.
    QString s = QString::number(v, 'g', 15);
    const int e = int(s.indexOf(u'e'));
    if (e < 0)
        return s;
    const int exp = s.mid(e + 1).toInt();
    QString mant = s.left(e);
    bool neg = mant.startsWith(u'-');
    if (neg)
        mant.remove(0, 1);
    QString digits = mant;
    digits.remove(u'.');
    const int intLen = int(mant.indexOf(u'.') < 0 ? mant.size() : mant.indexOf(u'.'));
    // Where the point falls within the bare digits. For 1.5e-07 the digits are "15" and point is 1
    // - 7 = -6, so six zeros go in front: 0.00000015. For 1.25e+20 point is 21, and 18 zeros
    // follow "125".
    const int point = intLen + exp;
    QString r;
    if (point <= 0)
        r = QStringLiteral("0.") + QString(-point, u'0') + digits;
    else if (point >= digits.size())
        r = digits + QString(point - int(digits.size()), u'0');
    else
        r = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    return neg ? QLatin1Char('-') + r : r;
}

}  // namespace

// Picks the shortest suitable path: infinities become "~" or "-~", moderate whole numbers print as
// integers, other values print as plain decimals if that stays within 40 characters, and the rest
// use an exponent.
QString numberText(double value) {
    if (std::isnan(value) || std::isinf(value))
        return value > 0 ? QStringLiteral("~") : QStringLiteral("-~");
    // Going through an integer avoids an exponent and also prints a negative zero as "0".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    QString s;
    const double a = std::fabs(value);
    if (a >= 1e-30 && a < 1e38) {
        s = plainDecimal(value);
        // A very small value with many digits can pass the range test and still be too long;
        // clearing s sends it to the exponent form below.
        if (s.size() > 40)
            s = QString();
    }
    if (s.isEmpty()) {
        s = QString::number(value, 'E', 14);
        // trim mantissa zeros: 1.00000000000000E+20 -> 1E+20
        const int e = int(s.indexOf(u'E'));
        QString mant = s.left(e), exp = s.mid(e + 1);
        if (mant.contains(u'.')) {
            while (mant.endsWith(u'0'))
                mant.chop(1);
            if (mant.endsWith(u'.'))
                mant.chop(1);
        }
        const QChar sign = exp[0];
        exp = exp.mid(1);
        // The exponent keeps at least two digits, so 1e38 ends as "1E+38".
        while (exp.size() > 2 && exp.startsWith(u'0'))
            exp.remove(0, 1);
        s = mant + QLatin1Char('E') + sign + exp;
        return s;
    }
    // The zero before the point is dropped: 0.5 gives ".5" and -0.5 gives "-.5".
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

// Changes one setting from "KEY = value", with or without single quotes around the value. Text
// without "=" and unknown keys are ignored without an error. Only the key is put in upper case;
// the value keeps its case, because a date mask depends on it.
void applyNlsParameter(const QString& parameter, NlsSettings& nls) {
    const int eq = int(parameter.indexOf(u'='));
    if (eq < 0)
        return;
    const QString key = parameter.left(eq).trimmed().toUpper();
    QString value = parameter.mid(eq + 1).trimmed();
    if (value.startsWith(u'\'') && value.endsWith(u'\'') && value.size() >= 2)
        value = value.mid(1, value.size() - 2);
    if (key == QLatin1String("NLS_NUMERIC_CHARACTERS")) {
        // Exactly two different characters are needed, the decimal one first: ",." makes the comma
        // the decimal mark and the point the group mark. Equal marks could not be told apart when
        // a number is read.
        if (value.size() != 2 || value[0] == value[1])
            raiseOra(12705, QStringLiteral("Cannot access NLS data files or invalid environment specified"));
        nls.decimal = value[0];
        nls.group = value[1];
    } else if (key == QLatin1String("NLS_DATE_FORMAT")) {
        nls.dateFormat = value;
    }
}

// Strips the modifiers from the mask, counts its digit positions, rounds the value, fills the
// positions from right to left and finally places sign and dollar. For 1234.5 under "9G999D00"
// with default settings the result is " 1,234.50": nine characters, the first kept for a sign.
QString formatNumber(double value, const QString& maskIn, const NlsSettings& nls) {
    if (maskIn.isEmpty())
        return numberText(value);
    QString mask = maskIn.toUpper();
    bool fm = false, leadingSign = false, trailingSign = false, dollar = false;
    // Modifiers are peeled off in a fixed order, FM, S, then "$" after the endings, each test
    // seeing what the last one left. "FMS$990" is accepted, but "$S990" leaves an S in the digit
    // part and raises ORA-01481.
    if (mask.startsWith(QLatin1String("FM"))) {
        fm = true;
        mask.remove(0, 2);
    }
    if (mask.startsWith(u'S')) {
        leadingSign = true;
        mask.remove(0, 1);
    }
    if (mask.endsWith(QLatin1String("MI"))) {
        trailingSign = true;
        mask.chop(2);
    } else if (mask.endsWith(u'S')) {
        trailingSign = true;
        mask.chop(1);
    }
    if (mask.startsWith(u'$')) {
        dollar = true;
        mask.remove(0, 1);
    }
    int point = -1;
    int intPositions = 0, decPositions = 0;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'9' || c == u'0') {
            if (point < 0)
                ++intPositions;
            else
                ++decPositions;
        } else if (c == u'.' || c == u'D') {
            // A mask may hold one point, and group marks may stand just before it.
            if (point >= 0)
                raiseOra(1481, QStringLiteral("invalid number format model"));
            point = i;
        } else if (c == u',' || c == u'G') {
            if (point >= 0)
                raiseOra(1481, QStringLiteral("invalid number format model"));
        } else {
            raiseOra(1481, QStringLiteral("invalid number format model"));
        }
    }
    // Measured on the stripped mask: one more place for the sign and one for the dollar.
    const int width = int(mask.size()) + 1 + (dollar ? 1 : 0);
    // A value that rounds to zero loses its minus: with two decimals the threshold is 0.005, so
    // -0.004 prints as a plain zero.
    const bool negative = value < 0 && std::fabs(value) >= 0.5 * std::pow(10.0, -decPositions);
    // Rounding comes before the overflow test, because it can add a digit: 99.99 under "99.9"
    // becomes 100.0, no longer fits two integer positions and returns "#####".
    const QString fixed = QString::number(std::fabs(value), 'f', decPositions);
    QString intDigits = fixed.section(u'.', 0, 0);
    const QString decDigits = decPositions > 0 ? fixed.section(u'.', 1, 1) : QString();
    // A lone zero is dropped so that "9" positions remain blank: 0.5 under "99.9" shows ".5",
    // while "90.9" shows "0.5".
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    if (intDigits.size() > intPositions)
        return QString(width, u'#');
    // From the first "0" of the mask rightwards, integer positions without a digit print a zero:
    // 42 under "00999" gives 00042.
    const int firstZero = int(mask.indexOf(u'0'));
    // integer part, right to left
    QString intOut;
    int digit = int(intDigits.size()) - 1;
    const int intEnd = point < 0 ? int(mask.size()) : point;
    bool anyDigit = false;
    QVector<QChar> chars(intEnd, u' ');
    for (int i = intEnd - 1; i >= 0; --i) {
        const QChar c = mask[i];
        if (c == u'9' || c == u'0') {
            if (digit >= 0) {
                chars[i] = intDigits[digit--];
                anyDigit = true;
            } else if (firstZero >= 0 && i >= firstZero) {
                chars[i] = u'0';
                anyDigit = true;
            } else
                chars[i] = u' ';
        } else {
            // Whether a separator prints depends on a digit to its left, which this pass has not
            // reached yet, so a marker holds the place.
            chars[i] = QChar(u'\x01');  // group separator, decided below
        }
    }
    // Zero under a mask of nines without decimals would otherwise be all blank, so the last
    // position gets a "0".
    if (!anyDigit && decPositions == 0 && intEnd > 0) {
        for (int i = intEnd - 1; i >= 0; --i)
            if (mask[i] == u'9' || mask[i] == u'0') {
                chars[i] = u'0';
                break;
            }
    }
    bool seenDigit = false;
    for (int i = 0; i < intEnd; ++i) {
        // Separators before the first digit turn into blanks: 42 under "9,999" shows no comma. G
        // takes the mark from the settings, a comma stays a comma.
        if (chars[i] == QChar(u'\x01'))
            chars[i] = seenDigit ? (mask[i] == u'G' ? nls.group : u',') : u' ';
        else if (chars[i] != u' ')
            seenDigit = true;
        intOut += chars[i];
    }
    QString decOut;
    if (point >= 0) {
        decOut = decDigits;
        if (fm) {
            int k = int(decOut.size());
            int maskPos = int(mask.size()) - 1;
            // FM removes trailing zeros that stand under a "9" and stops at a "0" in the mask: 1.5
            // gives "1.5" under "FM9.999" but "1.500" under "FM9.990".
            while (k > 0 && decOut[k - 1] == u'0' && mask[maskPos] == u'9') {
                --k;
                --maskPos;
            }
            decOut.truncate(k);
        }
        decOut.prepend(mask[point] == u'D' ? nls.decimal : u'.');
    }
    QString body = intOut + decOut;
    // the sign sits just before the first printed character
    int first = 0;
    while (first < body.size() && body[first] == u' ')
        ++first;
    QString signText;
    // A leading S prints a sign for both signs. Without a sign modifier a positive number gets a
    // blank in that place, which FM removes.
    if (leadingSign)
        signText = negative ? QStringLiteral("-") : QStringLiteral("+");
    else if (!trailingSign)
        signText = negative ? QStringLiteral("-") : (fm ? QString() : QStringLiteral(" "));
    if (dollar)
        signText += QLatin1Char('$');
    body.insert(first, signText);
    if (trailingSign && !leadingSign)
        body += negative ? QStringLiteral("-") : (fm ? QString() : QStringLiteral(" "));
    if (fm)
        return body.trimmed();
    return body.rightJustified(width, u' ');
}

// The mask is not matched position by position; it just tells which marks to remove or replace.
// What is left must then be a plain number literal, or ORA-01722 is raised.
double parseNumber(const QString& textIn, const QString& mask, const NlsSettings& nls) {
    QString text = textIn.trimmed();
    if (!mask.isEmpty()) {
        const QString m = mask.toUpper();
        // Group marks must go before the decimal mark becomes a point. With "," as decimal and "."
        // as group, "1.234,56" becomes "1234,56" and then "1234.56"; in the other order the new
        // point would be removed as well.
        if (m.contains(u'G'))
            text.remove(nls.group);
        if (m.contains(u','))
            text.remove(u',');
        if (m.contains(u'D'))
            text.replace(nls.decimal, u'.');
        text.remove(u'$');
        // A minus at the end moves to the front, so "42-" reads as -42.
        if (text.endsWith(u'-')) {
            text.chop(1);
            text.prepend(u'-');
        }
        text = text.trimmed();
    }
    // Oracle's number literal: sign, digits, one point, an optional exponent.
    int i = 0;
    const int n = int(text.size());
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    while (i < n && text[i].isDigit()) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit()) {
            ++i;
            ++digits;
        }
    }
    if (digits > 0 && i < n && (text[i] == u'e' || text[i] == u'E')) {
        int k = i + 1;
        if (k < n && (text[k] == u'+' || text[k] == u'-'))
            ++k;
        int ed = 0;
        while (k < n && text[k].isDigit()) {
            ++k;
            ++ed;
        }
        // The exponent is consumed only when it has digits; "1e" leaves the position at the "e"
        // and fails the test below.
        if (ed > 0)
            i = k;
    }
    if (digits == 0 || i != n)
        raiseOra(1722, QStringLiteral("invalid number"));
    return text.toDouble();
}

}  // namespace oracle
