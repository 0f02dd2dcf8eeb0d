#pragma once

// Oracle-style errors. Every failure of the dialect is an EDatabaseError whose message is the
// text Oracle gives ("ORA-01403: no data found") and whose ErrorCode is the ORA number.

#include <QString>

#include "platform/rtl/Exception.h"

struct sqlite3;

namespace oracle {

// Raised from C++ server routines: surfaces as "ORA-<code>: <text>" (code -20000 .. -20999).
class ApplicationError : public EDatabaseError {
public:
    ApplicationError(int code, const QString& text);
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
    QString text;
};

// A statement the translator does not accept; message and position for ORA-00900 and friends.
class SyntaxError : public EDatabaseError {
public:
    SyntaxError(int oraCode, const QString& message, int line, int column);
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
    int line = 0;
    int column = 0;
};

// Builds the ORA text "ORA-nnnnn: message" and the exception carrying it.
QString oraText(int code, const QString& message);
[[noreturn]] void raiseOra(int code, const QString& message);

// The file behind a schema of the connection ("main" or an attached schema's side file).
QString databaseFile(sqlite3* db, const QString& schema);

// SQLite's limits on one statement (expression depth, nested calls) surface under this code
// and text; the statement size limit of the dialect too.
inline constexpr int kExpressionTooComplex = 1795;
QString expressionTooComplexText(int depth);

// Raises the Oracle error for SQLite's faults of a database file (read-only, not a database,
// malformed, cannot open, disk full, I/O) naming the file, for an interrupted statement, and for
// the limits SQLite sets on one statement; returns when the error is none of these.
void raiseSqliteLimitOrFault(sqlite3* db, int extendedCode, const QString& schema = QString());

// Reads back an ORA code from a message text ("ORA-01403: ..." gives 1403), 0 when none.
int oraCodeOf(const QString& message);

enum class DmlKind { Other, Insert, Update, Delete };

// Turns the connection's last SQLite error into the matching Oracle error; table is the
// statement's target table, when it has one (for the names of violated constraints).
[[noreturn]] void raiseSqliteError(sqlite3* db, int rc, DmlKind kind, const QString& schema = QString(),
                                   const QString& table = QString());

}  // namespace oracle
