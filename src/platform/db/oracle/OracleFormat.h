#pragma once

// Oracle's conversions between dates, numbers and text: TO_CHAR and TO_DATE date masks, TO_CHAR
// and TO_NUMBER number masks, and the text Oracle gives a number without a mask. Dates are
// Julian day numbers (as SQLite's julianday()). Failures raise Oracle's errors.

#include <QDateTime>
#include <QString>

namespace oracle {

struct NlsSettings {
    QString dateFormat = QStringLiteral("DD/MM/RR");
    QChar decimal = u'.';
    QChar group = u',';
};

double julianFromDateTime(const QDateTime& value);
QDateTime dateTimeFromJulian(double julian);

QString formatDate(double julian, const QString& mask, const NlsSettings& nls);
double parseDate(const QString& text, const QString& mask, const NlsSettings& nls);

// The number as Oracle writes it without a mask: "12.5", ".5", "-3", "1E+20".
QString numberText(double value);
QString formatNumber(double value, const QString& mask, const NlsSettings& nls);
double parseNumber(const QString& text, const QString& mask, const NlsSettings& nls);

// Applies an NLS parameter argument ("NLS_NUMERIC_CHARACTERS = ',.'") to the settings.
void applyNlsParameter(const QString& parameter, NlsSettings& nls);

}  // namespace oracle
