/*
 * Binds data-aware controls to a query's current record and checks both directions: what they show
 * as the record, state or focus changes, and when user input reaches the field. A text edit shows
 * the display format when idle and the edit text when focused, and it writes to the field on exit
 * or on Post. Check box and lookup combo store their value as soon as the user picks it.
 * Exceptions reported on the way are collected by the fixture, which fails a test that leaves one
 * behind.
 */
#include <QApplication>

#include <gtest/gtest.h>

#include "ScreenActions.h"
#include "platform/vcl/TDBCheckBox.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include <QListView>
#include "platform/vcl/TDBMemo.h"
#include "platform/vcl/TDBText.h"
#include "platform/db/TDataSet.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TcxDBDateEdit.h"
#include "grid_test_data.h"

namespace {

// A shown form with an edit on VALOR and a plain edit to move the focus to.
class DBControls : public ::testing::Test {
protected:
    // Binds the edit and shows the form, then moves the focus to the other edit, so each test
    // starts with VALOR idle and in its display format.
    void SetUp() override {
        data.q->FieldByName("VALOR")->DisplayFormat = "#,0.00";
        valor = new TDBEdit(&form);
        valor->setDataSource(data.ds.get());
        valor->setDataField("VALOR");
        other = new TEdit(&form);
        other->setTop(40);
        form.Show();
        form.activateWindow();
        leave();
    }
    // Takes the focus away from the control under test, which triggers its exit, and lets pending
    // events run before the caller checks the result.
    void leave() {
        other->SetFocus();
        QApplication::processEvents();
    }

    // A test that provokes an exception has to check the message and clear the list itself, or it
    // fails here.
    void TearDown() override { EXPECT_EQ(unexpected.messages, QStringList()); }

    // The order of the members matters: they are destroyed in reverse, so the form and its bound
    // controls go before the data they use, and the catcher goes last.
    gridtest::ExceptionCatcher unexpected;
    gridtest::Documents data;
    TForm form{nullptr};
    TDBEdit* valor = nullptr;
    TEdit* other = nullptr;
};

TEST_F(DBControls, EditShowsTheCurrentRecordWithItsDisplayFormatAndFollowsScrolling) {
    // The format "#,0.00" gives thousands separators and two decimals, so 1234.5 reads "1.234,50".
    EXPECT_EQ(valor->Text(), "1.234,50");
    data.q->Next();
    EXPECT_EQ(valor->Text(), "10,00");
    data.q->Close();
    EXPECT_EQ(valor->Text(), "");
    EXPECT_TRUE(valor->isReadOnly()) << "a closed dataset cannot be typed into";
    data.q->Open();
    EXPECT_FALSE(valor->isReadOnly());
}

TEST_F(DBControls, FocusShowsTheEditTextAndTypingEditsTheRecordWrittenOnExit) {
    valor->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(valor->Text(), "1234,5") << "no thousands separators while editing";
    // Taking the focus changes only the text; the dataset stays in browse state until something is
    // typed.
    EXPECT_EQ(data.q->State(), dsBrowse);

    valor->selectAll();
    screen::typeText(valor, "77,25");
    EXPECT_EQ(data.q->State(), dsEdit) << "typing puts the dataset into edit state";
    EXPECT_DOUBLE_EQ(data.q->FieldByName("VALOR")->AsFloat(), 1234.5) << "nothing is stored before the exit";

    double seenOnExit = 0;
    // Reads the field from inside the exit handler, which proves that the text is written before
    // OnExit runs and not after.
    valor->OnExit = [&](TObject*) { seenOnExit = data.q->FieldByName("VALOR")->AsFloat(); };
    leave();
    EXPECT_DOUBLE_EQ(seenOnExit, 77.25) << "the exit handler sees the field already written";
    EXPECT_EQ(valor->Text(), "77,25");
    data.q->Post();
    EXPECT_DOUBLE_EQ(data.q->FieldByName("VALOR")->AsFloat(), 77.25);
}

TEST_F(DBControls, TheFocusedEditShowsTheFieldsEditFormat) {
    data.q->FieldByName("VALOR")->EditFormat = "0.000";
    valor->SetFocus();
    QApplication::processEvents();
    // "0.000" asks for three decimals and no thousands separators, so 1234.5 becomes "1234,500".
    EXPECT_EQ(valor->Text(), "1234,500");
    leave();
    EXPECT_EQ(valor->Text(), "1.234,50") << "the display format again once the focus leaves";
}

TEST_F(DBControls, PostWritesTheTextOfTheFocusedEdit) {
    auto* nome = new TDBEdit(&form);
    nome->setDataSource(data.ds.get());
    nome->setDataField("NOME");
    nome->SetFocus();
    QApplication::processEvents();
    nome->selectAll();
    screen::typeText(nome, "Novo");
    // The edit must still have the focus here, otherwise its exit would already have written the
    // text and Post would prove nothing.
    ASSERT_TRUE(nome->Focused());
    data.q->Post();
    EXPECT_EQ(data.q->FieldByName("NOME")->AsString(), "Novo");
    EXPECT_EQ(data.q->State(), dsBrowse);
}

TEST_F(DBControls, ReadOnlyFollowsTheFieldAndTheDataSourceState) {
    EXPECT_FALSE(valor->isReadOnly());
    data.q->FieldByName("VALOR")->ReadOnly = true;
    data.q->Edit();
    // Edit state does not lift the field's own ReadOnly.
    EXPECT_TRUE(valor->isReadOnly()) << "a read-only field";
    data.q->Cancel();
    data.q->FieldByName("VALOR")->ReadOnly = false;

    data.ds->AutoEdit = false;
    data.q->Next();
    EXPECT_TRUE(valor->isReadOnly()) << "browse state without AutoEdit";
    // Without AutoEdit the typing neither changes the text nor starts an edit; the program has to
    // call Edit first.
    screen::typeText(valor, "9");
    EXPECT_EQ(data.q->State(), dsBrowse);
    data.q->Edit();
    EXPECT_FALSE(valor->isReadOnly()) << "editable once the dataset edits";
}

TEST_F(DBControls, ATextThatIsNoNumberIsReportedAndKeepsTheFocus) {
    valor->selectAll();
    // Two decimal commas cannot be converted. The attempt to leave is reported once, the focus
    // returns to the edit and the field keeps 1234.5.
    screen::typeText(valor, "1,2,3");
    leave();
    ASSERT_EQ(unexpected.messages.size(), 1);
    unexpected.messages.clear();
    EXPECT_TRUE(valor->Focused());
    EXPECT_DOUBLE_EQ(data.q->FieldByName("VALOR")->AsFloat(), 1234.5);
}

TEST_F(DBControls, HandlersRunThroughTheApplicationWrapper) {
    QStringList events;
    valor->OnEnter = [&](TObject*) { events << "enter"; };
    valor->OnChange = [&](TObject*) { events << "change"; };
    valor->OnKeyDown = [&](TObject*, Word& key, TShiftState) { events << QString("key %1").arg(key); };
    valor->OnExit = [&](TObject*) {
        events << "exit";
        // Thrown out of the exit handler, this has to arrive at the application's handler and not
        // in the test body.
        throw Exception("recusado");
    };
    screen::typeText(valor, "1");
    leave();
    // Only the first and last events are fixed; the key and the change are looked for anywhere
    // between. Key 49 is the virtual code of the digit 1.
    EXPECT_EQ(events.first(), "enter");
    EXPECT_TRUE(events.contains("change"));
    EXPECT_TRUE(events.contains("key 49"));
    EXPECT_EQ(events.last(), "exit");
    EXPECT_EQ(unexpected.messages, QStringList({"recusado"}));
    unexpected.messages.clear();
}

TEST_F(DBControls, CheckBoxShowsAndStoresItsTwoValues) {
    auto* ativo = new TDBCheckBox(&form);
    ativo->ValueChecked = "S";
    ativo->ValueUnchecked = "N";
    ativo->setDataSource(data.ds.get());
    ativo->setDataField("ATIVO");
    EXPECT_TRUE(ativo->Checked());
    data.q->Next();
    EXPECT_FALSE(ativo->Checked());

    // The second record holds the unchecked value. One click starts the edit and stores "S" at
    // once, without waiting for the focus to leave.
    ativo->click();
    EXPECT_EQ(data.q->State(), dsEdit);
    EXPECT_EQ(data.q->FieldByName("ATIVO")->AsString(), "S");
    data.q->Cancel();
    EXPECT_FALSE(ativo->Checked()) << "a cancelled edit shows the stored value again";

    ativo->ReadOnly = true;
    // A read-only box ignores the click altogether: neither the mark nor the dataset state
    // changes.
    ativo->click();
    EXPECT_FALSE(ativo->Checked());
    EXPECT_EQ(data.q->State(), dsBrowse);
}

TEST_F(DBControls, LookupComboShowsTheListFieldAndStoresTheKey) {
    TQuery estados;
    estados.DatabaseName = "Data_Base";
    estados.SQL << "SELECT UF, NOME FROM ESTADO ORDER BY NOME";
    TDataSource estadosSource;
    estadosSource.SetDataSet(&estados);
    estados.Open();

    auto* uf = new TDBLookupComboBox(&form);
    uf->setListSource(&estadosSource);
    uf->setKeyField("UF");
    uf->setListField("NOME");
    uf->setDataSource(data.ds.get());
    uf->setDataField("UF");
    // The list follows the query's order by name, so row 0 is the key RJ and row 1 is SP.
    EXPECT_EQ(uf->Items(), QStringList({"Rio de Janeiro", "São Paulo"}));
    EXPECT_EQ(uf->Text(), "São Paulo");
    data.q->Next();
    EXPECT_EQ(uf->Text(), "Rio de Janeiro");

    uf->setCurrentIndex(1);
    // Qt sends activated only for a choice made by the user, so setCurrentIndex alone would not
    // store the key; the signal is sent by hand.
    emit uf->activated(1);
    EXPECT_EQ(data.q->FieldByName("UF")->AsString(), "SP");
    EXPECT_EQ(data.q->State(), dsEdit);
}

TEST_F(DBControls, LookupComboWithoutADataFieldKeepsTheUsersChoice) {
    TQuery estados;
    estados.DatabaseName = "Data_Base";
    estados.SQL << "SELECT UF, NOME FROM ESTADO ORDER BY NOME";
    TDataSource estadosSource;
    estadosSource.SetDataSet(&estados);
    estados.Open();
    auto* uf = new TDBLookupComboBox(&form);
    uf->setListSource(&estadosSource);
    uf->setKeyField("UF");
    uf->setListField("NOME");
    // With no data field bound, the control itself holds the key, and the row is found from it.
    uf->setKeyValue("RJ");
    EXPECT_EQ(uf->Text(), "Rio de Janeiro");
    uf->setCurrentIndex(1);
    emit uf->activated(1);
    EXPECT_EQ(uf->Text(), "São Paulo");
    EXPECT_EQ(uf->KeyValue().toString(), "SP");
    // Reopening reloads the list, so the chosen row has to be found again from the key SP.
    estados.Close();
    estados.Open();
    EXPECT_EQ(uf->Text(), "São Paulo") << "a refreshed list keeps the choice";
}

TEST_F(DBControls, LookupComboOffersATextHeldByTwoKeysOnceAndShowsBoth) {
    TQuery responsaveis;
    responsaveis.DatabaseName = "Data_Base";
    // Four keys share two texts: 1 and 4 are "Emitente", 2 and 5 are "Tomador".
    responsaveis.SQL << "SELECT 1 CODIGO, 'Emitente' DESCRICAO UNION ALL SELECT 2, 'Tomador' "
                        "UNION ALL SELECT 4, 'Emitente' UNION ALL SELECT 5, 'Tomador'";
    TDataSource fonte;
    fonte.SetDataSet(&responsaveis);
    responsaveis.Open();
    auto* box = new TDBLookupComboBox(&form);
    box->setListSource(&fonte);
    box->setKeyField("CODIGO");
    box->setListField("DESCRICAO");
    auto* popup = qobject_cast<QListView*>(box->view());
    ASSERT_NE(popup, nullptr);
    QStringList offered;
    // The combo keeps its rows and hides the repeated ones in the popup, so the offered texts are
    // gathered from the rows left visible.
    for (int i = 0; i < box->count(); ++i)
        if (!popup->isRowHidden(i))
            offered << box->itemText(i);
    EXPECT_EQ(offered, QStringList({"Emitente", "Tomador"}));
    box->setKeyValue(5);
    EXPECT_EQ(box->Text(), "Tomador") << "a record holding the other key still shows its text";
}

TEST_F(DBControls, DateEditMemoAndTextShowTheirFields) {
    auto* emissao = new TcxDBDateEdit(&form);
    emissao->setDataSource(data.ds.get());
    emissao->setDataField("EMISSAO");
    auto* memo = new TDBMemo(&form);
    memo->setDataSource(data.ds.get());
    memo->setDataField("NOME");
    auto* label = new TDBText(&form);
    label->setDataSource(data.ds.get());
    label->setDataField("VALOR");

    EXPECT_EQ(label->text(), "1.234,50");
    EXPECT_EQ(memo->Text(), "Alfa");
    emissao->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(emissao->Text(), "10/03/2024");
    emissao->selectAll();
    screen::typeText(emissao, "31/12/2023");
    leave();
    // The typed text is read as day, month, year and reaches the field when the focus leaves.
    EXPECT_EQ(data.q->FieldByName("EMISSAO")->AsDateTime(), EncodeDate(2023, 12, 31));

    // Set from code, not through a control: the label follows the field at once, before any Post.
    data.q->FieldByName("VALOR")->SetAsFloat(2);
    EXPECT_EQ(label->text(), "2,00");
}

} // namespace
