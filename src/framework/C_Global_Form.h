#pragma once

// The plain base form of the older family: the tool bar, the caption to be replaced and an
// exit handler that closes the form.

#include "platform/vcl/TForm.h"

class TBevel;
class TPanel;

class TF_Global_Form : public TForm {
public:
    explicit TF_Global_Form(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Global_Form"); }

    TPanel* Panel_ToolBar = nullptr;
    TPanel* Panel_TopToolBar = nullptr;
    TBevel* Bevel_Panel = nullptr;
    TPanel* ToolBar1 = nullptr;

    void B_SairClick(TObject* Sender);
};
