/*
 * Builds the controls that screens have in common and supplies the behaviour that goes with them:
 * Enter handling, sorting, permissions, row copying and message boxes. The builders create a
 * control, set its Name and hand back the pointer, so the caller can go on to bind events and
 * data. The tool bar keeps state of its own: a helper object attached to the bar watches the
 * buttons added to it and lays them out again as they show, hide or resize. Sorting and row
 * copying reopen the dataset they change, so its current row is not kept.
 */
#include "framework/FormParts.h"

#include <memory>
#include <utility>

#include <QEvent>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QValidator>
#include <QTextEdit>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TBevel.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TPopupMenu.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TScreen.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGridSite.h"

namespace framework {

// ToolBar1 gets what its aligned neighbours leave over: 37 pixels less 5 at the top and 2 at the
// bottom gives 30, enough for buttons 26 high. A change to one of these heights changes the room
// for the buttons.
ToolBar createToolBar(TForm* form) {
    ToolBar bar;
    bar.Panel_ToolBar = new TPanel(form);
    bar.Panel_ToolBar->Name = QStringLiteral("Panel_ToolBar");
    bar.Panel_ToolBar->setBevelOuter(TPanel::bvNone);
    bar.Panel_ToolBar->setColor(clWhite);
    bar.Panel_ToolBar->setHeight(37);
    bar.Panel_ToolBar->setAlign(alTop);
    bar.Panel_TopToolBar = new TPanel(form, bar.Panel_ToolBar);
    bar.Panel_TopToolBar->Name = QStringLiteral("Panel_TopToolBar");
    bar.Panel_TopToolBar->setBevelOuter(TPanel::bvNone);
    bar.Panel_TopToolBar->setColor(clWhite);
    bar.Panel_TopToolBar->setHeight(5);
    bar.Panel_TopToolBar->setAlign(alTop);
    bar.Bevel_Panel = new TBevel(form, bar.Panel_ToolBar);
    bar.Bevel_Panel->Name = QStringLiteral("Bevel_Panel");
    bar.Bevel_Panel->setHeight(2);
    bar.Bevel_Panel->setAlign(alBottom);
    bar.ToolBar1 = new TPanel(form, bar.Panel_ToolBar);
    bar.ToolBar1->Name = QStringLiteral("ToolBar1");
    bar.ToolBar1->setBevelOuter(TPanel::bvNone);
    bar.ToolBar1->setColor(clWhite);
    bar.ToolBar1->setAlign(alClient);
    return bar;
}

namespace {

// The tool bar's buttons side by side from the left, in the order they were added; a hidden
// button takes no room, and one shown again takes its place back.
class ToolBarArrangement : public QObject {
public:
    // The bar is the parent, so the arrangement is freed with it. The object name is what of()
    // searches for, and the two strings must stay equal.
    explicit ToolBarArrangement(QWidget* toolBar) : QObject(toolBar) {
        setObjectName(QStringLiteral("kevra_toolbar_arrangement"));
    }
    // Each bar has one arrangement, made on first use. The class has no Q_OBJECT, so findChild
    // can't tell it from other QObject children by type: the name alone identifies it, and no
    // other direct child of the bar may carry it.
    static ToolBarArrangement* of(QWidget* toolBar) {
        auto* found = toolBar->findChild<ToolBarArrangement*>(QStringLiteral("kevra_toolbar_arrangement"),
                                                              Qt::FindDirectChildrenOnly);
        return found ? found : new ToolBarArrangement(toolBar);
    }
    void add(TSpeedButton* button) {
        buttons_.append(button);
        button->installEventFilter(this);
        arrange();
    }
    // Moves are not listened to, since arrange() itself moves the buttons. Returning false lets
    // the button handle the event as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t == QEvent::ShowToParent || t == QEvent::HideToParent || t == QEvent::Resize)
            arrange();
        return false;
    }

private:
    // With three buttons 70 wide the lefts are 0, 70 and 140. Hide the second and the third moves
    // to 70; the hidden one stays at 70 too, so when shown again it pushes the third back to 140.
    void arrange() {
        int left = 0;
        for (TSpeedButton* b : std::as_const(buttons_)) {
            if (b->Left() != left)
                b->setLeft(left);
            // Before the form is shown every child counts as hidden; only an explicit hide counts.
            if (b->isVisibleTo(b->parentWidget()))
                left += b->Width();
        }
    }
    QList<TSpeedButton*> buttons_;
};

}  // namespace

TSpeedButton* createButton(TForm* form, TPanel* toolBar, const QString& name, const QString& caption,
                           const QString& hint) {
    auto* button = new TSpeedButton(form, toolBar);
    button->Name = name;
    button->setCaption(caption);
    button->setHint(hint);
    button->setFlat(true);
    button->setFontBold(true);
    button->setFontColor(clNavy);
    // Left 0 is only a start: addButton hands the button to the arrangement, while a direct caller
    // has to place it.
    button->setBounds(0, 0, 70, 26);
    return button;
}

TSpeedButton* addButton(TForm* form, TPanel* toolBar, const QString& name, const QString& caption,
                        const QString& hint) {
    TSpeedButton* button = createButton(form, toolBar, name, caption, hint);
    ToolBarArrangement::of(toolBar->clientWidget())->add(button);
    return button;
}

TMenuItem* addMenuItem(TComponent* owner, TPopupMenu* menu, const QString& name, const QString& caption,
                       const QString& shortCut, TNotifyEvent onClick) {
    auto* item = new TMenuItem(owner);
    item->Name = name;
    item->setCaption(caption);
    if (!shortCut.isEmpty())
        item->setShortCutText(shortCut);
    item->OnClick = std::move(onClick);
    menu->Add(item);
    return item;
}

void handleEnter(TForm* form, QChar& key, EnterRules rules) {
    if (key != QChar(13))
        return;
    TControl* active = form->ActiveControl();
    if (auto* grid = dynamic_cast<TDBGrid*>(active)) {
        // In a grid with 3 columns index 2 goes to (2 + 1) % 3 = 0. The check avoids a division by
        // zero when there are no columns. The key is not cleared on this path, so the caller still
        // sees 13.
        if (grid->ColumnCount() > 0)
            grid->setSelectedIndex((grid->SelectedIndex() + 1) % grid->ColumnCount());
        return;
    }
    if (active && rules.leaveMemos &&
        (qobject_cast<QPlainTextEdit*>(active->widget()) || qobject_cast<QTextEdit*>(active->widget())))
        return;
    if (rules.leaveGridSites && dynamic_cast<TcxGridSite*>(active))
        return;
    // Without this rule a null control goes on to SelectNext as the starting point.
    if (rules.onlyFromFocus && !active)
        return;
    // Cleared before the focus moves, so the key is swallowed even when SelectNext raises.
    key = QChar(0);
    try {
        form->SelectNext(active, true, true);
    } catch (const Exception&) {
        if (!rules.onlyFromFocus)
            throw;
    }
}

// NVL turns a missing setting into 0 and only the value 1 forbids, so an unset flag allows the
// operation. The flags are written after Open; if that raises, the caller's values stay as they
// were.
void readPermissions(TComponent* owner, bool& noInsert, bool& noUpdate, bool& noDelete) {
    auto q = std::make_unique<TQuery>(owner);
    q->DatabaseName = QStringLiteral("Data_Base");
    q->SQL = QStringList{QStringLiteral(
        "SELECT NVL(kevra.pkg_kevra.get_NO_INSERT,0) NO_INSERT, NVL(kevra.pkg_kevra.get_NO_UPDATE,0) NO_UPDATE, "
        "NVL(kevra.pkg_kevra.get_NO_DELETE,0) NO_DELETE from DUAL")};
    q->Open();
    noInsert = q->FieldByName(QStringLiteral("NO_INSERT"))->AsInteger() == 1;
    noUpdate = q->FieldByName(QStringLiteral("NO_UPDATE"))->AsInteger() == 1;
    noDelete = q->FieldByName(QStringLiteral("NO_DELETE"))->AsInteger() == 1;
}

// A"B becomes "A""B". Oracle compares quoted identifiers with their case, so the name must be
// spelled as the query's column is.
QString quotedField(const QString& fieldName) {
    QString inner = fieldName;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

int lastMarkerLine(const QStringList& sql, const QString& marker) {
    for (int i = static_cast<int>(sql.size()) - 1; i > 0; --i)
        if (sql.at(i).contains(marker))
            return i;
    return -1;
}

void sortQueryBy(TQuery* query, const QString& fieldName, const QString& direction, WhereMarkerRule rule) {
    vcl::WaitCursor wait;
    static const QString kWhere = QStringLiteral("/* Clausula WHERE */");
    static const QString kOrder = QStringLiteral("/* Clausula ORDER BY */");
    bool hasWhere = false;
    for (const QString& line : query->SQL)
        hasWhere = hasWhere || line.contains(kWhere);
    QStringList sql = query->SQL;
    const int order = lastMarkerLine(sql, kOrder);
    if (order >= 0)
        sql = sql.mid(0, order);
    // WhenNoOrderMarker adds the WHERE marker exactly when nothing was cut, whether or not the SQL
    // already holds one.
    const bool addWhere = rule == WhereMarkerRule::WhenNoWhereMarker ? !hasWhere : order < 0;
    if (addWhere)
        sql << kWhere;
    // This marker must stand on its own line before the order: the next sort finds it and cuts
    // from there.
    sql << kOrder;
    sql << QStringLiteral("ORDER BY ") + quotedField(fieldName) +
               (direction.isEmpty() ? QString() : QLatin1Char(' ') + direction);
    query->Close();
    query->SQL = sql;
    query->Open();
}

}  // namespace framework

namespace framework {

// The condition 1 = 0 returns no rows, so the query supplies just the columns, with rpad giving
// their text widths. Their order matters, because copyRows matches fields by position.
QString criteriaQuerySql() {
    return QStringLiteral(
        "select rpad(' ', 2) CONECTOR, rpad(' ', 30) CAMPO, rpad(' ', 15) OPERADOR, rpad(' ', 40) VALOR1, "
        "rpad(' ', 40) VALOR2 from dual where 1 = 0");
}

// Reopening is what empties the target, so it starts empty only if its own query returns no rows,
// as the criteria query does. This happens before the source is checked: a closed source leaves
// the target open without copies.
void copyRows(TDataSet* from, TDataSet* to) {
    to->Close();
    to->Open();
    if (!from->Active())
        return;
    for (from->First(); !from->Eof(); from->Next()) {
        to->Append();
        // The shorter field list sets the limit; with 5 source fields and 3 in the target, the
        // last 2 are not copied.
        for (int i = 0; i < from->FieldCount() && i < to->FieldCount(); ++i)
            to->Field(i)->SetValue(from->Field(i)->Value());
        to->Post();
    }
}

}  // namespace framework

namespace framework {

// Links query, data source and grid, but sets no SQL and opens nothing; that is left to the
// caller.
SearchList createSearchList(TForm* form) {
    SearchList list;
    list.Query = new TQuery(form);
    list.Query->Name = QStringLiteral("Query");
    list.Query->DatabaseName = QStringLiteral("Data_Base");
    list.DataSource1 = new TDataSource(form);
    list.DataSource1->Name = QStringLiteral("DataSource1");
    list.DataSource1->SetDataSet(list.Query);
    list.DBGrid1 = new TDBGrid(form);
    list.DBGrid1->Name = QStringLiteral("DBGrid1");
    list.DBGrid1->setAlign(alClient);
    list.DBGrid1->setReadOnly(true);
    list.DBGrid1->setDataSource(list.DataSource1);
    return list;
}

// OK and Cancela go through the buttons' own Click, so menu and button share one handler. The
// items keep the button pointers, so both buttons must exist before this call and outlive the
// menu.
SearchMenu createSearchMenu(TForm* form, TDBGrid* grid, const QString& searchCaption, TNotifyEvent search,
                            TSpeedButton* ok, TSpeedButton* cancel) {
    SearchMenu menu;
    menu.PopupMenu1 = new TPopupMenu(form);
    menu.PopupMenu1->Name = QStringLiteral("PopupMenu1");
    menu.Pesquisar1 = addMenuItem(form, menu.PopupMenu1, QStringLiteral("Pesquisar1"), searchCaption,
                                  QStringLiteral("F3"), std::move(search));
    menu.OK1 = addMenuItem(form, menu.PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), QStringLiteral("Enter"),
                           [ok](TObject*) { ok->Click(); });
    menu.Cancela1 = addMenuItem(form, menu.PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                                QStringLiteral("Esc"), [cancel](TObject*) { cancel->Click(); });
    menu.PopupMenu1->AttachTo(grid);
    return menu;
}

}  // namespace framework

namespace framework {

void avisar(const QString& texto) {
    MessageDlg(texto, mtWarning, mbOK);
}

// Abort raises an exception that shows no message, so the caller's statements after this call do
// not run.
void recusar(const QString& texto) {
    avisar(texto);
    Abort();
}

// Any result other than Yes counts as a refusal, including closing the box without an answer.
bool confirmar(const QString& texto) {
    return MessageDlg(texto, mtConfirmation, mbYes | mbNo) == mrYes;
}

namespace {
void caixaDaAplicacao(const QString& texto, const QString& titulo, int icone) {
    Application->MessageBox(texto, titulo, icone | MB_OK);
}
}  // namespace

void aviso(const QString& texto) {
    caixaDaAplicacao(texto, QStringLiteral("Atenção"), MB_ICONWARNING);
}

void erro(const QString& texto) {
    caixaDaAplicacao(texto, QStringLiteral("Erro"), MB_ICONERROR);
}

void informacao(const QString& texto) {
    caixaDaAplicacao(texto, QStringLiteral("Informação"), MB_ICONINFORMATION);
}

TSpeedButton* botao(TComponent* owner, QWidget* parent, const QString& name, const QString& caption, int left, int top,
                    int width, int height) {
    auto* b = new TSpeedButton(owner, parent);
    b->Name = name;
    b->setCaption(caption);
    b->setBounds(left, top, width, height);
    return b;
}

TLabel* rotulo(TComponent* owner, QWidget* parent, const QString& name, const QString& caption, int left, int top,
               int width, int height) {
    auto* l = new TLabel(owner, parent);
    l->Name = name;
    l->setCaption(caption);
    l->setBounds(left, top, width, height);
    return l;
}

TGroupBox* grupo(TComponent* owner, QWidget* parent, const QString& name, const QString& caption) {
    auto* g = new TGroupBox(owner, parent);
    g->Name = name;
    g->setCaption(caption);
    return g;
}

TPanel* painel(TComponent* owner, QWidget* parent, const QString& name, TAlign align, int height) {
    auto* p = new TPanel(owner, parent);
    p->Name = name;
    p->setAlign(align);
    p->setHeight(height);
    p->setBevelOuter(TPanel::bvNone);
    return p;
}

TTabSheet* pagina(TComponent* owner, TPageControl* control, const QString& name, const QString& caption) {
    auto* t = new TTabSheet(owner, control);
    t->Name = name;
    t->setCaption(caption);
    return t;
}

TDataSource* fonte(TComponent* owner, const QString& name, TDataSet* dataSet) {
    auto* d = new TDataSource(owner);
    d->Name = name;
    d->SetDataSet(dataSet);
    return d;
}

namespace {
class Maiusculas : public QValidator {
public:
    using QValidator::QValidator;
    // The validator may rewrite the text it is given, which is how the capitals get in, for pasted
    // text as well. It returns Acceptable in every case, so no input is refused.
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};
}  // namespace

// An edit holds one validator, so this replaces one set earlier. QLineEdit does not take
// ownership; the parent passed here frees it with the edit.
void maiusculas(QLineEdit* edit) {
    edit->setValidator(new Maiusculas(edit));
}

}  // namespace framework
