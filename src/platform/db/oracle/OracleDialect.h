#pragma once

// The Oracle dialect of the embedded engine. Each statement text is parsed and translated
// once per database schema (the cache is keyed by the exact text and by the identity and
// schema versions of the database it was translated against); a run then binds the caller's parameters,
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

    // The schemas every embedded database carries.
    static const QStringList& schemas();

private:
    QMutex mutex_;
    QHash<QString, std::shared_ptr<const Translation>> cache_;
};

// Makes the Oracle dialect the embedded engine's (once per process copy) and returns it.
std::shared_ptr<OracleDialect> installDialect();

}  // namespace oracle
