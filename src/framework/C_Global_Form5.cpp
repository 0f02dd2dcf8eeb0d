/*
 * Builds the centred base form and copies the parts of the shared tool bar into members, where
 * derived constructors find ToolBar1 ready.
 */
#include "framework/C_Global_Form5.h"

#include "framework/FormParts.h"

TF_Global_Form5::TF_Global_Form5(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_Global_Form5");
    setCaption(QStringLiteral("<Inserir um Título>"));
    Position = poScreenCenter;
    const framework::ToolBar bar = framework::createToolBar(this);
    Panel_ToolBar = bar.Panel_ToolBar;
    Panel_TopToolBar = bar.Panel_TopToolBar;
    Bevel_Panel = bar.Bevel_Panel;
    ToolBar1 = bar.ToolBar1;
}
