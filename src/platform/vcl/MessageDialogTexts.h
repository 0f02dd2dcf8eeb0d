#pragma once

// The button captions and titles of the message dialogs. English by default; the translation
// components replace them when the language changes.

#include <QString>

#include "platform/vcl/VclTypes.h"

namespace vcl {

class MessageDialogTexts {
public:
    // Keys are the VCL names: "mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry",
    // "mbIgnore", "mbAll", "mbNoToAll", "mbYesToAll", "mbHelp", "mtWarning", "mtError",
    // "mtInformation", "mtConfirmation".
    static QString text(const QString& key);
    static void setText(const QString& key, const QString& text);
    static void reset();

    static QString buttonCaption(TMsgDlgBtn button);
    static QString title(TMsgDlgType type);
    static QString buttonKey(TMsgDlgBtn button);
};

}  // namespace vcl
