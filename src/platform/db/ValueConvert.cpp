/*
 * Converts variants to text, numbers, booleans, dates and bytes, and brings a value into the form
 * a field type calls for. The variantTo... functions turn null into an empty or zero result and
 * otherwise branch on the type the variant holds. coerce chooses among them by field type, but
 * keeps null as null.
 */
#include "platform/db/ValueConvert.h"

#include <cmath>

#include <QDateTime>

#include "platform/rtl/Exception.h"
#include "platform/rtl/RtlMessages.h"
#include "platform/rtl/SysUtils.h"

namespace db {

namespace {

QString dateTimeToText(const QDateTime& dt, TFieldType type) {
    const TDateTime value = QDateTimeToDateTime(dt);
    if (type == ftDate)
        return DateToStr(value);
    if (type == ftTime)
        return TimeToStr(value);
    return DateTimeToStr(value);
}

}  // namespace

QString variantToText(const QVariant& value, TFieldType type) {
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return FloatToStr(value.toDouble());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: return dateTimeToText(value.toDateTime(), type);
    case QMetaType::QDate:
        // A plain date becomes midnight of that day; with no type given it is shown as a date,
        // without the time.
        return dateTimeToText(QDateTime(value.toDate(), QTime(0, 0)), type == ftUnknown ? ftDate : type);
    // Latin-1 maps each byte to one character, so no byte sequence is rejected.
    case QMetaType::QByteArray: return QString::fromLatin1(value.toByteArray());
    default: return value.toString();
    }
}

qint64 variantToInteger(const QVariant& value) {
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    case QMetaType::Float: return std::llround(value.toDouble());
    case QMetaType::QString: return StrToInt64(value.toString().trimmed());
    case QMetaType::QDateTime:
    // Drops the time of day, which is the fraction: 45000.75 gives 45000.
    case QMetaType::QDate: return static_cast<qint64>(std::floor(variantToDateTime(value)));
    default: return value.toLongLong();
    }
}

double variantToFloat(const QVariant& value) {
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::QString: return StrToFloat(value.toString().trimmed());
    case QMetaType::QDateTime:
    case QMetaType::QDate: return variantToDateTime(value);
    default: return value.toDouble();
    }
}

// Text must be True or False in either case, 1, 0 or blank (false); "2" raises EConvertError. For
// other types any non-zero number is true, so 0.5 is true.
bool variantToBoolean(const QVariant& value) {
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0") || t.isEmpty())
            return false;
        throw EConvertError(rtl::messageText(rtl::Message::InvalidBoolean).arg(t));
    }
    return value.toDouble() != 0;
}

TDateTime variantToDateTime(const QVariant& value) {
    // Zero is itself a valid date, so a caller that must tell null apart has to test for it first.
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::QDateTime: return QDateTimeToDateTime(value.toDateTime());
    case QMetaType::QDate: return QDateToDateTime(value.toDate());
    case QMetaType::QString: return StrToDateTime(value.toString().trimmed());
    default: return value.toDouble();
    }
}

QByteArray variantToBytes(const QVariant& value) {
    if (value.isNull())
        return QByteArray();
    // UTF-8 matches what coerce reads for text fields, so text survives a round trip through
    // bytes.
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8();
    return value.toByteArray();
}

QVariant coerce(const QVariant& value, TFieldType type) {
    if (value.isNull())
        return QVariant();
    switch (type) {
    case ftString:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
        // Taken before variantToText, which would read the bytes as Latin-1: C3 A9 must give one
        // letter, not two.
        if (value.typeId() == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(value.toByteArray()));
        return QVariant(variantToText(value, type));
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return QVariant(static_cast<qlonglong>(variantToInteger(value)));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return QVariant(variantToFloat(value));
    case ftBoolean: return QVariant(variantToBoolean(value));
    case ftDate:
    case ftTime:
    case ftDateTime:
        // Passed on whole, also for ftDate and ftTime; no part is cut off here.
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        return QVariant(DateTimeToQDateTime(variantToDateTime(value)));
    case ftBlob:
    case ftGraphic:
    case ftBytes:
    case ftVarBytes: return QVariant(variantToBytes(value));
    default: return value;
    }
}

}  // namespace db
