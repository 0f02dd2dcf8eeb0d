#pragma once

// What one Oracle statement text becomes: SQLite SQL with numbered parameters, and what the
// executor needs to bind them and to name and type the result columns as Oracle would.

#include <memory>

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include "platform/db/Engine.h"
#include "platform/db/oracle/OracleError.h"

namespace oracle {

struct Statement;
struct RoleChange;
class BlockProgram;

struct Translation {
    enum class Kind {
        Query,
        Dml,
        Ddl,
        Block,
        Commit,
        Rollback,
        Savepoint,
        RollbackTo,
        Ignored,
        CreateSequence,
        DropSequence,
        SetRole
    };
    Kind kind = Kind::Ignored;
    DmlKind dml = DmlKind::Other;
    QByteArray sql;  // UTF-8; DDL may hold several statements
    QString sqlText;
    QString source;  // the Oracle text it was made from
    // Calls server routines or takes sequence values: running it twice is not the same as once.
    bool sideEffects = false;
    // One entry per ?N (N = index + 1): ":NAME" for the caller's bind variables, "NAME" or
    // "REC.FIELD" for PL/SQL variables of an enclosing block.
    QVector<QString> binds;
    // Per ?N: the bind is taken as a number (compared with one, or an operand of arithmetic). It
    // is written without a conversion and its value converted as Oracle converts it when it is
    // bound; a value that is not certainly a number runs the text with the conversion in SQL
    // instead (numbersInSql), which fails only where SQLite evaluates it.
    QVector<bool> numericBinds;
    QHash<QString, db::FieldType> columnTypes;  // typed result columns by final name
    QSet<QString> quotedNames;                  // result names that keep their case
    QString tableSchema;  // schema and name of the statement's target table, for constraint errors
    QString table;
    QString sequence;   // CREATE/DROP SEQUENCE
    QString savepoint;  // SAVEPOINT / ROLLBACK TO
    qint64 seqStart = 1, seqIncrement = 1;
    std::shared_ptr<const BlockProgram> program;   // blocks: run by the interpreter
    std::shared_ptr<const RoleChange> roleChange;  // SET ROLE: handed to the host's handler
};

}  // namespace oracle
