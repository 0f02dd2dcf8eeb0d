/*
 * Builds the tool bar, popup menu and print dialog of a report screen and connects the form's
 * events to its methods. The preview and print methods are empty here and virtual, so a derived
 * screen supplies the work. Creation puts the shared click guard around both buttons, and showing
 * the form enables or disables them by permission.
 */
#include "framework/C_Print_Form.h"

#include "framework/C_Print_Form5.h"
#include "framework/FormParts.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/vcl/TPrintDialog.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

TF_Print_Form::TF_Print_Form(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_Print_Form");
    setCaption(QStringLiteral("Relatorio"));
    KeyPreview = true;

    ToolBar1 = framework::createToolBar(this).ToolBar1;
    using framework::addButton;
    B_Visualiza = addButton(this, ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                            QStringLiteral("Exibe o relatório no vídeo"));
    // The call goes through a virtual method, so an override in a derived screen runs without
    // setting OnClick again.
    B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
    B_Imprime = addButton(this, ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                          QStringLiteral("Imprime o relatório"));
    B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
    B_Sair =
        addButton(this, ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"));
    B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };

    PrintDialog1 = new TPrintDialog(this);
    PrintDialog1->Name = QStringLiteral("PrintDialog1");

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = QStringLiteral("PopupMenu1");
    using framework::addMenuItem;
    Visualiza1 = addMenuItem(this, PopupMenu1, QStringLiteral("Visualiza1"), QStringLiteral("&Visualiza"),
                             QStringLiteral("Ctrl+L"), {});
    Imprime1 = addMenuItem(this, PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                           QStringLiteral("Ctrl+P"), {});
    Sair1 = addMenuItem(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"), {});
    PopupMenu1->AttachTo(this);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnKeyPress = [this](TObject* s, QChar& k) { FormKeyPress(s, k); };
}

// The guard wraps whatever OnClick handlers the buttons have at this moment; a handler assigned
// later would replace the guard. An override has to call this method to keep the protection.
void TF_Print_Form::FormCreate(TObject*) {
    InstalaGuardaBotoes(this, B_Visualiza, B_Imprime, BotaoClicado, EventoVisualizaFilho, EventoImprimeFilho);
}

void TF_Print_Form::FormKeyPress(TObject*, QChar& Key) {
    framework::handleEnter(this, Key, {});
}

void TF_Print_Form::FormShow(TObject*) {
    // The permission is looked up under the form's Name, so a derived screen must have its own
    // Name set before it is shown. Preview and print share the one answer.
    const bool imprime = PermissaoTela(QStringLiteral("print"), Name);
    B_Visualiza->setEnabled(imprime);
    B_Imprime->setEnabled(imprime);
}

void TF_Print_Form::B_VisualizaClick(TObject*) {}
void TF_Print_Form::B_ImprimeClick(TObject*) {}
void TF_Print_Form::B_ConfiguraClick(TObject*) {
    PrintDialog1->Execute();
}
void TF_Print_Form::B_SairClick(TObject*) {
    Close();
}
