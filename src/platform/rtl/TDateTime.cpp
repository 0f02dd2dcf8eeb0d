/*
 * Converts between TDateTime values and calendar types, and does date arithmetic by splitting a
 * value into whole days and milliseconds, changing those integers and joining them again. partsOf
 * and fromParts are the two ends of that path. Now, Date and Time read one replaceable clock, held
 * in a function-local static. Out-of-range input to the Encode functions raises EConvertError.
 */
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/DateTimeISO.h"

#include <cmath>

#include "platform/rtl/Clock.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/RtlMessages.h"

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsecPerDay = 86400000;

// A TDateTime as a calendar day and the milliseconds into it. All arithmetic goes through
// these parts, never through local QDateTime arithmetic, so a daylight-saving change in the
// machine's time zone cannot move a wall-clock value.
struct Parts {
    qint64 days;   // from the epoch
    qint64 msecs;  // into the day
};

Parts partsOf(TDateTime value) {
    const double whole = std::trunc(value);
    qint64 days = static_cast<qint64>(whole);
    // The fraction's size is taken without its sign: -1.25 splits into day -1 and 21600000 ms,
    // which is 06:00. Rounding absorbs the double's inexact fraction, which truncation could turn
    // into the millisecond before.
    qint64 ms = std::llround(std::fabs(value - whole) * kMsecPerDay);
    // Rounding can reach a full day, as 1.9999999999 does; it becomes day 2 at 0 ms, since a QTime
    // cannot hold 24:00.
    if (ms >= kMsecPerDay) {
        ms -= kMsecPerDay;
        days += value >= 0 ? 1 : -1;
    }
    return {days, ms};
}

// Delphi: for dates before the epoch the fraction still counts forward in the day.
TDateTime fromParts(qint64 days, qint64 msecs) {
    const double frac = static_cast<double>(msecs) / kMsecPerDay;
    return days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
}

// Milliseconds on one continuous line, which the raw double is not below zero: -1.25 gives
// -86400000 + 21600000 = -64800000, so sums and differences also hold across the epoch.
qint64 msecsOf(TDateTime value) {
    const Parts p = partsOf(value);
    return p.days * kMsecPerDay + p.msecs;
}

qint64 msecsBetween(TDateTime a, TDateTime b) {
    const qint64 d = msecsOf(a) - msecsOf(b);
    return d < 0 ? -d : d;
}

TDateTime addMsecs(TDateTime value, qint64 msecs) {
    const qint64 total = msecsOf(value) + msecs;
    qint64 days = total / kMsecPerDay;
    qint64 ms = total % kMsecPerDay;
    // Division truncates toward zero, so a negative remainder has to borrow a day: -64800000 gives
    // day 0 and -64800000 ms, corrected to day -1 and 21600000 ms.
    if (ms < 0) {
        ms += kMsecPerDay;
        --days;
    }
    return fromParts(days, ms);
}
}  // namespace

// daysTo returns 0 for an invalid date, so that comes out as the epoch itself.
TDateTime QDateToDateTime(const QDate& value) {
    return static_cast<double>(kEpoch.daysTo(value));
}

QDate DateTimeToQDate(TDateTime value) {
    return kEpoch.addDays(partsOf(value).days);
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
    return fromParts(kEpoch.daysTo(value.date()), value.time().msecsSinceStartOfDay());
}

QDateTime DateTimeToQDateTime(TDateTime value) {
    const Parts p = partsOf(value);
    return QDateTime(kEpoch.addDays(p.days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(p.msecs)));
}

namespace {
// A function-local static is built on first use, so a clock can be set even during static
// initialization elsewhere.
std::function<QDateTime()>& installedClock() {
    static std::function<QDateTime()> clock;
    return clock;
}
}  // namespace

// An empty function brings the system clock back.
void SetClock(std::function<QDateTime()> clock) {
    installedClock() = std::move(clock);
}

QDateTime CurrentDateTime() {
    const std::function<QDateTime()>& clock = installedClock();
    return clock ? clock() : QDateTime::currentDateTime();
}

// One clock reading supplies both date and time, so they cannot straddle midnight as separate Date
// and Time calls might.
TDateTime Now() {
    return QDateTimeToDateTime(CurrentDateTime());
}
TDateTime Date() {
    return QDateToDateTime(CurrentDateTime().date());
}
TDateTime Time() {
    return fromParts(0, CurrentDateTime().time().msecsSinceStartOfDay());
}

QString DateToISO8601(TDateTime value, bool inputIsUTC) {
    const QDateTime local = DateTimeToQDateTime(value);
    const QString stamp = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (inputIsUTC)
        return stamp + QLatin1Char('Z');
    // The offset in force at that moment (summer time included), as the local clock reads it.
    const int offset = QDateTime(local.date(), local.time(), Qt::LocalTime).offsetFromUtc() / 60;
    // Split without the sign so that neither part comes out negative: -210 minutes becomes 3 and
    // 30, written "-03:30".
    const int magnitude = offset < 0 ? -offset : offset;
    return stamp + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
               .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

TDateTime EncodeDate(int year, int month, int day) {
    const QDate d(year, month, day);
    if (!d.isValid())
        throw EConvertError(rtl::messageText(rtl::Message::DateEncode));
    return QDateToDateTime(d);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    // 24:00:00.000 is accepted and gives 1.0, a whole day.
    if (hour < 0 || hour > 24 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999 ||
        (hour == 24 && (minute || second || msec)))
        throw EConvertError(rtl::messageText(rtl::Message::TimeEncode));
    return fromParts(0, ((hour * 60LL + minute) * 60 + second) * 1000 + msec);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    const QDate d = DateTimeToQDate(value);
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(partsOf(value).msecs));
    hour = t.hour();
    minute = t.minute();
    second = t.second();
    msec = t.msec();
}

TDateTime IncDay(TDateTime value, int days) {
    const Parts p = partsOf(value);
    return fromParts(p.days + days, p.msecs);
}

TDateTime IncMonth(TDateTime value, int months) {
    const Parts p = partsOf(value);
    return fromParts(kEpoch.daysTo(kEpoch.addDays(p.days).addMonths(months)), p.msecs);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, minute, second, msec);
    // Below the epoch the time is subtracted, as in fromParts: day -1 at 06:00 is -1.25.
    return date >= 0 ? date + time : date - time;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec) {
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
}

TDateTime IncHour(TDateTime value, qint64 hours) {
    return addMsecs(value, hours * 3600000);
}
TDateTime IncMinute(TDateTime value, qint64 minutes) {
    return addMsecs(value, minutes * 60000);
}
TDateTime IncSecond(TDateTime value, qint64 seconds) {
    return addMsecs(value, seconds * 1000);
}

qint64 DaysBetween(TDateTime a, TDateTime b) {
    return msecsBetween(a, b) / kMsecPerDay;
}
qint64 HoursBetween(TDateTime a, TDateTime b) {
    return msecsBetween(a, b) / 3600000;
}
qint64 MinutesBetween(TDateTime a, TDateTime b) {
    return msecsBetween(a, b) / 60000;
}
qint64 SecondsBetween(TDateTime a, TDateTime b) {
    return msecsBetween(a, b) / 1000;
}

TDateTime DateOf(TDateTime value) {
    return static_cast<double>(partsOf(value).days);
}

TDateTime TimeOf(TDateTime value) {
    return fromParts(0, partsOf(value).msecs);
}

int DayOfWeek(TDateTime value) {
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and so into 1, while
    // Saturday goes from 6 to 7.
    return DateTimeToQDate(value).dayOfWeek() % 7 + 1;
}

TDateTime StartOfTheMonth(TDateTime value) {
    const QDate d = DateTimeToQDate(value);
    return QDateToDateTime(QDate(d.year(), d.month(), 1));
}

TDateTime EndOfTheMonth(TDateTime value) {
    const QDate d = DateTimeToQDate(value);
    return fromParts(kEpoch.daysTo(QDate(d.year(), d.month(), d.daysInMonth())), kMsecPerDay - 1);
}
