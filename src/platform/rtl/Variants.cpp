/*
 * Tests variants for null and turns them into text, sending floating-point numbers, dates and
 * times through the SysUtils routines so that the session's settings apply.
 */
#include "platform/rtl/Variants.h"

#include "platform/rtl/SysUtils.h"

bool VarIsNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

bool VarIsEmpty(const QVariant& v) {
    return !v.isValid();
}

// Valid yet null, so VarIsNull accepts it and VarIsEmpty does not.
QVariant Null() {
    return QVariant::fromValue(nullptr);
}

QString VarToStr(const QVariant& v) {
    return VarToStrDef(v, QString());
}

QString VarToStrDef(const QVariant& v, const QString& def) {
    if (VarIsNull(v))
        return def;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: return DateTimeToStr(QDateTimeToDateTime(v.toDateTime()));
    case QMetaType::QDate: return DateToStr(QDateToDateTime(v.toDate()));
    // A time becomes a fraction of a day: 06:00 is 21600000 / 86400000.0 = 0.25.
    case QMetaType::QTime: return TimeToStr(v.toTime().msecsSinceStartOfDay() / 86400000.0);
    default: return v.toString();
    }
}
