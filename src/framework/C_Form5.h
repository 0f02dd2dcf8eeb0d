#pragma once

// The plain screen of the newer family: an exit button, Esc through its pop-up menu, and
// Enter moving to the next control except in memos and grid sites.

#include "framework/C_Global_Form5.h"

class TMenuItem;
class TPopupMenu;
class TSpeedButton;

class TF_Single_Form5 : public TF_Global_Form5 {
public:
    explicit TF_Single_Form5(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Single_Form5"); }

    TSpeedButton* B_Sair = nullptr;
    TPopupMenu* PopupMenu3 = nullptr;
    TMenuItem* Sair1 = nullptr;

    virtual void FormCreate(TObject* Sender);
    virtual void FormShow(TObject* Sender);
    virtual void FormDestroy(TObject* Sender);
    virtual void FormKeyPress(TObject* Sender, QChar& Key);
    virtual void B_SairClick(TObject* Sender);
    void Sair1Click(TObject* Sender);
};
