/*
 * Builds the base list screen in code: a toolbar, a popup menu that mirrors it, and a main query
 * whose events keep both in step with the data. FormShow drives the start: it opens the criteria
 * query, reads the permissions and then opens MainTable, and Ativa_Desativa_Botoes turns
 * permissions and row count into enabled states. Filtering hands MainTable to a TF_FiltroGlobal2
 * dialog and keeps the accepted criteria in Q_Criterio_Filtro2 for its next use. The alter and
 * delete clicks are empty virtual methods, so the screen does real work only through derived
 * classes that override them.
 */
#include "framework/C_EntryGrid5.h"

#include <memory>

#include "framework/C_FiltroGlobal2.h"
#include "framework/FormParts.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/db/TUpdateSQL.h"
#include "platform/vcl/TcxGridDBBandedTableView.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TsiLang.h"
#include "shared/U_Datamodule_Library.h"

// Static, so one hook serves every list screen; B_PrintClick tests it before calling, because
// invoking an empty std::function throws.
std::function<void(TF_EntryGrid5&, const QString&)> TF_EntryGrid5::MostraListagem5;

namespace {

// The keys name standard dialog buttons and dialog types; an ampersand in a caption marks the
// accelerator letter.
QMap<QString, QString> portugueseDialogCaptions() {
    return {{QStringLiteral("mbYes"), QStringLiteral("&Sim")},
            {QStringLiteral("mbNo"), QStringLiteral("&Não")},
            {QStringLiteral("mbCancel"), QStringLiteral("Cancela")},
            {QStringLiteral("mbAbort"), QStringLiteral("&Aborta")},
            {QStringLiteral("mtConfirmation"), QStringLiteral("Confirmação")},
            {QStringLiteral("mtError"), QStringLiteral("Erro")},
            {QStringLiteral("mtInformation"), QStringLiteral("Informação")},
            {QStringLiteral("mtWarning"), QStringLiteral("Advertência")}};
}

QMap<QString, QString> englishDialogCaptions() {
    return {{QStringLiteral("mbYes"), QStringLiteral("&Yes")},
            {QStringLiteral("mbNo"), QStringLiteral("&No")},
            {QStringLiteral("mbCancel"), QStringLiteral("Cancel")},
            {QStringLiteral("mbAbort"), QStringLiteral("&Abort")},
            {QStringLiteral("mtConfirmation"), QStringLiteral("Confirmation")},
            {QStringLiteral("mtError"), QStringLiteral("Error")},
            {QStringLiteral("mtInformation"), QStringLiteral("Information")},
            {QStringLiteral("mtWarning"), QStringLiteral("Warning")}};
}

}  // namespace

// Creates everything in dependency order: the toolbar comes before the buttons that sit on it, and
// the buttons before the menu items that click them. B_Novo gets no OnClick here, so both it and
// Novo1 do nothing until a derived screen assigns one.
TF_EntryGrid5::TF_EntryGrid5(TComponent* owner) : TForm(owner) {
    Name = QStringLiteral("F_EntryGrid5");
    Position = poScreenCenter;
    // The form receives key presses ahead of the focused control; without this FormKeyPress would
    // miss keys typed into editors.
    KeyPreview = true;
    const framework::ToolBar bar = framework::createToolBar(this);
    Panel_ToolBar = bar.Panel_ToolBar;
    Panel_TopToolBar = bar.Panel_TopToolBar;
    Bevel_Panel = bar.Bevel_Panel;
    ToolBar1 = bar.ToolBar1;

    MainTable = new TQuery(this);
    MainTable->Name = QStringLiteral("MainTable");
    MainTable->DatabaseName = QStringLiteral("Data_Base");
    // Edits to the main table stay in the cache until they are applied through UPD_MainTable,
    // which is given no SQL in this constructor.
    MainTable->CachedUpdates = true;
    DS_MainTable = new TDataSource(this);
    DS_MainTable->Name = QStringLiteral("DS_MainTable");
    DS_MainTable->SetDataSet(MainTable);
    UPD_MainTable = new TUpdateSQL(this);
    UPD_MainTable->Name = QStringLiteral("UPD_MainTable");
    MainTable->SetUpdateObject(UPD_MainTable);
    // These lambdas call virtual methods when the event fires, not now, so an override in a
    // derived screen runs even though the base constructor does the wiring.
    MainTable->AfterOpen = [this](TDataSet* d) { MainTableAfterOpen(d); };
    MainTable->AfterPost = [this](TDataSet* d) { MainTableAfterPost(d); };
    MainTable->AfterDelete = [this](TDataSet* d) { MainTableAfterDelete(d); };

    Q_Criterio_Filtro2 = new TQuery(this);
    Q_Criterio_Filtro2->Name = QStringLiteral("Q_Criterio_Filtro2");
    Q_Criterio_Filtro2->DatabaseName = QStringLiteral("Data_base");
    // This query is the memory of the last accepted filter. Its rows stay in the update cache, and
    // the update statements below are bare SQL comments, so there is no statement that could write
    // a criterion to the database.
    Q_Criterio_Filtro2->CachedUpdates = true;
    Q_Criterio_Filtro2->SQL = QStringList{framework::criteriaQuerySql()};
    Upd_Criterio = new TUpdateSQL(this);
    Upd_Criterio->Name = QStringLiteral("Upd_Criterio");
    Upd_Criterio->ModifySQL = QStringList{QStringLiteral("/* sem gravação */")};
    Upd_Criterio->InsertSQL = QStringList{QStringLiteral("/* sem gravação */")};
    Upd_Criterio->DeleteSQL = QStringList{QStringLiteral("/* sem gravação */")};
    Q_Criterio_Filtro2->SetUpdateObject(Upd_Criterio);

    using framework::addButton;
    B_Novo = addButton(this, ToolBar1, QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                       QStringLiteral("Cria um novo registro"));
    B_Altera = addButton(this, ToolBar1, QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                         QStringLiteral("Altera o registro corrente"));
    B_Altera->OnClick = [this](TObject* s) { B_AlteraClick(s); };
    B_Exclui = addButton(this, ToolBar1, QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"),
                         QStringLiteral("Exclui o registro corrente"));
    B_Exclui->OnClick = [this](TObject* s) { B_ExcluiClick(s); };
    B_Localiza = addButton(this, ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"),
                           QStringLiteral("Localiza um registro"));
    B_Localiza->OnClick = [this](TObject* s) { B_LocalizaClick(s); };
    B_Pesquisa_Principal =
        addButton(this, ToolBar1, QStringLiteral("B_Pesquisa_Principal"), QStringLiteral("&Pesquisa"), QString());
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = addButton(this, ToolBar1, QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"),
                         QStringLiteral("Filtra os dados"));
    B_Filtro->OnClick = [this](TObject* s) { B_FiltroClick(s); };
    B_Print = addButton(this, ToolBar1, QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                        QStringLiteral("Imprime relatório de conferência"));
    B_Print->OnClick = [this](TObject* s) { B_PrintClick(s); };
    B_Sair =
        addButton(this, ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->Name = QStringLiteral("PopupMenu1");
    // The button pointer is copied when the menu item is built, so each button must exist before
    // its item is added. Going through Click() means the item runs whatever OnClick the button has
    // at that moment, including one assigned later by a derived screen.
    auto clicks = [](TSpeedButton* b) { return [b](TObject*) { b->Click(); }; };
    using framework::addMenuItem;
    Novo1 = addMenuItem(this, PopupMenu1, QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"),
                        clicks(B_Novo));
    Altera1 = addMenuItem(this, PopupMenu1, QStringLiteral("Altera1"), QStringLiteral("&Altera"),
                          QStringLiteral("Alt+Enter"), clicks(B_Altera));
    Exclui1 = addMenuItem(this, PopupMenu1, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                          QStringLiteral("Ctrl+Del"), clicks(B_Exclui));
    Filtro1 = addMenuItem(this, PopupMenu1, QStringLiteral("Filtro1"), QStringLiteral("&Filtro"),
                          QStringLiteral("Ctrl+F"), clicks(B_Filtro));
    Imprime1 = addMenuItem(this, PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                           QStringLiteral("Ctrl+P"), clicks(B_Print));
    Sair1 = addMenuItem(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Alt+F4"),
                        clicks(B_Sair));
    PopupMenu1->AttachTo(this);

    siLang_F_EntryGrid5 = new TsiLang(this);
    siLang_F_EntryGrid5->Name = QStringLiteral("siLang_F_EntryGrid5");
    // Each list gives the captions in the order Portuguese, Spanish, English, and the same list
    // serves a button and its menu item so that the two cannot drift apart.
    const QStringList novo{QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")};
    const QStringList altera{QStringLiteral("&Altera"), QStringLiteral("&Edita"), QStringLiteral("&Edit")};
    const QStringList exclui{QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")};
    const QStringList filtro{QStringLiteral("&Filtro"), QStringLiteral("&Filtro"), QStringLiteral("&Filter")};
    const QStringList imprime{QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")};
    const QStringList sair{QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")};
    // The names must equal the Name given to each component above, since captions are registered
    // by name and not by pointer.
    for (const char* n : {"B_Novo", "Novo1"})
        siLang_F_EntryGrid5->setCaptions(QString::fromLatin1(n), novo);
    for (const char* n : {"B_Altera", "Altera1"})
        siLang_F_EntryGrid5->setCaptions(QString::fromLatin1(n), altera);
    for (const char* n : {"B_Exclui", "Exclui1"})
        siLang_F_EntryGrid5->setCaptions(QString::fromLatin1(n), exclui);
    for (const char* n : {"B_Filtro", "Filtro1"})
        siLang_F_EntryGrid5->setCaptions(QString::fromLatin1(n), filtro);
    for (const char* n : {"B_Print", "Imprime1"})
        siLang_F_EntryGrid5->setCaptions(QString::fromLatin1(n), imprime);
    for (const char* n : {"B_Sair", "Sair1"})
        siLang_F_EntryGrid5->setCaptions(QString::fromLatin1(n), sair);
    siLang_F_EntryGrid5->setCaptions(
        QStringLiteral("B_Localiza"),
        {QStringLiteral("&Localiza"), QStringLiteral("En&contra"), QStringLiteral("&Find")});
    siLang_F_EntryGrid5->setStrings(QStringLiteral("IDS_0"),
                                    {QStringLiteral("Listagem "), QStringLiteral("Listado"), QStringLiteral("Report")});
    // The language numbers count from one in the order of the caption lists: 1 is Portuguese and 3
    // is English. No dialog captions are set here for 2, Spanish.
    siLang_F_EntryGrid5->setDialogCaptions(1, portugueseDialogCaptions());
    siLang_F_EntryGrid5->setDialogCaptions(3, englishDialogCaptions());
    // The library data module may not exist when a screen is built, in which case the screen is
    // simply not attached to the shared language dispatcher.
    if (DataModule_Library)
        siLang_F_EntryGrid5->setLangDispatcher(DataModule_Library->siLangDispatcher_Main);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnKeyPress = [this](TObject* s, QChar& k) { FormKeyPress(s, k); };
}

TF_EntryGrid5::~TF_EntryGrid5() = default;

// Empty on purpose of the hook: OnCreate is already wired to it, so a derived screen only has to
// override it.
void TF_EntryGrid5::FormCreate(TObject*) {}

// The permissions must be read before MainTable opens, because opening it fires
// MainTableAfterOpen, which already uses them to set the buttons. ProcessMessages lets waiting
// window messages be handled before the main query runs. The last call sets the buttons even when
// opening fires no event, as with a table that is already open.
void TF_EntryGrid5::FormShow(TObject*) {
    Q_Criterio_Filtro2->Open();
    Application->ProcessMessages();
    framework::readPermissions(this, NO_Insert, NO_Update, NO_Delete);
    MainTable->Open();
    Ativa_Desativa_Botoes();
}

// Pairs with the Open in FormShow. MainTable is left open here and is closed only by FormDestroy,
// so closing the window does not by itself drop the list.
void TF_EntryGrid5::FormClose(TObject*, TCloseAction&) {
    Q_Criterio_Filtro2->Close();
}

void TF_EntryGrid5::FormDestroy(TObject*) {
    MainTable->Close();
}

void TF_EntryGrid5::FormKeyPress(TObject*, QChar& Key) {
    framework::handleEnter(this, Key, {});
}

// Opening, posting and deleting can each change whether the table has rows, which is what the
// button states depend on. An override that skips the base method has to refresh the buttons
// itself.
void TF_EntryGrid5::MainTableAfterOpen(TDataSet*) {
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterPost(TDataSet*) {
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterDelete(TDataSet*) {
    Ativa_Desativa_Botoes();
}

// Derives the button states from the permissions and from whether MainTable is open with at least
// one row. With an open but empty table and no restrictions, B_Novo is enabled while B_Altera,
// B_Print and B_Exclui are disabled. NO_Update does not affect B_Altera here; derived screens can
// read it through NoUpdate().
void TF_EntryGrid5::Ativa_Desativa_Botoes() {
    B_Novo->setEnabled(!NO_Insert);
    const bool comRegistros = MainTable->Active() && !MainTable->IsEmpty();
    // A hidden button is skipped and keeps its previous enabled state, which its menu item then
    // copies below.
    if (B_Altera->Visible())
        B_Altera->setEnabled(comRegistros);
    if (B_Print->Visible())
        B_Print->setEnabled(comRegistros);
    if (B_Exclui->Visible())
        B_Exclui->setEnabled(comRegistros && !NO_Delete);
    // The menu items copy the finished button states, so this block has to stay after the button
    // updates; otherwise the shortcuts would follow the state before the change.
    Novo1->setEnabled(B_Novo->Enabled());
    Altera1->setEnabled(B_Altera->Enabled());
    Exclui1->setEnabled(B_Exclui->Enabled());
    Imprime1->setEnabled(B_Print->Enabled());
}

// The click is already wired in the constructor, so overriding this method is enough to give both
// the button and Altera1 an action. The same holds for B_ExcluiClick and Exclui1.
void TF_EntryGrid5::B_AlteraClick(TObject*) {}

void TF_EntryGrid5::B_ExcluiClick(TObject*) {}

void TF_EntryGrid5::B_LocalizaClick(TObject*) {
    // A focused editor posts its text before the derived screen searches.
    setActiveControl(nullptr);
}

// Runs the filter dialog on MainTable. The remembered criteria are copied into the dialog first,
// so the user continues from the last filter, and are copied back only when the dialog reports OK;
// after a cancel or a rejected filter the remembered rows stay as they were.
void TF_EntryGrid5::B_FiltroClick(TObject*) {
    std::unique_ptr<TF_FiltroGlobal2> dialogo(new TF_FiltroGlobal2(this));
    F_FiltroGlobal2 = dialogo.get();
    // Declared after the unique_ptr and therefore destroyed before it, so the member pointer is
    // reset before the dialog is deleted, also when Filtro leaves by an exception.
    struct Limpa {
        TF_FiltroGlobal2*& ref;
        ~Limpa() { ref = nullptr; }
    } limpa{F_FiltroGlobal2};
    dialogo->DoCreate();
    framework::copyRows(Q_Criterio_Filtro2, dialogo->Q_Criterio);
    dialogo->Filtro(MainTable);
    if (dialogo->OK)
        framework::copyRows(dialogo->Q_Criterio, Q_Criterio_Filtro2);
}

// Needs at least one of the three grid pointers, which a derived screen sets. The title is the
// translated IDS_0 text followed by the form caption: in Portuguese, a caption of Clientes gives
// "Listagem Clientes".
void TF_EntryGrid5::B_PrintClick(TObject*) {
    if (!Grid && !cxGridTV && !cxGridBandTV)
        return;
    if (MostraListagem5)
        MostraListagem5(*this, siLang_F_EntryGrid5->GetTextOrDefault(QStringLiteral("IDS_0")) + Caption());
}

void TF_EntryGrid5::B_SairClick(TObject*) {
    Close();
}

// Finds the query from the column itself: its owner must be a TDBGrid whose dataset is a TQuery. A
// null column or a failed cast ends the call without sorting, so grids over other dataset types
// are ignored. The empty direction leaves that choice to sortQueryBy.
void TF_EntryGrid5::CliqueTitulo(TColumn* Column) {
    auto* grid = Column ? dynamic_cast<TDBGrid*>(Column->Owner()) : nullptr;
    auto* query = grid ? dynamic_cast<TQuery*>(grid->DataSet()) : nullptr;
    if (!query)
        return;
    framework::sortQueryBy(query, Column->FieldName, QString(), framework::WhereMarkerRule::WhenNoWhereMarker);
}

// Sorts by the view's focused column; the column argument is not used. A column already sorted
// ascending becomes DESC, while a descending or unsorted one becomes ASC.
void TF_EntryGrid5::CliqueTituloCxGrid(TcxGridDBTableView* pGrid, TcxGridDBColumn*) {
    if (!pGrid || !pGrid->FocusedColumn())
        return;
    TcxGridDBColumn* focused = pGrid->FocusedColumn();
    const QString direction = focused->SortOrder() == soAscending ? QStringLiteral("DESC") : QStringLiteral("ASC");
    // The view is looked up again by name among this form's components, so a view that this form
    // does not own under that name leads to no sorting.
    auto* view = dynamic_cast<TcxGridDBTableView*>(FindComponent(pGrid->Name));
    auto* query = view ? dynamic_cast<TQuery*>(view->DataSet()) : nullptr;
    if (!query)
        return;
    framework::sortQueryBy(query, focused->FieldName, direction, framework::WhereMarkerRule::WhenNoWhereMarker);
}
