/*
 * Puts an exit button on the inherited tool bar and routes the form's events to virtual methods,
 * so an override in a derived screen is what runs. Esc and the button share one path: the menu
 * item clicks B_Sair, which calls B_SairClick, which closes the form behind the closing_ guard.
 */
#include "framework/C_Form.h"

#include "framework/FormParts.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TSpeedButton.h"

TF_Single_Form::TF_Single_Form(TComponent* owner) : TF_Global_Form(owner) {
    Name = QStringLiteral("F_Single_Form");
    B_Sair = framework::addButton(this, ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                  QStringLiteral("Cerra la pantalla"));
    B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
    PopupMenu3 = new TPopupMenu(this);
    PopupMenu3->Name = QStringLiteral("PopupMenu3");
    Sair1 = framework::addMenuItem(this, PopupMenu3, QStringLiteral("Sair1"), QStringLiteral("&Salir"),
                                   QStringLiteral("Esc"), [this](TObject* s) { Sair1Click(s); });
    PopupMenu3->AttachTo(this);
    KeyPreview = true;
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnKeyPress = [this](TObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TF_Single_Form::FormCreate(TObject*) {
    Application->ProcessMessages();
}

void TF_Single_Form::FormShow(TObject*) {
    // Each showing starts with the guard down, whatever state the previous one left.
    closing_ = false;
}

void TF_Single_Form::FormDestroy(TObject*) {}

void TF_Single_Form::FormKeyPress(TObject*, QChar& Key) {
    framework::handleEnter(this, Key, {});
}

void TF_Single_Form::B_SairClick(TObject*) {
    // A second click while the close runs does not close again.
    if (closing_)
        return;
    closing_ = true;
    Close();
    closing_ = false;
}

void TF_Single_Form::Sair1Click(TObject*) {
    // Clicking the button instead of calling Close keeps the guard and overrides of B_SairClick in
    // force for Esc.
    B_Sair->Click();
}
