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

TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncMonth(TDateTime value, int months = 1);
