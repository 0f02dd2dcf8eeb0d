/*
 * Checks that grids over a thousand-row query show a first batch and read the rest on demand. The
 * fixture links the query, a data source and a table view on a shown form; a test opens the query
 * and then compares the model's row count and the dataset's FetchedRowCount with kRows to see how
 * far the reading went. Scrolling, moving the record, walking the rows, sorting and grouping must
 * reach the remaining records, while some footers must not. The last tests make a filter throw
 * part-way, so that the error comes up inside a scroll or a title click.
 */
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "platform/vcl/DataSetTableModel.h"
#include "MemoryDatabase.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TForm.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TcxGridSite.h"
#include "grid_test_data.h"

namespace {

// The recursive query in SetUp has its own literal 1000, so the two must change together.
constexpr int kRows = 1000;

// A shown list of a thousand items (ID 1 to 1000, VALOR = ID, UF alternating SP and RJ) in a
// table view, large enough that a grid shows it before reading it all.
class GridFetch : public ::testing::Test {
protected:
    // The query is left closed here, so that a test can still set filters, footers or cached
    // updates before it calls Open.
    void SetUp() override {
        mem.exec("CREATE TABLE ITEM (ID NUMBER(9), VALOR NUMBER(12,2), UF CHAR(2));"
                 "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1000)"
                 " INSERT INTO ITEM SELECT I, I, CASE I % 2 WHEN 1 THEN 'SP' ELSE 'RJ' END FROM N;");
        q.DatabaseName = "Data_Base";
        q.SQL << "SELECT ID, VALOR, UF FROM ITEM ORDER BY ID";
        source.SetDataSet(&q);
        grid = new TcxGrid(&form);
        grid->setBounds(0, 0, 400, 300);
        view = new TcxGridDBTableView(&form);
        view->setDataSource(&source);
        id = view->CreateColumn("ID", "Código");
        valor = view->CreateColumn("VALOR", "Valor");
        uf = view->CreateColumn("UF", "UF");
        grid->setActiveView(view);
        form.Show();
    }
    vcl::DataSetTableModel* model() { return view->model(); }
    // Drags the bar to the end until the view stops asking for rows.
    void scrollToTheEnd(QAbstractItemView* site) {
        // The bar's maximum grows as rows arrive, so it is read afresh at each step. The step
        // limit ends the loop even if the model goes on offering rows; the caller's row count
        // check then fails.
        for (int step = 0; step < kRows && site->model()->canFetchMore(QModelIndex()); ++step) {
            site->verticalScrollBar()->setValue(site->verticalScrollBar()->maximum());
            QApplication::processEvents();
        }
    }

    // Members are destroyed in reverse order: the form goes first, then the source, the query and
    // the database they read from. Keep this order when adding members.
    db::MemoryDatabase mem;
    TQuery q;
    TDataSource source;
    TForm form{nullptr};
    TcxGrid* grid = nullptr;
    TcxGridDBTableView* view = nullptr;
    TcxGridDBColumn *id = nullptr, *valor = nullptr, *uf = nullptr;
};

TEST_F(GridFetch, TheGridsReadABatchFirstAndTheRestAsTheUserScrolls) {
    auto* dbGrid = new TDBGrid(&form);
    dbGrid->setDataSource(&source);
    dbGrid->setBounds(0, 320, 400, 200);
    q.Open();
    QApplication::processEvents();
    const int shown = model()->rowCount();
    EXPECT_GT(shown, 20) << "more than a screenful";
    EXPECT_LT(shown, kRows);
    EXPECT_LT(q.FetchedRowCount(), kRows);
    EXPECT_LT(dbGrid->model()->rowCount(), kRows);
    // IDs start at 1 without gaps and are sorted, so the last row of the batch shows its own
    // one-based position.
    EXPECT_EQ(model()->index(shown - 1, 0).data().toString(), QString::number(shown));

    scrollToTheEnd(grid->Site());
    ASSERT_EQ(model()->rowCount(), kRows);
    EXPECT_EQ(model()->index(kRows - 1, 0).data().toString(), "1000");
    EXPECT_FALSE(model()->canFetchMore(QModelIndex()));
    scrollToTheEnd(dbGrid);
    EXPECT_EQ(dbGrid->model()->rowCount(), kRows);
}

// A footer count, or a sum of a plain column, over a result not read to its end comes from the
// engine and reads no further rows; a filter or a cached change leaves the dataset to add up
// what it holds, and a result read to its end is added up as it stands.
TEST_F(GridFetch, FooterSumAndCountOfAPlainColumnReadNoFurtherRows) {
    valor->FooterKind = skSum;
    valor->FooterFormat = "#,0";
    id->FooterKind = skCount;
    view->setFooterVisible(true);
    q.Open();
    const int read = q.FetchedRowCount();
    ASSERT_LT(read, kRows);
    // 1 + 2 + ... + 1000 = 1000 * 1001 / 2 = 500500, shown with a point as the thousands
    // separator.
    EXPECT_EQ(view->FooterText(valor), "500.500");
    EXPECT_EQ(view->FooterText(id), "1000");
    EXPECT_EQ(q.FetchedRowCount(), read);

    q.SetFilter("UF = 'SP'");
    q.SetFiltered(true);
    // SP has the 500 odd IDs, and the first 500 odd numbers add up to 500 * 500 = 250000.
    EXPECT_EQ(view->FooterText(valor), "250.000");
    EXPECT_EQ(view->FooterText(id), "500");
    q.SetFiltered(false);

    q.Close();
    q.CachedUpdates = true;
    q.Open();
    q.Edit();
    q.FieldByName("VALOR")->SetAsFloat(2);  // was 1
    q.Post();
    // The engine doesn't know the cached change and would still answer 500500. The right total has
    // to come from the dataset's own rows, hence the full read checked next.
    EXPECT_EQ(view->FooterText(valor), "500.501");
    EXPECT_EQ(q.FetchedRowCount(), kRows);
    q.CancelUpdates();
    EXPECT_EQ(view->FooterText(valor), "500.500");
}

TEST_F(GridFetch, ARecordTheDatasetReadsAheadBecomesTheCurrentRow) {
    q.Open();
    ASSERT_LT(model()->rowCount(), 900);
    // Record numbers start at 1 and rows at 0, so record 900 is row 899. The assertion above makes
    // sure that row isn't in the model yet.
    q.SetRecNo(900);
    EXPECT_EQ(grid->Site()->currentIndex().row(), 899);
    q.Last();
    EXPECT_EQ(grid->Site()->currentIndex().row(), kRows - 1);
    EXPECT_EQ(model()->rowCount(), kRows);
}

TEST_F(GridFetch, FootersSortingGroupingAndTheRowWalkSeeEveryRecord) {
    valor->FooterKind = skSum;
    valor->FooterFormat = "#,0";
    id->FooterKind = skCount;
    view->setFooterVisible(true);
    q.Open();
    ASSERT_LT(model()->rowCount(), kRows);
    EXPECT_EQ(view->FooterText(valor), "500.500");
    EXPECT_EQ(view->FooterText(id), "1000");

    int walked = 0;
    // ViewRowCount is asked again on each turn, so rows that arrive during the walk are counted as
    // well.
    for (int r = 0; r < view->ViewRowCount(); ++r)
        walked += view->ViewRow(r).IsData ? 1 : 0;
    EXPECT_EQ(walked, kRows);

    // Reopening brings back a partly read result; otherwise the sort below would start with the
    // rows already there and prove nothing about reading.
    q.Close();
    q.Open();
    ASSERT_LT(model()->rowCount(), kRows);
    valor->setSortOrder(soDescending);
    EXPECT_EQ(view->ViewRowCount(), kRows);
    EXPECT_EQ(view->DisplayText(0, id), "1000");

    valor->setSortOrder(soNone);
    uf->setGroupIndex(0);
    view->FullExpand();
    EXPECT_EQ(view->ViewRowCount(), kRows + 2) << "two groups and every record";
}

TEST_F(GridFetch, AFilteredDatasetIsShownInBatchesToo) {
    q.SetFilter("UF = 'RJ'");
    q.SetFiltered(true);
    q.Open();
    QApplication::processEvents();
    EXPECT_LT(model()->rowCount(), kRows / 2);
    // RJ has the even IDs, so the first row is 2 and the last of the 500 is 1000.
    EXPECT_EQ(model()->index(0, 0).data().toString(), "2");
    scrollToTheEnd(grid->Site());
    EXPECT_EQ(model()->rowCount(), kRows / 2);
    EXPECT_EQ(model()->index(kRows / 2 - 1, 0).data().toString(), "1000");
}

TEST_F(GridFetch, AReadFailingWhileScrollingReachesTheApplicationsHandler) {
    gridtest::ExceptionCatcher errors;
    // The accept flag is left as it was passed in, and the 599 rows counted below show that such
    // records are kept. Record 600 raises while it is being read, well after the first batch.
    q.OnFilterRecord = [](TDataSet* ds, bool&) {
        if (ds->FieldByName("ID")->AsInteger() == 600)
            throw EDatabaseError("ORA-01722: invalid number");
    };
    q.SetFiltered(true);
    q.Open();
    QScrollBar* bar = grid->Site()->verticalScrollBar();
    // Stops at the first reported error, or after kRows steps if none ever comes, in which case
    // the assertion below fails.
    for (int step = 0; step < kRows && errors.messages.isEmpty(); ++step) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    ASSERT_FALSE(errors.messages.isEmpty());
    EXPECT_EQ(errors.messages.first(), "ORA-01722: invalid number");
    EXPECT_EQ(model()->rowCount(), 599) << "the records read before the failing one stay shown";
    EXPECT_EQ(model()->index(598, 0).data().toString(), "599");
    const int shown = errors.messages.size();
    delete grid;
    EXPECT_EQ(errors.messages.size(), shown) << "a grid going away reads nothing more";
}

TEST_F(GridFetch, ASortByTitleWhoseReadFailsReachesTheApplicationsHandler) {
    gridtest::ExceptionCatcher errors;
    q.OnFilterRecord = [](TDataSet* ds, bool&) {
        if (ds->FieldByName("ID")->AsInteger() == 700)
            throw EDatabaseError("ORA-01722: invalid number");
    };
    q.SetFiltered(true);
    q.Open();
    // The user's click on the title, as Qt delivers it.
    QHeaderView* header = grid->Site()->horizontalHeader();
    // Section 1 is VALOR. Sorting needs the whole result, so the read runs into record 700 inside
    // the signal; the exception must end up in the handler, exactly once, and not escape through
    // the emit.
    emit header->sectionClicked(header->logicalIndex(1));
    ASSERT_EQ(errors.messages, QStringList{"ORA-01722: invalid number"});
}

} // namespace
