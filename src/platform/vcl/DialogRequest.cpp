/*
 * Puts a dialog request into one line of text, starting from the name of its kind.
 */
#include "platform/vcl/DialogRequest.h"

namespace vcl {

QString dialogKindName(DialogKind kind) {
    switch (kind) {
    case DialogKind::Message: return QStringLiteral("message");
    case DialogKind::MessageBox: return QStringLiteral("message box");
    case DialogKind::Input: return QStringLiteral("input");
    case DialogKind::OpenFile: return QStringLiteral("open file");
    case DialogKind::SaveFile: return QStringLiteral("save file");
    case DialogKind::Print: return QStringLiteral("print");
    case DialogKind::Folder: return QStringLiteral("folder");
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn about
    // a kind left unnamed.
    return QString();
}

// Title and captions appear only when present, as in: message dialog "Warning": "Delete?" [Yes,
// No].
QString DialogRequest::describe() const {
    QString s = dialogKindName(kind) + QStringLiteral(" dialog");
    if (!title.isEmpty())
        s += QStringLiteral(" \"") + title + QLatin1Char('"');
    s += QStringLiteral(": \"") + text + QLatin1Char('"');
    if (!buttonCaptions.isEmpty())
        s += QStringLiteral(" [") + buttonCaptions.join(QStringLiteral(", ")) + QLatin1Char(']');
    return s;
}

}  // namespace vcl
