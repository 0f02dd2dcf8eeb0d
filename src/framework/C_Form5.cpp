/*
 * Fits the base form with an exit button and a pop-up menu, and lets the form's events and the
 * button reach virtual methods through lambdas, so overrides take effect. The menu item clicks the
 * button and the button's handler closes the form, which leaves B_SairClick as the one place to
 * change how the screen is left.
 */
#include "framework/C_Form5.h"

#include "framework/FormParts.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TSpeedButton.h"

TF_Single_Form5::TF_Single_Form5(TComponent* owner) : TF_Global_Form5(owner) {
    Name = QStringLiteral("F_Single_Form5");
    B_Sair = framework::addButton(this, ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                  QStringLiteral("Fechar a tela"));
    B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
    PopupMenu3 = new TPopupMenu(this);
    PopupMenu3->Name = QStringLiteral("PopupMenu3");
    Sair1 = framework::addMenuItem(this, PopupMenu3, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                   QStringLiteral("Esc"), [this](TObject* s) { Sair1Click(s); });
    PopupMenu3->AttachTo(this);
    KeyPreview = true;
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnKeyPress = [this](TObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TF_Single_Form5::FormCreate(TObject*) {
    // Pending messages are handled here, so other handlers may run before creation is finished.
    Application->ProcessMessages();
}

void TF_Single_Form5::FormShow(TObject*) {}

void TF_Single_Form5::FormDestroy(TObject*) {}

void TF_Single_Form5::FormKeyPress(TObject*, QChar& Key) {
    framework::handleEnter(this, Key, {true, true});
}

void TF_Single_Form5::B_SairClick(TObject*) {
    Close();
}

void TF_Single_Form5::Sair1Click(TObject*) {
    B_Sair->Click();
}
