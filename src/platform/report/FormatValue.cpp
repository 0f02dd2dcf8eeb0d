/*
 * Chooses a formatter by the type held in the variant, after settling the null and unformatted
 * cases.
 */
#include "platform/report/FormatValue.h"

#include <QDate>
#include <QDateTime>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"

namespace report {

QString formatValue(const QVariant& value, const QString& displayFormat) {
    // Tested before the type, so a null number prints as blank and not as a formatted zero.
    if (value.isNull() || !value.isValid())
        return QString();
    if (displayFormat.isEmpty())
        return value.toString();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::Long: return FormatFloat(displayFormat, value.toDouble());
    case QMetaType::QDate: return FormatDateTime(displayFormat, QDateToDateTime(value.toDate()));
    case QMetaType::QDateTime: return FormatDateTime(displayFormat, QDateTimeToDateTime(value.toDateTime()));
    // Strings, booleans and other types ignore the format.
    default: return value.toString();
    }
}

}  // namespace report
