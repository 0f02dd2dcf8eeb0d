#pragma once

// Delphi edit masks: "mask;save;blank". In the mask, 0 9 # L l A a C c take a character of
// the value, "\" makes the next character literal, "/" and ":" are the settings' date and
// time separators, "!" fills from the right, "<" ">" are case directives; anything else is
// literal. With save "0" the value holds only the typed characters and the literals are
// inserted; otherwise the value already holds them.

#include <QChar>
#include <QString>

// Characters of the value beyond the mask are kept; missing ones become `blank`.
QString FormatMaskText(const QString& editMask, const QString& value, QChar blank = QLatin1Char(' '));

// The mask's blank character ("_" when the mask names none).
QChar MaskGetMaskBlank(const QString& editMask);
// False when the mask's second field is "0": the text is kept without the literals.
bool MaskGetMaskSave(const QString& editMask);

// What a masked edit stores for the text it shows (`editText`, the mask's literals and blanks
// in place): the typed characters, with the literals when the mask saves them; blank positions
// read as spaces and trailing spaces go. Empty when no position was typed.
QString MaskEditValue(const QString& editMask, const QString& editText);
// True when every required position (0 L A C) of `editText` holds a typed character.
bool MaskEditTextComplete(const QString& editMask, const QString& editText);
