#pragma once

// The emitter's first concern, kept apart from its text: what each name of a statement refers
// to and which Oracle type each expression and each result column has. SQLite keeps no types
// of expressions (a date is a number to it), yet the text depends on them: a text compared with
// a number is converted, a date concatenated is written as Oracle writes dates, a date plus
// days stays a date. The emitter asks this pass for the type of an operand before it writes the
// operator; the pass answers from the tree and the schema alone and writes nothing. Answers are
// kept per node for the statement being translated, so asking again costs a look-up.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/db/Engine.h"
#include "platform/db/oracle/SqlTree.h"

struct sqlite3;

namespace oracle {

enum class SqlType { Unknown, Number, Text, Date };

SqlType typeFromDeclared(const char* decl);
db::FieldType fieldType(SqlType t);

// One table a query block's names can reach: a table or view of a schema, or a derived table
// with the types of its result columns.
struct ScopeTable {
    QString alias;  // empty: addressed by the table name
    QString schema;
    QString table;
    const QHash<QString, SqlType>* derived = nullptr;
};

// The tables of one query block in FROM order, with the enclosing blocks' scopes behind them
// (correlated subqueries).
struct Scope {
    std::vector<ScopeTable> tables;
    const Scope* parent = nullptr;
};

// What a column name written in a statement turns out to be.
struct NameRef {
    enum class Kind {
        Column,    // a column of a table in reach, or a plain identifier SQLite will resolve
        Pseudo,    // SYSDATE, USER, ROWNUM ... not shadowed by a table's own column
        Variable,  // a PL/SQL variable of an enclosing block
        Routine    // a server function called without arguments
    };
    Kind kind = Kind::Column;
    SqlType type = SqlType::Unknown;
};

// A query's result columns: types by final name, and the names in order (empty for "*").
struct QueryColumns {
    QHash<QString, SqlType> types;
    QStringList names;
};

class TypeInference {
public:
    using VariableLookup = std::function<bool(const QStringList& parts)>;

    // db (may be null) supplies declared column types, view columns and routine signatures;
    // source is the statement's text (Oracle names unnamed result columns after it).
    TypeInference(sqlite3* db, const QString& source, VariableLookup variables);

    // Forgets the nodes and scopes of the statement before; the schema look-ups stay.
    void reset();

    SqlType of(const Expr& e, const Scope* scope);
    NameRef resolve(const Expr& column, const Scope* scope);
    const QueryColumns& query(const Select& s, const Scope* parent);

    // The scope of a query block, its derived tables typed; one per block and statement.
    const Scope& scopeOf(const Select& s, const Scope* parent);
    // The one table a DML statement or an index names, as the scope of its expressions.
    const Scope* tableScope(const Name& table, const QString& alias);

    // Whether the table has that column, and its type.
    bool tableColumn(const ScopeTable& t, const QString& column, SqlType* type);
    bool isVariable(const QStringList& parts) const { return variables_ && variables_(parts); }

    // Oracle's name for an unnamed result expression: its text upper-cased without blanks.
    QString defaultName(const Expr& e) const;

    // The type of a run of arithmetic after one more operator and operand ("||" gives text, a
    // date plus days a date, a date minus a date a number of days; text is taken as a number).
    static SqlType arithmeticStep(SqlType soFar, const QString& op, SqlType right);
    // The type of the first operand of a run as the run starts to use it.
    static SqlType arithmeticStart(const Expr& run, SqlType first);

private:
    SqlType infer(const Expr& e, const Scope* scope);
    SqlType functionType(const Expr& e, const Scope* scope);
    QueryColumns inferQuery(const Select& s, const Scope* parent);
    SqlType declaredType(const QString& schema, const QString& table, const QString& column, bool* found);
    QHash<QString, SqlType> viewColumns(const QString& schema, const QString& view);
    SqlType routineType(const Name& n);

    sqlite3* db_;
    QString source_;
    VariableLookup variables_;

    // per statement
    QHash<const Expr*, SqlType> types_;
    QHash<const Expr*, NameRef> names_;
    std::unordered_map<const Select*, std::unique_ptr<QueryColumns>> queries_;
    std::unordered_map<const Select*, std::unique_ptr<Scope>> blockScopes_;
    std::vector<std::unique_ptr<Scope>> tableScopes_;

    // per emitter: the schema does not change while one translates
    QHash<QString, SqlType> columnTypeCache_;
    QHash<QString, QHash<QString, SqlType>> viewCache_;
    QHash<QString, SqlType> routineTypeCache_;
};

// Helpers both passes use.
QString quoteString(const QString& s);
// SQLite attaches at most ten databases: the first schema is the main database itself.
QString databaseOf(const QString& schema);
// The schema a view's column types are kept under.
QString viewSchema(const QString& schema);
// A table's name in SQLite's syntax, its schema as the database that holds it.
QString tableName(const Name& n);
bool isDual(const TableRef& t);
bool addressedBy(const ScopeTable& t, const QString& qualifier);
bool isPseudoColumn(const QString& name);

}  // namespace oracle
