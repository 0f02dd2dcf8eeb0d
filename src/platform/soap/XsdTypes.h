#pragma once

// The two XML-schema value types whose text must survive a round trip unchanged: a date and
// time that knows whether it carries a zone (and which offset), and an exact decimal kept as
// its text so no binary rounding creeps into amounts and weights.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace soap {

class XsdDateTime {
public:
    // The zero date-time of the host's calendar, 30 December 1899 at midnight, without zone.
    XsdDateTime();
    XsdDateTime(const QDate& date, const QTime& time);
    XsdDateTime(const QDate& date, const QTime& time, int offsetSeconds);

    // An instant with the offset it really has: a UTC value gets "Z", a local value the local
    // offset at that instant, a value with an offset that offset.
    static XsdDateTime fromDateTime(const QDateTime& value);
    // "2026-03-01T08:30:00", "...00.250", "...00Z", "...00-03:00"; anything else raises
    // EConvertError naming the text.
    static XsdDateTime fromXml(const QString& text);

    QString toXml() const;
    // The value as an instant when it has a zone, else as a local time of the workstation.
    QDateTime toDateTime() const;

    QDate date() const { return date_; }
    QTime time() const { return time_; }
    bool hasZone() const { return hasZone_; }
    int offsetSeconds() const { return offsetSeconds_; }
    bool isZero() const;

    bool operator==(const XsdDateTime& other) const;

private:
    QDate date_;
    QTime time_;
    bool hasZone_ = false;
    int offsetSeconds_ = 0;
};

class XsdDecimal {
public:
    XsdDecimal() : text_(QStringLiteral("0")) {}
    // A decimal text with "." as separator ("1234.5", "-0.25", "7"); raises EConvertError on
    // anything else (a "," included: the caller decides what a comma means).
    static XsdDecimal fromXml(const QString& text);
    static bool isValid(const QString& text);

    QString toXml() const { return text_; }
    double toDouble() const { return text_.toDouble(); }
    bool operator==(const XsdDecimal& other) const { return text_ == other.text_; }

private:
    QString text_;
};

}  // namespace soap
