/*
 * Input masks and number filtering are checked here on a data-bound edit, a plain edit and a grid
 * cell editor. A test sets a field's mask or binds a field of another type, types or inserts text,
 * then compares what is shown with what the field holds. In the bound edit the text reaches the
 * field when the focus moves to a second edit, so typing is followed by leaving before the field
 * is read. Raised errors are collected in a list that must be empty at teardown.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include "platform/vcl/DataSetTableModel.h"
#include "ScreenActions.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/db/TDataSet.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TcxGridSite.h"
#include "grid_test_data.h"

namespace {

// A shown form with an edit on the documents' NOME field, which each test gives a mask.
class MaskedEdit : public ::testing::Test {
protected:
    // Qt gives keyboard focus only within an active window, so the form is shown and activated
    // before a test moves the focus. The edit gets its data source but no data field, which lets a
    // test set the mask before binding.
    void SetUp() override {
        field()->SetDisplayLabel("Nome");
        edit = new TDBEdit(&form);
        edit->setDataSource(data.ds.get());
        other = new TEdit(&form);
        other->setTop(40);
        form.Show();
        form.activateWindow();
    }
    // A message left in the list fails the test here, so a test that expects a refusal has to
    // check the list and clear it.
    void TearDown() override { EXPECT_EQ(unexpected.messages, QStringList()); }

    TField* field() { return data.q->FieldByName("NOME"); }
    // Ends with the focus on the other edit, so that the next typing starts by really entering the
    // masked one.
    void useMask(const QString& mask) {
        field()->SetEditMask(mask);
        edit->setDataField("NOME");
        leave();
    }
    // Pending events run before the selection is made, so what entering does to the text is
    // already over. With all text selected, the first key replaces the old value.
    void typeAll(const QString& text) {
        edit->SetFocus();
        QApplication::processEvents();
        edit->selectAll();
        screen::typeText(edit, text);
    }
    void leave() {
        other->SetFocus();
        QApplication::processEvents();
    }

    // Declared first and so destroyed last: the catcher outlives the dataset and the form. The
    // form goes before the data its edit is bound to.
    gridtest::ExceptionCatcher unexpected;
    gridtest::Documents data;
    TForm form{nullptr};
    TDBEdit* edit = nullptr;
    TEdit* other = nullptr;
};

TEST_F(MaskedEdit, TypedTextIsStoredWithOrWithoutLiteralsAsTheMaskSays) {
    struct Case { const char* mask; const char* typed; const char* stored; const char* shown; };
    // The part after the first semicolon decides about the literals: with 0, 12345678 is stored
    // bare, with 1 it is stored as 12345-678, and both are shown alike. In the fourth case the
    // letter is refused in a digit position and the 9s may stay blank, so 1234 is accepted. A
    // leading > turns ab into AB.
    const Case cases[] = {
        {"00000-000;0;_", "12345678", "12345678", "12345-678"},
        {"00000-000;1;_", "12345678", "12345-678", "12345-678"},
        {"99.999.999/9999-99;0;_", "12345678000190", "12345678000190", "12.345.678/0001-90"},
        {"999.999.999-99;0;_", "123a4", "1234", "123.4__.___-__"},
        {"LL-0000;0;_", "ab1234", "ab1234", "ab-1234"},
        {">LL-0000;1;_", "ab1234", "AB-1234", "AB-1234"},
    };
    for (const auto& c : cases) {
        useMask(c.mask);
        typeAll(c.typed);
        leave();
        EXPECT_EQ(field()->AsString(), c.stored) << c.mask;
        EXPECT_EQ(edit->displayText(), c.shown) << c.mask;
        // Drops the unposted change, so the next mask does not start from this case's text.
        data.q->Cancel();
    }
}

TEST_F(MaskedEdit, TheStoredValueIsShownUnderTheMaskAlsoInTheFieldsDisplayText) {
    data.q->Edit();
    field()->SetAsString("12345678");
    data.q->Post();
    edit->setDataField("NOME");
    EXPECT_EQ(edit->displayText(), "12345678");
    field()->SetEditMask("00000-000;0;_");
    EXPECT_EQ(edit->displayText(), "12345-678") << "a mask set on the open dataset's field reaches the edit";
    EXPECT_EQ(field()->DisplayText(), "12345-678") << "a grid shows the same";
    edit->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->displayText(), "12345-678");
    EXPECT_EQ(data.q->State(), dsBrowse) << "entering does not edit the record";
    field()->SetEditMask("");
    EXPECT_EQ(field()->DisplayText(), "12345678");
    EXPECT_EQ(edit->displayText(), "12345678");
    EXPECT_EQ(edit->inputMask(), "");

    // A length given to the edit comes back once the field has no mask.
    edit->setMaxLength(5);
    // The masked text has nine characters, more than the limit of 5, and must still appear whole.
    // Removing the mask brings the 5 back.
    field()->SetEditMask("00000-000;0;_");
    EXPECT_EQ(edit->displayText(), "12345-678");
    field()->SetEditMask("");
    EXPECT_EQ(edit->MaxLength(), 5);
}

TEST_F(MaskedEdit, AnIncompleteRequiredPositionIsRefusedAndAClearedEditEmptiesTheField) {
    useMask("00000-000;0;_");
    // Four digits for eight required positions.
    typeAll("1234");
    leave();
    EXPECT_EQ(unexpected.messages, QStringList({"Valor de entrada inválido. Complete o valor ou apague-o."}));
    unexpected.messages.clear();
    EXPECT_TRUE(edit->Focused()) << "the focus stays for the correction";
    EXPECT_EQ(field()->AsString(), "Alfa");

    // With every position blank the edit counts as empty, not as incomplete, so leaving it raises
    // nothing.
    edit->selectAll();
    screen::pressKey(edit, 46 /* Delete */);
    leave();
    EXPECT_TRUE(unexpected.messages.isEmpty());
    EXPECT_EQ(field()->AsString(), "") << "nothing typed leaves no bare literals";
    EXPECT_EQ(field()->DisplayText(), "");
}

TEST_F(MaskedEdit, TheGridCellEditorTypesUnderTheFieldsMask) {
    field()->SetEditMask("99.999.999/9999-99;0;_");
    auto* grid = new TcxGrid(&form);
    grid->setBounds(0, 80, 400, 200);
    auto* view = new TcxGridDBTableView(&form);
    view->setDataSource(data.ds.get());
    view->CreateColumn("NOME", "Nome");
    grid->setActiveView(view);
    data.q->Edit();
    field()->SetAsString("12345678000190");
    data.q->Post();

    TcxGridSite* site = grid->Site();
    const QModelIndex cell = view->model()->index(0, 0);
    EXPECT_EQ(cell.data().toString(), "12.345.678/0001-90");
    // The delegate is driven by hand in the order a view uses: create the editor, load it, write
    // it back.
    QAbstractItemDelegate* delegate = site->itemDelegate();
    QWidget* editor = delegate->createEditor(site->viewport(), QStyleOptionViewItem(), cell);
    auto* line = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(line, nullptr);
    delegate->setEditorData(editor, cell);
    EXPECT_EQ(line->displayText(), "12.345.678/0001-90");
    line->selectAll();
    line->insert("98765432000110");
    delegate->setModelData(editor, view->model(), cell);
    EXPECT_EQ(field()->AsString(), "98765432000110") << "stored without the literals";

    line->setInputMask("");
    delete editor;
    // The new mask needs a new editor. It is not loaded from the cell, so only three of the eight
    // required digits are present when it is written back.
    field()->SetEditMask("00000-000;0;_");
    editor = delegate->createEditor(site->viewport(), QStyleOptionViewItem(), cell);
    line = qobject_cast<QLineEdit*>(editor);
    line->insert("123");
    delegate->setModelData(editor, view->model(), cell);
    EXPECT_EQ(unexpected.messages.size(), 1) << "an incomplete CEP is refused";
    unexpected.messages.clear();
    EXPECT_EQ(field()->AsString(), "98765432000110");
    delete editor;
    data.q->Cancel();
}

} // namespace

// Letters in a number field: the plain edit with digits only, the data-aware edit on a
// numeric field and the grid cell of a numeric field all refuse the key, as the numeric edit does.
TEST_F(MaskedEdit, EveryNumberFieldRefusesWhatANumberCannotHold) {
    other->setNumbersOnly(true);
    other->setText("");
    // The letter, the comma and the minus sign are each dropped, and the digits around them still
    // arrive.
    screen::typeText(other, "12a,-3");
    EXPECT_EQ(other->Text(), "123") << "digits only";
    other->setText("x9");
    EXPECT_EQ(other->Text(), "x9") << "the program may still write any text";
    other->setText("12");
    // The cursor goes to the end with nothing selected. The insertion is refused as a whole, so
    // the 4 does not get in either.
    other->end(false);
    other->insert("4b");
    EXPECT_EQ(other->Text(), "12") << "a pasted text with a letter is not taken";

    edit->setDataField("VALOR");
    typeAll("12a.5b");
    EXPECT_EQ(edit->Text(), "12,5") << "the letters refused, '.' typed as the decimal separator";
    leave();
    EXPECT_DOUBLE_EQ(data.q->FieldByName("VALOR")->AsFloat(), 12.5);
    edit->setDataField("ID");
    typeAll("7x,8");
    EXPECT_EQ(edit->Text(), "78") << "a whole number takes no separator";
    data.q->Cancel();

    auto* grid = new TcxGrid(&form);
    grid->setBounds(0, 80, 400, 200);
    auto* view = new TcxGridDBTableView(&form);
    view->setDataSource(data.ds.get());
    view->CreateColumn("VALOR", "Valor");
    view->CreateColumn("NOME", "Nome");
    grid->setActiveView(view);
    TcxGridSite* site = grid->Site();
    QAbstractItemDelegate* delegate = site->itemDelegate();
    // The same keys go to both columns: the numeric VALOR drops the q, while the text column NOME
    // keeps it.
    for (const auto& c : {std::pair{0, "3q,7"}, std::pair{1, "3q,7"}}) {
        const QModelIndex cell = view->model()->index(0, c.first);
        std::unique_ptr<QWidget> editor(delegate->createEditor(site->viewport(), QStyleOptionViewItem(), cell));
        auto* line = qobject_cast<QLineEdit*>(editor.get());
        ASSERT_NE(line, nullptr);
        line->show();
        line->setFocus();
        for (QChar ch : QString(c.second)) {
            // The key code is 0, as the line edit takes the character from the event's text.
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(line, &key);
        }
        EXPECT_EQ(line->text(), c.first == 0 ? "3,7" : "3q,7") << "column " << c.first;
    }
}
