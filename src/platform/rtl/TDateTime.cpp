#include "TDateTime.h"

#include <cmath>

#include "Exception.h"

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsecPerDay = 86400000.0;
}

TDateTime QDateToDateTime(const QDate& value) {
    return static_cast<double>(kEpoch.daysTo(value));
}

QDate DateTimeToQDate(TDateTime value) {
    return kEpoch.addDays(static_cast<qint64>(std::trunc(value)));
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
    const double days = QDateToDateTime(value.date());
    const double frac = value.time().msecsSinceStartOfDay() / kMsecPerDay;
    // Delphi: for dates before the epoch the fraction still counts forward in the day.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DateTimeToQDateTime(TDateTime value) {
    const double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    qint64 ms = std::llround(frac * kMsecPerDay);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(kMsecPerDay)) {
        ms -= static_cast<qint64>(kMsecPerDay);
        days += value >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime Now() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return QDateToDateTime(QDate::currentDate()); }
TDateTime Time() { return QTime::currentTime().msecsSinceStartOfDay() / kMsecPerDay; }

TDateTime EncodeDate(int year, int month, int day) {
    const QDate d(year, month, day);
    if (!d.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return QDateToDateTime(d);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 24 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999 || (hour == 24 && (minute || second || msec)))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsecPerDay;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    const QDate d = DateTimeToQDateTime(value).date();
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    const QTime t = DateTimeToQDateTime(value).time();
    hour = t.hour();
    minute = t.minute();
    second = t.second();
    msec = t.msec();
}

TDateTime IncDay(TDateTime value, int days) { return value + days; }

TDateTime IncMonth(TDateTime value, int months) {
    const QDateTime dt = DateTimeToQDateTime(value);
    return QDateTimeToDateTime(QDateTime(dt.date().addMonths(months), dt.time()));
}
