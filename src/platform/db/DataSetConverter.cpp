/*
 * Walks a dataset and turns each field into a JSON value, with the field's declared type deciding
 * the form first and the type of the stored value serving as fallback. Both public functions share
 * the same per-field conversion, so a record looks alike alone or inside the array.
 */
#include "platform/db/DataSetConverter.h"

#include <cmath>

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/rtl/SysUtils.h"

namespace db {

namespace {

nlohmann::ordered_json numberValue(double value) {
    // Below 9.0e15, just under 2^53, a double holds whole numbers exactly and the cast cannot
    // overflow: 12.0 becomes 12, while 12.5 stays a double. Infinities and NaN fail the first test
    // and never reach the cast.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e15)
        return static_cast<long long>(value);
    return value;
}

nlohmann::ordered_json fieldValue(const TField& field) {
    const QVariant value = field.Value();
    if (value.isNull() || !value.isValid())
        return nullptr;
    // In this mask nn means minutes, since mm is the month.
    if (field.IsDateTime() || value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), field.AsDateTime()).toStdString();
    if (field.DataType() == ftBoolean)
        return field.AsBoolean();
    if (field.IsNumeric())
        return numberValue(field.AsFloat());
    // Reached when the declared type is none of the above, so a number stored in such a field
    // still comes out as a JSON number.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return numberValue(value.toDouble());
    default: return field.AsString().toStdString();
    }
}

}  // namespace

nlohmann::ordered_json RecordToJson(const TDataSet& dataSet) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const TField* field : dataSet.Fields())
        object[field->FieldName.toLower().toStdString()] = fieldValue(*field);
    return object;
}

nlohmann::ordered_json DataSetToJson(TDataSet& dataSet) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    // First rewinds the cursor, so the starting position does not matter; an empty dataset gives
    // an empty array.
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        rows.push_back(RecordToJson(dataSet));
    return rows;
}

}  // namespace db
