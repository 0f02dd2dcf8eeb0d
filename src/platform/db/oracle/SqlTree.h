#pragma once

// The syntax tree of the Oracle subset: statements, expressions and PL/SQL blocks, as the
// parser builds them and the emitter and the block interpreter read them.

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/db/oracle/RoleChange.h"

namespace oracle {

struct Select;
struct Expr;
struct Statement;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;
using StatementPtr = std::unique_ptr<Statement>;

// A dotted name as written; unquoted parts upper-cased.
struct Name {
    QStringList parts;
    QString link;  // after '@': a known link is resolved by the parser, another one dropped
    int pos = 0;
    QString last() const { return parts.isEmpty() ? QString() : parts.last(); }
    QString joined() const { return parts.join(QLatin1Char('.')); }
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
    int nulls = 0;  // 0 Oracle's default, 1 NULLS FIRST, 2 NULLS LAST
};

// And, Or and Concat hold every operand of a flat chain ("a OR b OR c" is one node with three
// arguments), and Arith holds a run of "+", "-" and "||" terms, or of "*" and "/" terms, with its
// operators: a long chain is a wide node, never a deep one, so nothing that walks the tree
// recurses per term. Binary is a comparison.
enum class ExprKind {
    Number,
    String,
    Null,
    Bind,
    Column,
    Star,
    Unary,
    Binary,
    Not,
    And,
    Or,
    Concat,
    Arith,
    Function,
    Case,
    Subquery,
    Exists,
    InList,
    InSelect,
    Between,
    Like,
    IsNull,
    Quantified,
    Row,
    Sequence,
    Cast,
    Extract,
    Prior
};

struct Expr {
    ExprKind kind;
    QString text;               // literal, operator, bind name, function name, type name
    QStringList ops;            // Arith: the operator before each argument after the first ("+", "||", "*" ...)
    Name name;                  // column, star qualifier, function, sequence
    bool outerMark = false;     // column followed by (+)
    bool negated = false;       // NOT IN, NOT LIKE, IS NOT NULL, NOT BETWEEN, ALL (Quantified)
    bool distinct = false;      // aggregate DISTINCT
    bool star = false;          // COUNT(*)
    bool quoted = false;        // a quoted single-part name
    std::vector<ExprPtr> args;  // operands; CASE: [operand?] when/then pairs [else]
    bool caseHasOperand = false, caseHasElse = false;
    SelectPtr select;
    bool over = false;
    std::vector<ExprPtr> partition;
    std::vector<OrderItem> order;
    int pos = 0;
    int end = 0;  // source range, for Oracle's default column names

    explicit Expr(ExprKind k) : kind(k) {}
};

struct SelectItem {
    ExprPtr expr;
    QString alias;
    bool aliasQuoted = false;
};

enum class JoinKind { Comma, Inner, Left, Right, Full, Cross };

struct TableRef {
    Name table;  // empty for a derived table
    SelectPtr derived;
    QString alias;
    JoinKind join = JoinKind::Comma;  // how it joins the items before it
    ExprPtr on;
    QStringList usingColumns;
};

struct Select {
    // A compound: the first core, then each (operator, core).
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<Name> into;  // PL/SQL SELECT ... INTO targets
    std::vector<TableRef> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    bool rollup = false;
    ExprPtr having;
    std::vector<std::pair<QString, SelectPtr>> compound;  // "UNION", "UNION ALL", "MINUS", "INTERSECT"
    std::vector<OrderItem> orderBy;
    bool forUpdate = false;
};

struct Assignment {
    QStringList columns;  // one, or several for SET (a, b) = (SELECT ...)
    ExprPtr value;
};

// A column or table constraint as declared; Oracle's storage and state clauses (ENABLE,
// USING INDEX ...) mean nothing here and are not kept.
struct Constraint {
    enum class Kind { NotNull, PrimaryKey, Unique, Check, ForeignKey };
    Kind kind = Kind::NotNull;
    QString name;         // after CONSTRAINT; empty when unnamed
    QStringList columns;  // a table constraint's columns (a foreign key's own columns)
    QString check;        // CHECK: the condition, already in SQLite's syntax
    Name parent;          // FOREIGN KEY / REFERENCES: the parent table, with its schema if named
    QStringList parentColumns;
    QString onDelete;  // "CASCADE", "SET NULL", or empty
};

struct ColumnDef {
    QString name;
    QString type;  // as declared, e.g. "VARCHAR2(60)"
    ExprPtr defaultValue;
    std::vector<Constraint> constraints;  // inline ones, in order
};

enum class StatementKind {
    Select,
    Insert,
    Update,
    Delete,
    CreateTable,
    CreateIndex,
    CreateView,
    CreateSequence,
    Drop,
    Commit,
    Rollback,
    Savepoint,   // SAVEPOINT name
    RollbackTo,  // ROLLBACK [WORK] TO [SAVEPOINT] name
    Ignored,
    Block,
    AlterAdd,
    SetRole,
    // PL/SQL only
    Null,
    Assign,
    If,
    Call,
    Raise,
    ForQuery,
    ForRange,
    Loop,
    While,
    Exit,
    Return
};

struct Block;
using BlockPtr = std::unique_ptr<Block>;

struct VariableDecl {
    QString name;
    QString type;
    bool constant = false;
    ExprPtr init;
    bool exception = false;  // "name EXCEPTION;"
};

struct Handler {
    QStringList exceptions;  // upper-cased names; "OTHERS"
    std::vector<StatementPtr> body;
};

struct Block {
    std::vector<VariableDecl> declarations;
    std::vector<StatementPtr> body;
    std::vector<Handler> handlers;
};

struct Statement {
    StatementKind kind;
    int line = 1, column = 1;
    QString savepoint;  // SAVEPOINT / ROLLBACK TO
    // Select / Insert / Update / Delete
    SelectPtr select;
    Name table;
    QString alias;
    QStringList columns;
    std::vector<ExprPtr> values;
    std::vector<Assignment> sets;
    ExprPtr where;
    // Create / Drop
    std::vector<ColumnDef> columnDefs;
    std::vector<Constraint> tableConstraints;
    bool unique = false, orReplace = false, ifExists = false;
    QString objectKind;  // DROP TABLE / VIEW / INDEX / SEQUENCE
    qint64 seqStart = 1, seqIncrement = 1;
    // PL/SQL
    BlockPtr block;
    Name target;  // Assign target (variable or bind), Call name, Raise exception
    bool targetIsBind = false;
    ExprPtr value;                                    // Assign value, Exit WHEN, While condition
    std::vector<ExprPtr> args;                        // Call arguments, IF conditions
    std::vector<std::vector<StatementPtr>> branches;  // IF branches (then..., else last)
    QString loopVar;
    ExprPtr low, high;
    bool reverse = false;
    // SET ROLE
    RoleChange roleChange;

    explicit Statement(StatementKind k) : kind(k) {}
};

}  // namespace oracle
