/*
 * Holds one grid column's settings and applies them to a field. The column stores no field
 * pointer; it looks the field up by name in the dataset it is handed. Its own caption, format and
 * alignment win over what the field offers, and the layout setters report to an optional
 * layoutChanged.
 */
#include "platform/vcl/DataSetColumn.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

namespace vcl {

DataSetColumn::DataSetColumn(TComponent* owner) : TComponent(owner) {}

void DataSetColumn::setWidth(int width) {
    width_ = width;
    if (layoutChanged)
        layoutChanged();
}

void DataSetColumn::setVisible(bool visible) {
    visible_ = visible;
    if (layoutChanged)
        layoutChanged();
}

void DataSetColumn::setCheckBox(const QVariant& checked, const QVariant& unchecked) {
    checkBox_ = true;
    valueChecked_ = checked;
    valueUnchecked_ = unchecked;
    // Called after all three members are set, so the listener sees a complete check box setup.
    if (layoutChanged)
        layoutChanged();
}

void DataSetColumn::setCellButton(TCellButtonKind kind, const QImage& glyph, bool alwaysShown) {
    cellButton_ = kind;
    buttonGlyph_ = glyph;
    buttonAlwaysShown_ = alwaysShown;
    if (layoutChanged)
        layoutChanged();
}

void DataSetColumn::setButtonEnabled(bool enabled) {
    // Setting the same state again causes no layout notice, unlike the other setters, which report
    // each call.
    if (buttonEnabled_ == enabled)
        return;
    buttonEnabled_ = enabled;
    if (layoutChanged)
        layoutChanged();
}

bool DataSetColumn::isChecked(const QVariant& value) const {
    if (value.isNull())
        return false;
    // A numeric column reads back 1 as 1.0 or "1": compare numbers as numbers.
    bool numericValue = false, numericChecked = false;
    const double v = value.toDouble(&numericValue);
    const double c = valueChecked_.toDouble(&numericChecked);
    if (numericValue && numericChecked)
        return v == c;
    // Text matches without regard to case, so "s" is checked when the checked value is "S". The
    // unchecked value is not consulted: whatever fails to match counts as unchecked.
    return value.toString().compare(valueChecked_.toString(), Qt::CaseInsensitive) == 0;
}

TField* DataSetColumn::FieldIn(TDataSet* dataSet) const {
    return dataSet && dataSet->Active() && !FieldName.isEmpty() ? dataSet->FindField(FieldName) : nullptr;
}

QString DataSetColumn::displayText(const TField* field, const QVariant& value) const {
    if (!field)
        return QString();
    return field->DisplayTextFor(value, DisplayFormat.isEmpty() ? field->DisplayFormat : DisplayFormat);
}

QString DataSetColumn::captionFor(const TField* field) const {
    // Without a field the column's own caption is returned, even if empty.
    if (!Caption.isEmpty() || !field)
        return Caption;
    return field->DisplayLabel();
}

TAlignment DataSetColumn::alignmentFor(const TField* field) const {
    // An explicit alignment wins, even on a numeric field; a missing field aligns left.
    return Alignment.value_or(field && field->IsNumeric() ? taRightJustify : taLeftJustify);
}

}  // namespace vcl
