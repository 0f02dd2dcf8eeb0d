/*
 * Sends Enter to five controls on forms of four base classes and checks where the focus goes. Each
 * case creates its form, adds the controls with criaControles and then visits them in tab order;
 * two flags say whether the memo and the grid site keep the focus. A one-row table behind the
 * query gives the DB grid its columns.
 */
#include <functional>

#include <gtest/gtest.h>

#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_Form.h"
#include "framework/C_Form5.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TMemo.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridSite.h"

namespace {

// The controls Enter is pressed in, in tab order: edit, memo, grid site, DB grid, edit.
struct Controles {
    TEdit* primeiro;
    TMemo* memo;
    TcxGrid* grade;
    TDBGrid* dbGrid;
    TEdit* ultimo;
};

Controles criaControles(TForm* form, TDataSource* fonte) {
    Controles c;
    c.primeiro = new TEdit(form);
    c.memo = new TMemo(form);
    c.grade = new TcxGrid(form);
    c.dbGrid = new TDBGrid(form);
    c.dbGrid->setDataSource(fonte);
    c.ultimo = new TEdit(form);
    return c;
}

// The base is tested through a derived form, which supplies the statement for MainTable.
struct Lista : TF_EntryGrid5 {
    explicit Lista(TComponent* owner) : TF_EntryGrid5(owner) {
        MainTable->SQL = QStringList{QStringLiteral("select name, value from kevra.parameters")};
    }
};

TEST(EnterKey, MovesToTheNextControlOrColumnExceptWhereTheBaseLeavesIt) {
    hostsim::HostDb host{hostsim::HostDb::Seed::None};
    host.exec(QStringLiteral("insert into kevra.parameters (name, value) values ('a', 'x')"));
    TQuery dados;
    dados.DatabaseName = QStringLiteral("Data_Base");
    dados.SQL = QStringList{QStringLiteral("select name, value from kevra.parameters")};
    dados.Open();
    TDataSource fonte;
    fonte.SetDataSet(&dados);

    struct Case {
        const char* base;
        std::function<TForm*()> cria;
        // True where Enter leaves the focus in the memo, which then takes a line break, or in the
        // grid site; false where the focus moves to the next control.
        bool deixaMemo, deixaGrade;
    } cases[] = {
        {"TF_EntryGrid5", [] { return TForm::Create<Lista>(nullptr); }, false, false},
        {"TF_DetailGrid5", [] { return TForm::Create<TF_DetailGrid5>(nullptr); }, true, false},
        {"TF_Single_Form5", [] { return TForm::Create<TF_Single_Form5>(nullptr); }, true, true},
        {"TF_Single_Form", [] { return TForm::Create<TF_Single_Form>(nullptr); }, false, false},
    };
    for (const Case& c : cases) {
        TForm* form = c.cria();
        const Controles k = criaControles(form, &fonte);
        form->Show();
        form->activateWindow();
        auto focado = [form] { return form->ActiveControl(); };

        k.primeiro->SetFocus();
        screen::pressKey(k.primeiro, VK_RETURN);
        EXPECT_EQ(focado(), k.memo) << c.base;

        k.memo->SetFocus();
        screen::pressKey(k.memo, VK_RETURN);
        // The cast gives the two branches of the conditional a common type, as the memo and the
        // grid site are different classes.
        EXPECT_EQ(focado(), c.deixaMemo ? static_cast<TControl*>(k.memo) : k.grade->Site()) << c.base;
        EXPECT_EQ(k.memo->Text().contains(QLatin1Char('\n')), c.deixaMemo) << c.base << ": the memo gets the line break";

        k.grade->Site()->SetFocus();
        screen::pressKey(k.grade->Site(), VK_RETURN);
        EXPECT_EQ(focado(), c.deixaGrade ? static_cast<TControl*>(k.grade->Site()) : k.dbGrid) << c.base;

        // The steps below go from column 0 to 1 and back to 0, which holds just for a grid with
        // two columns.
        ASSERT_EQ(k.dbGrid->ColumnCount(), 2);
        k.dbGrid->SetFocus();
        k.dbGrid->setSelectedIndex(0);
        screen::pressKey(k.dbGrid, VK_RETURN);
        EXPECT_EQ(k.dbGrid->SelectedIndex(), 1) << c.base;
        screen::pressKey(k.dbGrid, VK_RETURN);
        EXPECT_EQ(k.dbGrid->SelectedIndex(), 0) << c.base << ": after the last column the first";
        EXPECT_EQ(focado(), k.dbGrid) << c.base;

        k.ultimo->setText(QStringLiteral("z"));
        k.ultimo->SetFocus();
        screen::pressKey(k.ultimo, VK_RETURN);
        // The test does not fix where the focus lands after the last control it added; it has to
        // leave the edit, and the text has to stay z.
        EXPECT_NE(focado(), k.ultimo) << c.base;
        EXPECT_EQ(k.ultimo->Text(), QStringLiteral("z"));
        form->Free();
    }
}

}  // namespace
