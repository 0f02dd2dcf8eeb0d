/*
 * Exercises TDatabase as the link between queries and an engine connection, either attached to a
 * handle lent by a host or opening its own session from parameters. A query reaches its database
 * by pointer, through SetDatabase, or by DatabaseName. Two tests go further down: one drives two
 * SqliteConnection sessions on one file, the other reaches a SQLite file through an ODBC driver.
 * The connection factory is shared state, so the test that replaces it puts the default back.
 */
#include <memory>

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "MemoryDatabase.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TFDQuery.h"
#include "platform/db/TQuery.h"

namespace {

// Reads the first column of the first row, where a query stands right after Open.
QString firstValue(TDatabase& db, const QString& sql) {
    TQuery q;
    q.SetDatabase(&db);
    q.SQL << sql;
    q.Open();
    return q.Field(0)->AsString();
}

TEST(TDatabase, AttachesToTheHostHandleWithoutConnectEventAndDetachesWithoutClosing) {
    db::MemoryDatabase mem("Host_Side");
    mem.exec("CREATE TABLE T (V VARCHAR2(10)); INSERT INTO T VALUES ('host')");
    TDatabase module;
    module.DatabaseName = "Data_Base";
    int connects = 0;
    // Counts connect events; the zero checked further down shows that attaching to a handle raises
    // none.
    module.AfterConnect = [&](TObject*) { ++connects; };
    module.SetHandle(mem.hostHandle());
    EXPECT_TRUE(module.Connected());
    EXPECT_EQ(module.Handle(), mem.hostHandle());
    EXPECT_EQ(firstValue(module, "SELECT V FROM T"), "host");
    // The module's transaction is the host's.
    module.StartTransaction();
    EXPECT_TRUE(mem.database().InTransaction());
    module.Rollback();
    // While attached, the session is the host's and setting parameters raises; the same kind of
    // call works at the end, once the handle is gone.
    EXPECT_THROW(module.SetParams({"LANGUAGE=3"}), EDatabaseError);

    TQuery open;
    open.SetDatabase(&module);
    open.SQL << "SELECT V FROM T";
    open.Open();
    module.SetHandle(nullptr);
    EXPECT_FALSE(open.Active());
    EXPECT_FALSE(module.Connected());
    EXPECT_EQ(connects, 0);
    // The false argument stops Qt from opening the connection itself, which would hide that the
    // detach had closed it.
    EXPECT_TRUE(QSqlDatabase::database(mem.hostConnectionName(), false).isOpen());
    EXPECT_EQ(mem.scalar("SELECT V FROM T").toString(), "host");
    module.SetParams({"LANGUAGE=3", "SERVER NAME=" + mem.uri()});
    EXPECT_EQ(module.ParamValue("language"), "3");
}

TEST(TDatabase, RejectsForeignOrInvalidHandles) {
    db::MemoryDatabase mem("Host_Side");
    TDatabase module;
    // Handles are altered in copies, so the host's own handle stays valid.
    KevraDbHandle other = *mem.hostHandle();
    other.sessionName = "Session_2";
    try {
        module.SetHandle(&other);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Database handle owned by a different session");
    }
    // One copy has a wrong magic number, the other names a connection Qt does not know; both must
    // give the same message and leave the module unconnected.
    KevraDbHandle bad = *mem.hostHandle();
    bad.magic = 0;
    KevraDbHandle unknown = *mem.hostHandle();
    unknown.connectionName = "no_such_connection";
    for (KevraDbHandle* h : {&bad, &unknown}) {
        try {
            module.SetHandle(h);
            FAIL();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, "Invalid database handle");
        }
        EXPECT_FALSE(module.Connected());
    }
}

TEST(TDatabase, OpensItsOwnConnectionFromParamsWhenAQueryNeedsIt) {
    QTemporaryDir dir;
    const QString file = dir.filePath("own.db");
    TDatabase own;
    own.DatabaseName = "Own_Base";
    own.SetParams({"USER NAME=x", "SERVER NAME=" + file});
    QStringList seen;
    // The query reads a table that this handler creates, so Open succeeds only if the handler runs
    // after the connection opens and before the query's SQL.
    own.AfterConnect = [&](TObject* sender) {
        auto* d = static_cast<TDatabase*>(sender);
        d->Execute("CREATE TABLE IF NOT EXISTS S (N INTEGER)");
        seen << "connect";
    };
    TFDQuery q;
    q.DatabaseName = "own_base";
    q.SQL << "SELECT COUNT(*) AS N FROM S";
    q.Open();
    EXPECT_EQ(q.FieldByName("N")->AsInteger(), 0);
    EXPECT_EQ(seen, QStringList({"connect"}));
    EXPECT_EQ(TDatabase::FindDatabase("OWN_BASE"), &own);
    EXPECT_EQ(q.ClassName(), "TFDQuery");
    own.Close();
    EXPECT_FALSE(q.Active());
    q.Open();
    // Reopening connects again, hence a second event; IF NOT EXISTS lets the handler run twice on
    // one file.
    EXPECT_EQ(seen.size(), 2);
}

// Two sessions on one database file: one holding a read open does not stop the other from
// writing and committing, and the reader's next statement sees the commit.
TEST(SqliteEngine, ASecondSessionWritesWhileTheFirstHoldsARead) {
    QTemporaryDir dir;
    const QString file = dir.filePath("two.db");
    auto primeira = db::SqliteConnection::open(file);
    db::ParamList none;
    primeira->executeNative("CREATE TABLE T (N INTEGER)", none);
    primeira->executeNative("INSERT INTO T VALUES (1)", none);
    primeira->executeNative("INSERT INTO T VALUES (2)", none);
    db::ExecResult modo = primeira->executeNative("PRAGMA journal_mode", none);
    ASSERT_TRUE(modo.cursor && modo.cursor->fetch());
    EXPECT_EQ(modo.cursor->value(0).toString(), "wal");
    modo.cursor.reset();

    primeira->startTransaction();
    // One row of two is fetched, so the cursor is still part-way through its read when the second
    // session writes.
    db::ExecResult leitura = primeira->executeNative("SELECT N FROM T ORDER BY N", none);
    ASSERT_TRUE(leitura.cursor && leitura.cursor->fetch());

    auto segunda = db::SqliteConnection::open(file);
    segunda->startTransaction();
    segunda->executeNative("INSERT INTO T VALUES (3)", none);
    EXPECT_NO_THROW(segunda->commit());

    // The cursor and then the transaction are let go before counting; a read transaction kept open
    // in WAL mode would go on seeing the two old rows.
    leitura.cursor.reset();
    primeira->commit();
    db::ExecResult contagem = primeira->executeNative("SELECT COUNT(*) FROM T", none);
    ASSERT_TRUE(contagem.cursor && contagem.cursor->fetch());
    EXPECT_EQ(contagem.cursor->value(0).toInt(), 3);
}

TEST(TDatabase, ASessionWhoseSetUpFailsIsClosedAndTriedAgainOnTheNextQuery) {
    QTemporaryDir dir;
    const QString file = dir.filePath("own.db");
    TDatabase own;
    own.DatabaseName = "Own_Base";
    own.SetParams({"SERVER NAME=" + file});
    int attempts = 0;
    own.AfterConnect = [&](TObject*) {
        // The first attempt fails once the connection is open, so the session must be closed again
        // for the second Open to repeat the set-up.
        if (++attempts == 1)
            throw EDatabaseError("ORA-01979: missing or invalid password for role 'KEVRA_USER'");
    };
    TQuery q;
    q.DatabaseName = "Own_Base";
    q.SQL << "SELECT 1 AS N";
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_FALSE(own.Connected());
    EXPECT_FALSE(q.Active());
    q.Open();
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(own.Connected());
    own.Close();
}

TEST(TDatabase, ConnectionFactoryReplacesTheDefault) {
    db::MemoryDatabase mem("Unused");
    QStringList got;
    db::setConnectionFactory([&](const QStringList& params) -> std::unique_ptr<db::Connection> {
        got = params;
        return db::SqliteConnection::open(mem.uri());
    });
    TDatabase d;
    d.SetParams({"SERVER NAME=ignored"});
    d.Open();
    // The factory holds references to got and mem, so the default is put back before they go out
    // of scope.
    db::setConnectionFactory({});
    EXPECT_EQ(got, QStringList({"SERVER NAME=ignored"}));
    EXPECT_TRUE(d.Connected());
}

TEST(OdbcEngine, BindsTypesBlobsAndTransactionsThroughTheDriver) {
    QTemporaryDir dir;
    const QString file = dir.filePath("odbc.db");
    TDatabase d;
    d.DatabaseName = "Odbc_Base";
    d.SetParams({"SERVER NAME=DRIVER={SQLite3};Database=" + file});
    try {
        d.Open();
    } catch (const EDatabaseError& e) {
        FAIL() << "ODBC driver: " << e.Message.toStdString();
    }
    d.Execute("CREATE TABLE DOC (ID INTEGER PRIMARY KEY, NOME VARCHAR(20), VALOR DOUBLE, DADOS BLOB)");
    // Three bytes plus the seven of " binary" make ten; the count keeps the leading zero byte from
    // ending the data.
    QByteArray bytes("\x00\x01\xff binary", 10);
    TQuery ins;
    ins.SetDatabase(&d);
    ins.SQL << "INSERT INTO DOC (ID, NOME, VALOR, DADOS) VALUES (:ID, :NOME, :VALOR, :DADOS)";
    ins.ParamByName("ID")->SetAsInteger(1);
    ins.ParamByName("NOME")->SetAsString("ação");
    ins.ParamByName("VALOR")->SetAsFloat(2.5);
    ins.ParamByName("DADOS")->SetAsBlob(bytes);
    ins.ExecSQL();
    EXPECT_EQ(ins.RowsAffected(), 1);

    d.StartTransaction();
    ins.ParamByName("ID")->SetAsInteger(2);
    ins.ParamByName("DADOS")->Clear();
    ins.ExecSQL();
    d.Rollback();

    TQuery sel;
    sel.SetDatabase(&d);
    // Both :ID markers share one parameter, so with 1 the query looks for rows 1 and 2; one record
    // shows that the rollback removed row 2.
    sel.SQL << "SELECT ID, NOME, VALOR, DADOS FROM DOC WHERE ID = :ID OR ID = :ID + 1";
    ASSERT_EQ(sel.ParamCount(), 1);
    sel.ParamByName("ID")->SetAsInteger(1);
    sel.Open();
    EXPECT_EQ(sel.RecordCount(), 1);
    EXPECT_EQ(sel.FieldByName("NOME")->AsString(), "ação");
    EXPECT_DOUBLE_EQ(sel.FieldByName("VALOR")->AsFloat(), 2.5);
    EXPECT_EQ(sel.FieldByName("DADOS")->Value().toByteArray(), bytes);
    EXPECT_THROW(d.Execute("SELECT * FROM NO_TABLE"), EDatabaseError);
}

}  // namespace
