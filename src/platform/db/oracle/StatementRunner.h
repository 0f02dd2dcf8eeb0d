#pragma once

// Runs one translated statement on a connection: binds its parameters (the caller's by name,
// PL/SQL variables through a callback), steps it, and maps SQLite's errors to Oracle's.

#include <functional>
#include <memory>

#include <QVariant>

#include "platform/db/Engine.h"
#include "platform/db/SqliteStatement.h"

struct sqlite3;

namespace oracle {

struct Translation;
class StatementShelf;

// Supplies the value of a bind key that names a PL/SQL variable ("V", "REC.FIELD").
using VariableValue = std::function<QVariant(const QString& key)>;

db::ExecResult runTranslation(sqlite3* db, const Translation& tr, const db::ParamList& params,
                              const VariableValue& variables = {});
// The same with the statements kept on the connection's shelf: a query or DML statement run
// before is reset and rebound instead of compiled again.
// kept, when given, is the translation's statement taken from the shelf already. A numeric
// bind whose value is not certainly a number cannot run from the kept statement (see
// Translation::numericBinds): with declined given, such a run is then not made (the statement
// goes back to the shelf and *declined is set); without, it compiles the text it needs.
db::ExecResult runTranslation(sqlite3* db, const std::shared_ptr<const Translation>& tr, const db::ParamList& params,
                              const std::shared_ptr<StatementShelf>& shelf,
                              std::unique_ptr<db::SqliteStatement> kept = nullptr,
                              QVector<db::ColumnInfo> keptColumns = {}, bool* declined = nullptr);

// The translation's text with each numeric bind converted in SQL (ora_num(?N)).
QString numbersInSql(const Translation& tr);

// The caller's parameter for a bind name (case-insensitive; ":1" is named "1"), or null.
const db::Param* findParam(const db::ParamList& params, QStringView name);
db::Param* findParam(db::ParamList& params, const QString& name);

// Runs plain SQLite SQL with no parameters (savepoints, transaction control).
void execPlain(sqlite3* db, const char* sql);

}  // namespace oracle
