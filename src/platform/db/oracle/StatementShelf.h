#pragma once

// The prepared statements of one connection's translations, kept between runs. A run takes
// its translation's statement (reset and unbound) instead of compiling the text again, and
// its cursor gives it back when it closes; SQLite compiles a kept statement again by itself
// when the schema changes under it. The shelf also keeps the statements that read the
// translation cache's stamp of the connection.

#include <memory>
#include <vector>

#include <QByteArray>
#include <QMutex>
#include <QVector>

#include "platform/db/Engine.h"
#include "platform/db/SqliteStatement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace oracle {

struct Translation;

// The stamp of a connection that keeps no shelf (see StatementShelf.cpp).
QByteArray schemaStamp(sqlite3* db);

class StatementShelf {
public:
    explicit StatementShelf(sqlite3* db);
    // Finalizes what it keeps: the connection can only close once that is done.
    ~StatementShelf();
    StatementShelf(const StatementShelf&) = delete;
    StatementShelf& operator=(const StatementShelf&) = delete;

    sqlite3* database() const { return db_; }

    struct Kept {
        std::unique_ptr<db::SqliteStatement> statement;  // null: compile the text
        // The result columns named and typed by an earlier run; empty when they depend on the
        // first row (undeclared columns) and are typed again.
        QVector<db::ColumnInfo> columns;
    };
    Kept take(const std::shared_ptr<const Translation>& translation);
    // The kept query made from this very text, when running it again has no side effects
    // (see OracleDialect::run); null when there is none.
    std::shared_ptr<const Translation> takeQuery(const QString& source, Kept* kept);
    // Forgets what a change of the schema made stale: the stamp, and the translation's statements.
    void discard(const std::shared_ptr<const Translation>& translation);
    // A statement done with: reset and kept, or finalized once the shelf is closed or full.
    void give(const std::shared_ptr<const Translation>& translation, Kept kept);

    // What the translation cache keys a text by on this connection (see OracleDialect.cpp).
    QByteArray stamp();

    // Finalizes everything; statements given back later are finalized at once.
    void close();

private:
    struct Entry {
        std::shared_ptr<const Translation> translation;
        Kept kept;
    };
    sqlite3* db_;
    QMutex mutex_;
    bool closed_ = false;
    std::vector<Entry> entries_;  // the most recently given last
    QByteArray identity_;
    std::vector<sqlite3_stmt*> stampStatements_;
    bool stampPrepared_ = false;
    // A statement over every schema, stepped at each stamp: SQLite compiles it again when any
    // schema or the connection's functions changed, and only then is the stamp read again.
    sqlite3_stmt* sentinel_ = nullptr;
    int sentinelCompiles_ = -1;
    QByteArray stamp_;
};

}  // namespace oracle
