#pragma once

// How data-aware controls and grids turn a field's value into text and back: the field's
// display text for showing, its edit text (numbers without their display mask unless the field
// has an EditFormat) for editing, and the session's format settings for numbers and dates typed
// by the user.

#include <QString>
#include <QVariant>

class TField;

namespace vcl {

// The text shown for `value` of the field's column (a row need not be current).
QString displayText(const TField* field, const QVariant& value);
// The text an edit holds while the user edits the current record's value.
QString editText(const TField* field);
// Stores typed text into the field; raises EConvertError for a number or date it cannot read.
void setFieldText(TField* field, const QString& text);

}  // namespace vcl
