/*
 * Infers whether an Oracle expression or result column is a number, a text or a date, and decides
 * what each name in it refers to. Types start from the schema (column metadata, recorded view
 * columns, routine signatures) and are carried upwards through the expression tree; queries,
 * scopes and expressions call each other recursively, a derived table being inferred before the
 * block that reads it. Answers are remembered by the address of the tree node, so reset() has to
 * run before another tree is handled. Whatever cannot be determined is Unknown rather than an
 * error, which is also how a null connection is handled.
 */
#include "platform/db/oracle/EmitterTypes.h"

#include <QSet>
#include <QStringBuilder>

#include <sqlite3.h>

#include "platform/db/oracle/Emitter.h"
#include "platform/db/oracle/EmitterFunctions.h"
#include "platform/db/oracle/PackageRegistry.h"

namespace oracle {

// Classifies by fragments of the declaration, ignoring case and any length: "varchar2(30)" is
// Text, "NUMBER(10,2)" Number, "TIMESTAMP(6)" Date. The first matching test wins. A null
// declaration, which SQLite reports for a result that is not a plain column, gives Unknown.
SqlType typeFromDeclared(const char* decl) {
    if (!decl)
        return SqlType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.startsWith("DATE") || d.startsWith("TIMESTAMP"))
        return SqlType::Date;
    if (d.contains("CHAR") || d.contains("CLOB") || d.contains("TEXT"))
        return SqlType::Text;
    if (d.startsWith("NUMBER") || d.contains("INT") || d.startsWith("FLOAT") || d.startsWith("REAL") ||
        d.startsWith("DEC") || d.startsWith("NUMERIC") || d.startsWith("DOUBLE"))
        return SqlType::Number;
    return SqlType::Unknown;
}

// Number becomes Float whatever its declared scale, because SqlType does not tell integers from
// fractions.
db::FieldType fieldType(SqlType t) {
    switch (t) {
    case SqlType::Number: return db::FieldType::Float;
    case SqlType::Text: return db::FieldType::String;
    case SqlType::Date: return db::FieldType::DateTime;
    case SqlType::Unknown: break;
    }
    return db::FieldType::Unknown;
}

// Doubles the inner quotes, so O'Brien becomes 'O''Brien'; an empty string becomes ''.
QString quoteString(const QString& s) {
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') % r % QLatin1Char('\'');
}

// The default schema lives in SQLite's main database; another schema is taken to be a database
// attached under its own name. An empty schema stays empty.
QString databaseOf(const QString& schema) {
    return schema == QLatin1String(kDefaultSchema) ? QStringLiteral("main") : schema;
}

// Only the parts before the last are schemas and go through databaseOf(): KEVRA.ORDERS becomes
// main.ORDERS, while a table that happens to be called KEVRA keeps its name.
QString tableName(const Name& n) {
    QStringList parts;
    for (int i = 0; i < n.parts.size(); ++i)
        parts << sqliteIdentifier(i + 1 < n.parts.size() ? databaseOf(n.parts[i]) : n.parts[i]);
    return parts.join(QLatin1Char('.'));
}

// Accepts DUAL and SYS.DUAL; a DUAL under another schema is an ordinary table. The derived test
// comes first so that a subquery's name is never looked at.
bool isDual(const TableRef& t) {
    return !t.derived && t.table.last() == QLatin1String("DUAL") &&
           (t.table.parts.size() == 1 || t.table.parts[0] == QLatin1String("SYS"));
}

// An alias hides the table name, as in Oracle: after FROM ORDERS O, the qualifier O matches and
// ORDERS does not.
bool addressedBy(const ScopeTable& t, const QString& q) {
    return t.alias.isEmpty() ? t.table == q : t.alias == q;
}

bool isPseudoColumn(const QString& name) {
    static const QSet<QString> s{
        QStringLiteral("SYSDATE"),           QStringLiteral("USER"),         QStringLiteral("ROWNUM"),
        QStringLiteral("SESSIONTIMEZONE"),   QStringLiteral("CURRENT_DATE"), QStringLiteral("SYSTIMESTAMP"),
        QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("UID"),          QStringLiteral("LEVEL")};
    return s.contains(name);
}

// The opposite direction to databaseOf(): recorded views are filed under the Oracle schema name,
// so an unqualified view is looked up as KEVRA, not as main.
QString viewSchema(const QString& schema) {
    return schema.isEmpty() ? QString::fromLatin1(kDefaultSchema) : schema;
}

namespace {

// LEVEL is a pseudo-column without an entry here, so its type is Unknown.
SqlType pseudoType(const QString& n) {
    if (n == QLatin1String("SYSDATE") || n == QLatin1String("CURRENT_DATE") || n == QLatin1String("SYSTIMESTAMP") ||
        n == QLatin1String("CURRENT_TIMESTAMP"))
        return SqlType::Date;
    if (n == QLatin1String("USER") || n == QLatin1String("SESSIONTIMEZONE"))
        return SqlType::Text;
    if (n == QLatin1String("UID") || n == QLatin1String("ROWNUM"))
        return SqlType::Number;
    return SqlType::Unknown;
}

// A name the emitter writes as a call (a routine, SYSDATE as ora_sysdate() ...) is named by its
// text, as any other expression.
bool writtenAsCall(const Expr& e, const NameRef& r) {
    return r.kind == NameRef::Kind::Routine ||
           (r.kind == NameRef::Kind::Pseudo && e.name.parts[0] != QLatin1String("UID"));
}

}  // namespace

TypeInference::TypeInference(sqlite3* db, const QString& source, VariableLookup variables)
    : db_(db), source_(source), variables_(std::move(variables)) {}

// These maps are keyed by node addresses or own the scopes and columns other entries point to, so
// they are emptied together; a stale entry could otherwise answer for a new node allocated at the
// same address. The column, view and routine caches are left alone, as they depend on the
// connection and not on a tree.
void TypeInference::reset() {
    types_.clear();
    names_.clear();
    queries_.clear();
    blockScopes_.clear();
    tableScopes_.clear();
}

// ---- the schema ----

SqlType TypeInference::declaredType(const QString& schema, const QString& table, const QString& column, bool* found) {
    *found = false;
    if (!db_)
        return SqlType::Unknown;
    // The schema is used as written, so ORDERS and KEVRA.ORDERS are cached apart.
    const QString key = schema + QLatin1Char('.') + table + QLatin1Char('.') + column;
    auto it = columnTypeCache_.constFind(key);
    if (it != columnTypeCache_.constEnd()) {
        *found = true;
        return *it;
    }
    // These arrays must stay alive through the metadata call, which receives bare pointers into
    // them.
    const QByteArray s = databaseOf(schema).toUtf8(), t = table.toUtf8(), c = column.toUtf8();
    const char* decl = nullptr;
    SqlType type;
    // A null database name lets SQLite search all attached databases, which is what an unqualified
    // table needs.
    if (sqlite3_table_column_metadata(db_, schema.isEmpty() ? nullptr : s.constData(), t.constData(), c.constData(),
                                      &decl, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK) {
        type = typeFromDeclared(decl);
    } else {
        // SQLite keeps no column metadata for views.
        const QHash<QString, SqlType> view = viewColumns(schema, table);
        auto v = view.constFind(column);
        // Leaves found false, which tells "no such column" from "a column whose type is Unknown".
        // The miss is not put into the column cache.
        if (v == view.constEnd())
            return SqlType::Unknown;
        type = *v;
    }
    *found = true;
    columnTypeCache_.insert(key, type);
    return type;
}

// A view's columns: the declared type SQLite gives each (that of the table column it names,
// if any), overridden by the type the view's own expression was given when it was created.
// Empty when there is no such view.
QHash<QString, SqlType> TypeInference::viewColumns(const QString& schema, const QString& view) {
    const QString key = schema + QLatin1Char('.') + view;
    auto it = viewCache_.find(key);
    if (it != viewCache_.end())
        return *it;
    QHash<QString, SqlType> cols;
    if (!db_)
        return *viewCache_.insert(key, cols);
    Name name;
    if (!schema.isEmpty())
        name.parts << schema;
    name.parts << view;
    // The statement is only prepared, never stepped: compiling it is enough to learn the column
    // names and declarations, and no row is read. It works for a table as well as for a view,
    // which the "*" handling in inferQuery() relies on.
    const QByteArray probe = (QStringLiteral("SELECT * FROM ") + tableName(name)).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, probe.constData(), -1, &st, nullptr) == SQLITE_OK && st) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cols.insert(QString::fromUtf8(sqlite3_column_name(st, i)),
                        typeFromDeclared(sqlite3_column_decltype(st, i)));
    }
    // Finalizing null does nothing, so a failed prepare needs no branch of its own.
    sqlite3_finalize(st);
    st = nullptr;
    // Runs second so that its rows replace the probe's. A view column TOTAL computed as QTY *
    // PRICE has no declaration and is Unknown after the probe; a recorded NUMBER then makes it
    // Number. If this table does not exist the prepare fails and the probe's types stand.
    if (sqlite3_prepare_v2(
            db_, "SELECT COLUMN_NAME, DATA_TYPE FROM main.ORA_VIEW_COLUMNS WHERE SCHEMA_NAME = ?1 AND VIEW_NAME = ?2",
            -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray s = viewSchema(schema).toUtf8(), v = view.toUtf8();
        sqlite3_bind_text(st, 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            cols.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                        typeFromDeclared(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
    }
    sqlite3_finalize(st);
    return *viewCache_.insert(key, cols);
}

// A server routine's declared result, as ora_routine() reports it on the connection: the
// registry that installed the routine may belong to another copy of this library (the host's),
// so its objects are out of reach but its signatures are not. A routine with OUT parameters
// answers its values marshalled in one text, never a typed result.
SqlType TypeInference::routineType(const Name& n) {
    if (!db_)
        return SqlType::Unknown;
    const QString key = n.parts.join(QLatin1Char('.')).toUpper();
    auto it = routineTypeCache_.constFind(key);
    if (it != routineTypeCache_.constEnd())
        return *it;
    // The signature is split at "|": first the kind and result, then one part per parameter.
    // "F:NUMBER|IN:DATE" gives Number, while a parameter part that does not start with "IN:"
    // leaves the type Unknown. An empty signature still splits into one empty part, so parts[0]
    // exists.
    const QString signature = routineSignature(db_, key);
    SqlType type = SqlType::Unknown;
    const QStringList parts = signature.split(QLatin1Char('|'));
    if (parts[0].startsWith(QLatin1String("F:"))) {
        bool marshalled = false;
        for (int i = 1; i < parts.size(); ++i)
            marshalled |= !parts[i].startsWith(QLatin1String("IN:"));
        if (!marshalled)
            type = typeFromDeclared(parts[0].mid(2).toUtf8().constData());
    }
    // Unknown is cached too, so a routine that was not found is not asked for again.
    routineTypeCache_.insert(key, type);
    return type;
}

// Returns whether the table has the column; the type may be Unknown even on true. On a miss in a
// derived table the type is left untouched, so callers set it beforehand.
bool TypeInference::tableColumn(const ScopeTable& t, const QString& column, SqlType* type) {
    if (t.derived) {
        auto it = t.derived->constFind(column);
        if (it == t.derived->constEnd())
            return false;
        *type = *it;
        return true;
    }
    if (t.table.isEmpty())
        return false;
    bool found = false;
    *type = declaredType(t.schema, t.table, column, &found);
    return found;
}

// ---- scopes and names ----

const Scope& TypeInference::scopeOf(const Select& s, const Scope* parent) {
    // The first call for a block fixes its parent; later calls get the same scope whatever parent
    // they pass.
    auto it = blockScopes_.find(&s);
    if (it != blockScopes_.end())
        return *it->second;
    auto scope = std::make_unique<Scope>();
    scope->parent = parent;
    // A block reading just DUAL gets a scope without tables, so its names go straight to the
    // enclosing scopes, variables or routines.
    const bool dual = s.from.size() == 1 && isDual(s.from[0]);
    // Derived tables see only the enclosing scopes, never their siblings.
    for (size_t i = 0; i < s.from.size() && !dual; ++i) {
        const TableRef& t = s.from[i];
        ScopeTable st;
        st.alias = t.alias;
        if (t.derived) {
            // The pointer stays valid until reset(), because queries_ holds each result behind a
            // unique_ptr and growth of the map does not move it.
            st.derived = &query(*t.derived, parent).types;
        } else {
            st.table = t.table.last();
            if (t.table.parts.size() > 1)
                st.schema = t.table.parts[t.table.parts.size() - 2];
        }
        scope->tables.push_back(st);
    }
    // Held by unique_ptr for the same reason: inner scopes keep raw pointers to this one as their
    // parent. The insertion looks up afresh, since inferring a derived table above may have added
    // entries and invalidated the iterator.
    return *blockScopes_.emplace(&s, std::move(scope)).first->second;
}

// Makes a scope holding one table, for names that do not sit in a SELECT block. It is not
// memoized: each call adds a scope, which lives until reset().
const Scope* TypeInference::tableScope(const Name& table, const QString& alias) {
    tableScopes_.push_back(std::make_unique<Scope>());
    Scope& sc = *tableScopes_.back();
    ScopeTable t;
    t.alias = alias;
    t.table = table.last();
    t.schema = table.parts.size() > 1 ? table.parts[table.parts.size() - 2] : QString();
    sc.tables.push_back(t);
    return &sc;
}

// A name is looked up in the innermost scope first, then outwards; a pseudo-column gives way to
// a table's own column of that name; what no table has is a block's variable if there is one,
// and a dotted name that reaches no table is a server function called without arguments.
NameRef TypeInference::resolve(const Expr& e, const Scope* scope) {
    // The memo ignores the scope, so the first call for a node must already pass the scope the
    // name stands in.
    auto memo = names_.constFind(&e);
    if (memo != names_.constEnd())
        return *memo;
    NameRef r;
    const QStringList& p = e.name.parts;
    SqlType t = SqlType::Unknown;
    auto found = [&](NameRef::Kind kind, SqlType type) {
        r.kind = kind;
        r.type = type;
        names_.insert(&e, r);
        return r;
    };
    if (p.size() == 1) {
        const QString& n = p[0];
        // A quoted name such as "SYSDATE" is an ordinary identifier. Just real tables are searched
        // for a shadowing column here; when one is found, the general search below picks the
        // column itself.
        if (!e.quoted && isPseudoColumn(n)) {
            bool shadowed = false;
            for (const Scope* s = scope; s && !shadowed; s = s->parent)
                for (const auto& tb : s->tables)
                    if (!tb.derived && tableColumn(tb, n, &t))
                        shadowed = true;
            if (!shadowed)
                return found(NameRef::Kind::Pseudo, pseudoType(n));
        }
        for (const Scope* s = scope; s; s = s->parent)
            for (const auto& tb : s->tables)
                if (tableColumn(tb, n, &t))
                    return found(NameRef::Kind::Column, t);
        // Asked after the tables, so a column wins over a PL/SQL variable of the same name.
        if (isVariable(p))
            return found(NameRef::Kind::Variable, SqlType::Unknown);
        // Still reported as a column, with no type, so a name that cannot be checked (for example
        // without a connection) is not turned into a call.
        return found(NameRef::Kind::Column, SqlType::Unknown);
    }
    if (p.size() == 2) {
        // The qualifier alone settles it: once O names a table, O.X is a column of it even if X is
        // not found there, and then its type is Unknown. Variables such as a record's field come
        // after that.
        for (const Scope* s = scope; s; s = s->parent)
            for (const auto& tb : s->tables)
                if (addressedBy(tb, p[0])) {
                    t = SqlType::Unknown;
                    tableColumn(tb, p[1], &t);
                    return found(NameRef::Kind::Column, t);
                }
        if (isVariable(p))
            return found(NameRef::Kind::Variable, SqlType::Unknown);
    }
    // Read as schema.table.column, which can match just a table without an alias.
    if (p.size() == 3) {
        for (const Scope* s = scope; s; s = s->parent)
            for (const auto& tb : s->tables)
                if (tb.alias.isEmpty() && tb.schema == p[0] && tb.table == p[1]) {
                    t = SqlType::Unknown;
                    tableColumn(tb, p[2], &t);
                    return found(NameRef::Kind::Column, t);
                }
    }
    return found(NameRef::Kind::Routine, routineType(e.name));
}

// Cuts the expression out of the source, drops blanks and upper-cases it outside quotes: nvl( a,
// 'x y' ) becomes NVL(A,'x y').
QString TypeInference::defaultName(const Expr& e) const {
    QString r;
    bool inString = false, inQuote = false;
    const int end = std::min<int>(e.end, int(source_.size()));
    for (int i = e.pos; i < end; ++i) {
        const QChar c = source_[i];
        // A doubled quote inside a literal flips the flag twice and so leaves it unchanged. Each
        // kind of quote is ignored inside the other.
        if (c == u'\'' && !inQuote)
            inString = !inString;
        if (c == u'"' && !inString)
            inQuote = !inQuote;
        if (inString || inQuote) {
            r += c;
            continue;
        }
        if (c.isSpace())
            continue;
        r += c.toUpper();
    }
    return r.left(30);
}

// ---- queries ----

const QueryColumns& TypeInference::query(const Select& s, const Scope* parent) {
    // The iterator is not used after inferring, because nested queries insert into the same map.
    auto it = queries_.find(&s);
    if (it != queries_.end())
        return *it->second;
    auto q = std::make_unique<QueryColumns>(inferQuery(s, parent));
    return *queries_.emplace(&s, std::move(q)).first->second;
}

// A compound's columns are those of its first block. Each result is named as Oracle names it:
// its alias, the column's own name, or the expression's text; "t.*" and "*" bring the types
// SQLite does not declare (those of a view's or a derived table's expressions).
QueryColumns TypeInference::inferQuery(const Select& s, const Scope* parent) {
    const Scope& scope = scopeOf(s, parent);
    QueryColumns q;
    for (const auto& item : s.items) {
        if (item.expr->kind == ExprKind::Star) {
            // An empty name keeps names in step with the select items, one entry for each, as the
            // star is not expanded into names here.
            q.names << QString();
            for (const auto& t : scope.tables) {
                const QStringList& qual = item.expr->name.parts;
                // O.* takes the table addressed as O; a longer qualifier such as KEVRA.ORDERS.*
                // takes a table without alias by its last part. A bare star takes them all.
                if (!qual.isEmpty() &&
                    !(qual.size() == 1 ? addressedBy(t, qual[0]) : t.alias.isEmpty() && t.table == qual.last()))
                    continue;
                const QHash<QString, SqlType> cols = t.derived ? *t.derived : viewColumns(t.schema, t.table);
                // When two tables share a column name, the first in FROM order supplies the type.
                for (auto c = cols.begin(); c != cols.end(); ++c)
                    if (!q.types.contains(c.key()))
                        q.types.insert(c.key(), c.value());
            }
            continue;
        }
        QString name;
        if (!item.alias.isEmpty())
            name = item.alias;
        else if (item.expr->kind == ExprKind::Column && item.expr->name.parts.size() <= 3 &&
                 !writtenAsCall(*item.expr, resolve(*item.expr, &scope)))
            name = item.expr->name.last();
        else
            name = defaultName(*item.expr);
        // Keyed by name, so of two items with the same name the later type stays, while names
        // lists both.
        q.types.insert(name, of(*item.expr, &scope));
        q.names << name;
    }
    return q;
}

// ---- expressions ----

SqlType TypeInference::of(const Expr& e, const Scope* scope) {
    // Like resolve(), remembers by node alone, so the scope of the first call decides.
    auto memo = types_.constFind(&e);
    if (memo != types_.constEnd())
        return *memo;
    const SqlType t = infer(e, scope);
    types_.insert(&e, t);
    return t;
}

// The type of the running value before the first step: the first operand's own, unless the first
// operator already forces Text or Number.
SqlType TypeInference::arithmeticStart(const Expr& run, SqlType first) {
    if (run.ops.isEmpty())
        return first;
    const QString& op = run.ops[0];
    if (op == QLatin1String("||"))
        return SqlType::Text;
    if (op == QLatin1String("*") || op == QLatin1String("/"))
        return SqlType::Number;
    return first;
}

// Folds one operator into the running type, left to right. For d1 - d2 + 1 with two dates, the
// subtraction gives Number and the addition keeps it; d1 + 1 stays Date.
SqlType TypeInference::arithmeticStep(SqlType soFar, const QString& op, SqlType right) {
    if (op == QLatin1String("||"))
        return SqlType::Text;
    if (soFar == SqlType::Text)
        soFar = SqlType::Number;
    if (op == QLatin1String("/"))
        return SqlType::Number;
    // Has to precede the general date rule below, which would call a difference of two dates a
    // date instead of a number of days.
    if (op == QLatin1String("-") && soFar == SqlType::Date && right == SqlType::Date)
        return SqlType::Number;
    if (op != QLatin1String("*") && (soFar == SqlType::Date || right == SqlType::Date))
        return SqlType::Date;
    return SqlType::Number;
}

SqlType TypeInference::infer(const Expr& e, const Scope* scope) {
    switch (e.kind) {
    case ExprKind::Number: return SqlType::Number;
    case ExprKind::String: return SqlType::Text;
    case ExprKind::Column: return resolve(e, scope).type;
    case ExprKind::Unary: {
        const SqlType a = e.args.empty() ? SqlType::Unknown : of(*e.args[0], scope);
        return a == SqlType::Date ? SqlType::Date : SqlType::Number;
    }
    case ExprKind::Concat: return SqlType::Text;
    case ExprKind::Arith: {
        if (e.args.empty())
            return SqlType::Unknown;
        SqlType acc = arithmeticStart(e, of(*e.args[0], scope));
        // Operator i - 1 stands between operands i - 1 and i; both bounds are checked so that a
        // run with too few operators stops early.
        for (size_t i = 1; i < e.args.size() && int(i - 1) < e.ops.size(); ++i)
            acc = arithmeticStep(acc, e.ops[int(i - 1)], of(*e.args[i], scope));
        return acc;
    }
    case ExprKind::Function: return functionType(e, scope);
    case ExprKind::Case: {
        // the first result of known type
        size_t i = e.caseHasOperand ? 1 : 0;
        // The arguments are laid out as an optional operand, WHEN/THEN pairs and an optional ELSE.
        // CASE x WHEN 1 THEN NULL ELSE 'a' END has four: the pairs span 1 to 2, the NULL at 2 has
        // no type, and the ELSE at 3 gives Text.
        const size_t pairsEnd = e.args.size() - (e.caseHasElse ? 1 : 0);
        for (; i + 1 < pairsEnd + 1 && i < pairsEnd; i += 2) {
            if (i + 1 >= e.args.size())
                break;
            const SqlType t = of(*e.args[i + 1], scope);
            if (t != SqlType::Unknown)
                return t;
        }
        return e.caseHasElse && !e.args.empty() ? of(*e.args.back(), scope) : SqlType::Unknown;
    }
    case ExprKind::Subquery: {
        const QueryColumns& q = query(*e.select, scope);
        // Just a single-column subquery is a scalar with a type.
        return q.types.size() == 1 ? q.types.begin().value() : SqlType::Unknown;
    }
    case ExprKind::Sequence: return SqlType::Number;
    case ExprKind::Cast: {
        // Drops the length so that TIMESTAMP(6) equals TIMESTAMP. What is neither a date nor a
        // CHAR type counts as Number.
        const QString ty = e.text.section(QLatin1Char('('), 0, 0);
        if (ty == QLatin1String("DATE") || ty == QLatin1String("TIMESTAMP"))
            return SqlType::Date;
        return ty.contains(QLatin1String("CHAR")) ? SqlType::Text : SqlType::Number;
    }
    case ExprKind::Extract: return SqlType::Number;
    default: break;  // conditions, NULL, binds and rows have no type of their own
    }
    return SqlType::Unknown;
}

SqlType TypeInference::functionType(const Expr& e, const Scope* scope) {
    const Name& n = e.name;
    // Built-ins are unqualified and local; a name with a package or a database link is a server
    // routine even if its last part is TRUNC.
    const BuiltinFunction* f = n.parts.size() == 1 && n.link.isEmpty() ? builtinFunction(n.parts[0]) : nullptr;
    if (!f)
        return routineType(n);
    const size_t argc = e.args.size();
    // A missing argument reads as Unknown, so the rules below need no count checks of their own.
    auto arg = [&](size_t i) { return i < argc ? of(*e.args[i], scope) : SqlType::Unknown; };
    switch (f->rule) {
    case BuiltinFunction::Result::Fixed: return f->result;
    case BuiltinFunction::Result::FirstArgument: return e.star ? SqlType::Unknown : arg(0);
    case BuiltinFunction::Result::FirstKnown:
        for (size_t i = 0; i < argc; ++i)
            if (const SqlType t = arg(i); t != SqlType::Unknown)
                return t;
        return SqlType::Unknown;
    case BuiltinFunction::Result::Nvl2: {
        const SqlType second = arg(1);
        return second != SqlType::Unknown ? second : arg(2);
    }
    // Results sit at 2, 4 and so on. In DECODE(x, 1, NULL, 2, 'b', 0) the NULL is passed over and
    // 'b' gives Text. After the loop, i points at the default if the argument count is even, and
    // past the end if it is odd.
    case BuiltinFunction::Result::Decode: {
        size_t i = 1;
        for (; i + 1 < argc; i += 2)
            if (const SqlType t = arg(i + 1); t != SqlType::Unknown)
                return t;
        return i < argc ? arg(i) : SqlType::Unknown;
    }
    case BuiltinFunction::Result::DateOrNumber: {
        // A literal text mask marks a date even when the first argument's type is Unknown:
        // TRUNC(x, 'MM') is Date, whereas TRUNC(x, 2) and TRUNC(x) are Number for such an x.
        const bool date =
            arg(0) == SqlType::Date || (argc == 2 && arg(1) == SqlType::Text && e.args[1]->kind == ExprKind::String);
        return date ? SqlType::Date : SqlType::Number;
    }
    }
    return SqlType::Unknown;
}

}  // namespace oracle
