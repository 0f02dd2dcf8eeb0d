#pragma once

// The embedded engine: SQLite through its C API, on a QSqlDatabase QSQLITE connection
// (opened here, or adopted from the host by connection name) whose sqlite3* is shared.
// Transactions are plain BEGIN/COMMIT/ROLLBACK; inTransaction() asks SQLite, so a COMMIT
// run inside a statement or a block is seen.

#include <memory>

#include <QString>
#include <QStringList>

#include "platform/db/Engine.h"

struct sqlite3;

namespace db {

class SqliteDialect;

class SqliteConnection : public Connection {
public:
    // Opens a connection of this process on a database file or on a
    // "file:NAME?mode=memory&cache=shared" URI; the embedded dialect, if any, is installed.
    static std::unique_ptr<SqliteConnection> open(const QString& database);
    // Adopts the registered QSqlDatabase connectionName; close() leaves it open.
    static std::unique_ptr<SqliteConnection> adopt(const QString& connectionName);
    ~SqliteConnection() override;

    // Runs under the statement time limit: a statement still running when it passes is
    // interrupted (under the Oracle dialect, "ORA-01013: user requested cancel of current
    // operation") and the error says the time limit stopped it.
    ExecResult execute(const QString& sql, ParamList& params) override;
    // Runs sql as SQLite SQL, binding ":name" markers from params by name (NULL when
    // missing). Several statements separated by ";" run in turn; the last one's result is
    // returned. The dialect calls this with translated text.
    ExecResult executeNative(const QString& sql, ParamList& params);

    void startTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    bool isOpen() const override;
    void close() override;
    // Asks a statement running on this session (in another thread) to stop: it fails with
    // "ORA-01013: user requested cancel of current operation" under the Oracle dialect.
    void interrupt();

    // How long one statement may run, in milliseconds, for every connection of the process;
    // 0 or less: no limit. Five minutes unless the installation sets another.
    static void setStatementTimeLimit(int ms);
    static int statementTimeLimit();

    sqlite3* handle() const { return db_; }
    QString connectionName() const { return connectionName_; }
    bool adopted() const { return adopted_; }
    // Schemas visible on this connection: "main" and every attached database.
    QStringList schemas() const;

private:
    SqliteConnection() = default;
    void exec(const char* sql);
    ExecResult executeUnwatched(const QString& sql, ParamList& params);

    QString connectionName_;
    sqlite3* db_ = nullptr;
    bool adopted_ = false;
};

}  // namespace db
