/*
 * Holds a parameter's value with its type and bound flag until toEngine turns them into the
 * engine's form. The typed setters go through assign and fix the type each time, whereas SetValue
 * infers it only while it is unknown. Conversion to the declared type waits until toEngine, so the
 * getters work on the value as it was given.
 */
#include "platform/db/TParam.h"

#include "platform/db/ValueConvert.h"

void TParam::assign(const QVariant& value, TFieldType type) {
    value_ = value;
    DataType = type;
    bound_ = true;
}

void TParam::SetValue(const QVariant& value) {
    value_ = value;
    // A type once known is kept: after SetValue(5) the type is ftInteger, and a later
    // SetValue("7") leaves it so, to be coerced when bound. A null says nothing about the type and
    // leaves it unknown; variant types not listed here become ftString.
    if (DataType == ftUnknown && !value.isNull()) {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short: DataType = ftInteger; break;
        case QMetaType::Double:
        case QMetaType::Float: DataType = ftFloat; break;
        case QMetaType::Bool: DataType = ftBoolean; break;
        case QMetaType::QDate:
        case QMetaType::QDateTime: DataType = ftDateTime; break;
        case QMetaType::QByteArray: DataType = ftBlob; break;
        default: DataType = ftString; break;
        }
    }
    bound_ = true;
}

void TParam::Clear() {
    value_ = QVariant();
    // Clearing counts as assigning null, so a detail query does not fill this parameter from its
    // master. DataType stays as it was.
    bound_ = true;
}

QString TParam::AsString() const {
    return db::variantToText(value_, DataType);
}
void TParam::SetAsString(const QString& value) {
    assign(value, ftString);
}
int TParam::AsInteger() const {
    return static_cast<int>(db::variantToInteger(value_));
}
void TParam::SetAsInteger(int value) {
    assign(QVariant(static_cast<qlonglong>(value)), ftInteger);
}
qint64 TParam::AsLargeInt() const {
    return db::variantToInteger(value_);
}
void TParam::SetAsLargeInt(qint64 value) {
    assign(QVariant(static_cast<qlonglong>(value)), ftLargeint);
}
double TParam::AsFloat() const {
    return db::variantToFloat(value_);
}
void TParam::SetAsFloat(double value) {
    assign(value, ftFloat);
}
double TParam::AsCurrency() const {
    return db::variantToFloat(value_);
}
void TParam::SetAsCurrency(double value) {
    assign(value, ftCurrency);
}
TDateTime TParam::AsDateTime() const {
    return db::variantToDateTime(value_);
}
void TParam::SetAsDateTime(TDateTime value) {
    assign(DateTimeToQDateTime(value), ftDateTime);
}
void TParam::SetAsDate(TDateTime value) {
    // Converts just as SetAsDateTime does; only the type differs, and toEngine later coerces the
    // value to ftDate.
    assign(DateTimeToQDateTime(value), ftDate);
}
bool TParam::AsBoolean() const {
    return db::variantToBoolean(value_);
}
void TParam::SetAsBoolean(bool value) {
    assign(value, ftBoolean);
}
QByteArray TParam::AsBlob() const {
    return db::variantToBytes(value_);
}
void TParam::SetAsBlob(const QByteArray& value) {
    assign(value, ftBlob);
}
void TParam::SetAsMemo(const QString& value) {
    assign(value, ftMemo);
}

db::Param TParam::toEngine() const {
    db::Param p;
    p.name = Name;
    p.type = db::toEngineType(DataType);
    // Results travel as outputs, and a ParamType not named here is sent as input.
    switch (ParamType) {
    case ptOutput:
    case ptResult: p.direction = db::ParamDirection::Output; break;
    case ptInputOutput: p.direction = db::ParamDirection::InputOutput; break;
    default: p.direction = db::ParamDirection::Input; break;
    }
    // A typed parameter carries its value in that type, so "12" bound as an integer is 12.
    p.value = DataType == ftUnknown ? value_ : db::coerce(value_, DataType);
    return p;
}
