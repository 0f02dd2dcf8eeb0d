#pragma once

// The run-time library's conversions, formats and string routines on QString, under the
// session's format settings (a Brazilian installation: "," for decimals, "." for thousands,
// dates as "dd/mm/yyyy"). Conversion failures raise EConvertError with the library's wording.

#include <QChar>
#include <QFlags>
#include <QString>
#include <QVariant>

#include "platform/rtl/TDateTime.h"

struct TFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString CurrencyString = QStringLiteral("R$");
    int CurrencyDecimals = 2;
    // Two-digit years fall within this many years before the current year (or after it).
    int TwoDigitYearCenturyWindow = 50;
    // Index 0 is January / Sunday.
    QString ShortMonthNames[12];
    QString LongMonthNames[12];
    QString ShortDayNames[7];
    QString LongDayNames[7];

    TFormatSettings();
};

// The session's settings; the start-up code sets the short date format on them.
extern TFormatSettings FormatSettings;

// ---- numbers ----
double StrToFloat(const QString& s, const TFormatSettings& fs = FormatSettings);
double StrToFloatDef(const QString& s, double def, const TFormatSettings& fs = FormatSettings);
bool TryStrToFloat(const QString& s, double& value, const TFormatSettings& fs = FormatSettings);
// Fifteen significant digits, no thousands separators, scientific ("1E20") when fixed
// notation would need more digits or the value is below 0.00001.
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings);
// A currency value: four decimals at most, otherwise as FloatToStr.
QString CurrToStr(double value, const TFormatSettings& fs = FormatSettings);

QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);
// Leading blanks, a sign, decimal digits or "$"/"0x" hexadecimal; 32-bit range.
int StrToInt(const QString& s);
int StrToIntDef(const QString& s, int def);
bool TryStrToInt(const QString& s, int& value);
qint64 StrToInt64(const QString& s);
qint64 StrToInt64Def(const QString& s, qint64 def);
bool TryStrToInt64(const QString& s, qint64& value);

// ---- dates and times ----
// Day, month and year in the order of the short date format, separated by the date separator;
// a date of two parts takes the current year; a two-digit year goes into the century window.
TDateTime StrToDate(const QString& s, const TFormatSettings& fs = FormatSettings);
TDateTime StrToDateDef(const QString& s, TDateTime def, const TFormatSettings& fs = FormatSettings);
bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& fs = FormatSettings);
// Hours and minutes, optional seconds and milliseconds, optional AM/PM.
TDateTime StrToTime(const QString& s, const TFormatSettings& fs = FormatSettings);
bool TryStrToTime(const QString& s, TDateTime& value, const TFormatSettings& fs = FormatSettings);
// A date, a date and a time, or a time alone.
TDateTime StrToDateTime(const QString& s, const TFormatSettings& fs = FormatSettings);
TDateTime StrToDateTimeDef(const QString& s, TDateTime def, const TFormatSettings& fs = FormatSettings);
bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& fs = FormatSettings);

QString DateToStr(TDateTime value, const TFormatSettings& fs = FormatSettings);
QString TimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings);
// The date, and the long time when the time of day is not midnight.
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings);

// ---- formats ----
// Delphi's date-time format: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz t tt am/pm a/p ampm, "/" and ":" as the settings' separators, text in quotes.
// "m" right after an hour means minutes.
QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& fs = FormatSettings);
// Delphi's number format: 0 # . , E+ E- e+ e-, up to three sections (positive;negative;zero),
// quoted text; rounds half away from zero.
QString FormatFloat(const QString& format, double value, const TFormatSettings& fs = FormatSettings);
// Delphi's Format: %s %d %u %x %f %n %m %g %e, [index:] [-] [width] [.precision], %%.
QString Format(const QString& format, const QVariantList& args, const TFormatSettings& fs = FormatSettings);

// ---- strings ----
// Remove every character up to and including the blank (control characters too).
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);
// ASCII letters only, as the library's UpperCase and LowerCase do.
QString UpperCase(const QString& s);
QString LowerCase(const QString& s);
QString AnsiUpperCase(const QString& s);
QString AnsiLowerCase(const QString& s);
bool SameText(const QString& a, const QString& b);
// 'text' with each apostrophe doubled.
QString QuotedStr(const QString& s);

enum TReplaceFlag { rfReplaceAll = 0x1, rfIgnoreCase = 0x2 };
Q_DECLARE_FLAGS(TReplaceFlags, TReplaceFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TReplaceFlags)
QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, TReplaceFlags flags = {});
QString StringOfChar(QChar ch, int count);

// ---- file names ----
// The module runs on "/" paths; names that come from Windows-era settings may still use "\",
// so both count as delimiters when a name is taken apart.
constexpr QChar PathDelim = QLatin1Char('/');
QString IncludeTrailingPathDelimiter(const QString& path);
QString ExcludeTrailingPathDelimiter(const QString& path);
QString ExtractFileName(const QString& fileName);
QString ExtractFilePath(const QString& fileName);
QString ExtractFileDir(const QString& fileName);
QString ExtractFileExt(const QString& fileName);
QString ChangeFileExt(const QString& fileName, const QString& extension);
