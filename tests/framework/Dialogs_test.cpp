/*
 * Checks how the dialog base classes answer Enter, their OK and Cancel buttons, clicks on grid
 * titles and searches, by driving forms with simulated keys and clicks. The fixture fills one
 * table and opens a query on it; criaTela builds a form of a chosen base with editors bound to
 * that query, so typed text can be followed into the dataset. Modal dialogs block the caller, so
 * their steps are registered in a ScreenScript first and run while the dialog is up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QApplication>

#include "framework/C_Consult_Form5.h"
#include "framework/C_Filter.h"
#include "framework/C_Filter5.h"
#include "framework/C_PesquisaGlobal.h"
#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TMemo.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

class Dialogs : public ::testing::Test {
protected:
    // Declared before the query and the data source because members are destroyed in reverse
    // order: the database host has to outlive the query that reads from it.
    hostsim::HostDb host{hostsim::HostDb::Seed::None};
    TQuery q;
    TDataSource ds;
    void SetUp() override {
        // The names suit the search modes: AB stands at the start of ABX, at the end of XAB and
        // inside XABX, while Q has no AB. Each value is the name with a v in front, so ABX has
        // vABX.
        for (const char* nome : {"ABX", "XAB", "XABX", "Q"})
            host.exec(QStringLiteral("insert into kevra.parameters (name, value) values ('%1', 'v%1')")
                          .arg(QLatin1String(nome)));
        q.DatabaseName = QStringLiteral("Data_Base");
        q.SQL = QStringList{QStringLiteral("select name, value from kevra.parameters order by name")};
        q.Open();
        ds.SetDataSet(&q);
    }
};

// A dialog of one of the bases with an edit on VALUE, a plain edit, a memo and a grid, in
// that tab order.
struct Tela {
    TForm* form = nullptr;
    TDBEdit* valor = nullptr;
    TEdit* outro = nullptr;
    TMemo* memo = nullptr;
    TDBGrid* grade = nullptr;
};

// Puts the same controls on a form of the given base, so one test can run over several bases from
// a table of function pointers. The controls have the form as owner and go away with it. Enter
// follows their creation order, so a new control belongs at the right place in this sequence.
template <class Base>
Tela criaTela(TDataSource* ds) {
    Tela t;
    t.form = TForm::Create<Base>(nullptr);
    t.form->setClientSize(400, 300);
    t.valor = new TDBEdit(t.form);
    t.valor->setDataSource(ds);
    t.valor->setDataField(QStringLiteral("VALUE"));
    t.valor->setBounds(8, 50, 120, 22);
    t.outro = new TEdit(t.form);
    t.outro->setBounds(8, 80, 120, 22);
    t.memo = new TMemo(t.form);
    t.memo->setBounds(8, 110, 120, 50);
    t.grade = new TDBGrid(t.form);
    t.grade->setDataSource(ds);
    t.grade->setBounds(8, 170, 300, 100);
    return t;
}

void focus(TControl* control) {
    control->SetFocus();
    QApplication::processEvents();
}

struct EnterCase {
    const char* base;
    Tela (*cria)(TDataSource*);
    // True where Enter in a memo stays a line break; false where it moves the focus on, as it does
    // in the edit.
    bool memoLeftAlone;
};
const EnterCase kEnter[] = {
    {"TFilter", criaTela<TFilter>, true},
    {"TFilter5", criaTela<TFilter5>, false},
    {"TF_Consult_Form5", criaTela<TF_Consult_Form5>, true},
};

TEST_F(Dialogs, EnterMovesOnWrapsGridColumnsAndLeavesMemosWhereTheBaseSaysSo) {
    for (const EnterCase& c : kEnter) {
        SCOPED_TRACE(c.base);
        Tela t = c.cria(&ds);
        t.form->Show();
        t.form->activateWindow();

        focus(t.valor);
        screen::pressKey(t.valor, VK_RETURN);
        EXPECT_TRUE(t.outro->Focused());

        focus(t.grade);
        t.grade->setSelectedIndex(t.grade->ColumnCount() - 1);
        screen::pressKey(t.grade, VK_RETURN);
        EXPECT_EQ(t.grade->SelectedIndex(), 0) << "the last column wraps to the first";
        EXPECT_TRUE(t.grade->Focused());

        focus(t.memo);
        screen::pressKey(t.memo, VK_RETURN);
        // One flag gives both expectations: a memo that keeps the focus also gains the line break,
        // and a memo that loses the focus must not have one in its text.
        EXPECT_EQ(t.memo->Focused(), c.memoLeftAlone);
        EXPECT_EQ(t.memo->Text().contains(QLatin1Char('\n')), c.memoLeftAlone) << "the memo takes the line break";
        t.form->Free();
    }
}

TEST_F(Dialogs, Filter5LeavesEnterAloneWithNothingFocused) {
    auto* f = TForm::Create<TFilter5>(nullptr);
    // The form is not shown, so no control has the focus. The handler gets the key in a variable
    // that still has to be 13 afterwards, which shows that the key was not swallowed.
    QChar key(13);
    f->FormKeyPress(f, key);
    EXPECT_EQ(key, QChar(13));
    f->Free();
}

TEST_F(Dialogs, FilterClosedWithOkGivesCancel) {
    for (bool ok : {true, false}) {
        auto* f = TForm::Create<TFilter>(nullptr);
        EXPECT_EQ(f->Caption(), QStringLiteral("Filter"));
        screen::ScreenScript script;
        script.expectModal<TFilter>([ok](TFilter* d) { screen::click(ok ? d->B_OK : d->B_Cancela); });
        EXPECT_EQ(f->ShowModal(), mrCancel) << "the derived dialog decides what OK means";
        f->Free();
    }
}

struct PostCase {
    const char* button;
    Tela (*cria)(TDataSource*);
    // Casts the form to the class that cria builds in the same table row, so both entries must
    // name the same base; a mismatch would read a member of the wrong class.
    std::function<TSpeedButton*(TForm*)> pick;
    TModalResult result;
};
const PostCase kPost[] = {
    {"TFilter5 OK", criaTela<TFilter5>, [](TForm* f) { return static_cast<TFilter5*>(f)->SpeedButton2; }, mrOk},
    {"TFilter5 Cancela", criaTela<TFilter5>, [](TForm* f) { return static_cast<TFilter5*>(f)->SpeedButton1; }, mrCancel},
    {"TF_Consult_Form5 Localizar", criaTela<TF_Consult_Form5>,
     [](TForm* f) { return static_cast<TF_Consult_Form5*>(f)->B_Localiza; }, mrNone},
};

TEST_F(Dialogs, ButtonsPostTheFocusedEditorsText) {
    for (const PostCase& c : kPost) {
        SCOPED_TRACE(c.button);
        q.First();
        Tela t = c.cria(&ds);
        screen::ScreenScript script;
        TModalResult afterClick = mrNone;
        script.expectModal<TForm>([&](TForm* f) {
            f->activateWindow();
            focus(t.valor);
            t.valor->selectAll();
            screen::typeText(t.valor, QStringLiteral("Digitado"));
            // Typing alone has not reached the field: the old value is still there. The click then
            // has to post the text itself, because a speed button does not take the focus and so
            // causes no exit from the edit.
            EXPECT_EQ(q.FieldByName(QStringLiteral("VALUE"))->AsString(), QStringLiteral("vABX"));
            screen::click(c.pick(f));
            EXPECT_EQ(q.FieldByName(QStringLiteral("VALUE"))->AsString(), QStringLiteral("Digitado"));
            // Read before it is changed below. A button that gives mrNone does not end the modal
            // loop, so the script ends it with mrOk; otherwise ShowModal would not return.
            afterClick = f->ModalResult();
            if (afterClick == mrNone)
                f->setModalResult(mrOk);
        });
        t.form->ShowModal();
        EXPECT_EQ(afterClick, c.result);
        q.Cancel();
        t.form->Free();
    }
}

TEST_F(Dialogs, ConsultTitleClickedTwiceLeavesOneOrderBy) {
    Tela t = criaTela<TF_Consult_Form5>(&ds);
    auto* f = static_cast<TF_Consult_Form5*>(t.form);
    // The fixture's query has an order by of its own, so it is replaced by one without; the
    // statement that the dialog rewrites starts unsorted.
    q.Close();
    q.SQL = QStringList{QStringLiteral("select name, value from kevra.parameters")};
    q.Open();
    f->CliqueTitulo(t.grade->Column(1));
    f->CliqueTitulo(t.grade->Column(0));
    const QString sql = q.SQL.join(QLatin1Char('\n'));
    EXPECT_EQ(sql.count(QStringLiteral("/* Clausula WHERE */")), 1);
    EXPECT_EQ(sql.count(QStringLiteral("/* Clausula ORDER BY */")), 1);
    EXPECT_EQ(sql.count(QStringLiteral("ORDER BY \"NAME\"")), 1) << qPrintable(sql);
    // Two, because the marker comment holds the words as well as the order line.
    EXPECT_EQ(sql.count(QStringLiteral("ORDER BY")), 2);
    q.First();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("ABX"));
    t.form->Free();
}

// The oldest search dialog over the caller's query, which filters by :WordSearch.
class PesquisaGlobal : public Dialogs {
protected:
    TF_PesquisaGlobal* dialog = nullptr;
    screen::ScreenScript script;
    void SetUp() override {
        Dialogs::SetUp();
        dialog = TForm::Create<TF_PesquisaGlobal>(nullptr);
        dialog->Query->SQL = QStringList{QStringLiteral("select name, value from kevra.parameters"),
                                         QStringLiteral("where name like :WordSearch")};
        dialog->WordSearch = true;
        dialog->ResultField = 1;
    }
    void TearDown() override { dialog->Free(); }
    // Walks the dialog's query and collects NAME, leaving the cursor at the end. The list is
    // sorted by default, so contents can be compared without relying on the row order; pass false
    // to check the order itself.
    QStringList names(bool sorted = true) {
        QStringList n;
        for (dialog->Query->First(); !dialog->Query->Eof(); dialog->Query->Next())
            n << dialog->Query->FieldByName(QStringLiteral("NAME"))->AsString();
        if (sorted)
            n.sort();
        return n;
    }
};

TEST_F(PesquisaGlobal, EachModeFillsTheParameterAndOkRemembersTheRow) {
    struct Case {
        TRadioButton* TF_PesquisaGlobal::*radio;
        const char* pattern;
        QStringList rows;
    };
    const Case cases[] = {
        {&TF_PesquisaGlobal::RadioButton1, "%AB%", {"ABX", "XAB", "XABX"}},
        {&TF_PesquisaGlobal::RadioButton2, "AB%", {"ABX"}},
        {&TF_PesquisaGlobal::RadioButton3, "%AB", {"XAB"}},
    };
    script.expectModal<TF_PesquisaGlobal>([&](TF_PesquisaGlobal* d) {
        EXPECT_EQ(d->Word_Search->Text(), QString());
        EXPECT_EQ(names().size(), 4) << "an empty text lists every row";
        for (const Case& c : cases) {
            (d->*c.radio)->setChecked(true);
            // The text has blanks and small letters, yet the parameter has to come out trimmed and
            // in capitals: in the first mode it is %AB%.
            d->Word_Search->setText(QStringLiteral(" ab "));
            screen::click(d->B_Pesquisa);
            EXPECT_EQ(d->Query->ParamByName(QStringLiteral("WordSearch"))->AsString(), QLatin1String(c.pattern));
            EXPECT_EQ(names(), c.rows) << c.pattern;
        }
        screen::click(d->B_OK);
    });
    EXPECT_EQ(dialog->Open().toString(), QStringLiteral("XAB"));
    EXPECT_FALSE(dialog->Query->Active());
    // The chosen row stays readable after the query is closed. Fields count from 1, so 2 is VALUE,
    // and 3 gives null because the query has two columns.
    EXPECT_EQ(dialog->GetResults(2).toString(), QStringLiteral("vXAB"));
    EXPECT_TRUE(dialog->GetResults(3).isNull());

    script.expectModal<TF_PesquisaGlobal>([](TF_PesquisaGlobal* d) { screen::click(d->B_Cancela); });
    EXPECT_TRUE(dialog->Open().isNull());
    EXPECT_TRUE(dialog->GetResults(1).isNull()) << "a cancelled search chose no row";
}

TEST_F(PesquisaGlobal, TitleClicksToggleAscendingAndDescendingKeepingTheSearch) {
    script.expectModal<TF_PesquisaGlobal>([&](TF_PesquisaGlobal* d) {
        d->Word_Search->setText(QStringLiteral("ab"));
        screen::click(d->B_Pesquisa);
        const struct {
            const char* direction;
            QStringList rows;
        } clicks[] = {
            {" ASC /* ORDER ASC */", {"ABX", "XAB", "XABX"}},
            {" DESC /* ORDER DESC */", {"XABX", "XAB", "ABX"}},
            {" ASC /* ORDER ASC */", {"ABX", "XAB", "XABX"}},
        };
        for (const auto& c : clicks) {
            screen::clickColumnTitle(d->DBGrid1, 0);
            const QString sql = d->Query->SQL.join(QLatin1Char('\n'));
            EXPECT_TRUE(sql.contains(QStringLiteral(" order by \"NAME\"") + QLatin1String(c.direction))) << qPrintable(sql);
            // Ignoring case also finds a second clause written in capitals. The marker says ORDER
            // ASC or ORDER DESC, without BY, and so does not add to the count.
            EXPECT_EQ(sql.count(QStringLiteral("order by"), Qt::CaseInsensitive), 1) << qPrintable(sql);
            EXPECT_EQ(sql.count(QStringLiteral("where name like :WordSearch")), 1);
            EXPECT_EQ(names(false), c.rows);
        }
        screen::click(d->B_Cancela);
    });
    dialog->Open();
}

TEST_F(PesquisaGlobal, AFailingSortShowsTheErrorAndRestoresTheQuery) {
    // Splitting at the first "where" and "order by" breaks a statement that sorts inside a
    // sub-select.
    const QStringList sql{QStringLiteral("select * from (select name, value from kevra.parameters"),
                          QStringLiteral("where name like :WordSearch order by value) t")};
    dialog->Query->SQL = sql;
    script.expectMessage(QStringLiteral("Erro no filtro!"));
    script.expectModal<TF_PesquisaGlobal>([&](TF_PesquisaGlobal* d) {
        d->RadioButton2->setChecked(true);
        d->Word_Search->setText(QStringLiteral("x"));
        // RadioButton2 searches by the start of the text, so x finds XAB and XABX. The sort that
        // follows fails, and the statement, the open query and this result have to survive it.
        screen::click(d->B_Pesquisa);
        screen::clickColumnTitle(d->DBGrid1, 0);
        EXPECT_EQ(d->Query->SQL, sql);
        EXPECT_TRUE(d->Query->Active());
        EXPECT_EQ(names(), QStringList({"XAB", "XABX"})) << "the search still applies";
        screen::click(d->B_Cancela);
    });
    dialog->Open();
    EXPECT_TRUE(script.satisfied());
}

}  // namespace
