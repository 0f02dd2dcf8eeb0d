#pragma once

// The Oracle dialect of the embedded engine. Each statement text is parsed and translated
// once per database schema (the cache is keyed by the exact text, by the identity and schema
// versions of the database it was translated against and by the server routines on the
// connection); a run then binds the caller's parameters,
// steps SQLite and names and types the result columns as Oracle does. PL/SQL blocks run in
// the block interpreter.

#include <memory>

#include <QHash>
#include <QMutex>
#include <QString>

#include "platform/db/Engine.h"
#include "platform/db/SqliteDialect.h"

struct sqlite3;

namespace oracle {

struct Translation;
class StatementShelf;

// The longest statement text accepted, in characters; a longer one is refused with ORA-01704.
inline constexpr int kMaxStatementLength = 4 * 1024 * 1024;

class OracleDialect : public db::SqliteDialect {
public:
    OracleDialect();
    ~OracleDialect() override;

    // Functions, sequences table, DUAL and the schemas, on a connection this process opened.
    void install(sqlite3* db) override;
    db::ExecResult execute(db::SqliteConnection& connection, const QString& sql, db::ParamList& params) override;
    // The SQL step and the block interpreter's loops alike (see Interrupt.h).
    void interrupt(sqlite3* db) override;

    // The same on a bare connection (the command-line tool, tests).
    db::ExecResult execute(sqlite3* db, const QString& sql, db::ParamList& params);

    std::shared_ptr<const Translation> translation(sqlite3* db, const QString& sql);

    // Keeps the prepared statements of the connection's translations between runs (a
    // connection opened through SqliteConnection does so by itself) until release(), which
    // must come before the connection closes.
    void keepStatements(sqlite3* db);
    void release(sqlite3* db) override;

    // The schemas every embedded database carries.
    static const QStringList& schemas();

private:
    std::shared_ptr<StatementShelf> shelf(sqlite3* db);
    db::ExecResult run(sqlite3* db, const QString& sql, db::ParamList& params,
                       const std::shared_ptr<StatementShelf>& shelf);
    std::shared_ptr<const Translation> translate(sqlite3* db, const QString& sql,
                                                 const std::shared_ptr<StatementShelf>& shelf);

    // A text translated against one stamp of its database (see StatementShelf.cpp).
    struct Key {
        QByteArray stamp;
        QString sql;
        bool operator==(const Key& o) const { return sql == o.sql && stamp == o.stamp; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.stamp, k.sql); }

    QMutex mutex_;
    QHash<Key, std::shared_ptr<const Translation>> cache_;
    QHash<sqlite3*, std::shared_ptr<StatementShelf>> shelves_;
};

// Makes the Oracle dialect the embedded engine's (once per process copy) and returns it.
std::shared_ptr<OracleDialect> installDialect();

}  // namespace oracle
