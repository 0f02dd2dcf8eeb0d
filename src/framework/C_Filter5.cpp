/*
 * Adds OK and Cancela to the inherited toolbar and turns their clicks into the modal result that
 * the caller of ShowModal receives.
 */
#include "framework/C_Filter5.h"

#include "framework/FormParts.h"
#include "platform/vcl/TSpeedButton.h"

TFilter5::TFilter5(TComponent* owner) : TF_Global_Form5(owner) {
    Name = QStringLiteral("Filter5");
    SpeedButton2 =
        framework::addButton(this, ToolBar1, QStringLiteral("SpeedButton2"), QStringLiteral("&OK"), QString());
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton1 =
        framework::addButton(this, ToolBar1, QStringLiteral("SpeedButton1"), QStringLiteral("&Cancela"), QString());
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    KeyPreview = true;
    OnKeyPress = [this](TObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TFilter5::SpeedButton2Click(TObject*) {
    // Must come before the modal result: dropping the focus makes the active editor hand over its
    // text while the dialog is still running.
    setActiveControl(nullptr);
    setModalResult(mrOk);
}

void TFilter5::SpeedButton1Click(TObject*) {
    setActiveControl(nullptr);
    setModalResult(mrCancel);
}

void TFilter5::FormKeyPress(TObject*, QChar& Key) {
    framework::handleEnter(this, Key, {.onlyFromFocus = true});
}
