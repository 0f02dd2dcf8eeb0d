/*
 * Declares a form with an exit button and an Esc menu item, whose event handlers are virtual so
 * that derived screens can replace them.
 */
#pragma once

// The plain screen of the older family.

#include "framework/C_Global_Form.h"

class TMenuItem;
class TPopupMenu;
class TSpeedButton;

class TF_Single_Form : public TF_Global_Form {
public:
    explicit TF_Single_Form(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Single_Form"); }

    TSpeedButton* B_Sair = nullptr;
    TPopupMenu* PopupMenu3 = nullptr;
    TMenuItem* Sair1 = nullptr;

    virtual void FormCreate(TObject* Sender);
    virtual void FormShow(TObject* Sender);
    virtual void FormDestroy(TObject* Sender);
    virtual void FormKeyPress(TObject* Sender, QChar& Key);
    // Hides the non-virtual B_SairClick of TF_Global_Form; the button reaches overrides of this
    // one.
    virtual void B_SairClick(TObject* Sender);
    void Sair1Click(TObject* Sender);

private:
    bool closing_ = false;
};
