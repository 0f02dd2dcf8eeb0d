#pragma once

// The VCL's dialog routines. Each one goes through the application object (which a test
// script can answer); none shows a Qt dialog by itself.

#include <QString>

#include "platform/vcl/VclTypes.h"

// The message dialog with the type's title and the buttons' captions as the translation sets
// them; returns the mr... value of the button chosen.
int MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
int MessageDlgPos(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext, int x, int y);
void ShowMessage(const QString& message);

QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);
bool InputQuery(const QString& caption, const QString& prompt, QString& value);

namespace vcl {

// The buttons of a message dialog in the order they are shown.
QList<TMsgDlgBtn> dialogButtons(TMsgDlgButtons buttons);

}  // namespace vcl
