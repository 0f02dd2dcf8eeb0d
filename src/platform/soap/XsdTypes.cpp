/*
 * Reads and writes XML-schema date-times and decimals. Both fromXml functions match the text
 * against a pattern before converting it and raise EConvertError when it does not fit. A date-time
 * keeps its date, clock time and offset as separate members and is not shifted between zones, so
 * toXml writes the clock reading it was given. Only toDateTime combines them into one QDateTime.
 */
#include "platform/soap/XsdTypes.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "platform/rtl/Exception.h"

namespace soap {

XsdDateTime::XsdDateTime() : date_(1899, 12, 30), time_(0, 0) {}

// An invalid time becomes midnight here and in the next constructor, so a date alone can be passed
// with QTime().
XsdDateTime::XsdDateTime(const QDate& date, const QTime& time)
    : date_(date), time_(time.isValid() ? time : QTime(0, 0)) {}

XsdDateTime::XsdDateTime(const QDate& date, const QTime& time, int offsetSeconds)
    : date_(date), time_(time.isValid() ? time : QTime(0, 0)), hasZone_(true), offsetSeconds_(offsetSeconds) {}

XsdDateTime XsdDateTime::fromDateTime(const QDateTime& value) {
    if (!value.isValid())
        return XsdDateTime();
    return XsdDateTime(value.date(), value.time(), value.offsetFromUtc());
}

XsdDateTime XsdDateTime::fromXml(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(-?\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        throw EConvertError(QStringLiteral("'%1' não é uma data e hora XML válida").arg(text));
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    // Padding then cutting gives exactly three digits: "5" becomes 500, "25" becomes 250, and
    // "123456" becomes 123, cut rather than rounded.
    if (!m.captured(7).isEmpty())
        ms = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    int hour = m.captured(4).toInt();
    QDate day = date;
    // Midnight at the end of a day moves to the next one: 2026-02-28T24:00:00 is stored as
    // 2026-03-01T00:00:00. 24:00:01 keeps hour 24, which QTime rejects below.
    if (hour == 24 && m.captured(5).toInt() == 0 && m.captured(6).toInt() == 0 && ms == 0) {
        hour = 0;
        day = date.addDays(1);
    }
    const QTime time(hour, m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern only counts digits, so a month 13 or a minute 75 is caught here.
    if (!day.isValid() || !time.isValid())
        throw EConvertError(QStringLiteral("'%1' não é uma data e hora XML válida").arg(text));
    const QString zone = m.captured(8);
    if (zone.isEmpty())
        return XsdDateTime(day, time);
    if (zone == QLatin1String("Z"))
        return XsdDateTime(day, time, 0);
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600.
    const int offset = sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60);
    return XsdDateTime(day, time, offset);
}

QString XsdDateTime::toXml() const {
    QString out =
        date_.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + time_.toString(QStringLiteral("HH:mm:ss"));
    if (time_.msec() != 0)
        out += QLatin1Char('.') + QStringLiteral("%1").arg(time_.msec(), 3, 10, QLatin1Char('0'));
    if (hasZone_) {
        if (offsetSeconds_ == 0) {
            out += QLatin1Char('Z');
        } else {
            // Splitting the absolute value keeps the sign out of both parts: -12600 gives 210
            // minutes, written "-03:30".
            const int a = qAbs(offsetSeconds_) / 60;
            out += (offsetSeconds_ < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
                   QStringLiteral("%1:%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
        }
    }
    return out;
}

QDateTime XsdDateTime::toDateTime() const {
    if (!hasZone_)
        return QDateTime(date_, time_);
    return QDateTime(date_, time_, QTimeZone(offsetSeconds_));
}

bool XsdDateTime::isZero() const {
    return date_ == QDate(1899, 12, 30) && time_ == QTime(0, 0);
}

// Compares the stored parts, not the instant: 08:30Z and 05:30-03:00 on the same day are unequal.
bool XsdDateTime::operator==(const XsdDateTime& other) const {
    return date_ == other.date_ && time_ == other.time_ && hasZone_ == other.hasZone_ &&
           offsetSeconds_ == other.offsetSeconds_;
}

bool XsdDecimal::isValid(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    return pattern.match(text.trimmed()).hasMatch();
}

XsdDecimal XsdDecimal::fromXml(const QString& text) {
    if (!isValid(text))
        throw EConvertError(QStringLiteral("'%1' não é um número decimal válido").arg(text));
    XsdDecimal d;
    QString t = text.trimmed();
    // The plus sign goes first so that the next test sees a leading point: "+.5" ends as "0.5",
    // "-.5" as "-0.5", "7." as "7". Trailing zeros stay, so "1.50" and "1.5" compare unequal.
    if (t.startsWith(QLatin1Char('+')))
        t.remove(0, 1);
    if (t.startsWith(QLatin1Char('.')))
        t.prepend(QLatin1Char('0'));
    else if (t.startsWith(QLatin1String("-.")))
        t.insert(1, QLatin1Char('0'));
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    d.text_ = t;
    return d;
}

}  // namespace soap
