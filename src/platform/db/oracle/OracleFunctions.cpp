/*
 * Adds a set of ora_ functions to a SQLite connection, so that SQL run there gets Oracle's
 * treatment of NULL, empty text, dates and numbers. A call enters through guarded, its arguments
 * are read by helpers such as textOf, numberOf and dateOf, and the answer usually leaves through
 * resultText or resultNumber. Dates travel as Julian day numbers. User name, NLS settings and the
 * last sequence values live in one Session per installation, reached through SQLite's user data
 * pointer. installFunctions has to run before setSessionUser, which works by calling one of these
 * functions.
 */
#include "platform/db/oracle/OracleFunctions.h"

#include <cmath>
#include <functional>

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <sqlite3.h>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exception.h"
#include "platform/db/oracle/OracleError.h"
#include "platform/db/oracle/OracleFormat.h"

namespace oracle {

namespace {

// State shared by the functions of one connection. currval is keyed by the upper-case sequence
// name and holds the values this session has drawn with fNextval.
struct Session {
    QString user = QStringLiteral("KEVRA");
    NlsSettings nls;
    QHash<QString, qint64> currval;
};

using Args = sqlite3_value**;

bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// Numbers become text in Oracle's form, so 0.5 joins or compares as ".5". NULL gives a null
// QString, which callers cannot tell from empty text by its content.
QString textOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return QString();
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberText(sqlite3_value_double(v));
    default: {
        // The text is fetched before its size because the first call may convert the value to
        // UTF-16, and the size must be that of the converted text. It is in bytes, hence the
        // division by two.
        const void* p = sqlite3_value_text16(v);
        return QString::fromUtf16(static_cast<const char16_t*>(p), sqlite3_value_bytes16(v) / 2);
    }
    }
}

// Text is parsed without a mask, so the decimal mark here is a point whatever the session settings
// say. NULL would arrive as empty text and raise ORA-01722, which is why callers test for NULL
// first.
double numberOf(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    default: return parseNumber(textOf(v), QString(), NlsSettings());
    }
}

// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2.
qint64 intOf(sqlite3_value* v) {
    return qint64(std::trunc(numberOf(v)));
}

// The length passed to SQLite is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes SQLite take
// its own copy, as the string is usually a temporary that is gone after the call.
void resultText(sqlite3_context* ctx, const QString& s) {
    // Oracle keeps no empty strings.
    if (s.isEmpty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// Whole results go back as integers, so that 6 / 2 yields 3 and not 3.0. The limit lies just below
// 2^53, up to which a double holds integers exactly. NaN becomes NULL.
void resultNumber(sqlite3_context* ctx, double v) {
    if (std::isnan(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (v == std::floor(v) && std::fabs(v) < 9.0e15)
        sqlite3_result_int64(ctx, qint64(v));
    else
        sqlite3_result_double(ctx, v);
}

// Valid just inside functions registered with the Session as their user data, as those in the
// table of installFunctions are.
Session& session(sqlite3_context* ctx) {
    return *static_cast<Session*>(sqlite3_user_data(ctx));
}

using Impl = void (*)(sqlite3_context*, int, Args);

// Wraps an implementation in a function that SQLite can call. SQLite is C code and no exception
// may pass through it, so each one caught here becomes the error of the SQL statement, with the
// message unchanged. F is a template argument because SQLite needs a plain function pointer for
// each implementation.
template <Impl F>
void guarded(sqlite3_context* ctx, int argc, Args argv) {
    try {
        F(ctx, argc, argv);
    } catch (const Exception& e) {
        const QByteArray m = e.Message.toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// Looks at no more than the first upto arguments, and at fewer when the call has fewer, so it also
// suits functions with optional arguments.
bool anyNull(int argc, Args argv, int upto) {
    for (int i = 0; i < argc && i < upto; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

// ---- conversions ----

void fNum(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    // Numbers pass through untouched, which keeps large integers exact; they would lose digits on
    // a trip through double.
    const int t = sqlite3_value_type(a[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return sqlite3_result_value(ctx, a[0]);
    resultNumber(ctx, numberOf(a[0]));
}

// Unlike fNum this sends numbers through resultNumber too, so a real 5.0 comes back as the integer
// 5.
void fNumber(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    resultNumber(ctx, numberOf(a[0]));
}

// Divides in floating point, so 7 / 2 is 3.5 where SQLite's own integer division gives 3. The NULL
// test comes first: NULL divided by zero is NULL, not ORA-01476.
void fDiv(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(ctx);
    const double d = numberOf(a[1]);
    if (d == 0)
        raiseOra(1476, QStringLiteral("divisor is equal to zero"));
    resultNumber(ctx, numberOf(a[0]) / d);
}

void fText(sqlite3_context* ctx, int, Args a) {
    resultText(ctx, textOf(a[0]));
}

// NULL adds nothing to the text, unlike SQLite's || operator, which would make the whole result
// NULL. The result is NULL only when all parts are empty.
void fConcat(sqlite3_context* ctx, int argc, Args a) {
    QString s;
    for (int i = 0; i < argc; ++i)
        s += textOf(a[i]);
    resultText(ctx, s);
}

// Compares s from si with the pattern p from pi, case-sensitively. Plain characters and "_"
// advance in the loop; each run of "%" tries the rest of the pattern at every later position by
// recursion. Past a depth of 64 the answer is no match, which bounds the recursion.
bool likeMatch(const QString& s, int si, const QString& p, int pi, QChar esc, int depth) {
    if (depth > 64)
        return false;
    while (pi < p.size()) {
        QChar c = p[pi];
        // The character after the escape is compared literally: with "!" as escape, "10!%" matches
        // just "10%". An escape at the very end of the pattern counts as an ordinary character.
        if (!esc.isNull() && c == esc && pi + 1 < p.size()) {
            if (si >= s.size() || s[si] != p[pi + 1])
                return false;
            si++;
            pi += 2;
            continue;
        }
        if (c == u'%') {
            // Neighbouring "%" signs act as one, which saves a level of recursion for each. If
            // nothing follows them, the rest of the text matches whatever it is.
            while (pi < p.size() && p[pi] == u'%')
                ++pi;
            if (pi == p.size())
                return true;
            for (int k = si; k <= s.size(); ++k)
                if (likeMatch(s, k, p, pi, esc, depth + 1))
                    return true;
            return false;
        }
        if (si >= s.size())
            return false;
        if (c != u'_' && c != s[si])
            return false;
        ++si;
        ++pi;
    }
    // The pattern is used up, so the text must be too: "AB" does not match "A".
    return si == s.size();
}

void fLike(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]) || isNull(a[1]))
        return sqlite3_result_null(ctx);
    QChar esc;
    // A NULL escape means no escape character. Given as text, it must be exactly one character
    // long.
    if (argc > 2 && !isNull(a[2])) {
        const QString e = textOf(a[2]);
        if (e.size() != 1)
            raiseOra(1425, QStringLiteral("escape character must be character string of length 1"));
        esc = e[0];
    }
    sqlite3_result_int(ctx, likeMatch(textOf(a[0]), 0, textOf(a[1]), 0, esc, 0) ? 1 : 0);
}

// ---- session ----

double nowJulian(bool fraction) {
    // Without the fraction the milliseconds are taken off, so that the date holds whole seconds.
    QDateTime now = CurrentDateTime();
    if (!fraction)
        now = now.addMSecs(-now.time().msec());
    return julianFromDateTime(now);
}

void fSysdate(sqlite3_context* ctx, int, Args) {
    sqlite3_result_double(ctx, nowJulian(false));
}
void fSystimestamp(sqlite3_context* ctx, int, Args) {
    sqlite3_result_double(ctx, nowJulian(true));
}
void fUser(sqlite3_context* ctx, int, Args) {
    resultText(ctx, session(ctx).user);
}

void fSessionTimeZone(sqlite3_context* ctx, int, Args) {
    // The offset is in minutes. The sign is set apart and the absolute value divided, so -210
    // gives "-03:30"; dividing the negative number would put a minus into both parts.
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    const int a = std::abs(offset);
    resultText(ctx, QStringLiteral("%1%2:%3")
                        .arg(QString(QChar(offset < 0 ? u'-' : u'+')))
                        .arg(a / 60, 2, 10, QLatin1Char('0'))
                        .arg(a % 60, 2, 10, QLatin1Char('0')));
}

// USER sets the name that fUser returns; any other key is handed on as an NLS parameter. The
// quotes added around the value protect blanks at its ends, because applyNlsParameter trims first
// and removes quotes afterwards. Keys unknown there change nothing, and the result is still 1.
void fSessionSet(sqlite3_context* ctx, int, Args a) {
    Session& s = session(ctx);
    const QString key = textOf(a[0]).toUpper();
    const QString value = textOf(a[1]);
    if (key == QLatin1String("USER"))
        s.user = value;
    else
        applyNlsParameter(key + QStringLiteral("='") + value + QLatin1Char('\''), s.nls);
    sqlite3_result_int(ctx, 1);
}

// Works on a copy, so an NLS argument of one call does not alter the session. A missing or NULL
// argument leaves the session's settings.
NlsSettings nlsFor(sqlite3_context* ctx, int argc, Args a, int index) {
    NlsSettings nls = session(ctx).nls;
    if (argc > index && !isNull(a[index]))
        applyNlsParameter(textOf(a[index]), nls);
    return nls;
}

// ---- dates ----

double dateOf(sqlite3_value* v, const NlsSettings& nls) {
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        return parseDate(textOf(v), QString(), nls);
    return numberOf(v);
}

void fToCharDate(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const NlsSettings nls = nlsFor(ctx, argc, a, 2);
    // Text is returned as it is and the mask does not apply to it.
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT)
        return resultText(ctx, textOf(a[0]));
    resultText(ctx, formatDate(numberOf(a[0]), argc > 1 ? textOf(a[1]) : QString(), nls));
}

void fToCharNum(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const QString mask = argc > 1 ? textOf(a[1]) : QString();
    // Text without a mask is passed on unread. With a mask it is converted to a number first and
    // raises ORA-01722 if it is none.
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT && mask.isEmpty())
        return resultText(ctx, textOf(a[0]));
    resultText(ctx, formatNumber(numberOf(a[0]), mask, nlsFor(ctx, argc, a, 2)));
}

void fToDate(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const int t = sqlite3_value_type(a[0]);
    const NlsSettings nls = nlsFor(ctx, argc, a, 2);
    // A number without a mask is taken to be a date already. With a mask it is turned into text
    // and parsed, so 20240115 with "YYYYMMDD" gives 15 January 2024.
    if ((t == SQLITE_FLOAT || t == SQLITE_INTEGER) && (argc < 2 || isNull(a[1])))
        return sqlite3_result_value(ctx, a[0]);
    sqlite3_result_double(ctx, parseDate(textOf(a[0]), argc > 1 ? textOf(a[1]) : QString(), nls));
}

void fToNumber(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const int t = sqlite3_value_type(a[0]);
    // A value that is already a number is returned whatever the mask says; the mask matters just
    // for text.
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return sqlite3_result_value(ctx, a[0]);
    resultNumber(ctx, parseNumber(textOf(a[0]), argc > 1 ? textOf(a[1]) : QString(), nlsFor(ctx, argc, a, 2)));
}

QDate dateFromJulian(double j) {
    return dateTimeFromJulian(j).date();
}
// Midnight at the start of the day, half a day below the number QDate uses.
double julianOfDate(const QDate& d) {
    return double(d.toJulianDay()) - 0.5;
}

// Finds the first moment of the unit named by the format and drops all that is finer. No format
// means the day. An unknown format raises ORA-01898, and raiseOra does not return, so no value is
// needed at the end.
double truncDate(double j, const QString& fmtIn) {
    const QString fmt = fmtIn.isEmpty() ? QStringLiteral("DD") : fmtIn.toUpper();
    const QDateTime dt = dateTimeFromJulian(j);
    const QDate d = dt.date();
    if (fmt == QLatin1String("DD") || fmt == QLatin1String("DDD") || fmt == QLatin1String("J"))
        return julianOfDate(d);
    if (fmt == QLatin1String("MM") || fmt == QLatin1String("MON") || fmt == QLatin1String("MONTH"))
        return julianOfDate(QDate(d.year(), d.month(), 1));
    if (fmt == QLatin1String("YYYY") || fmt == QLatin1String("YEAR") || fmt == QLatin1String("YY") ||
        fmt == QLatin1String("RRRR") || fmt == QLatin1String("RR") || fmt == QLatin1String("Y"))
        return julianOfDate(QDate(d.year(), 1, 1));
    // First month of the quarter: August gives (8 - 1) / 3 * 3 + 1 = 7, hence 1 July.
    if (fmt == QLatin1String("Q"))
        return julianOfDate(QDate(d.year(), (d.month() - 1) / 3 * 3 + 1, 1));
    // Weeks start on Sunday. Qt's Sunday is 7, whose remainder is 0, so a Sunday stays where it
    // is; a Wednesday goes back three days.
    if (fmt == QLatin1String("D") || fmt == QLatin1String("DY") || fmt == QLatin1String("DAY"))
        return julianOfDate(d.addDays(-(d.dayOfWeek() % 7)));
    if (fmt == QLatin1String("HH") || fmt == QLatin1String("HH24") || fmt == QLatin1String("HH12"))
        return julianFromDateTime(QDateTime(d, QTime(dt.time().hour(), 0)));
    if (fmt == QLatin1String("MI"))
        return julianFromDateTime(QDateTime(d, QTime(dt.time().hour(), dt.time().minute())));
    raiseOra(1898, QStringLiteral("too many precision specifiers"));
}

void fTruncDate(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, truncDate(dateOf(a[0], session(ctx).nls), argc > 1 ? textOf(a[1]) : QString()));
}

void fRoundDate(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const QString fmt = argc > 1 ? textOf(a[1]).toUpper() : QString();
    const double j = dateOf(a[0], session(ctx).nls);
    // Adding half a day before cutting rounds to the nearest midnight: 11:59 stays on its day and
    // 12:00 moves to the next.
    if (fmt.isEmpty() || fmt == QLatin1String("DD"))
        return sqlite3_result_double(ctx, truncDate(j + 0.5, QString()));
    const QDate d = dateFromJulian(j);
    if (fmt.startsWith(QLatin1String("MM")) || fmt.startsWith(QLatin1String("MON"))) {
        const QDate first(d.year(), d.month(), 1);
        // The 16th is the first day that rounds up to the next month, in short months as well.
        // Years turn in the same way from July on. The time of day plays no part in either.
        return sqlite3_result_double(ctx, julianOfDate(d.day() >= 16 ? first.addMonths(1) : first));
    }
    if (fmt.startsWith(u'Y') || fmt.startsWith(u'R')) {
        const QDate first(d.year(), 1, 1);
        return sqlite3_result_double(ctx, julianOfDate(d.month() >= 7 ? first.addYears(1) : first));
    }
    sqlite3_result_double(ctx, truncDate(j, fmt));
}

// Adds whole months and keeps the time of day. addMonths shortens a day the target month does not
// have: 31 January 2024 plus one month is 29 February.
void fAddMonths(sqlite3_context* ctx, int, Args a) {
    if (anyNull(2, a, 2))
        return sqlite3_result_null(ctx);
    const double j = dateOf(a[0], session(ctx).nls);
    const QDateTime dt = dateTimeFromJulian(j);
    const QDate d = dt.date();
    QDate r = d.addMonths(int(intOf(a[1])));
    // the last day of a month stays the last day
    if (d.day() == d.daysInMonth())
        r = QDate(r.year(), r.month(), r.daysInMonth());
    sqlite3_result_double(ctx, julianFromDateTime(QDateTime(r, dt.time())));
}

void fLastDay(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const QDateTime dt = dateTimeFromJulian(dateOf(a[0], session(ctx).nls));
    const QDate d = dt.date();
    sqlite3_result_double(ctx, julianFromDateTime(QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), dt.time())));
}

// Equal days of the month, or two month ends, give a whole number and ignore the time: 31 March
// against 29 February 2024 is 1. Otherwise the difference in days, with the time of day, counts as
// a fraction of a 31-day month: 15 March against 1 February, both at midnight, is 1 + 14 / 31.
void fMonthsBetween(sqlite3_context* ctx, int, Args a) {
    if (anyNull(2, a, 2))
        return sqlite3_result_null(ctx);
    const QDateTime x = dateTimeFromJulian(dateOf(a[0], session(ctx).nls)),
                    y = dateTimeFromJulian(dateOf(a[1], session(ctx).nls));
    const QDate d1 = x.date(), d2 = y.date();
    double months = (d1.year() - d2.year()) * 12 + (d1.month() - d2.month());
    const bool bothLast = d1.day() == d1.daysInMonth() && d2.day() == d2.daysInMonth();
    if (d1.day() != d2.day() && !bothLast) {
        const double s1 = d1.day() + x.time().msecsSinceStartOfDay() / 86400000.0;
        const double s2 = d2.day() + y.time().msecsSinceStartOfDay() / 86400000.0;
        months += (s1 - s2) / 31.0;
    }
    resultNumber(ctx, months);
}

void fNextDay(sqlite3_context* ctx, int, Args a) {
    if (anyNull(2, a, 2))
        return sqlite3_result_null(ctx);
    const QDateTime dt = dateTimeFromJulian(dateOf(a[0], session(ctx).nls));
    const QString want = textOf(a[1]).trimmed().toUpper();
    static const char* const days[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
    int target = -1;
    for (int i = 0; i < 7; ++i) {
        const QString d = QString::fromLatin1(days[i]);
        // A name may be shortened to three letters or more. No two of the names share their first
        // three, so at most one can match.
        if (want.size() >= 3 && d.startsWith(want))
            target = i;
    }
    if (target < 0)
        raiseOra(1846, QStringLiteral("not a valid day of the week"));
    QDate d = dt.date();
    // Steps at least once, so the result is strictly later: asking for Monday on a Monday gives
    // the one a week on. The time of day is kept.
    do
        d = d.addDays(1);
    while (d.dayOfWeek() % 7 != target);
    sqlite3_result_double(ctx, julianFromDateTime(QDateTime(d, dt.time())));
}

// The first argument names the field and the second is the date, hence the NULL test on the
// second. An unknown field raises and does not return, so v is set whenever the end is reached.
void fExtract(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[1]))
        return sqlite3_result_null(ctx);
    const QString f = textOf(a[0]).toUpper();
    const QDateTime dt = dateTimeFromJulian(dateOf(a[1], session(ctx).nls));
    int v;
    if (f == QLatin1String("YEAR"))
        v = dt.date().year();
    else if (f == QLatin1String("MONTH"))
        v = dt.date().month();
    else if (f == QLatin1String("DAY"))
        v = dt.date().day();
    else if (f == QLatin1String("HOUR"))
        v = dt.time().hour();
    else if (f == QLatin1String("MINUTE"))
        v = dt.time().minute();
    else if (f == QLatin1String("SECOND"))
        v = dt.time().second();
    else
        raiseOra(907, QStringLiteral("missing right parenthesis"));
    sqlite3_result_int(ctx, v);
}

// ---- numbers ----

double roundHalfAway(double v, int places) {
    // A negative count of places rounds left of the point: 1234 with -2 scales to 12.34, rounds to
    // 12 and returns 1200. The nudge applied below is relative to the size: 1.005 * 100 comes out
    // slightly under 100.5 in binary, and the nudge lifts it so that the result is 1.01.
    const double f = std::pow(10.0, places);
    const double x = v * f;
    // absorb binary noise so 2.675 rounds as the decimal it is written as
    return std::round(x + std::copysign(std::fabs(x) * 1e-14, x)) / f;
}

void fTrunc(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]) || (argc > 1 && isNull(a[1]) && false))
        return sqlite3_result_null(ctx);
    const double v = numberOf(a[0]);
    // A NULL count of places is read as zero instead of making the result NULL; fRound does the
    // same.
    const int p = argc > 1 && !isNull(a[1]) ? int(intOf(a[1])) : 0;
    const double f = std::pow(10.0, p);
    // Truncation needs the same nudge as rounding: 0.29 * 100 is 28.999999999999996 in binary and
    // would be cut to 28, giving 0.28.
    const double x = v * f;
    resultNumber(ctx, std::trunc(x + std::copysign(std::fabs(x) * 1e-14, x)) / f);
}

void fRound(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    resultNumber(ctx, roundHalfAway(numberOf(a[0]), argc > 1 && !isNull(a[1]) ? int(intOf(a[1])) : 0));
}

// Turns a function from double to double into an SQL function: NULL gives NULL, and text is
// converted first. Op is a template argument, so each use is a separate function that guarded can
// wrap.
template <double (*Op)(double)>
void unaryMath(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    resultNumber(ctx, Op(numberOf(a[0])));
}

double signOf(double v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
double absOf(double v) {
    return std::fabs(v);
}
double ceilOf(double v) {
    return std::ceil(v);
}
double floorOf(double v) {
    return std::floor(v);
}
// The negative case must raise here; the NaN from std::sqrt would quietly become NULL in
// resultNumber.
double sqrtOf(double v) {
    if (v < 0)
        raiseOra(1428, QStringLiteral("argument '%1' is out of range").arg(numberText(v)));
    return std::sqrt(v);
}

// The result has the sign of the dividend: -7 and 3 give -7 + 6 = -1. A zero divisor returns the
// dividend and raises nothing.
void fMod(sqlite3_context* ctx, int, Args a) {
    if (anyNull(2, a, 2))
        return sqlite3_result_null(ctx);
    const double m = numberOf(a[0]), n = numberOf(a[1]);
    if (n == 0)
        return resultNumber(ctx, m);
    resultNumber(ctx, m - n * std::trunc(m / n));
}

void fPower(sqlite3_context* ctx, int, Args a) {
    if (anyNull(2, a, 2))
        return sqlite3_result_null(ctx);
    resultNumber(ctx, std::pow(numberOf(a[0]), numberOf(a[1])));
}

// ---- text ----

void fSubstr(sqlite3_context* ctx, int argc, Args a) {
    // Any NULL among text, start and length makes the result NULL; an absent length means up to
    // the end.
    if (anyNull(argc, a, 3))
        return sqlite3_result_null(ctx);
    const QString s = textOf(a[0]);
    qint64 start = intOf(a[1]);
    const int n = int(s.size());
    if (start == 0)
        start = 1;
    // A negative start counts from the end: -3 in "ABCDE" becomes 5 - 3 + 1 = 3 and gives "CDE". A
    // start that still lies outside the text gives NULL.
    if (start < 0)
        start = n + start + 1;
    if (start < 1 || start > n)
        return sqlite3_result_null(ctx);
    qint64 len = argc > 2 ? intOf(a[2]) : n;
    if (len < 1)
        return sqlite3_result_null(ctx);
    // The length is limited to that of the text before the cast, so a huge one cannot overflow
    // int.
    resultText(ctx, s.mid(int(start - 1), int(std::min<qint64>(len, n))));
}

// Returns the one-based position of the occ-th match, or 0 if there is none. A negative start
// searches backwards from that many characters before the end, yet the position is still counted
// from the front.
void fInstr(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 4))
        return sqlite3_result_null(ctx);
    const QString s = textOf(a[0]), sub = textOf(a[1]);
    const qint64 pos = argc > 2 ? intOf(a[2]) : 1;
    const qint64 occ = argc > 3 ? intOf(a[3]) : 1;
    if (pos == 0 || occ <= 0) {
        if (occ <= 0)
            raiseOra(1428, QStringLiteral("argument '%1' is out of range").arg(occ));
        return sqlite3_result_int(ctx, 0);
    }
    int found = 0;
    if (pos > 0) {
        int from = int(pos - 1);
        while (from <= s.size()) {
            const int at = int(s.indexOf(sub, from));
            if (at < 0)
                break;
            if (++found == occ)
                return sqlite3_result_int(ctx, at + 1);
            // The search goes on one character after the match, not behind it, so overlapping
            // matches count: the second "AA" in "AAA" is at 2.
            from = at + 1;
        }
    } else {
        int from = int(s.size() + pos);
        // The loop has to stop below zero, because lastIndexOf takes a negative start as counted
        // from the end and would search again. In "ABCABC" the last "B" with start -1 is found at
        // index 4 and returned as 5.
        while (from >= 0) {
            const int at = int(s.lastIndexOf(sub, from));
            if (at < 0)
                break;
            if (++found == occ)
                return sqlite3_result_int(ctx, at + 1);
            from = at - 1;
        }
    }
    sqlite3_result_int(ctx, 0);
}

// Counts UTF-16 units, so a character beyond U+FFFF counts as two.
void fLength(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, int(textOf(a[0]).size()));
}

// Needs no NULL test: NULL is read as empty text, and resultText turns that back into NULL. The
// same holds for fLower and fInitcap.
void fUpper(sqlite3_context* ctx, int, Args a) {
    resultText(ctx, textOf(a[0]).toUpper());
}
void fLower(sqlite3_context* ctx, int, Args a) {
    resultText(ctx, textOf(a[0]).toLower());
}

// All text is put in lower case first, then the first letter of each run of letters and digits is
// raised. A digit also starts a word, so "2ND" becomes "2nd", and "o'neil" becomes "O'Neil".
void fInitcap(sqlite3_context* ctx, int, Args a) {
    QString s = textOf(a[0]).toLower();
    bool start = true;
    for (auto& c : s) {
        if (c.isLetterOrNumber()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    resultText(ctx, s);
}

// Shared by LPAD and RPAD. The empty fill is refused before the loop below, which would otherwise
// never end. Lengths above 32767 raise ORA-06502.
void padImpl(sqlite3_context* ctx, int argc, Args a, bool left) {
    if (anyNull(argc, a, 3))
        return sqlite3_result_null(ctx);
    const QString s = textOf(a[0]);
    const qint64 n = intOf(a[1]);
    const QString fill = argc > 2 ? textOf(a[2]) : QStringLiteral(" ");
    if (n <= 0 || fill.isEmpty())
        return sqlite3_result_null(ctx);
    if (n > 32767)
        raiseOra(6502, QStringLiteral("PL/SQL: numeric or value error"));
    // Text that is too long loses its right end for both functions: "ABCDE" to 3 is "ABC" even in
    // LPAD.
    if (s.size() >= n)
        return resultText(ctx, s.left(int(n)));
    QString padding;
    // The fill is repeated until it is long enough and then cut, so it may end in the middle: "7"
    // to length 4 with "xy" gives "xyx7" on the left.
    while (padding.size() < n - s.size())
        padding += fill;
    padding.truncate(int(n - s.size()));
    resultText(ctx, left ? padding + s : s + padding);
}
void fLpad(sqlite3_context* ctx, int argc, Args a) {
    padImpl(ctx, argc, a, true);
}
void fRpad(sqlite3_context* ctx, int argc, Args a) {
    padImpl(ctx, argc, a, false);
}

// The set is a collection of single characters, not a word: with "xy" the text "xyxA" becomes "A"
// from the left. The two ends cannot cross, so text made up of set characters alone ends empty.
QString trimSet(const QString& s, const QString& set, bool leading, bool trailing) {
    int b = 0, e = int(s.size());
    if (leading)
        while (b < e && set.contains(s[b]))
            ++b;
    if (trailing)
        while (e > b && set.contains(s[e - 1]))
            --e;
    return s.mid(b, e - b);
}

void fLtrim(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 2))
        return sqlite3_result_null(ctx);
    resultText(ctx, trimSet(textOf(a[0]), argc > 1 ? textOf(a[1]) : QStringLiteral(" "), true, false));
}
void fRtrim(sqlite3_context* ctx, int argc, Args a) {
    if (anyNull(argc, a, 2))
        return sqlite3_result_null(ctx);
    resultText(ctx, trimSet(textOf(a[0]), argc > 1 ? textOf(a[1]) : QStringLiteral(" "), false, true));
}
// Takes side, text and set. LEADING and TRAILING switch off the opposite end, and any other side
// trims both. A NULL set means blanks; one that is given must be a single character.
void fTrim(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[1]))
        return sqlite3_result_null(ctx);
    const QString side = textOf(a[0]);
    QString set = QStringLiteral(" ");
    if (!isNull(a[2])) {
        set = textOf(a[2]);
        if (set.size() != 1)
            raiseOra(30001, QStringLiteral("trim set should have only one character"));
    }
    resultText(ctx, trimSet(textOf(a[1]), set, side != QLatin1String("TRAILING"), side != QLatin1String("LEADING")));
}

void fReplace(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    QString s = textOf(a[0]);
    const QString from = textOf(a[1]);
    // Nothing to search for leaves the text unchanged. A replacement that is missing or NULL
    // deletes the matches.
    if (from.isEmpty())
        return resultText(ctx, s);
    resultText(ctx, s.replace(from, argc > 2 ? textOf(a[2]) : QString()));
}

// Maps single characters by their place in the second argument, where the first occurrence counts.
// One without a partner in the third is dropped: "a-b" with "ab-" and "AB" gives "AB".
void fTranslate(sqlite3_context* ctx, int, Args a) {
    if (anyNull(3, a, 3))
        return sqlite3_result_null(ctx);
    const QString s = textOf(a[0]), from = textOf(a[1]), to = textOf(a[2]);
    QString r;
    r.reserve(s.size());
    for (QChar c : s) {
        const int i = int(from.indexOf(c));
        if (i < 0)
            r += c;
        else if (i < to.size())
            r += to[i];
    }
    resultText(ctx, r);
}

void fChr(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const qint64 code = intOf(a[0]);
    // The upper bound is the last Unicode code point. Code 0 gives a text of one NUL character,
    // which is not empty and so does not turn into NULL.
    if (code < 0 || code > 0x10FFFF)
        raiseOra(1428, QStringLiteral("argument '%1' is out of range").arg(code));
    resultText(ctx, code == 0 ? QString(QChar(0)) : QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1));
}

// Returns the first UTF-16 unit of the text, so the value can exceed 127.
void fAscii(sqlite3_context* ctx, int, Args a) {
    const QString s = textOf(a[0]);
    if (s.isEmpty())
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, s[0].unicode());
}

// ---- sequences ----

qint64 stepSequence(sqlite3* db, const QString& name, bool* found) {
    sqlite3_stmt* st = nullptr;
    *found = false;
    // One statement both advances and reads the sequence, so no other step can come between. A
    // sequence not used yet has no LAST_VALUE and begins with START_WITH: a start of 5 with an
    // increment of 10 gives 5, 15, 25.
    const char* sql =
        "UPDATE main.ORA_SEQUENCES SET LAST_VALUE = CASE WHEN LAST_VALUE IS NULL THEN START_WITH "
        "ELSE LAST_VALUE + INCREMENT_BY END WHERE NAME = ?1 RETURNING LAST_VALUE";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        raiseOra(2289, QStringLiteral("sequence does not exist"));
    }
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    qint64 value = 0;
    int rc;
    // Runs on until the statement is done. An unknown name updates no row, so found stays false
    // and the caller raises the error.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        value = sqlite3_column_int64(st, 0);
        *found = true;
    }
    // Finalized before the error is raised, because the exception would otherwise leave the
    // statement open.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        raiseOra(600,
                 QStringLiteral("internal error code, arguments: [%1]").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    return value;
}

void fNextval(sqlite3_context* ctx, int, Args a) {
    const QString name = textOf(a[0]).toUpper();
    bool found = false;
    const qint64 v = stepSequence(sqlite3_context_db_handle(ctx), name, &found);
    if (!found)
        raiseOra(2289, QStringLiteral("sequence does not exist"));
    // Recorded only after the step succeeded, so fCurrval sees no value from a failed draw. The
    // key is the upper-case name, as fCurrval looks it up.
    session(ctx).currval.insert(name, v);
    sqlite3_result_int64(ctx, v);
}

// Answers from the session alone and does not read the sequence table. Before the first NEXTVAL on
// this connection it raises ORA-08002, naming just the part after the last dot: "APP.SEQ" is
// reported as SEQ.
void fCurrval(sqlite3_context* ctx, int, Args a) {
    const QString name = textOf(a[0]).toUpper();
    auto it = session(ctx).currval.constFind(name);
    if (it == session(ctx).currval.constEnd())
        raiseOra(8002,
                 QStringLiteral("sequence %1.CURRVAL is not yet defined in this session").arg(name.section(u'.', -1)));
    sqlite3_result_int64(ctx, *it);
}

void destroySession(void* p) {
    delete static_cast<Session*>(p);
}

}  // namespace

// Stands in for ora_routine_set until another function takes that name. It is registered without
// user data, so it must not use session().
static void noRoutines(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

// Creates the Session and registers each function of the table with it. The functions share that
// one object for as long as the connection keeps them.
void installFunctions(sqlite3* db) {
    auto* s = new Session;
    struct Def {
        const char* name;
        int argc;
        // An argc of -1 accepts any number of arguments, so those implementations test argc before
        // they use optional ones.
        void (*fn)(sqlite3_context*, int, Args);
        // Lets SQLite assume equal arguments give equal results, so it may evaluate a call once
        // for many rows. A sequence or clock function must leave it false, or NEXTVAL could return
        // one value for several rows.
        bool deterministic;
    };
    static const Def defs[] = {
        {"ora_num", 1, guarded<fNum>, true},
        {"ora_number", 1, guarded<fNumber>, true},
        {"ora_div", 2, guarded<fDiv>, true},
        {"ora_text", 1, guarded<fText>, true},
        {"ora_concat", -1, guarded<fConcat>, true},
        {"ora_like", 2, guarded<fLike>, true},
        {"ora_like", 3, guarded<fLike>, true},
        {"ora_sysdate", 0, guarded<fSysdate>, false},
        {"ora_systimestamp", 0, guarded<fSystimestamp>, false},
        {"ora_user", 0, guarded<fUser>, false},
        {"ora_sessiontimezone", 0, guarded<fSessionTimeZone>, false},
        {"ora_session_set", 2, guarded<fSessionSet>, false},
        {"ora_to_char_date", 3, guarded<fToCharDate>, false},
        {"ora_to_char_num", 3, guarded<fToCharNum>, false},
        {"ora_to_date", 3, guarded<fToDate>, false},
        {"ora_to_number", 3, guarded<fToNumber>, false},
        {"ora_trunc_date", 2, guarded<fTruncDate>, true},
        {"ora_round_date", 2, guarded<fRoundDate>, true},
        {"ora_trunc", 2, guarded<fTrunc>, true},
        {"ora_round", 2, guarded<fRound>, true},
        {"ora_add_months", 2, guarded<fAddMonths>, true},
        {"ora_last_day", 1, guarded<fLastDay>, true},
        {"ora_months_between", 2, guarded<fMonthsBetween>, true},
        {"ora_next_day", 2, guarded<fNextDay>, true},
        {"ora_extract", 2, guarded<fExtract>, true},
        {"ora_abs", 1, guarded<unaryMath<absOf>>, true},
        {"ora_sign", 1, guarded<unaryMath<signOf>>, true},
        {"ora_ceil", 1, guarded<unaryMath<ceilOf>>, true},
        {"ora_floor", 1, guarded<unaryMath<floorOf>>, true},
        {"ora_sqrt", 1, guarded<unaryMath<sqrtOf>>, true},
        {"ora_mod", 2, guarded<fMod>, true},
        {"ora_power", 2, guarded<fPower>, true},
        {"ora_substr", -1, guarded<fSubstr>, true},
        {"ora_instr", -1, guarded<fInstr>, true},
        {"ora_length", 1, guarded<fLength>, true},
        {"ora_upper", 1, guarded<fUpper>, true},
        {"ora_lower", 1, guarded<fLower>, true},
        {"ora_initcap", 1, guarded<fInitcap>, true},
        {"ora_lpad", -1, guarded<fLpad>, true},
        {"ora_rpad", -1, guarded<fRpad>, true},
        {"ora_ltrim", -1, guarded<fLtrim>, true},
        {"ora_rtrim", -1, guarded<fRtrim>, true},
        {"ora_trim", 3, guarded<fTrim>, true},
        {"ora_replace", -1, guarded<fReplace>, true},
        {"ora_translate", 3, guarded<fTranslate>, true},
        {"ora_chr", 1, guarded<fChr>, true},
        {"ora_ascii", 1, guarded<fAscii>, true},
        {"ora_nextval", 1, guarded<fNextval>, false},
        {"ora_currval", 1, guarded<fCurrval>, false},
    };
    // Exactly one registration may carry the destructor; with more, the same Session would be
    // deleted more than once.
    bool first = true;
    for (const Def& d : defs) {
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The session state goes with the connection: the first function owns it.
        sqlite3_create_function_v2(db, d.name, d.argc, flags, s, d.fn, nullptr, nullptr,
                                   first ? destroySession : nullptr);
        first = false;
    }
    // No server routines until a registry installs its own answer (see PackageRegistry.h).
    sqlite3_stmt* st = nullptr;
    // The query is prepared but not run: it compiles only if a function of that name exists. One
    // that was installed earlier is therefore kept and not replaced.
    const bool routines = sqlite3_prepare_v2(db, "SELECT ora_routine_set()", -1, &st, nullptr) == SQLITE_OK;
    sqlite3_finalize(st);
    if (!routines)
        sqlite3_create_function_v2(db, "ora_routine_set", 0, SQLITE_UTF8, nullptr, noRoutines, nullptr, nullptr,
                                   nullptr);
}

// Goes through SQL because the Session can be reached just from inside the functions. If they are
// not installed, the statement does not compile and the call does nothing. The name is bound as a
// parameter, so quotes in it need no treatment.
void setSessionUser(sqlite3* db, const QString& user) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ora_session_set('USER', ?1)", -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray u = user.toUtf8();
        sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
}

}  // namespace oracle
