#pragma once

// How data-aware controls and grids turn a field's value into text and back: the field's
// DisplayFormat for showing, its EditFormat (or the plain text) for editing, and the session's
// format settings for numbers and dates typed by the user.

#include <QString>
#include <QVariant>

class TField;

namespace vcl {

bool isNumericField(const TField* field);
bool isDateTimeField(const TField* field);

// `value` of the field's column under a FormatFloat / FormatDateTime mask (none: the plain text).
QString formattedText(const TField* field, const QVariant& value, const QString& format);
// The text shown for `value` of the field's column (a row need not be current).
QString displayText(const TField* field, const QVariant& value);
// The text an edit holds while the user edits the current record's value.
QString editText(const TField* field);
// Stores typed text into the field; raises EConvertError for a number or date it cannot read.
void setFieldText(TField* field, const QString& text);

} // namespace vcl
