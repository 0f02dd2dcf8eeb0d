/*
 * Edits one record of a caller's TQuery in a modal window. An opening method stores the query in
 * MainTable, which the other steps share, puts it in insert or edit state where needed and shows
 * the form. Saving posts the record, applies cached updates and runs OnCommit inside one
 * transaction, and clears the cache after the commit. Closing with unsaved cached changes asks
 * whether to save, discard or stay. Without update permission the first activation disables the
 * controls and records their states, which the next insertion restores.
 */
#include "framework/C_DetailGrid5.h"

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "framework/FormParts.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDatabase.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TsiLang.h"
#include "shared/U_Datamodule_Library.h"
#include "shared/U_KEVRA.h"

TF_DetailGrid5::TF_DetailGrid5(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_DetailGrid5");
    Position = poScreenCenter;
    KeyPreview = true;
    const framework::ToolBar bar = framework::createToolBar(this);
    Panel_ToolBar = bar.Panel_ToolBar;
    Panel_TopToolBar = bar.Panel_TopToolBar;
    Bevel_Panel = bar.Bevel_Panel;
    ToolBar1 = bar.ToolBar1;
    using framework::addButton;
    using framework::addMenuItem;
    B_Novo = addButton(this, ToolBar1, QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                       QStringLiteral("Gravar e inserir um registro"));
    B_Novo->OnClick = [this](TObject* s) { B_NovoClick(s); };
    B_Grava = addButton(this, ToolBar1, QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                        QStringLiteral("Gravar e fechar a tela"));
    B_Grava->OnClick = [this](TObject* s) { B_GravaClick(s); };
    B_Sair =
        addButton(this, ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = QStringLiteral("PopupMenu1");
    // The menu items click the buttons instead of calling the handlers, so a handler that a
    // derived screen puts on a button also serves its shortcut.
    Novo1 = addMenuItem(this, PopupMenu1, QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"),
                        [this](TObject*) { B_Novo->Click(); });
    Grava1 = addMenuItem(this, PopupMenu1, QStringLiteral("Grava1"), QStringLiteral("&Grava"), QStringLiteral("Ctrl+S"),
                         [this](TObject*) { B_Grava->Click(); });
    Sair1 = addMenuItem(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"),
                        [this](TObject*) { B_Sair->Click(); });
    PopupMenu1->AttachTo(this);
    PopupMenu2 = new TPopupMenu(this);
    PopupMenu2->Name = QStringLiteral("PopupMenu2");
    // The items of this second menu have no handler yet, so choosing one does nothing until a
    // screen assigns it.
    Adiciona1 = addMenuItem(this, PopupMenu2, QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"),
                            QStringLiteral("Ins"), nullptr);
    Modifica1 = addMenuItem(this, PopupMenu2, QStringLiteral("Modifica1"), QStringLiteral("&Modifica"),
                            QStringLiteral("Enter"), nullptr);
    Exclui1 = addMenuItem(this, PopupMenu2, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                          QStringLiteral("Ctrl+Del"), nullptr);

    siLang_F_DetailGrid5 = new TsiLang(this);
    siLang_F_DetailGrid5->Name = QStringLiteral("siLang_F_DetailGrid5");
    // Captions and strings are given in the order Portuguese, Spanish, English.
    for (const char* n : {"B_Novo", "Novo1"})
        siLang_F_DetailGrid5->setCaptions(QString::fromLatin1(n),
                                          {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")});
    siLang_F_DetailGrid5->setCaptions(QStringLiteral("Exclui1"),
                                      {QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")});
    for (const char* n : {"B_Sair", "Sair1"})
        siLang_F_DetailGrid5->setCaptions(QString::fromLatin1(n),
                                          {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    siLang_F_DetailGrid5->setCaptions(QStringLiteral("Adiciona1"),
                                      {QStringLiteral("&Adiciona"), QStringLiteral("&Añade"), QStringLiteral("&Adds")});
    siLang_F_DetailGrid5->setStrings(QStringLiteral("IDS_0"), {QStringLiteral("Deseja excluir registro?"),
                                                               QStringLiteral("Desea borrar el registro?"),
                                                               QStringLiteral("Do you delete record?")});
    siLang_F_DetailGrid5->setStrings(
        QStringLiteral("IDS_1"), {QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                                  QStringLiteral("Desea gravar el registro?"), QStringLiteral("Do you save record?")});
    // The library data module may not exist when the form is built; the translator then stays
    // without a dispatcher.
    if (DataModule_Library)
        siLang_F_DetailGrid5->setLangDispatcher(DataModule_Library->siLangDispatcher_Main);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyPress = [this](TObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TF_DetailGrid5::FormCreate(TObject*) {
    // Grava and ExcluiRegistro call OnCommit without testing it, so it needs a callable value from
    // the start. Handlers of a screen must be set after this runs, or they are overwritten.
    OnCommit = [](bool) {};
    OnCancel = [] {};
    // The control active at creation is remembered as the one that gets the focus at each showing.
    FirstTabField = ActiveControl();
}

void TF_DetailGrid5::FormShow(TObject*) {
    if (FirstTabField && FirstTabField->CanFocus())
        FirstTabField->SetFocus();
}

void TF_DetailGrid5::FormKeyPress(TObject*, QChar& Key) {
    framework::handleEnter(this, Key, {true, false});
}

// Undoes what FormActivate did for a read-only opening. Entry 0 holds the OnShow handler and the
// components start at entry 1; the recorded class name selects the cast, so these names must match
// the ones tested in FormActivate.
void TF_DetailGrid5::restauraObjetos() {
    if (SavedObjectsCount > 0) {
        OnShow = SavedObjects[0].onShow;
        for (int i = 1; i < SavedObjectsCount; ++i) {
            const SavedObject& s = SavedObjects[i];
            if (s.className == QLatin1String("TSpeedButton"))
                static_cast<TSpeedButton*>(s.component)->setEnabled(s.enabled);
            else if (s.className == QLatin1String("TMenuItem"))
                static_cast<TMenuItem*>(s.component)->setEnabled(s.enabled);
            else if (s.className == QLatin1String("TDBGrid"))
                static_cast<TDBGrid*>(s.component)->setReadOnly(s.readOnly);
        }
    }
    // Emptying the record makes the next read-only opening store fresh states.
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
}

// Drops an edit or insertion left open when the window closes, so the caller's query does not
// remain in that state. Records already posted to the cache are not touched.
void TF_DetailGrid5::cancelaPendente() {
    if (MainTable && (MainTable->State() == dsEdit || MainTable->State() == dsInsert))
        MainTable->Cancel();
}

void TF_DetailGrid5::NovoRegistro(TQuery* MTable) {
    MainTable = MTable;
    framework::readPermissions(this, NO_Insert, NO_Update, NO_Delete);
    // An earlier read-only opening may have left the controls disabled; they must be usable again
    // before a new record is typed.
    restauraObjetos();
    Novo();
    ShowModal();
    cancelaPendente();
}

void TF_DetailGrid5::AlteraRegistro(TQuery* MTable) {
    MainTable = MTable;
    framework::readPermissions(this, NO_Insert, NO_Update, NO_Delete);
    // A read-only activation clears OnShow, so on a form opened that way before it is put back
    // from entry 0 for this showing.
    if (!OnShow && SavedObjectsCount > 0)
        OnShow = SavedObjects[0].onShow;
    // Only requests the locking; FormActivate carries it out once the form is active.
    SaveObjectsNow = NO_Update;
    Altera();
    ShowModal();
    cancelaPendente();
}

void TF_DetailGrid5::FormActivate(TObject*) {
    if (!SaveObjectsNow)
        return;
    // States recorded by an earlier read-only opening are the ones to restore: recording the
    // disabled controls again would lose them.
    const bool jaGravados = SavedObjectsCount > 0;
    if (!jaGravados) {
        SavedObjects[0] = SavedObject{};
        SavedObjects[0].onShow = OnShow;
        SavedObjectsCount = 1;
    }
    // With the controls about to be locked, the show handler must not run again; its value is kept
    // in entry 0.
    OnShow = nullptr;
    for (TComponent* c : Components()) {
        const QString classe = c->ClassName();
        SavedObject s;
        s.component = c;
        s.className = classe;
        // The exit button and its menu item fall through to the last branch and stay enabled, so
        // the user can still leave a read-only window.
        if (classe == QLatin1String("TSpeedButton") && c != B_Sair) {
            auto* b = static_cast<TSpeedButton*>(c);
            s.enabled = b->Enabled();
            b->setEnabled(false);
        } else if (classe == QLatin1String("TMenuItem") && c != Sair1) {
            auto* m = static_cast<TMenuItem*>(c);
            s.enabled = m->Enabled();
            m->setEnabled(false);
        } else if (classe == QLatin1String("TDBGrid")) {
            auto* g = static_cast<TDBGrid*>(c);
            s.readOnly = g->ReadOnly();
            g->setReadOnly(true);
        } else {
            continue;
        }
        if (!jaGravados && SavedObjectsCount < static_cast<int>(SavedObjects.size()))
            SavedObjects[SavedObjectsCount++] = s;
    }
    // The request is served once; activating the same window again leaves the controls alone.
    SaveObjectsNow = false;
}

// Opens the record for viewing without calling Novo or Altera. Saving and inserting are switched
// off on the buttons and on their menu items, since the shortcuts belong to the latter.
void TF_DetailGrid5::ConsultaRegistro(TQuery* MTable) {
    MainTable = MTable;
    const bool grava = B_Grava->Enabled(), novo = B_Novo->Enabled();
    const bool grava1 = Grava1->Enabled(), novo1 = Novo1->Enabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    // Restoring in a destructor gives the four controls their former states back even when
    // ShowModal raises.
    struct Restaura {
        TF_DetailGrid5* f;
        bool a, b, c, d;
        ~Restaura() {
            f->B_Grava->setEnabled(a);
            f->B_Novo->setEnabled(b);
            f->Grava1->setEnabled(c);
            f->Novo1->setEnabled(d);
        }
    } restaura{this, grava, novo, grava1, novo1};
    ShowModal();
}

void TF_DetailGrid5::ExcluiRegistro(TQuery* MTable, bool Pergunta, int Retorno) {
    // Without the question, the caller's Retorno decides: mrYes deletes, and other values leave
    // the record alone.
    if (Pergunta)
        Retorno =
            MessageDlg(siLang_F_DetailGrid5->GetTextOrDefault(QStringLiteral("IDS_0")), mtConfirmation, mbYes | mbNo);
    if (Retorno != mrYes)
        return;
    MainTable = MTable;
    TDatabase* db = MainTable->Database();
    // An open transaction is joined instead of starting a second one; the commit or rollback below
    // then ends that one.
    if (!db->InTransaction())
        db->StartTransaction();
    try {
        MainTable->Delete();
        if (MainTable->CachedUpdates)
            MainTable->ApplyUpdates();
        // The argument is true for a deletion and false for a save. The handler runs before the
        // commit, so raising from it rolls the deletion back too.
        OnCommit(true);
        db->Commit();
    } catch (...) {
        if (db->InTransaction())
            db->Rollback();
        // Cancelling the cached updates takes the failed deletion out of the cache, so a later
        // save does not send it again.
        Cancela();
        throw;
    }
    // The cache is cleared only after the database has committed; before that, a failure still
    // needs its contents.
    if (MainTable->CachedUpdates)
        MainTable->CommitUpdates();
}

void TF_DetailGrid5::Novo() {
    MainTable->Insert();
}

void TF_DetailGrid5::Altera() {
    MainTable->Edit();
}

// Saves the current record in one transaction. Post must precede ApplyUpdates, because only posted
// records are in the cache to be sent, and OnCommit comes last so that its own writes see the
// record and share its fate.
void TF_DetailGrid5::Grava() {
    TDatabase* db = MainTable->Database();
    if (!db->InTransaction())
        db->StartTransaction();
    try {
        if (MainTable->State() == dsEdit || MainTable->State() == dsInsert)
            MainTable->Post();
        if (MainTable->CachedUpdates)
            MainTable->ApplyUpdates();
        OnCommit(false);
        db->Commit();
    } catch (...) {
        if (db->InTransaction())
            db->Rollback();
        // The cache still holds the typed values: back in edit state the user keeps them.
        Altera();
        throw;
    }
    if (MainTable->CachedUpdates)
        MainTable->CommitUpdates();
}

// Discards the open edit first and then the posted changes still in the cache. It does nothing
// before a table has been set.
void TF_DetailGrid5::Cancela() {
    if (!MainTable)
        return;
    cancelaPendente();
    if (MainTable->CachedUpdates)
        MainTable->CancelUpdates();
}

// Makes the focused editor hand over its text before a save, since a shortcut or toolbar click may
// not move the focus. Other controls just lose the focus and get it back; a TDBEdit also has its
// OnExit run under control.
void TF_DetailGrid5::ExecutaOnExit() {
    TControl* ativo = ActiveControl();
    auto* edit = dynamic_cast<TDBEdit*>(ativo);
    if (!edit) {
        setActiveControl(nullptr);
        if (ativo && ativo->CanFocus())
            ativo->SetFocus();
        return;
    }
    // The handler is detached so that removing the focus does not fire it; it is then called once
    // by hand below. The explicit nullptr is needed because a moved-from handler need not be
    // empty.
    TNotifyEvent saida = std::move(edit->OnExit);
    edit->OnExit = nullptr;
    // Puts the handler and the focus back on every way out, also when the handler raises. It
    // refers to the local handler, which is declared earlier and so outlives it.
    struct Religa {
        TDBEdit* e;
        TNotifyEvent& h;
        ~Religa() {
            e->OnExit = h;
            if (e->CanFocus())
                e->SetFocus();
        }
    } religa{edit, saida};
    setActiveControl(nullptr);
    // Runs after the focus has left, so the handler finds the text already posted, and an
    // exception from it reaches the caller and stops the save.
    if (saida)
        saida(edit);
}

void TF_DetailGrid5::B_NovoClick(TObject*) {
    ExecutaOnExit();
    // If saving raises, no new record is inserted and the user stays on the one being typed.
    Grava();
    Novo();
    // Repeats the show handler so that the new record starts as a fresh opening does, with the
    // focus on the first field. It is null after a read-only activation.
    if (OnShow)
        OnShow(this);
}

void TF_DetailGrid5::B_GravaClick(TObject*) {
    ExecutaOnExit();
    // Close is reached only when the save succeeded; an exception leaves the window open.
    Grava();
    Close();
}

void TF_DetailGrid5::B_SairClick(TObject*) {
    Close();
}

void TF_DetailGrid5::FormClose(TObject*, TCloseAction& Action) {
    if (!MainTable || NO_Update)
        return;
    // The text still in the focused editor must reach the record first, or the change test below
    // would miss it.
    if (MainTable->State() == dsEdit || MainTable->State() == dsInsert)
        ExecutaOnExit();
    // UpdatesPending covers changes already posted to the cache, and RegistroAlterado is asked
    // about the current record. Without cached updates no question is put, and the opening method
    // cancels a leftover edit once the window has closed.
    if (!MainTable->CachedUpdates || !(MainTable->UpdatesPending() || RegistroAlterado(MainTable)))
        return;
    const int resposta = MessageDlg(siLang_F_DetailGrid5->GetTextOrDefault(QStringLiteral("IDS_1")), mtConfirmation,
                                    mbYes | mbNo | mbCancel);
    if (resposta == mrCancel) {
        Action = caNone;
    } else if (resposta == mrYes) {
        try {
            Grava();
        } catch (const Exception& e) {
            // A failed save keeps the window open with the record back in edit state, as Grava
            // leaves it. The error is shown here and does not leave the close event.
            Action = caNone;
            Application->HandleException(this, e);
        }
    } else {
        // Answering no drops both the open edit and the cached changes.
        Cancela();
    }
}

// The grid is found as the column's owner, so one handler serves any TDBGrid on the form whose
// dataset is a TQuery; otherwise the click is ignored.
void TF_DetailGrid5::CliqueTitulo(TColumn* Column) {
    auto* grid = Column ? dynamic_cast<TDBGrid*>(Column->Owner()) : nullptr;
    auto* query = grid ? dynamic_cast<TQuery*>(grid->DataSet()) : nullptr;
    if (query)
        framework::sortQueryBy(query, Column->FieldName, QString(), framework::WhereMarkerRule::WhenNoOrderMarker);
}
