#pragma once

// Writes a parsed Oracle statement as SQLite SQL with Oracle's semantics: NULL-safe
// concatenation, real division, Oracle's NULL ordering, upper-cased result names, dates as
// Julian day numbers, outer-join marks as LEFT JOINs, ROWNUM limits, sequences, package calls.

#include <functional>

#include <QString>
#include <QStringList>

#include "platform/db/oracle/SqlTree.h"
#include "platform/db/oracle/Translation.h"

struct sqlite3;

namespace oracle {

class Emitter {
public:
    // Answers whether a name is a PL/SQL variable of an enclosing block.
    using VariableLookup = std::function<bool(const QStringList& parts)>;

    // db (may be null) supplies the declared types of table columns and the declared results
    // of the server functions on it; source is the text the statement was parsed from (Oracle
    // names unnamed result columns after it).
    Emitter(sqlite3* db, const QString& source, VariableLookup variables = {});
    ~Emitter();

    Translation translate(const Statement& statement);
    // A PL/SQL expression as "SELECT expr", its variables bound like the statement's.
    Translation translateExpression(const Expr& expr);

    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// The default schema of unqualified sequence and routine names.
inline constexpr const char* kDefaultSchema = "KEVRA";

// Quotes an identifier for SQLite when it is not a plain word.
QString sqliteIdentifier(const QString& name);

}  // namespace oracle
