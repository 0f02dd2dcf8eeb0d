/*
 * Drives the table view and the plain DB grid over the five sample documents and checks both sides
 * of the link: what the grid shows, and what the dataset holds afterwards. The GridView fixture
 * builds a form with four columns; its tests read cells through the view's own text methods or
 * through the Qt model, and act through model edits, selection calls or mouse and key events.
 * Event handlers set by a test record what they see, which also fixes the order of steps, such as
 * a header handler running before the sort. The DBGrid tests build their own form and cover cell
 * buttons, title clicks and columns made from the fields.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/vcl/DataSetTableModel.h"
#include "platform/vcl/MaskedCellDelegate.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBBandedTableView.h"
#include "platform/vcl/TcxGridSite.h"
#include "ScreenActions.h"
#include "grid_test_data.h"

namespace {

// Sends a real press and release to the header's viewport, since QHeaderView reports a click on
// the release and only if the press hit the same section. The section is a logical index, and the
// point lies 5 pixels in from its left edge and up from the bottom.
void clickHeader(QHeaderView* header, int section) {
    const QPoint at(header->sectionViewportPosition(section) + 5, header->height() - 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, header->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
}

// A list form: a cxGrid with a table view over the documents (tick, name, state, amount).
class GridView : public ::testing::Test {
protected:
    // The creation order gives the section numbers used below: SEL 0, NOME 1, UF 2, VALOR 3. The
    // query is already open at this point, so the grid has its rows as soon as it is shown.
    void SetUp() override {
        grid = new TcxGrid(&form);
        grid->setBounds(0, 0, 500, 300);
        view = new TcxGridDBTableView(&form);
        view->setDataSource(data.ds.get());
        sel = view->CreateColumn("SEL");
        sel->setCheckBox(1, 0);
        nome = view->CreateColumn("NOME", "Nome");
        uf = view->CreateColumn("UF", "UF");
        valor = view->CreateColumn("VALOR", "Valor");
        valor->DisplayFormat = ",0.00";
        valor->Alignment = taRightJustify;
        grid->setActiveView(view);
        form.Show();
    }
    QString cell(int row, TcxGridDBColumn* column) { return view->DisplayText(row, column); }
    // Looks up the column's present position, so it stays right when columns are added or hidden.
    // A column the model doesn't list gives position -1, which is no usable cell.
    QModelIndex index(int row, TcxGridDBColumn* column) {
        return view->model()->index(row, static_cast<int>(view->model()->columns().indexOf(column)));
    }

    // Declared before the form, so the form and its grid are destroyed while the dataset still
    // exists.
    gridtest::Documents data;
    TForm form{nullptr};
    TcxGrid* grid = nullptr;
    TcxGridDBTableView* view = nullptr;
    TcxGridDBColumn *sel = nullptr, *nome = nullptr, *uf = nullptr, *valor = nullptr;
};

TEST_F(GridView, NumbersAreRightAlignedUnlessTheColumnSaysOtherwise) {
    auto alignment = [&](TcxGridDBColumn* c) {
        // The role's value also carries vertical flags; the mask leaves the horizontal part, so
        // that it can be compared for equality.
        return view->model()->data(index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(nome), Qt::AlignLeft);
    // Alignment is an optional setting. Resetting it undoes what SetUp chose, and the field's own
    // alignment applies again.
    valor->Alignment.reset();
    EXPECT_EQ(alignment(valor), Qt::AlignRight) << "a numeric field's own alignment";
    valor->Alignment = taLeftJustify;
    EXPECT_EQ(alignment(valor), Qt::AlignLeft);
    nome->Alignment = taCenter;
    EXPECT_EQ(alignment(nome), Qt::AlignHCenter);
}

TEST_F(GridView, CellsReadTheDatasetWithTheColumnsFormats) {
    ASSERT_EQ(view->ViewRowCount(), 5);
    EXPECT_EQ(cell(0, nome), "Alfa");
    EXPECT_EQ(cell(0, valor), "1.234,50");
    EXPECT_EQ(cell(2, valor), "0,25");
    EXPECT_EQ(index(0, valor).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(index(0, nome).data(Qt::DisplayRole).toString(), "Alfa");
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Nome");

    uf->setVisible(false);
    // Hiding a column takes it out of the model too, so later columns move up: VALOR goes from
    // section 3 to section 2.
    EXPECT_EQ(view->model()->columnCount(), 3);
    EXPECT_EQ(view->VisibleColumns(), (QList<TcxGridDBColumn*>{sel, nome, valor}));
}

TEST_F(GridView, TheCurrentRowAndTheDatasetRecordFollowEachOther) {
    TcxGridSite* site = grid->Site();
    // Record numbers start at 1 and rows at 0: record 3 is row 2, and row 4 below is record 5.
    data.q->SetRecNo(3);
    EXPECT_EQ(site->currentIndex().row(), 2);
    site->setCurrentIndex(index(4, nome));
    EXPECT_EQ(data.q->RecNo(), 5);
    EXPECT_EQ(view->FocusedColumn(), nome);
}

TEST_F(GridView, ACheckColumnStoresItsValuesAndPostsAtOnce) {
    int changes = 0;
    // Counts the notifications, so that a single tick can be shown to raise exactly one.
    sel->OnEditValueChanged = [&](TObject*) { ++changes; };
    ASSERT_EQ(index(1, sel).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    ASSERT_EQ(index(0, sel).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(index(0, sel).flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(index(0, nome).flags() & Qt::ItemIsUserCheckable);

    // Row 3 is Delta, which starts unticked. Setting the check state has to move the dataset to
    // that record, write the column's checked value 1 and post, and the lines below check these
    // steps in turn.
    EXPECT_TRUE(view->model()->setData(index(3, sel), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(data.q->RecNo(), 4);
    EXPECT_EQ(data.q->State(), dsBrowse) << "posted at once";
    EXPECT_EQ(data.q->FieldByName("SEL")->AsInteger(), 1);
    EXPECT_EQ(index(3, sel).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(changes, 1);

    auto* ativo = view->CreateColumn("ATIVO");
    // The first argument is the value for a tick and the second the value for none; text works
    // like the numbers used for SEL.
    ativo->setCheckBox("S", "N");
    EXPECT_EQ(index(0, ativo).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    view->model()->setData(index(0, ativo), Qt::Unchecked, Qt::CheckStateRole);
    // The dataset stood on Delta, whose flag is "S". Reading "N" here shows that the edit went to
    // Alfa's record first.
    EXPECT_EQ(data.q->FieldByName("ATIVO")->AsString(), "N");
}

TEST_F(GridView, ReadOnlyViewsAndColumnsRefuseEdits) {
    nome->ReadOnly = true;
    EXPECT_FALSE(view->model()->setData(index(0, nome), "X", Qt::EditRole));
    EXPECT_TRUE(view->model()->setData(index(0, uf), "MG", Qt::EditRole));
    EXPECT_EQ(data.q->FieldByName("UF")->AsString(), "MG");
    // Stores the accepted edit, so that the read-only checks below start with no edit open.
    data.q->Post();

    view->setReadOnly(true);
    EXPECT_FALSE(index(0, sel).flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(view->model()->setData(index(0, sel), Qt::Checked, Qt::CheckStateRole));
    // Alfa's tick was 0 from the start, so a 0 here means the refused edit left no trace in the
    // field.
    EXPECT_EQ(data.q->FieldByName("SEL")->AsInteger(), 0);
}

// Enter in an open cell editor is the grid's key only once the typed value is in the row: the
// site's OnKeyDown reads what the user typed, and the editor is closed.
TEST_F(GridView, EnterInACellEditorStoresTheTypedValueBeforeTheGridsKeyDown) {
    TcxGridSite* site = grid->Site();
    QString visto;
    Word teclaVista = 0;
    // Reads the field while the key is being handled, not afterwards; a value stored after the
    // handler would show up here as the old "SP".
    site->OnKeyDown = [&](TObject*, Word& key, TShiftState) {
        teclaVista = key;
        visto = data.q->FieldByName("UF")->AsString();
    };
    const QModelIndex celula = index(0, uf);
    site->setCurrentIndex(celula);
    site->edit(celula);
    auto* editor = qobject_cast<QLineEdit*>(site->indexWidget(celula));
    // Stops here if no line edit was opened, since the steps below use the pointer.
    ASSERT_TRUE(editor);
    // With the old text selected, the first typed key replaces it; otherwise the new letters would
    // be added to "SP".
    editor->selectAll();
    // Enter has to be the last key, as it closes the editor. The letters are sent without Shift,
    // which is why the field ends up with "mg" in lower case.
    for (const Word tecla : {Word('M'), Word('G'), Word(VK_RETURN)})
        screen::pressKeyOn(editor, tecla);
    EXPECT_EQ(teclaVista, VK_RETURN);
    EXPECT_EQ(visto, "mg");
    EXPECT_EQ(site->indexWidget(celula), nullptr);
}

TEST_F(GridView, FooterSummariesCountAndSumWithTheirFormats) {
    nome->FooterKind = skCount;
    nome->FooterFormat = "Total:,0";
    valor->FooterKind = skSum;
    valor->FooterFormat = "#,0.00";
    view->setFooterVisible(true);
    EXPECT_EQ(view->FooterText(nome), "Total:5");
    // 1234.5 + 10 + 0.25 + 300 + 5 = 1549.75.
    EXPECT_EQ(view->FooterText(valor), "1.549,75");

    data.q->Edit();
    data.q->FieldByName("VALOR")->SetAsFloat(1000);
    // Alfa's 1234.5 has become 1000, so the sum is 1549.75 - 234.5 = 1315.25, although the record
    // isn't posted yet.
    EXPECT_EQ(view->FooterText(valor), "1.315,25") << "the sum follows the edited record";
    data.q->Post();
    data.q->Append();
    // ID is the table's primary key, so the new record needs a number that isn't taken. The fields
    // not set here play no part in the two footers.
    data.q->FieldByName("ID")->SetAsInteger(6);
    data.q->FieldByName("VALOR")->SetAsFloat(0.75);
    data.q->Post();
    EXPECT_EQ(view->FooterText(nome), "Total:6");
    // 1315.25 + 0.75 = 1316, and the format still writes both decimals.
    EXPECT_EQ(view->FooterText(valor), "1.316,00");
}

TEST_F(GridView, HeaderClicksReachTheScreensHandlerAndToggleTheSortOrder) {
    gridtest::ExceptionCatcher errors;
    QList<TcxGridDBColumn*> clicked;
    QList<TcxDataSortOrder> orderSeen;
    view->OnColumnHeaderClick = [&](TcxGridDBTableView* sender, TcxGridDBColumn* column) {
        EXPECT_EQ(sender, view);
        clicked << column;
        // Asks the view for the focused column instead of using the argument, which checks that
        // the focus has moved to the clicked column before the handler runs.
        orderSeen << sender->FocusedColumn()->SortOrder();
    };
    QHeaderView* header = grid->Site()->horizontalHeader();
    clickHeader(header, 3);
    EXPECT_EQ(clicked, QList<TcxGridDBColumn*>{valor});
    EXPECT_EQ(view->FocusedColumn(), valor);
    EXPECT_EQ(valor->SortOrder(), soAscending);
    // Ascending puts Gama's 0.25 on top; the second click turns the order round and brings up
    // Alfa's 1234.5.
    EXPECT_EQ(cell(0, valor), "0,25");
    clickHeader(header, 3);
    // The handler sees the order from before its own click: none on the first click and ascending
    // on the second. The toggle comes after it.
    EXPECT_EQ(orderSeen, (QList<TcxDataSortOrder>{soNone, soAscending}));
    EXPECT_EQ(valor->SortOrder(), soDescending);
    EXPECT_EQ(cell(0, valor), "1.234,50");

    view->OnColumnHeaderClick = [](TcxGridDBTableView*, TcxGridDBColumn*) {
        throw EDatabaseError("ORA-00904: invalid identifier");
    };
    // The throw happens inside a Qt event, so it has to be caught there and passed to the
    // application's handler. As the toggle follows the handler, NOME must stay unsorted.
    clickHeader(header, 1);
    EXPECT_EQ(errors.messages, QStringList({"ORA-00904: invalid identifier"}));
    EXPECT_EQ(nome->SortOrder(), soNone) << "a failing handler leaves the order alone";
}

TEST_F(GridView, GroupedRowsWalkInDisplayOrderOnceExpanded) {
    uf->setGroupIndex(0);
    nome->setSortOrder(soAscending);
    ASSERT_EQ(view->ViewRowCount(), 2) << "groups start collapsed";
    EXPECT_FALSE(view->ViewRow(0).IsData);
    // A group row answers with the text of the group's value, here for the column the view is
    // grouped by.
    EXPECT_EQ(view->DisplayText(0, uf), "RJ");

    view->FullExpand();
    QStringList walked;
    // Group rows count as view rows, so the walk covers 2 + 5 = 7 of them; IsData tells the
    // records from the headings.
    for (int r = 0; r < view->ViewRowCount(); ++r) {
        const TcxGridViewRow row = view->ViewRow(r);
        walked << (row.IsData ? view->DisplayText(r, nome) : "[" + view->DisplayText(r, uf) + "]");
    }
    EXPECT_EQ(walked, QStringList({"[RJ]", "Beta", "Delta", "[SP]", "Alfa", "Epsilon", "Gama"}));
    // RecordIndex is the position in the dataset, not in the view: Beta is in view row 1 because
    // of the heading above it, and is record 1 because it was the second one read.
    EXPECT_EQ(view->ViewRow(1).RecordIndex, 1);

    view->setGroupExpanded(0, false);
    // With RJ closed the rows are [RJ], [SP], Alfa, Epsilon, Gama, so row 3 is Epsilon. Selecting
    // it must take the dataset to the right record in spite of the headings and the hidden rows.
    EXPECT_EQ(view->ViewRowCount(), 5);
    grid->Site()->setCurrentIndex(index(3, nome));
    EXPECT_EQ(data.q->FieldByName("NOME")->AsString(), "Epsilon");
}

TEST_F(GridView, EveryRecordComesInDisplayOrderWhateverGroupIsCollapsed) {
    const auto nomes = [&] {
        QStringList n;
        // RecordsInOrder gives record indexes and not view rows, so the texts come from
        // RecordDisplayText; DisplayText would take the number as a view row.
        for (int record : view->RecordsInOrder())
            n << view->RecordDisplayText(record, nome);
        return n;
    };
    EXPECT_EQ(nomes(), QStringList({"Alfa", "Beta", "Gama", "Delta", "Epsilon"})) << "the data set's order";
    uf->setGroupIndex(0);
    nome->setSortOrder(soAscending);
    ASSERT_EQ(view->ViewRowCount(), 2) << "groups start collapsed";
    // Both groups are still closed and no name has a view row, yet all five are listed, group by
    // group and sorted inside each.
    EXPECT_EQ(nomes(), QStringList({"Beta", "Delta", "Alfa", "Epsilon", "Gama"}));
}

TEST_F(GridView, CellColoursComeFromTheDrawEvent) {
    view->OnCustomDrawCell = [&](TcxGridDBTableView* sender, int record, TcxGridDBColumn*, bool selected,
                                 TcxCellStyle& style) {
        // The record argument is a dataset position, which is what Value takes as well. Beta in
        // row 1 is RJ and turns red; Alfa is SP, so its style stays as it came.
        if (!selected && sender->Value(record, uf).toString() == "RJ")
            style.FontColor = clRed;
    };
    EXPECT_EQ(index(1, nome).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // No colour is handed out when the handler sets none, so the role stays empty instead of
    // returning a default colour.
    EXPECT_FALSE(index(0, nome).data(Qt::ForegroundRole).isValid());
}

// An image the draw event gives stands at the cell's right edge; a cell without one has none.
TEST_F(GridView, ACellsImageIsDrawnAtItsRightEdge) {
    QImage marca(6, 6, QImage::Format_RGB32);
    marca.fill(Qt::magenta);
    view->OnCustomDrawCell = [&](TcxGridDBTableView* sender, int record, TcxGridDBColumn* column, bool,
                                 TcxCellStyle& style) {
        if (column == nome && sender->Value(record, uf).toString() == "RJ")
            style.Image = marca;
    };
    // The role is checked first and the drawn pixels afterwards, so a failure tells whether the
    // image was missing from the model or just not painted in its place.
    EXPECT_TRUE(index(1, nome).data(vcl::DataSetTableModel::CellImageRole).isValid());
    EXPECT_FALSE(index(0, nome).data(vcl::DataSetTableModel::CellImageRole).isValid());
    EXPECT_FALSE(index(1, uf).data(vcl::DataSetTableModel::CellImageRole).isValid());
    auto* site = grid->Site();
    const QImage tela = site->viewport()->grab().toImage();
    const auto magenta = [&](const QModelIndex& i) {
        const QRect r = site->visualRect(i);
        // Samples the middle of the image: a 2-pixel margin plus half of its 6 pixels, counted
        // from the right and the top edge of the cell.
        return tela.pixelColor(r.right() - 2 - 3, r.top() + 2 + 3) == QColor(Qt::magenta);
    };
    EXPECT_TRUE(magenta(index(1, nome)));
    EXPECT_FALSE(magenta(index(0, nome)));
}

TEST_F(GridView, MultiSelectReportsTheSelectedRecordsInDisplayOrder) {
    view->setMultiSelect(true);
    valor->setSortOrder(soDescending);
    auto* selection = grid->Site()->selectionModel();
    // By descending amount the rows are Alfa, Delta, Beta, Epsilon, Gama. Row 2 is selected before
    // row 0 on purpose, so the result can't simply follow the order of selection.
    selection->select(index(2, nome), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(index(0, nome), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(view->SelectedRecordCount(), 2);
    EXPECT_EQ(view->SelectedRecordIndex(0), 0) << "Alfa, the largest amount";
    EXPECT_EQ(view->SelectedRecordIndex(1), 1) << "Beta, third by amount";
}

// With cell selection a click selects the cell, not its row, and a Ctrl-click adds another;
// the selected records are those with a selected cell.
TEST_F(GridView, CellMultiSelectSelectsCellsAndReportsTheirRecords) {
    view->setMultiSelect(true);
    view->setCellMultiSelect(true);
    auto* site = grid->Site();
    const auto clique = [&](const QModelIndex& i, Qt::KeyboardModifiers modificadores) {
        // visualRect is in viewport coordinates, so the events go to the viewport and not to the
        // grid widget itself.
        const QPointF at(site->visualRect(i).center());
        const QPointF global(site->viewport()->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, modificadores);
        QApplication::sendEvent(site->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, modificadores);
        QApplication::sendEvent(site->viewport(), &release);
    };
    clique(index(3, nome), Qt::NoModifier);
    // The Ctrl-click keeps the first cell selected and moves the focus to VALOR, which decides the
    // cell that is selected further down.
    clique(index(1, valor), Qt::ControlModifier);
    auto* selection = site->selectionModel();
    EXPECT_TRUE(selection->isSelected(index(3, nome)));
    EXPECT_TRUE(selection->isSelected(index(1, valor)));
    EXPECT_FALSE(selection->isSelected(index(3, uf))) << "the clicked cell alone, not its row";
    EXPECT_FALSE(selection->isSelected(index(1, nome)));
    ASSERT_EQ(view->SelectedRecordCount(), 2);
    // Row 3 was clicked first, but records are reported from the top down.
    EXPECT_EQ(view->SelectedRecordIndex(0), 1);
    EXPECT_EQ(view->SelectedRecordIndex(1), 3);
    // The record moved by the program: its cell of the focused column becomes the selection.
    data.q->Last();
    // The two clicked cells are no longer selected, which leaves a single record.
    EXPECT_TRUE(selection->isSelected(index(4, valor)));
    EXPECT_FALSE(selection->isSelected(index(4, nome)));
    EXPECT_EQ(view->SelectedRecordCount(), 1);

    // Without it a click selects the whole row again.
    view->setCellMultiSelect(false);
    clique(index(2, nome), Qt::NoModifier);
    EXPECT_TRUE(selection->isSelected(index(2, uf)));
    EXPECT_EQ(view->SelectedRecordCount(), 1);
}

// A cell's button runs its column's handler on the record of the row clicked: a button column on
// any row, an ellipsis at the right of a cell (not the cell's text); a disabled button does
// nothing, and a button column's cells take no typing.
TEST(DBGrid, ACellsButtonRunsItsColumnsHandlerOnThatRow) {
    gridtest::Documents data;
    TForm form(nullptr);
    auto* grid = new TDBGrid(&form);
    grid->setDataSource(data.ds.get());
    grid->setBounds(0, 0, 500, 200);
    // The columns differ on purpose: NOME keeps its text and gets a small button at the right,
    // while the second column consists of nothing but its button.
    TColumn* nome = grid->AddColumn("NOME", "Nome");
    nome->setWidth(120);
    nome->setCellButton(cbEllipsis);
    TColumn* botao = grid->AddColumn("SEL", "");
    botao->setWidth(40);
    QImage glifo(12, 12, QImage::Format_RGB32);
    glifo.fill(Qt::darkGreen);
    botao->setCellButton(cbButton, glifo, true);
    form.Show();

    QList<QPair<TObject*, int>> cliques;
    // Both columns share one handler. It notes the sender and the ID of the current record, so the
    // list also shows whether the dataset had moved to the clicked row before the handler ran.
    for (TColumn* c : {nome, botao})
        c->OnButtonClick = [&](TObject* sender) { cliques.append({sender, data.q->FieldByName("ID")->AsInteger()}); };
    const auto celula = [&](int row, TColumn* c) { return grid->visualRect(grid->model()->index(row, c->Index)); };
    const auto botaoDe = [&](int row, TColumn* c) {
        // Takes the button's place from the delegate's own calculation, so the clicks and pixel
        // checks follow a change in the button's size.
        return vcl::MaskedCellDelegate::buttonRect(celula(row, c), c->CellButton()).center();
    };

    screen::clickInGrid(grid, botaoDe(3, botao));
    screen::clickInGrid(grid, botaoDe(1, nome));
    // Close to the left edge, well away from the ellipsis: this click must select the record
    // without running the handler.
    screen::clickInGrid(grid, celula(2, nome).topLeft() + QPoint(4, 4));
    // Rows 3 and 1 hold IDs 4 and 2. The third click, on row 2, adds nothing to the list.
    const QList<QPair<TObject*, int>> esperado{{botao, 4}, {nome, 2}};
    EXPECT_EQ(cliques, esperado) << "the text part of a cell is no button";
    EXPECT_EQ(data.q->FieldByName("ID")->AsInteger(), 3) << "the plain click still moves the record";

    // The button column draws its glyph on every row.
    const QImage tela = grid->viewport()->grab().toImage();
    // The first and last rows are sampled; neither holds the current record, so the glyph doesn't
    // depend on the focus.
    EXPECT_EQ(tela.pixelColor(botaoDe(0, botao)), QColor(Qt::darkGreen));
    EXPECT_EQ(tela.pixelColor(botaoDe(4, botao)), QColor(Qt::darkGreen));

    cliques.clear();
    botao->setButtonEnabled(false);
    screen::clickInGrid(grid, botaoDe(0, botao));
    EXPECT_TRUE(cliques.isEmpty());
    // The click on the disabled button still moved the record from 3 to 1.
    EXPECT_EQ(data.q->FieldByName("ID")->AsInteger(), 1);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, botao->Index)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid->model()->flags(grid->model()->index(0, nome->Index)) & Qt::ItemIsEditable);
    EXPECT_EQ(data.q->State(), dsBrowse) << "no click started an edit";
}

TEST(DBGrid, ShowsTheFieldsAndSendsTitleClicks) {
    gridtest::Documents data;
    // Hidden before the grid is made, so its columns are built from fields of which one is already
    // invisible.
    data.q->FieldByName("ATIVO")->Visible = false;
    TForm form(nullptr);
    auto* grid = new TDBGrid(&form);
    grid->setDataSource(data.ds.get());
    grid->setBounds(0, 0, 500, 200);
    form.Show();
    // No column was added by hand, so the grid makes one for each of the seven fields. ATIVO keeps
    // its place as Column(6), and only the model leaves it out.
    ASSERT_EQ(grid->ColumnCount(), 7);
    EXPECT_FALSE(grid->Column(6)->Visible());
    EXPECT_EQ(grid->model()->columnCount(), 6);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "NOME");

    QStringList titles;
    grid->OnTitleClick = [&](TColumn* column) { titles << column->FieldName; };
    // The query selects ID, NOME, UF, VALOR in this order, so section 3 is VALOR.
    clickHeader(grid->horizontalHeader(), 3);
    EXPECT_EQ(titles, QStringList({"VALOR"}));

    grid->setSelectedIndex(5);
    EXPECT_EQ(grid->SelectedIndex(), 5);
    EXPECT_EQ(grid->SelectedField()->FieldName, "SEL");
    data.q->Next();
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->SelectedIndex(), 5) << "the focused column stays while the record moves";

    grid->setReadOnly(true);
    EXPECT_FALSE(grid->model()->setData(grid->model()->index(0, 1), "X", Qt::EditRole));

    data.q->Close();
    // The SQL is a list of lines, so the old text has to be cleared first or the new line would be
    // added to it.
    data.q->SQL.clear();
    data.q->SQL << "SELECT ID, NOME FROM DOC";
    data.q->Open();
    EXPECT_EQ(grid->ColumnCount(), 2) << "field columns are rebuilt at every open";
}

}  // namespace
