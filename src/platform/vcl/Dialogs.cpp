/*
 * Turns each VCL-style call into a DialogRequest, hands it to Application->ExecuteDialog and
 * converts the answer back. The message routines all end in MessageDlgPos, and InputBox is built
 * on InputQuery.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/DialogRequest.h"
#include "platform/vcl/MessageDialogTexts.h"
#include "platform/vcl/TApplication.h"

namespace vcl {

QList<TMsgDlgBtn> dialogButtons(TMsgDlgButtons buttons) {
    QList<TMsgDlgBtn> list;
    // This list, not the flags' values, sets the order in which buttons appear; a button missing
    // from it would never be shown.
    for (TMsgDlgBtn b : {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp})
        if (buttons.testFlag(b))
            list.append(b);
    return list;
}

}  // namespace vcl

int MessageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    return MessageDlgPos(message, type, buttons, helpContext, -1, -1);
}

int MessageDlgPos(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, int, int, int) {
    vcl::DialogRequest request;
    request.kind = vcl::DialogKind::Message;
    request.type = type;
    // A custom message has no title of its own type, so it carries the application's.
    request.title = type == mtCustom ? Application->Title : vcl::MessageDialogTexts::title(type);
    request.text = message;
    request.buttons = buttons;
    for (TMsgDlgBtn b : vcl::dialogButtons(buttons))
        request.buttonCaptions.append(vcl::MessageDialogTexts::buttonCaption(b));
    return Application->ExecuteDialog(request).result;
}

void ShowMessage(const QString& message) {
    MessageDlg(message, mtCustom, mbOK);
}

// Cancelling returns defaultValue, because InputQuery writes to value only on OK; a caller who
// must tell the two apart needs InputQuery.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
    QString value = defaultValue;
    InputQuery(caption, prompt, value);
    return value;
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
    vcl::DialogRequest request;
    request.kind = vcl::DialogKind::Input;
    request.title = caption;
    request.text = prompt;
    request.value = value;
    const vcl::DialogAnswer answer = Application->ExecuteDialog(request);
    if (answer.result != mrOk)
        return false;
    value = answer.value;
    return true;
}
