#pragma once

// The hook through which a SQL dialect takes over the embedded engine. With a dialect set,
// every SqliteConnection::execute() goes to it: it translates, binds, steps, types the
// columns and runs blocks, reusing SqliteStatement/SqliteCursor and
// SqliteConnection::executeNative(). Without one, statements run as SQLite SQL.
//
// install() runs only on connections this process opens itself, right after opening. A
// connection adopted from the host already carries the host's functions and state; nothing
// is registered on it, because this copy of the code may be unloaded while it lives on.

#include <memory>

#include <QString>

#include "platform/db/Engine.h"

struct sqlite3;

namespace db {

class SqliteConnection;

class SqliteDialect {
public:
    virtual ~SqliteDialect();
    virtual void install(sqlite3* db) = 0;
    virtual ExecResult execute(SqliteConnection& connection, const QString& sql, ParamList& params) = 0;
    // Stops what runs on the connection (from another thread or a signal handler); the
    // default stops the SQL step only.
    virtual void interrupt(sqlite3* db);
    // The connection is about to close: what the dialect keeps on it goes first.
    virtual void release(sqlite3* db);
};

// Per process (per copy of this library).
void setEmbeddedDialect(std::shared_ptr<SqliteDialect> dialect);
std::shared_ptr<SqliteDialect> embeddedDialect();

}  // namespace db
