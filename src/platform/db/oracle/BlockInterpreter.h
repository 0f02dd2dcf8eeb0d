#pragma once

// Anonymous PL/SQL blocks. A block is compiled once (each SQL statement and expression in it
// translated, with its variables as parameters) and then run statement by statement on the
// connection. The block runs as one statement: on an unhandled error its work since the
// start (or since its last COMMIT) is undone; a COMMIT inside commits the session's
// transaction, as on Oracle.

#include <memory>

#include <QHash>
#include <QString>

#include "platform/db/Engine.h"
#include "platform/db/oracle/Translation.h"

struct sqlite3;

namespace oracle {

struct Statement;
struct Block;
struct Expr;

class BlockProgram {
public:
    static std::shared_ptr<const BlockProgram> compile(sqlite3* db, const QString& source,
                                                       std::shared_ptr<Statement> tree);

    // Binds the caller's parameters; values assigned to them (":p := ...", OUT arguments)
    // are written back.
    db::ExecResult run(sqlite3* db, db::ParamList& params) const;

    struct Runtime;

private:
    friend struct Runtime;
    std::shared_ptr<Statement> tree_;
    QString source_;
    QHash<const void*, Translation> sql_;  // by Statement* or Expr*
};

}  // namespace oracle
