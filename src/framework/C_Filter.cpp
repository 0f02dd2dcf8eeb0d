/*
 * Puts OK and Cancela on the inherited toolbar and routes their clicks and the form's key presses
 * through virtual methods, which a derived dialog overrides to change the outcome.
 */
#include "framework/C_Filter.h"

#include "framework/FormParts.h"
#include "platform/vcl/TSpeedButton.h"

TFilter::TFilter(TComponent* owner) : TF_Global_Form(owner) {
    Name = QStringLiteral("Filter");
    setCaption(QStringLiteral("Filter"));
    B_OK = framework::addButton(this, ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_OK->OnClick = [this](TObject* s) { B_OKClick(s); };
    B_Cancela =
        framework::addButton(this, ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Cancela->OnClick = [this](TObject* s) { B_CancelaClick(s); };
    // Needed for FormKeyPress to see keys typed while an editor has the focus.
    KeyPreview = true;
    OnKeyPress = [this](TObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TFilter::B_OKClick(TObject*) {
    Close();
}

void TFilter::B_CancelaClick(TObject*) {
    Close();
}

void TFilter::FormKeyPress(TObject*, QChar& Key) {
    framework::handleEnter(this, Key, {.leaveMemos = true});
}
