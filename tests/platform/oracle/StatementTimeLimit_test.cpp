// A statement run from a screen stops at the time limit instead of freezing it for good.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/db/SqliteConnection.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TQuery.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/rtl/Exception.h"

TEST(StatementTimeLimit, AnEndlessBlockStopsWithCancelAndSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    oracle::installDialect();
    EXPECT_EQ(db::SqliteConnection::statementTimeLimit(), 5 * 60 * 1000);
    struct Restore {
        int ms = db::SqliteConnection::statementTimeLimit();
        ~Restore() { db::SqliteConnection::setStatementTimeLimit(ms); }
    } restore;
    db::SqliteConnection::setStatementTimeLimit(300);

    TDatabase database;
    database.DatabaseName = QStringLiteral("Limite_Base");
    database.SetParams({QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("limite.db"))});
    TQuery q;
    q.DatabaseName = QStringLiteral("Limite_Base");
    q.SQL = QStringList{QStringLiteral("DECLARE N NUMBER := 0; BEGIN LOOP N := N + 1; END LOOP; END;")};
    try {
        q.ExecSQL();
        FAIL() << "an endless loop ended";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.startsWith(QLatin1String("ORA-01013: user requested cancel of current operation")))
            << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains(QLatin1String("tempo limite de 300 milissegundo(s)")))
            << e.Message.toStdString();
    }

    // The session goes on, and a statement inside the limit is not touched: a block's own
    // statements share its limit rather than each starting one of its own.
    q.SQL = QStringList{QStringLiteral("CREATE TABLE KEVRA.T (N NUMBER)")};
    q.ExecSQL();
    q.SQL = QStringList{QStringLiteral("BEGIN FOR I IN 1 .. 20 LOOP INSERT INTO KEVRA.T VALUES (I); END LOOP; END;")};
    q.ExecSQL();
    q.SQL = QStringList{QStringLiteral("SELECT COUNT(*) C FROM KEVRA.T")};
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("C"))->AsInteger(), 20);
    q.Close();

    // No limit: nothing watches.
    db::SqliteConnection::setStatementTimeLimit(0);
    q.SQL = QStringList{QStringLiteral("SELECT 1 X FROM DUAL")};
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("C"))->AsInteger(), 1);
}
