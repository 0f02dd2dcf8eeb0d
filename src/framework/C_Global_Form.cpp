/*
 * Builds a centred form with the shared tool bar and keeps pointers to the bar's parts, so that
 * derived screens can add buttons to ToolBar1.
 */
#include "framework/C_Global_Form.h"

#include "framework/FormParts.h"

TF_Global_Form::TF_Global_Form(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_Global_Form");
    setCaption(QStringLiteral("<Inserir um Título>"));
    Position = poScreenCenter;
    const framework::ToolBar bar = framework::createToolBar(this);
    Panel_ToolBar = bar.Panel_ToolBar;
    Panel_TopToolBar = bar.Panel_TopToolBar;
    Bevel_Panel = bar.Bevel_Panel;
    ToolBar1 = bar.ToolBar1;
}

void TF_Global_Form::B_SairClick(TObject*) {
    Close();
}
