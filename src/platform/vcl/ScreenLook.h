#pragma once

// What every screen inherits from the platform it was designed on: the application font (the
// forms were laid out for Arial's metrics at 8 points), controls at least as wide as their
// text in that font, and Qt's own dialogs and calendars in the session's language.

#include <QString>

class QFont;
class QHeaderView;
class QComboBox;
class QLineEdit;
class QWidget;

namespace vcl {

// Liberation Sans (Arial's metrics) at the 11 pixels of an 8-point font on a 96 dpi screen.
QFont applicationFont();

// Sets the application font once the Qt application exists (the first form calls it).
void applyApplicationLook();

// The session's language (1 Portuguese, 2 Spanish, 3 English): Qt's own texts (file and folder
// choosers, calendars, standard buttons) and the default locale of the date edits.
void applySessionLanguage(int language);

// The width a header section needs to show its title whole, sort mark included.
int columnTitleWidth(const QHeaderView* header, const QString& title);

// The widest text an edit accepts, for sizing it: its mask filled with the widest characters
// each position takes, or as many digits as its maximum length allows when that is a code's
// length (up to an access key's 44); empty for free text.
QString widestAllowedText(const QLineEdit* edit);

// The width an edit needs to show widestAllowedText whole (0: none).
int editWidthFor(const QLineEdit* edit);

// The width a combo box's drop-down list needs to show its widest item whole (0: no items).
int comboListWidthFor(const QComboBox* combo);

// Grows labels, buttons, check boxes, radio buttons and code edits narrower than their text, keeping their
// position (a right-aligned label keeps its right edge), and the containers they then no
// longer fit in, up to the window.
void fitControlsToText(QWidget* window);

}  // namespace vcl
