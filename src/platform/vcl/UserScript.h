#pragma once

// The stand-in for the user that a test installs on the application object: it answers the
// dialogs and acts on the forms shown modally.

#include "platform/vcl/DialogRequest.h"

class TForm;

namespace vcl {

class UserScript {
public:
    virtual ~UserScript() = default;

    virtual DialogAnswer answerDialog(const DialogRequest& request) = 0;

    // Acts on a form that is being shown modally (typing, clicking, setting ModalResult).
    virtual void driveModal(TForm* form) = 0;

    // The form is still open after the script acted on it: the application closes it with
    // mrCancel so the test cannot hang.
    virtual void modalLeftOpen(TForm* form) = 0;
};

}  // namespace vcl
