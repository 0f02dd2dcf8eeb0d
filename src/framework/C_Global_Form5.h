#pragma once

// The plain base form of the newer family: a white tool bar and the caption to be replaced.

#include "platform/vcl/TForm.h"

class TBevel;
class TPanel;

class TF_Global_Form5 : public TForm {
public:
    explicit TF_Global_Form5(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Global_Form5"); }

    TPanel* Panel_ToolBar = nullptr;
    TPanel* Panel_TopToolBar = nullptr;
    TBevel* Bevel_Panel = nullptr;
    TPanel* ToolBar1 = nullptr;
};
