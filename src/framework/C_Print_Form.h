/*
 * Declares a form whose event methods are mostly virtual, so derived screens change it by
 * overriding, while the state of the click guard stays private.
 */
#pragma once

// The report screen base of the older screens: preview, print and close, with the same
// button guard as the newer base.

#include "platform/vcl/Events.h"
#include "platform/vcl/TForm.h"

class TMenuItem;
class TPanel;
class TPopupMenu;
class TPrintDialog;
class TSpeedButton;

class TF_Print_Form : public TForm {
public:
    explicit TF_Print_Form(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_Print_Form"); }

    TPanel* ToolBar1 = nullptr;
    TSpeedButton* B_Visualiza = nullptr;
    TSpeedButton* B_Imprime = nullptr;
    TSpeedButton* B_Sair = nullptr;
    TPrintDialog* PrintDialog1 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Visualiza1 = nullptr;
    TMenuItem* Imprime1 = nullptr;
    TMenuItem* Sair1 = nullptr;

    virtual void FormCreate(TObject* Sender);
    virtual void FormKeyPress(TObject* Sender, QChar& Key);
    virtual void FormShow(TObject* Sender);
    virtual void B_VisualizaClick(TObject* Sender);
    virtual void B_ImprimeClick(TObject* Sender);
    void B_ConfiguraClick(TObject* Sender);
    void B_SairClick(TObject* Sender);

private:
    // True while a preview or print handler runs. Both buttons share it, so a running preview also
    // blocks printing.
    bool BotaoClicado = false;
    // The handlers found on the buttons at creation. The guard keeps pointers to these members, so
    // they must not move or die before the buttons' handlers.
    TNotifyEvent EventoVisualizaFilho;
    TNotifyEvent EventoImprimeFilho;
};
