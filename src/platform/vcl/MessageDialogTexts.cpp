/*
 * Looks up the captions and titles of message dialogs by key, with replaced texts taking
 * precedence over a built-in English table. The button and title functions turn an enum value into
 * its key and then go through the same lookup, so a replacement made with setText shows in their
 * next result.
 */
#include "platform/vcl/MessageDialogTexts.h"

#include <QHash>

namespace vcl {

namespace {

const QHash<QString, QString>& englishTexts() {
    static const QHash<QString, QString> texts = {
        {"mbYes", "&Yes"},
        {"mbNo", "&No"},
        {"mbOK", "OK"},
        {"mbCancel", "Cancel"},
        {"mbAbort", "&Abort"},
        {"mbRetry", "&Retry"},
        {"mbIgnore", "&Ignore"},
        {"mbAll", "&All"},
        {"mbNoToAll", "N&o to All"},
        {"mbYesToAll", "Yes to &All"},
        {"mbHelp", "&Help"},
        {"mtWarning", "Warning"},
        {"mtError", "Error"},
        {"mtInformation", "Information"},
        {"mtConfirmation", "Confirmation"},
    };
    return texts;
}

// Holds only the replaced texts, so clearing it brings the English ones back. Being a function's
// static, it is built on first use, whichever caller comes first.
QHash<QString, QString>& overrides() {
    static QHash<QString, QString> texts;
    return texts;
}

}  // namespace

QString MessageDialogTexts::text(const QString& key) {
    // Presence decides, not content: a key replaced by an empty text gives that empty text, not
    // the English one. A key in neither table gives an empty string.
    auto it = overrides().constFind(key);
    if (it != overrides().constEnd())
        return *it;
    return englishTexts().value(key);
}

void MessageDialogTexts::setText(const QString& key, const QString& text) {
    // A second text for the same key replaces the first.
    overrides().insert(key, text);
}

void MessageDialogTexts::reset() {
    overrides().clear();
}

QString MessageDialogTexts::buttonKey(TMsgDlgBtn button) {
    switch (button) {
    case mbYes: return QStringLiteral("mbYes");
    case mbNo: return QStringLiteral("mbNo");
    case mbOK: return QStringLiteral("mbOK");
    case mbCancel: return QStringLiteral("mbCancel");
    case mbAbort: return QStringLiteral("mbAbort");
    case mbRetry: return QStringLiteral("mbRetry");
    case mbIgnore: return QStringLiteral("mbIgnore");
    case mbAll: return QStringLiteral("mbAll");
    case mbNoToAll: return QStringLiteral("mbNoToAll");
    case mbYesToAll: return QStringLiteral("mbYesToAll");
    case mbHelp: return QStringLiteral("mbHelp");
    }
    return QString();
}

QString MessageDialogTexts::buttonCaption(TMsgDlgBtn button) {
    return text(buttonKey(button));
}

QString MessageDialogTexts::title(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return text(QStringLiteral("mtWarning"));
    case mtError: return text(QStringLiteral("mtError"));
    case mtInformation: return text(QStringLiteral("mtInformation"));
    case mtConfirmation: return text(QStringLiteral("mtConfirmation"));
    // A custom dialog has no title of its own here and gets an empty one.
    case mtCustom: break;
    }
    return QString();
}

}  // namespace vcl
