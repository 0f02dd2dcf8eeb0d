/*
 * Checks that a query reads its rows little by little and still answers as if it had them all.
 * FetchMore reads ahead by a number of records, RowValue reads as far as the row asked for, and
 * RecordCount reads to the end. With a filter, the counts and positions refer to accepted records.
 */
#include <gtest/gtest.h>

#include "MemoryDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"

namespace {

// A thousand rows, IDs 1 to 1000, PAR 1 on the even ones; read as a grid reads them.
class FetchingTest : public ::testing::Test {
protected:
    static constexpr int kRows = 1000;
    void SetUp() override {
        // I % 2 is 0 for even numbers, so 1 - I % 2 marks them with 1.
        mem.exec("CREATE TABLE NUM (ID NUMBER(9), PAR NUMBER(1));"
                 "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1000)"
                 " INSERT INTO NUM SELECT I, 1 - I % 2 FROM N;");
        q.DatabaseName = "Data_Base";
        q.SQL << "SELECT ID, PAR FROM NUM ORDER BY ID";
    }
    // Rows count from 0, so id(499) is 500 without a filter.
    int id(int row) { return q.RowValue(row, 0).toInt(); }

    db::MemoryDatabase mem;
    TQuery q;
};

TEST_F(FetchingTest, RowsAreReadInBatchesWhileRecordCountStillCountsThemAll) {
    q.Open();
    // Kept in a variable because the test fixes just an upper bound for what opening reads.
    const int opened = q.FetchedRowCount();
    EXPECT_LT(opened, 10) << "opening reads no more than the first record";
    EXPECT_TRUE(q.CanFetchMore());

    EXPECT_EQ(q.FetchMore(100), 100);
    EXPECT_EQ(q.FetchedRowCount(), opened + 100);
    EXPECT_EQ(q.RecNo(), 1) << "reading ahead does not move the record";
    EXPECT_EQ(id(499), 500) << "a row not read yet is read when asked for";
    // Position 499 needs 500 rows, and no more than those were read.
    EXPECT_EQ(q.FetchedRowCount(), 500);

    EXPECT_EQ(q.RecordCount(), kRows);
    EXPECT_EQ(q.FetchedRowCount(), kRows);
    EXPECT_FALSE(q.CanFetchMore());
    EXPECT_EQ(q.FetchMore(10), 0);
    EXPECT_TRUE(q.RowValue(kRows, 0).isNull());
}

TEST_F(FetchingTest, AFilteredResultFetchesVisibleRecords) {
    q.SetFilter("PAR = 1");
    q.SetFiltered(true);
    q.Open();
    const int opened = q.FetchedRowCount();
    EXPECT_EQ(q.FetchMore(50), 50) << "rejected rows are read past, not counted";
    EXPECT_EQ(q.FetchedRowCount(), opened + 50);
    EXPECT_EQ(id(0), 2);
    EXPECT_EQ(id(49), 100);
    // The 300th even number is 600.
    EXPECT_EQ(id(299), 600) << "read on demand beyond the fetched rows";
    EXPECT_EQ(q.FetchedRowCount(), 300);

    // Changing the filter looks again at the rows read so far.
    q.SetFilter("PAR = 0");
    // The odd rows had been read past and rejected under the old filter, yet they must now appear
    // from the first on.
    EXPECT_EQ(id(0), 1);
    EXPECT_EQ(id(299), 599);
    EXPECT_EQ(q.RecordCount(), 500);
    EXPECT_EQ(id(499), 999);
    EXPECT_FALSE(q.CanFetchMore());

    q.SetFilter("ID > 5000");
    EXPECT_EQ(q.FetchMore(10), 0) << "a filter that takes nothing ends at the last row";
    EXPECT_EQ(q.FetchedRowCount(), 0);
    EXPECT_TRUE(q.IsEmpty());
}

}  // namespace
