#pragma once

// TDateTime: days since 1899-12-30 as a double; the fraction is the time of day.
// The module does day arithmetic on it directly (0.125 day is three hours).

#include <QDate>
#include <QDateTime>
#include <QTime>

using TDateTime = double;

// Seconds are kept to the millisecond; values before 1899-12-30 follow Delphi (the
// fraction is the time of day even for negative dates).
TDateTime QDateTimeToDateTime(const QDateTime& value);
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateToDateTime(const QDate& value);
QDate DateTimeToQDate(TDateTime value);

TDateTime Now();
TDateTime Date();
TDateTime Time();

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec);

TDateTime IncDay(TDateTime value, int days = 1);
// The day is clamped to the end of a shorter month (31 January plus one month is 28/29 February).
TDateTime IncMonth(TDateTime value, int months = 1);
TDateTime IncHour(TDateTime value, qint64 hours = 1);
TDateTime IncMinute(TDateTime value, qint64 minutes = 1);
TDateTime IncSecond(TDateTime value, qint64 seconds = 1);

// Whole units between two moments, in either order, counted on milliseconds so that day
// fractions such as 0.125 do not lose a unit to rounding.
qint64 DaysBetween(TDateTime a, TDateTime b);
qint64 HoursBetween(TDateTime a, TDateTime b);
qint64 MinutesBetween(TDateTime a, TDateTime b);
qint64 SecondsBetween(TDateTime a, TDateTime b);

TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
// 1 is Sunday, 7 is Saturday.
int DayOfWeek(TDateTime value);
TDateTime StartOfTheMonth(TDateTime value);
// The month's last day at 23:59:59.999.
TDateTime EndOfTheMonth(TDateTime value);
