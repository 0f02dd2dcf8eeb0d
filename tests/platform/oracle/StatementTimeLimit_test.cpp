// A statement run from a screen stops at the time limit instead of freezing it for good.

#include <functional>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/db/SqliteConnection.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TQuery.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/rtl/Exception.h"

namespace {

// A session on a database of its own under a limit of 300 ms, the process's limit put back after.
class StatementTimeLimit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oracle::installDialect();
        saved = db::SqliteConnection::statementTimeLimit();
        db::SqliteConnection::setStatementTimeLimit(300);
        database.DatabaseName = QStringLiteral("Limite_Base");
        database.SetParams({QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("limite.db"))});
        q.DatabaseName = QStringLiteral("Limite_Base");
    }
    void TearDown() override { db::SqliteConnection::setStatementTimeLimit(saved); }

    void run(const QString& sql) {
        q.SQL = QStringList{sql};
        q.ExecSQL();
    }
    // What stopped the call: cancel, and the limit named.
    static void expectStoppedByTheLimit(const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "the statement ended";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.startsWith(QLatin1String("ORA-01013: user requested cancel of current operation")))
                << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(QLatin1String("tempo limite de 300 milissegundo(s)")))
                << e.Message.toStdString();
        }
    }

    QTemporaryDir dir;
    int saved = 0;
    TDatabase database;
    TQuery q;
};

TEST_F(StatementTimeLimit, AnEndlessBlockStopsWithCancelAndSaysWhy) {
    EXPECT_EQ(saved, 5 * 60 * 1000);
    expectStoppedByTheLimit(
        [&] { run(QStringLiteral("DECLARE N NUMBER := 0; BEGIN LOOP N := N + 1; END LOOP; END;")); });

    // The session goes on, and a statement inside the limit is not touched: a block's own
    // statements share its limit rather than each starting one of its own.
    run(QStringLiteral("CREATE TABLE KEVRA.T (N NUMBER)"));
    run(QStringLiteral("BEGIN FOR I IN 1 .. 20 LOOP INSERT INTO KEVRA.T VALUES (I); END LOOP; END;"));
    q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) C FROM KEVRA.T")};
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("C"))->AsInteger(), 20);
    q.Close();

    // No limit: nothing watches.
    db::SqliteConnection::setStatementTimeLimit(0);
    q.SQL = QStringList{QStringLiteral("SELECT 1 X FROM DUAL")};
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("X"))->AsInteger(), 1);
}

// The limit holds while the rows of a result are read, not only while it opens: a query whose
// first row comes at once and whose next one takes for ever stops on the later fetch, the same way.
TEST_F(StatementTimeLimit, ALongReadOfRowsStopsWithCancelToo) {
    run(QStringLiteral("CREATE TABLE KEVRA.T (N NUMBER)"));
    run(QStringLiteral("BEGIN FOR I IN 1 .. 200 LOOP INSERT INTO KEVRA.T VALUES (I); END LOOP; END;"));
    // The second row counts 200^5 combinations.
    q.SQL =
        QStringList{QStringLiteral("SELECT 1 I FROM DUAL UNION ALL "
                                   "SELECT COUNT(*) FROM KEVRA.T A, KEVRA.T B, KEVRA.T C, KEVRA.T D, KEVRA.T E")};
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("I"))->AsInteger(), 1);
    expectStoppedByTheLimit([&] { q.Next(); });
    q.Close();
    q.SQL = QStringList{QStringLiteral("SELECT 2 X FROM DUAL")};
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("X"))->AsInteger(), 2);  // the session goes on
}

}  // namespace
