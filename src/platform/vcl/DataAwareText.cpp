/*
 * Turns field values into text and typed text back into values. setFieldText handles blank text
 * first, then numbers, then dates and times, and leaves the rest to the string setter. Each parse
 * finishes before the field is set, so text that cannot be read leaves the old value in place.
 */
#include "platform/vcl/DataAwareText.h"

#include <QDateTime>

#include "platform/db/DBTypes.h"
#include "platform/db/ValueConvert.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/db/TField.h"

namespace vcl {

QString displayText(const TField* field, const QVariant& value) {
    return field->DisplayTextFor(value);
}

QString editText(const TField* field) {
    // A number is typed without the thousands separators and text of its display mask, with
    // the session's decimal separator.
    if (!field->IsNumeric() || !field->EditFormat.isEmpty() || field->IsNull())
        return field->Text();
    const TFieldType t = field->DataType();
    if (t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd)
        return FloatToStr(field->AsFloat());
    return field->AsString();
}

void setFieldText(TField* field, const QString& text) {
    const QString trimmed = Trim(text);
    // Blank text makes a number or date null, while string and blob fields store it as typed.
    if (trimmed.isEmpty() && field->DataType() != ftString && field->DataType() != ftWideString && !field->IsBlob()) {
        field->Clear();
        return;
    }
    if (field->IsNumeric()) {
        // Thousands separators are what the display format showed; they carry no value.
        QString digits = trimmed;
        // With "." as separator, "1.234,5" becomes "1234,5" before it is parsed.
        digits.remove(FormatSettings.ThousandSeparator);
        const double number = StrToFloat(digits);
        // The remaining numeric types take a whole number; the cast drops the fraction.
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
    // Stores the untrimmed text, so spaces typed around a string are kept.
    field->SetAsString(text);
}

}  // namespace vcl
