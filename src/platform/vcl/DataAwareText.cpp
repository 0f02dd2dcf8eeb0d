#include "DataAwareText.h"

#include <QDateTime>

#include "DBTypes.h"
#include "ValueConvert.h"
#include "SysUtils.h"
#include "TDateTime.h"
#include "TField.h"

namespace vcl {

bool isNumericField(const TField* field) {
    switch (field->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

bool isDateTimeField(const TField* field) {
    const TFieldType t = field->DataType();
    return t == ftDate || t == ftTime || t == ftDateTime;
}

QString formattedText(const TField* field, const QVariant& value, const QString& format) {
    if (value.isNull() || format.isEmpty())
        return field->DisplayTextFor(value);
    if (isNumericField(field))
        return FormatFloat(format, db::variantToFloat(value));
    if (isDateTimeField(field))
        return FormatDateTime(format, db::variantToDateTime(value));
    return field->DisplayTextFor(value);
}

QString displayText(const TField* field, const QVariant& value) {
    return formattedText(field, value, field->DisplayFormat);
}

QString editText(const TField* field) {
    const QVariant value = field->Value();
    if (!field->EditFormat.isEmpty())
        return formattedText(field, value, field->EditFormat);
    if (value.isNull())
        return QString();
    // Numbers are edited with the session's decimal separator, as the user types them.
    if (field->DataType() == ftFloat || field->DataType() == ftCurrency || field->DataType() == ftBCD ||
        field->DataType() == ftFMTBcd)
        return FloatToStr(db::variantToFloat(value));
    if (field->DataType() == ftDate)
        return FormatDateTime(FormatSettings.ShortDateFormat, db::variantToDateTime(value));
    return field->DisplayTextFor(value);
}

void setFieldText(TField* field, const QString& text) {
    const QString trimmed = Trim(text);
    if (trimmed.isEmpty() && field->DataType() != ftString && field->DataType() != ftWideString &&
        !field->IsBlob()) {
        field->Clear();
        return;
    }
    if (isNumericField(field)) {
        // Thousands separators are what the display format showed; they carry no value.
        QString digits = trimmed;
        digits.remove(FormatSettings.ThousandSeparator);
        const double number = StrToFloat(digits);
        if (field->DataType() == ftFloat || field->DataType() == ftCurrency || field->DataType() == ftBCD ||
            field->DataType() == ftFMTBcd)
            field->SetAsFloat(number);
        else
            field->SetAsLargeInt(static_cast<qint64>(number));
        return;
    }
    if (field->DataType() == ftDate) {
        field->SetAsDateTime(StrToDate(trimmed));
        return;
    }
    if (field->DataType() == ftDateTime) {
        field->SetAsDateTime(StrToDateTime(trimmed));
        return;
    }
    if (field->DataType() == ftTime) {
        field->SetAsDateTime(StrToTime(trimmed));
        return;
    }
    field->SetAsString(text);
}

} // namespace vcl
