#pragma once

// The record editor: shown modally over the caller's query, it edits the current record with
// cached updates that Grava writes inside a transaction, asks before losing changes, and
// opens read-only when the screen forbids updating.

#include <array>
#include <functional>

#include "platform/vcl/TForm.h"

class TBevel;
class TColumn;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TQuery;
class TSpeedButton;
class TsiLang;

class TF_DetailGrid5 : public TForm {
public:
    explicit TF_DetailGrid5(TComponent* owner);
    QString ClassName() const override { return QStringLiteral("TF_DetailGrid5"); }

    TPanel* Panel_ToolBar = nullptr;
    TPanel* Panel_TopToolBar = nullptr;
    TBevel* Bevel_Panel = nullptr;
    TPanel* ToolBar1 = nullptr;
    TSpeedButton* B_Novo = nullptr;
    TSpeedButton* B_Grava = nullptr;
    TSpeedButton* B_Sair = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* Novo1 = nullptr;
    TMenuItem* Grava1 = nullptr;
    TMenuItem* Sair1 = nullptr;
    TPopupMenu* PopupMenu2 = nullptr;
    TMenuItem* Adiciona1 = nullptr;
    TMenuItem* Modifica1 = nullptr;
    TMenuItem* Exclui1 = nullptr;
    TsiLang* siLang_F_DetailGrid5 = nullptr;

    TQuery* MainTable = nullptr;
    TControl* FirstTabField = nullptr;
    // Called inside the transaction before it is committed: true after a deletion.
    std::function<void(bool)> OnCommit;
    std::function<void()> OnCancel;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    TModalResult ButtonResult = mrNone;

    void NovoRegistro(TQuery* MTable);
    void AlteraRegistro(TQuery* MTable);
    void ExcluiRegistro(TQuery* MTable, bool Pergunta, int Retorno);
    void ConsultaRegistro(TQuery* MTable);
    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    void ExecutaOnExit();
    void CliqueTitulo(TColumn* Column);

    virtual void FormCreate(TObject* Sender);
    virtual void FormShow(TObject* Sender);
    virtual void FormActivate(TObject* Sender);
    virtual void FormClose(TObject* Sender, TCloseAction& Action);
    virtual void FormKeyPress(TObject* Sender, QChar& Key);
    virtual void B_NovoClick(TObject* Sender);
    virtual void B_GravaClick(TObject* Sender);
    virtual void B_SairClick(TObject* Sender);

private:
    struct SavedObject {
        TComponent* component = nullptr;
        QString className;
        bool enabled = false;
        bool readOnly = false;
        TNotifyEvent onShow;
    };
    void restauraObjetos();
    void cancelaPendente();

    std::array<SavedObject, 513> SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
};
