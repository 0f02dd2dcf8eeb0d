#pragma once

// How every field that takes a number treats what is typed into it: a key that cannot stand in
// a number is refused (a beep, the key swallowed), as the numeric edit does; "," and "." both
// become the decimal separator where the number has decimals. The editing keys (backspace and
// the clipboard's Ctrl+A/C/V/X/Z) pass. Edits, data-aware edits on a numeric field and grid
// cells of a numeric field all go through here.

#include <QChar>

#include "platform/db/DBTypes.h"

class QLineEdit;

namespace vcl {

enum class NumberKind { None, Integer, Decimal };

// The number a field of that type holds (None for anything but a number).
NumberKind numberKindOf(TFieldType type);

// Leaves key alone when it may stand in a number of that kind, turns "." or "," into the
// decimal separator, else beeps and clears it. Kind None accepts everything.
void filterNumberKey(QChar& key, NumberKind kind);

// Filters the keys typed into a plain line edit (a grid's in-cell editor) the same way.
void filterNumberKeys(QLineEdit* edit, NumberKind kind);

}  // namespace vcl
