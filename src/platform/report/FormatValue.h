#pragma once

#include <QString>
#include <QVariant>

namespace report {

// A value as a report prints it under a display format: numbers through FormatFloat, dates
// and times through FormatDateTime, anything else as its text. An empty format or a null
// value gives the plain text (empty for null).
QString formatValue(const QVariant& value, const QString& displayFormat);

}  // namespace report
