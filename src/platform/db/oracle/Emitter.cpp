#include "platform/db/oracle/Emitter.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include "platform/db/oracle/OracleError.h"
#include "platform/db/oracle/PackageRegistry.h"

namespace oracle {

namespace {

enum class SqlType { Unknown, Number, Text, Date };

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

db::FieldType fieldType(SqlType t) {
    switch (t) {
    case SqlType::Number: return db::FieldType::Float;
    case SqlType::Text: return db::FieldType::String;
    case SqlType::Date: return db::FieldType::DateTime;
    case SqlType::Unknown: break;
    }
    return db::FieldType::Unknown;
}

struct ScopeTable {
    QString alias;  // empty: addressed by the table name
    QString schema;
    QString table;
    const QHash<QString, SqlType>* derived = nullptr;
};

struct Scope {
    std::vector<ScopeTable> tables;
    const Scope* parent = nullptr;
};

QString quoteString(const QString& s) {
    QString r = s;
    r.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

const QSet<QString>& pseudoColumns() {
    static const QSet<QString> s{
        QStringLiteral("SYSDATE"),           QStringLiteral("USER"),         QStringLiteral("ROWNUM"),
        QStringLiteral("SESSIONTIMEZONE"),   QStringLiteral("CURRENT_DATE"), QStringLiteral("SYSTIMESTAMP"),
        QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("UID"),          QStringLiteral("LEVEL")};
    return s;
}

// SQLite attaches at most ten databases: the first schema is the main database itself.
QString databaseOf(const QString& schema) {
    return schema == QLatin1String(kDefaultSchema) ? QStringLiteral("main") : schema;
}

// The schema a view's column types are kept under.
QString viewSchema(const QString& schema) {
    return schema.isEmpty() ? QString::fromLatin1(kDefaultSchema) : schema;
}

QString storedTypeName(SqlType t) {
    switch (t) {
    case SqlType::Date: return QStringLiteral("DATE");
    case SqlType::Number: return QStringLiteral("NUMBER");
    case SqlType::Text: return QStringLiteral("VARCHAR2");
    case SqlType::Unknown: break;
    }
    return QString();
}

QString forgetViewColumns(const Name& view) {
    const QString schema = view.parts.size() > 1 ? view.parts[view.parts.size() - 2] : QString();
    return QStringLiteral("DELETE FROM main.ORA_VIEW_COLUMNS WHERE SCHEMA_NAME = %1 AND VIEW_NAME = %2")
        .arg(quoteString(viewSchema(schema)), quoteString(view.last()));
}

}  // namespace

QString sqliteIdentifier(const QString& name) {
    bool plain = !name.isEmpty() && (name[0].isLetter() || name[0] == u'_') && name[0].unicode() < 128;
    for (QChar c : name) {
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_'))) {
            plain = false;
            break;
        }
    }
    if (plain) {
        const QByteArray u = name.toUtf8();
        if (sqlite3_keyword_check(u.constData(), int(u.size())))
            plain = false;
    }
    if (plain)
        return name;
    QString r = name;
    r.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// The emitter writes a statement's SQLite text in one walk of its tree; what it must know to
// write a node (which table a name belongs to, the types of its operands) it looks up on the
// way. The concerns live in routines of their own: the schema lookups (declared column types,
// view columns, routine signatures; each cached for the statement), name resolution against the
// scopes (emitName), expressions (emitInner with one routine per kind: chains, comparisons,
// functions), the passes of one query block (core) and DDL with its constraints (after Impl).
// Nothing recurses once per term of a chain: chains are wide nodes (see SqlTree.h), so the
// walk's depth is the statement's nesting, which the parser bounds.
// SQLite's limit on the depth of one expression (SQLITE_MAX_EXPR_DEPTH as built here).
constexpr int kMaxNestedCalls = 1000;

struct Emitter::Impl {
    sqlite3* db = nullptr;
    VariableLookup variables;
    Translation* out = nullptr;
    QString source;
    QHash<QString, int> bindIndex;
    QSet<QString> sequencesSeen;
    QSet<QString> nulled;  // ROLLUP: grouping expressions shown as NULL at this level
    QHash<QString, SqlType> columnTypeCache;

    // Each statement starts with no binds, sequences or scopes of the one before.
    void start(Translation& tr) {
        out = &tr;
        bindIndex.clear();
        sequencesSeen.clear();
    }

    void finish() {
        out = nullptr;
        scopes_.clear();
        derivedStore_.clear();
    }

    QString bind(const QString& key) {
        auto it = bindIndex.constFind(key);
        int index;
        if (it == bindIndex.constEnd()) {
            out->binds.push_back(key);
            index = int(out->binds.size());
            bindIndex.insert(key, index);
        } else {
            index = *it;
        }
        return QLatin1Char('?') + QString::number(index);
    }

    [[noreturn]] void fail(int code, const QString& message, int pos = 0) const {
        int line = 1, col = 1;
        for (int i = 0; i < pos && i < source.size(); ++i) {
            if (source[i] == u'\n') {
                ++line;
                col = 1;
            } else
                ++col;
        }
        throw SyntaxError(code, message, line, col);
    }

    SqlType declaredType(const QString& schema, const QString& table, const QString& column, bool* found) {
        *found = false;
        if (!db)
            return SqlType::Unknown;
        const QString key = schema + QLatin1Char('.') + table + QLatin1Char('.') + column;
        auto it = columnTypeCache.constFind(key);
        if (it != columnTypeCache.constEnd()) {
            *found = true;
            return *it;
        }
        const QByteArray s = databaseOf(schema).toUtf8(), t = table.toUtf8(), c = column.toUtf8();
        const char* decl = nullptr;
        SqlType type;
        if (sqlite3_table_column_metadata(db, schema.isEmpty() ? nullptr : s.constData(), t.constData(), c.constData(),
                                          &decl, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK) {
            type = typeFromDeclared(decl);
        } else {
            // SQLite keeps no column metadata for views.
            const QHash<QString, SqlType> view = viewColumns(schema, table);
            auto v = view.constFind(column);
            if (v == view.constEnd())
                return SqlType::Unknown;
            type = *v;
        }
        *found = true;
        columnTypeCache.insert(key, type);
        return type;
    }

    // A view's columns: the declared type SQLite gives each (that of the table column it names,
    // if any), overridden by the type the view's own expression was given when it was created.
    // Empty when there is no such view.
    QHash<QString, QHash<QString, SqlType>> viewCache;
    QHash<QString, SqlType> viewColumns(const QString& schema, const QString& view) {
        const QString key = schema + QLatin1Char('.') + view;
        auto it = viewCache.find(key);
        if (it != viewCache.end())
            return *it;
        QHash<QString, SqlType> cols;
        if (!db)
            return *viewCache.insert(key, cols);
        Name name;
        if (!schema.isEmpty())
            name.parts << schema;
        name.parts << view;
        const QByteArray probe = (QStringLiteral("SELECT * FROM ") + tableName(name)).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, probe.constData(), -1, &st, nullptr) == SQLITE_OK && st) {
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cols.insert(QString::fromUtf8(sqlite3_column_name(st, i)),
                            typeFromDeclared(sqlite3_column_decltype(st, i)));
        }
        sqlite3_finalize(st);
        st = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "SELECT COLUMN_NAME, DATA_TYPE FROM main.ORA_VIEW_COLUMNS WHERE SCHEMA_NAME = ?1 AND VIEW_NAME = ?2",
                -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray s = viewSchema(schema).toUtf8(), v = view.toUtf8();
            sqlite3_bind_text(st, 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                cols.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                            typeFromDeclared(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        }
        sqlite3_finalize(st);
        return *viewCache.insert(key, cols);
    }

    // A server routine's declared result, as ora_routine() reports it on the connection:
    // the registry that installed the routine may belong to another copy of this library
    // (the host's), so its objects are out of reach but its signatures are not. A routine
    // with OUT parameters answers its values marshalled in one text, never a typed result.
    QHash<QString, SqlType> routineTypeCache;
    SqlType routineType(const Name& n) {
        if (!db)
            return SqlType::Unknown;
        const QString key = n.parts.join(QLatin1Char('.')).toUpper();
        auto it = routineTypeCache.constFind(key);
        if (it != routineTypeCache.constEnd())
            return *it;
        const QString signature = routineSignature(db, key);
        SqlType type = SqlType::Unknown;
        const QStringList parts = signature.split(QLatin1Char('|'));
        if (parts[0].startsWith(QLatin1String("F:"))) {
            bool marshalled = false;
            for (int i = 1; i < parts.size(); ++i)
                marshalled |= !parts[i].startsWith(QLatin1String("IN:"));
            if (!marshalled)
                type = typeFromDeclared(parts[0].mid(2).toUtf8().constData());
        }
        routineTypeCache.insert(key, type);
        return type;
    }

    bool tableColumn(const ScopeTable& t, const QString& column, SqlType* type) {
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

    static bool addressedBy(const ScopeTable& t, const QString& q) {
        return t.alias.isEmpty() ? t.table == q : t.alias == q;
    }

    // ---- names ----

    QString emitName(const Expr& e, const Scope* scope, SqlType* type) {
        const QStringList& p = e.name.parts;
        *type = SqlType::Unknown;
        if (p.size() == 1) {
            const QString& n = p[0];
            if (!e.quoted && pseudoColumns().contains(n)) {
                bool shadowed = false;
                for (const Scope* s = scope; s && !shadowed; s = s->parent)
                    for (const auto& t : s->tables)
                        if (!t.derived && tableColumn(t, n, type))
                            shadowed = true;
                if (!shadowed)
                    return pseudo(n, type, e.pos);
            }
            for (const Scope* s = scope; s; s = s->parent)
                for (const auto& t : s->tables)
                    if (tableColumn(t, n, type))
                        return sqliteIdentifier(n);
            if (variables && variables(p))
                return bind(n);
            return sqliteIdentifier(n);
        }
        if (p.size() == 2) {
            for (const Scope* s = scope; s; s = s->parent)
                for (const auto& t : s->tables)
                    if (addressedBy(t, p[0])) {
                        tableColumn(t, p[1], type);
                        return sqliteIdentifier(p[0]) + QLatin1Char('.') + sqliteIdentifier(p[1]);
                    }
            if (variables && variables(p))
                return bind(p.join(QLatin1Char('.')));
        }
        if (p.size() == 3) {
            for (const Scope* s = scope; s; s = s->parent)
                for (const auto& t : s->tables)
                    if (t.alias.isEmpty() && t.schema == p[0] && t.table == p[1]) {
                        tableColumn(t, p[2], type);
                        return sqliteIdentifier(databaseOf(p[0])) + QLatin1Char('.') + sqliteIdentifier(p[1]) +
                               QLatin1Char('.') + sqliteIdentifier(p[2]);
                    }
        }
        // Not a column of any table in reach: a server function called without arguments.
        *type = routineType(e.name);
        return routineName(e.name) + QStringLiteral("()");
    }

    QString routineName(const Name& n) {
        if (out)
            out->sideEffects = true;  // a server routine may write
        return sqliteIdentifier(n.parts.join(QLatin1Char('.')));
    }

    QString pseudo(const QString& n, SqlType* type, int pos) {
        if (n == QLatin1String("SYSDATE") || n == QLatin1String("CURRENT_DATE")) {
            *type = SqlType::Date;
            return QStringLiteral("ora_sysdate()");
        }
        if (n == QLatin1String("SYSTIMESTAMP") || n == QLatin1String("CURRENT_TIMESTAMP")) {
            *type = SqlType::Date;
            return QStringLiteral("ora_systimestamp()");
        }
        if (n == QLatin1String("USER")) {
            *type = SqlType::Text;
            return QStringLiteral("ora_user()");
        }
        if (n == QLatin1String("SESSIONTIMEZONE")) {
            *type = SqlType::Text;
            return QStringLiteral("ora_sessiontimezone()");
        }
        if (n == QLatin1String("UID")) {
            *type = SqlType::Number;
            return QStringLiteral("0");
        }
        if (n == QLatin1String("ROWNUM")) {
            *type = SqlType::Number;
            return QStringLiteral("row_number() OVER ()");
        }
        fail(976, QStringLiteral("Specified pseudocolumn or operator not allowed here."), pos);
    }

    // ---- expressions ----

    QString emitList(const std::vector<ExprPtr>& list, size_t from, const Scope* scope,
                     std::vector<SqlType>* types = nullptr) {
        QStringList parts;
        for (size_t i = from; i < list.size(); ++i) {
            SqlType t;
            parts << emitExpr(*list[i], scope, &t);
            if (types)
                types->push_back(t);
        }
        return parts.join(QStringLiteral(", "));
    }

    static QString numeric(const QString& s, SqlType t, bool isBind, SqlType other) {
        // Oracle compares text with a number by converting the text, and fails on non-numbers.
        if (other == SqlType::Number && (t == SqlType::Text || isBind))
            return QStringLiteral("ora_num(") + s + QLatin1Char(')');
        return s;
    }

    QString emitExpr(const Expr& e, const Scope* scope, SqlType* type) {
        QString s = emitInner(e, scope, type);
        if (!nulled.isEmpty() && nulled.contains(s))
            return QStringLiteral("NULL");
        return s;
    }

    QString emitInner(const Expr& e, const Scope* scope, SqlType* type) {
        *type = SqlType::Unknown;
        switch (e.kind) {
        case ExprKind::Number: *type = SqlType::Number; return e.text;
        case ExprKind::String: *type = SqlType::Text; return quoteString(e.text);
        case ExprKind::Null: return QStringLiteral("NULL");
        case ExprKind::Bind: return bind(QLatin1Char(':') + e.text);
        case ExprKind::Column: return emitName(e, scope, type);
        case ExprKind::Star: fail(936, QStringLiteral("missing expression"), e.pos);
        case ExprKind::Unary: {
            QString a = emitExpr(*e.args[0], scope, type);
            if (*type != SqlType::Date)
                *type = SqlType::Number;
            return QLatin1Char('(') + e.text + a + QLatin1Char(')');
        }
        case ExprKind::Prior: fail(976, QStringLiteral("Specified pseudocolumn or operator not allowed here."), e.pos);
        case ExprKind::Not: {
            SqlType t;
            return QStringLiteral("(NOT ") + emitExpr(*e.args[0], scope, &t) + QLatin1Char(')');
        }
        case ExprKind::And:
        case ExprKind::Or: {
            // Flat and left-associative, as written: one pair of parentheses around the chain.
            const QString op = e.kind == ExprKind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
            QString s = QStringLiteral("(");
            for (size_t i = 0; i < e.args.size(); ++i) {
                SqlType t;
                if (i)
                    s += op;
                s += emitExpr(*e.args[i], scope, &t);
            }
            return s + QLatin1Char(')');
        }
        case ExprKind::Concat: return concat(e, scope, type);
        case ExprKind::Arith: return arith(e, scope, type);
        case ExprKind::Binary: return binary(e, scope, type);
        case ExprKind::Function: return function(e, scope, type);
        case ExprKind::Case: {
            QString s = QStringLiteral("CASE");
            size_t i = 0;
            SqlType t;
            if (e.caseHasOperand)
                s += QLatin1Char(' ') + emitExpr(*e.args[i++], scope, &t);
            const size_t pairsEnd = e.args.size() - (e.caseHasElse ? 1 : 0);
            for (; i + 1 < pairsEnd + 1 && i < pairsEnd; i += 2) {
                s += QStringLiteral(" WHEN ") + emitExpr(*e.args[i], scope, &t);
                s += QStringLiteral(" THEN ") + emitExpr(*e.args[i + 1], scope, &t);
                if (*type == SqlType::Unknown)
                    *type = t;
            }
            if (e.caseHasElse) {
                s += QStringLiteral(" ELSE ") + emitExpr(*e.args.back(), scope, &t);
                if (*type == SqlType::Unknown)
                    *type = t;
            }
            return s + QStringLiteral(" END");
        }
        case ExprKind::Subquery: {
            QHash<QString, SqlType> cols;
            const QString q = select(*e.select, scope, &cols, nullptr);
            if (cols.size() == 1)
                *type = cols.begin().value();
            return QLatin1Char('(') + q + QLatin1Char(')');
        }
        case ExprKind::Exists:
            return QStringLiteral("EXISTS (") + select(*e.select, scope, nullptr, nullptr) + QLatin1Char(')');
        case ExprKind::InList:
        case ExprKind::InSelect:
        case ExprKind::Between:
        case ExprKind::Like:
        case ExprKind::IsNull:
        case ExprKind::Quantified: return predicate(e, scope, type);
        case ExprKind::Row: {
            return QLatin1Char('(') + emitList(e.args, 0, scope) + QLatin1Char(')');
        }
        case ExprKind::Sequence: {
            QStringList parts = e.name.parts;
            if (parts.size() == 1)
                parts.prepend(QString::fromLatin1(kDefaultSchema));
            const QString name = parts.join(QLatin1Char('.'));
            *type = SqlType::Number;
            // NEXTVAL is drawn once per row however often the statement names it.
            if (e.text == QLatin1String("NEXTVAL") && out)
                out->sideEffects = true;
            if (e.text == QLatin1String("NEXTVAL") && !sequencesSeen.contains(name)) {
                sequencesSeen.insert(name);
                return QStringLiteral("ora_nextval(") + quoteString(name) + QLatin1Char(')');
            }
            return QStringLiteral("ora_currval(") + quoteString(name) + QLatin1Char(')');
        }
        case ExprKind::Cast: {
            SqlType t;
            const QString a = emitExpr(*e.args[0], scope, &t);
            const QString ty = e.text.section(QLatin1Char('('), 0, 0);
            if (ty == QLatin1String("DATE") || ty == QLatin1String("TIMESTAMP")) {
                *type = SqlType::Date;
                return t == SqlType::Text ? QStringLiteral("ora_to_date(") + a + QStringLiteral(", NULL, NULL)") : a;
            }
            if (ty.contains(QLatin1String("CHAR"))) {
                *type = SqlType::Text;
                return QStringLiteral("ora_to_char_num(") + a + QStringLiteral(", NULL, NULL)");
            }
            *type = SqlType::Number;
            return QStringLiteral("ora_num(") + a + QLatin1Char(')');
        }
        case ExprKind::Extract: {
            SqlType t;
            const QString a = emitExpr(*e.args[0], scope, &t);
            *type = SqlType::Number;
            return QStringLiteral("ora_extract(") + quoteString(e.text) + QStringLiteral(", ") + a + QLatin1Char(')');
        }
        }
        fail(936, QStringLiteral("missing expression"), e.pos);
    }

    // Oracle's || skips NULLs where SQLite's would make the whole text NULL, so pieces go
    // through ora_concat (dates as Oracle writes them). SQLite takes at most 127 arguments per
    // call: a longer run is concatenated in groups, and groups of groups, which keeps the nesting
    // at a few levels whatever the length.
    static QString concatenation(QStringList parts) {
        constexpr int kPiecesPerCall = 100;
        while (parts.size() > kPiecesPerCall) {
            QStringList groups;
            for (int i = 0; i < parts.size(); i += kPiecesPerCall)
                groups << QStringLiteral("ora_concat(") + parts.mid(i, kPiecesPerCall).join(QStringLiteral(", ")) +
                              QLatin1Char(')');
            parts = groups;
        }
        return QStringLiteral("ora_concat(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    QString concatPiece(const Expr& a, const Scope* scope) {
        SqlType t;
        QString s = emitExpr(a, scope, &t);
        if (t == SqlType::Date)
            s = QStringLiteral("ora_to_char_date(") + s + QStringLiteral(", NULL, NULL)");
        return s;
    }

    QString concat(const Expr& e, const Scope* scope, SqlType* type) {
        QStringList parts;
        for (const auto& a : e.args)
            parts << concatPiece(*a, scope);
        *type = SqlType::Text;
        return concatenation(parts);
    }

    // A run of "+", "-" and "||" terms, or of "*" and "/" terms, folded left to right in one
    // loop: the type of the result so far decides that of the next step (a date plus days is a
    // date, a date minus a date a number of days, "||" gives text). Text and bind operands are
    // converted as Oracle converts them, the result so far too when it is text. Division is
    // ora_div (real division, ORA-01476 on zero), which takes the result so far as an argument.
    QString arith(const Expr& e, const Scope* scope, SqlType* type) {
        auto operand = [&](const Expr& a, SqlType* t) {
            QString s = emitExpr(a, scope, t);
            if (*t == SqlType::Text || a.kind == ExprKind::Bind)
                s = QStringLiteral("ora_num(") + s + QLatin1Char(')');
            return s;
        };
        auto isConcat = [&](size_t i) {
            return i >= 1 && i < e.args.size() && e.ops[int(i - 1)] == QLatin1String("||");
        };
        SqlType acc;
        QString s;
        size_t i = 1;
        if (isConcat(1)) {
            s = concatPiece(*e.args[0], scope);
            acc = SqlType::Text;
        } else {
            s = operand(*e.args[0], &acc);
            if (e.ops.value(0) == QLatin1String("*") || e.ops.value(0) == QLatin1String("/"))
                acc = SqlType::Number;
        }
        bool grouped = false;  // s is one call or one term: no parentheses needed to take it as an operand
        // Each change between arithmetic and "||", and each division, nests the result so far one
        // call deeper; past SQLite's own depth limit it could never run, and building it would
        // copy the growing text at every step.
        int nesting = 0;
        auto deeper = [&]() {
            if (++nesting > kMaxNestedCalls)
                fail(kExpressionTooComplex, expressionTooComplexText(kMaxNestedCalls), e.pos);
        };
        while (i < e.args.size()) {
            const QString& op = e.ops[int(i - 1)];
            if (op == QLatin1String("||")) {
                QStringList parts{acc == SqlType::Date
                                      ? QStringLiteral("ora_to_char_date(") + s + QStringLiteral(", NULL, NULL)")
                                      : s};
                for (; isConcat(i); ++i)
                    parts << concatPiece(*e.args[i], scope);
                s = concatenation(parts);
                deeper();
                acc = SqlType::Text;
                grouped = true;
                continue;
            }
            if (acc == SqlType::Text) {
                s = QStringLiteral("ora_num(") + s + QLatin1Char(')');
                acc = SqlType::Number;
            }
            SqlType rt;
            const QString r = operand(*e.args[i], &rt);
            ++i;
            if (op == QLatin1String("/")) {
                s = QStringLiteral("ora_div(") + s + QStringLiteral(", ") + r + QLatin1Char(')');
                acc = SqlType::Number;
                grouped = true;
                deeper();
                continue;
            }
            if (op == QLatin1String("-") && acc == SqlType::Date && rt == SqlType::Date)
                acc = SqlType::Number;
            else if (op != QLatin1String("*") && (acc == SqlType::Date || rt == SqlType::Date))
                acc = SqlType::Date;
            else
                acc = SqlType::Number;
            s += QLatin1Char(' ') + op + QLatin1Char(' ') + r;
            grouped = false;
        }
        *type = acc;
        return grouped ? s : QLatin1Char('(') + s + QLatin1Char(')');
    }

    // IN, BETWEEN, LIKE, IS NULL and ANY/ALL: Oracle's comparison rules (text against a number
    // converts the text; LIKE is case-sensitive; ANY/ALL over the candidates as EXISTS).
    QString predicate(const Expr& e, const Scope* scope, SqlType* type) {
        *type = SqlType::Unknown;
        switch (e.kind) {
        case ExprKind::InList: {
            SqlType lt;
            QString left = emitExpr(*e.args[0], scope, &lt);
            std::vector<SqlType> types;
            QStringList items;
            for (size_t i = 1; i < e.args.size(); ++i) {
                SqlType t;
                QString s = emitExpr(*e.args[i], scope, &t);
                items << numeric(s, t, e.args[i]->kind == ExprKind::Bind, lt);
                types.push_back(t);
            }
            if (lt == SqlType::Text && !types.empty() && types[0] == SqlType::Number)
                left = QStringLiteral("ora_num(") + left + QLatin1Char(')');
            *type = SqlType::Unknown;
            return QLatin1Char('(') + left + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                   items.join(QStringLiteral(", ")) + QStringLiteral("))");
        }
        case ExprKind::InSelect: {
            SqlType lt;
            const QString left = emitExpr(*e.args[0], scope, &lt);
            return QLatin1Char('(') + left + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                   select(*e.select, scope, nullptr, nullptr) + QStringLiteral("))");
        }
        case ExprKind::Between: {
            SqlType a, b, c;
            QString x = emitExpr(*e.args[0], scope, &a);
            QString lo = emitExpr(*e.args[1], scope, &b);
            QString hi = emitExpr(*e.args[2], scope, &c);
            lo = numeric(lo, b, e.args[1]->kind == ExprKind::Bind, a);
            hi = numeric(hi, c, e.args[2]->kind == ExprKind::Bind, a);
            if (a == SqlType::Text && b == SqlType::Number)
                x = QStringLiteral("ora_num(") + x + QLatin1Char(')');
            return QLatin1Char('(') + x + (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) +
                   lo + QStringLiteral(" AND ") + hi + QLatin1Char(')');
        }
        case ExprKind::Like: {
            SqlType t;
            // Oracle's LIKE is case-sensitive; SQLite's is not unless told per connection,
            // so the comparison goes through Oracle's own.
            QString s = QStringLiteral("ora_like(") + emitExpr(*e.args[0], scope, &t) + QStringLiteral(", ") +
                        emitExpr(*e.args[1], scope, &t);
            if (e.args.size() > 2)
                s += QStringLiteral(", ") + emitExpr(*e.args[2], scope, &t);
            s += QLatin1Char(')');
            return e.negated ? QStringLiteral("(NOT ") + s + QLatin1Char(')') : s;
        }
        case ExprKind::IsNull: {
            SqlType t;
            return QLatin1Char('(') + emitExpr(*e.args[0], scope, &t) +
                   (e.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
        }
        case ExprKind::Quantified: {
            SqlType lt;
            const QString left = emitExpr(*e.args[0], scope, &lt);
            // x op ANY (...) / x op ALL (...) as EXISTS over the candidates.
            QString candidates;
            if (e.select) {
                candidates = select(*e.select, scope, nullptr, nullptr);
            } else {
                QStringList rows;
                for (size_t i = 1; i < e.args.size(); ++i) {
                    SqlType t;
                    rows << QStringLiteral("SELECT ") + emitExpr(*e.args[i], scope, &t);
                }
                candidates = rows.join(QStringLiteral(" UNION ALL "));
            }
            // A CTE names the candidates' single column whatever the subquery calls it.
            const QString test = QLatin1Char('(') + left + QLatin1Char(' ') + e.text + QStringLiteral(" ora_q.c)");
            const QString body =
                QStringLiteral("WITH ora_q(c) AS (") + candidates + QStringLiteral(") SELECT 1 FROM ora_q WHERE ");
            if (e.negated)
                return QStringLiteral("(NOT EXISTS (") + body + QStringLiteral("NOT ") + test + QStringLiteral(" OR ") +
                       QStringLiteral("ora_q.c IS NULL OR ") + left + QStringLiteral(" IS NULL))");
            return QStringLiteral("EXISTS (") + body + test + QLatin1Char(')');
        }
        default: break;
        }
        fail(936, QStringLiteral("missing expression"), e.pos);
    }

    QString binary(const Expr& e, const Scope* scope, SqlType* type) {
        SqlType lt, rt;
        QString l = emitExpr(*e.args[0], scope, &lt);
        QString r = emitExpr(*e.args[1], scope, &rt);
        const QString& op = e.text;  // a comparison: arithmetic chains are Arith nodes
        *type = SqlType::Unknown;
        if (lt == SqlType::Number || rt == SqlType::Number) {
            l = numeric(l, lt, e.args[0]->kind == ExprKind::Bind, rt);
            r = numeric(r, rt, e.args[1]->kind == ExprKind::Bind, lt);
        }
        return QLatin1Char('(') + l + QLatin1Char(' ') + op + QLatin1Char(' ') + r + QLatin1Char(')');
    }

    QString call(const char* fn, const QString& args) {
        return QLatin1String(fn) + QLatin1Char('(') + args + QLatin1Char(')');
    }

    QString function(const Expr& e, const Scope* scope, SqlType* type) {
        const Name& n = e.name;
        if (n.parts.size() > 1 || !n.link.isEmpty()) {
            const QString a = emitList(e.args, 0, scope);
            *type = routineType(n);
            return routineName(n) + QLatin1Char('(') + a + QLatin1Char(')');
        }
        const QString f = n.parts[0];
        std::vector<SqlType> types;
        const int argc = int(e.args.size());
        auto args = [&]() {
            types.clear();
            return emitList(e.args, 0, scope, &types);
        };
        auto arity = [&](int lo, int hi) {
            if (argc < lo || argc > hi)
                fail(909, QStringLiteral("invalid number of arguments"), e.pos);
        };
        auto padded = [&](int count) {
            QString a = args();
            for (int i = argc; i < count; ++i)
                a += a.isEmpty() ? QStringLiteral("NULL") : QStringLiteral(", NULL");
            return a;
        };
        auto firstKnown = [&](size_t from, size_t step) {
            for (size_t i = from; i < types.size(); i += step)
                if (types[i] != SqlType::Unknown)
                    return types[i];
            return SqlType::Unknown;
        };

        // aggregates and analytic functions keep SQLite's own implementation
        static const QSet<QString> aggregates{
            QStringLiteral("COUNT"), QStringLiteral("SUM"),         QStringLiteral("AVG"),
            QStringLiteral("MIN"),   QStringLiteral("MAX"),         QStringLiteral("ROW_NUMBER"),
            QStringLiteral("RANK"),  QStringLiteral("DENSE_RANK"),  QStringLiteral("LAG"),
            QStringLiteral("LEAD"),  QStringLiteral("FIRST_VALUE"), QStringLiteral("LAST_VALUE"),
            QStringLiteral("NTILE")};
        if (aggregates.contains(f)) {
            QString s = f.toLower() + QLatin1Char('(');
            if (e.star)
                s += QLatin1Char('*');
            else {
                if (e.distinct)
                    s += QStringLiteral("DISTINCT ");
                s += args();
            }
            s += QLatin1Char(')');
            if (f == QLatin1String("MIN") || f == QLatin1String("MAX") || f == QLatin1String("LAG") ||
                f == QLatin1String("LEAD") || f == QLatin1String("FIRST_VALUE") || f == QLatin1String("LAST_VALUE"))
                *type = types.empty() ? SqlType::Unknown : types[0];
            else
                *type = SqlType::Number;
            if (f == QLatin1String("AVG") || f == QLatin1String("SUM"))
                s = QStringLiteral("ora_number(") + s + QLatin1Char(')');
            if (e.over) {
                QString o = QStringLiteral(" OVER (");
                if (!e.partition.empty())
                    o += QStringLiteral("PARTITION BY ") + emitList(e.partition, 0, scope);
                if (!e.order.empty())
                    o += (e.partition.empty() ? QString() : QStringLiteral(" ")) + orderList(e.order, scope);
                o += QLatin1Char(')');
                if (s.startsWith(QLatin1String("ora_number(")))
                    s.insert(s.size() - 1, o);
                else
                    s += o;
            } else if (f != QLatin1String("COUNT") && f != QLatin1String("SUM") && f != QLatin1String("AVG") &&
                       f != QLatin1String("MIN") && f != QLatin1String("MAX")) {
                fail(30484, QStringLiteral("missing OVER clause for this function"), e.pos);
            }
            return s;
        }
        if (e.over)
            fail(30483, QStringLiteral("window  functions are not allowed here"), e.pos);
        if (e.star || e.distinct)
            fail(936, QStringLiteral("missing expression"), e.pos);

        if (f == QLatin1String("NVL")) {
            arity(2, 2);
            const QString a = args();
            *type = firstKnown(0, 1);
            return call("coalesce", a);
        }
        if (f == QLatin1String("COALESCE")) {
            arity(1, 255);
            const QString a = args();
            *type = firstKnown(0, 1);
            return argc == 1 ? QLatin1Char('(') + a + QLatin1Char(')') : call("coalesce", a);
        }
        if (f == QLatin1String("NULLIF")) {
            arity(2, 2);
            const QString a = args();
            *type = firstKnown(0, 1);
            return call("nullif", a);
        }
        if (f == QLatin1String("NVL2")) {
            arity(3, 3);
            SqlType t0, t1, t2;
            const QString a = emitExpr(*e.args[0], scope, &t0), b = emitExpr(*e.args[1], scope, &t1),
                          c = emitExpr(*e.args[2], scope, &t2);
            *type = t1 != SqlType::Unknown ? t1 : t2;
            return QStringLiteral("(CASE WHEN ") + a + QStringLiteral(" IS NOT NULL THEN ") + b +
                   QStringLiteral(" ELSE ") + c + QStringLiteral(" END)");
        }
        if (f == QLatin1String("DECODE")) {
            arity(3, 255);
            SqlType t0;
            const QString x = emitExpr(*e.args[0], scope, &t0);
            QString s = QStringLiteral("(CASE");
            int i = 1;
            // DECODE matches NULL with NULL, which IS does and = does not.
            for (; i + 1 < argc; i += 2) {
                SqlType ts, tr;
                const QString sv = emitExpr(*e.args[i], scope, &ts);
                const QString rv = emitExpr(*e.args[i + 1], scope, &tr);
                s += QStringLiteral(" WHEN ") + numeric(x, t0, false, ts) + QStringLiteral(" IS ") +
                     numeric(sv, ts, false, t0) + QStringLiteral(" THEN ") + rv;
                if (*type == SqlType::Unknown)
                    *type = tr;
            }
            if (i < argc) {
                SqlType td;
                s += QStringLiteral(" ELSE ") + emitExpr(*e.args[i], scope, &td);
                if (*type == SqlType::Unknown)
                    *type = td;
            }
            return s + QStringLiteral(" END)");
        }
        if (f == QLatin1String("TRUNC") || f == QLatin1String("ROUND")) {
            arity(1, 2);
            const QString a = padded(2);
            const bool date = types[0] == SqlType::Date ||
                              (argc == 2 && types[1] == SqlType::Text && e.args[1]->kind == ExprKind::String);
            *type = date ? SqlType::Date : SqlType::Number;
            if (f == QLatin1String("TRUNC"))
                return call(date ? "ora_trunc_date" : "ora_trunc", a);
            return call(date ? "ora_round_date" : "ora_round", a);
        }
        if (f == QLatin1String("TO_CHAR")) {
            arity(1, 3);
            const QString a = padded(3);
            *type = SqlType::Text;
            bool date = types[0] == SqlType::Date;
            if (types[0] == SqlType::Unknown && argc >= 2 && e.args[1]->kind == ExprKind::String)
                date = looksLikeDateMask(e.args[1]->text);
            if (types[0] == SqlType::Text && argc == 1)
                return call("ora_text", a.section(QLatin1Char(','), 0, 0));
            return call(date ? "ora_to_char_date" : "ora_to_char_num", a);
        }
        if (f == QLatin1String("TO_DATE") || f == QLatin1String("TO_TIMESTAMP")) {
            arity(1, 3);
            *type = SqlType::Date;
            const QString a = padded(3);
            if (types[0] == SqlType::Date && argc == 1)
                return a.section(QLatin1Char(','), 0, 0);
            return call("ora_to_date", a);
        }
        if (f == QLatin1String("TO_NUMBER")) {
            arity(1, 3);
            *type = SqlType::Number;
            return call("ora_to_number", padded(3));
        }
        struct Plain {
            const char* oracle;
            const char* sqlite;
            int lo, hi;
            SqlType result;
        };
        static const Plain plain[] = {
            {"SUBSTR", "ora_substr", 2, 3, SqlType::Text},
            {"INSTR", "ora_instr", 2, 4, SqlType::Number},
            {"LENGTH", "ora_length", 1, 1, SqlType::Number},
            {"UPPER", "ora_upper", 1, 1, SqlType::Text},
            {"LOWER", "ora_lower", 1, 1, SqlType::Text},
            {"INITCAP", "ora_initcap", 1, 1, SqlType::Text},
            {"LPAD", "ora_lpad", 2, 3, SqlType::Text},
            {"RPAD", "ora_rpad", 2, 3, SqlType::Text},
            {"LTRIM", "ora_ltrim", 1, 2, SqlType::Text},
            {"RTRIM", "ora_rtrim", 1, 2, SqlType::Text},
            {"REPLACE", "ora_replace", 2, 3, SqlType::Text},
            {"TRANSLATE", "ora_translate", 3, 3, SqlType::Text},
            {"CHR", "ora_chr", 1, 1, SqlType::Text},
            {"ASCII", "ora_ascii", 1, 1, SqlType::Number},
            {"ABS", "ora_abs", 1, 1, SqlType::Number},
            {"MOD", "ora_mod", 2, 2, SqlType::Number},
            {"CEIL", "ora_ceil", 1, 1, SqlType::Number},
            {"FLOOR", "ora_floor", 1, 1, SqlType::Number},
            {"POWER", "ora_power", 2, 2, SqlType::Number},
            {"SIGN", "ora_sign", 1, 1, SqlType::Number},
            {"SQRT", "ora_sqrt", 1, 1, SqlType::Number},
            {"ADD_MONTHS", "ora_add_months", 2, 2, SqlType::Date},
            {"LAST_DAY", "ora_last_day", 1, 1, SqlType::Date},
            {"MONTHS_BETWEEN", "ora_months_between", 2, 2, SqlType::Number},
            {"NEXT_DAY", "ora_next_day", 2, 2, SqlType::Date},
            {"CONCAT", "ora_concat", 2, 2, SqlType::Text},
            {"GREATEST", "max", 1, 255, SqlType::Unknown},
            {"LEAST", "min", 1, 255, SqlType::Unknown},
        };
        for (const Plain& p : plain) {
            if (f != QLatin1String(p.oracle))
                continue;
            arity(p.lo, p.hi);
            QString a = args();
            *type = p.result == SqlType::Unknown ? firstKnown(0, 1) : p.result;
            if (argc == 1 && (f == QLatin1String("GREATEST") || f == QLatin1String("LEAST")))
                return QLatin1Char('(') + a + QLatin1Char(')');
            return call(p.sqlite, a);
        }
        if (f == QLatin1String("TRIM")) {
            arity(1, 2);
            QString a = args();
            const QString side = e.text.isEmpty() ? QStringLiteral("BOTH") : e.text;
            if (argc == 1)
                a += QStringLiteral(", NULL");
            *type = SqlType::Text;
            return QStringLiteral("ora_trim(") + quoteString(side) + QStringLiteral(", ") + a + QLatin1Char(')');
        }
        // Any other name is a schema-level server function of the session's schema.
        const QString a = args();
        *type = routineType(n);
        return routineName(n) + QLatin1Char('(') + a + QLatin1Char(')');
    }

    static bool looksLikeDateMask(const QString& mask) {
        const QString m = mask.toUpper();
        for (const char* k : {"YY", "RR", "MM", "DD", "MON", "HH", "MI", "SS", "DAY", "DY"})
            if (m.contains(QLatin1String(k)))
                return true;
        return false;
    }

    QString orderList(const std::vector<OrderItem>& items, const Scope* scope,
                      const QHash<QString, QString>* aliases = nullptr) {
        QStringList parts;
        for (const auto& o : items) {
            SqlType t;
            QString s;
            if (aliases && o.expr->kind == ExprKind::Column && o.expr->name.parts.size() == 1 &&
                aliases->contains(o.expr->name.parts[0]))
                s = aliases->value(o.expr->name.parts[0]);
            else
                s = emitExpr(*o.expr, scope, &t);
            s += o.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
            const bool nullsFirst = o.nulls == 1 || (o.nulls == 0 && o.descending);
            s += nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
            parts << s;
        }
        return QStringLiteral("ORDER BY ") + parts.join(QStringLiteral(", "));
    }

    // ---- queries ----

    // The terms of a WHERE's AND chain, nested chains ("(a AND b) AND c") opened too: ROWNUM
    // limits and (+) conditions are picked out of this list one by one.
    static void conjuncts(const Expr* e, std::vector<const Expr*>& out) {
        if (!e)
            return;
        std::vector<const Expr*> pending{e};
        while (!pending.empty()) {
            const Expr* x = pending.back();
            pending.pop_back();
            if (x->kind != ExprKind::And) {
                out.push_back(x);
                continue;
            }
            for (auto a = x->args.rbegin(); a != x->args.rend(); ++a)
                pending.push_back(a->get());
        }
    }

    // The tables an expression names through columns, and whether any carries (+).
    void referencedTables(const Expr& e, const Scope& scope, QSet<int>& tables, QSet<int>& marked) {
        if (e.kind == ExprKind::Column) {
            int index = -1;
            const QStringList& p = e.name.parts;
            for (int i = 0; i < int(scope.tables.size()); ++i) {
                const ScopeTable& t = scope.tables[size_t(i)];
                SqlType ty;
                if ((p.size() == 2 && addressedBy(t, p[0])) || (p.size() == 3 && t.schema == p[0] && t.table == p[1]) ||
                    (p.size() == 1 && tableColumn(t, p[0], &ty))) {
                    index = i;
                    break;
                }
            }
            if (index >= 0) {
                tables.insert(index);
                if (e.outerMark)
                    marked.insert(index);
            } else if (e.outerMark) {
                fail(904, QStringLiteral("\"%1\": invalid identifier").arg(e.name.joined()), e.pos);
            }
            return;
        }
        for (const auto& a : e.args)
            if (a)
                referencedTables(*a, scope, tables, marked);
    }

    static bool isRownum(const Expr& e) {
        return e.kind == ExprKind::Column && e.name.parts.size() == 1 && !e.quoted &&
               e.name.parts[0] == QLatin1String("ROWNUM");
    }

    QString tableName(const Name& n) {
        QStringList parts;
        for (int i = 0; i < n.parts.size(); ++i)
            parts << sqliteIdentifier(i + 1 < n.parts.size() ? databaseOf(n.parts[i]) : n.parts[i]);
        return parts.join(QLatin1Char('.'));
    }

    static bool isDual(const TableRef& t) {
        return !t.derived && t.table.last() == QLatin1String("DUAL") &&
               (t.table.parts.size() == 1 || t.table.parts[0] == QLatin1String("SYS"));
    }

    QString tableSql(const TableRef& t, const Scope* scope, std::vector<QHash<QString, SqlType>>& derivedTypes,
                     size_t index) {
        QString s;
        if (t.derived)
            s = QLatin1Char('(') + select(*t.derived, scope->parent, &derivedTypes[index], nullptr) + QLatin1Char(')');
        else
            s = tableName(t.table);
        if (!t.alias.isEmpty())
            s += QStringLiteral(" AS ") + sqliteIdentifier(t.alias);
        return s;
    }

    // colTypes: result columns by final name; names: result names in order (for compounds)
    QString select(const Select& s, const Scope* parent, QHash<QString, SqlType>* colTypes, QStringList* names) {
        if (!s.compound.empty() || !s.orderBy.empty() || s.rollup)
            return compound(s, parent, colTypes, names);
        return core(s, parent, colTypes, names, nullptr);
    }

    QString compound(const Select& s, const Scope* parent, QHash<QString, SqlType>* colTypes, QStringList* names) {
        QStringList firstNames;
        QHash<QString, SqlType> firstTypes;
        QString limit;
        QString sql = core(s, parent, &firstTypes, &firstNames, &limit);
        for (const auto& [op, part] : s.compound) {
            QString partLimit;
            QString p = core(*part, parent, nullptr, nullptr, &partLimit);
            if (!partLimit.isEmpty())
                p = QStringLiteral("SELECT * FROM (") + p + QStringLiteral(" LIMIT ") + partLimit + QLatin1Char(')');
            sql += QLatin1Char(' ') + op + QLatin1Char(' ') + p;
        }
        if (!limit.isEmpty() && !s.compound.empty()) {
            fail(933, QStringLiteral("SQL command not properly ended"));
        }
        if (!s.orderBy.empty()) {
            if (s.compound.empty() && !s.rollup) {
                // A plain query orders by anything in reach of its FROM clause.
                sql += QLatin1Char(' ') + orderList(s.orderBy, orderScope_, nullptr);
            } else {
                // A compound orders by its result columns: by name or by position.
                QStringList parts;
                for (const auto& o : s.orderBy) {
                    QString key;
                    if (o.expr->kind == ExprKind::Number)
                        key = o.expr->text;
                    else if (o.expr->kind == ExprKind::Column)
                        key = QString::number(firstNames.indexOf(o.expr->name.last()) + 1);
                    if (key.isEmpty() || key == QLatin1String("0"))
                        fail(1785, QStringLiteral("ORDER BY item must be the number of a SELECT-list expression"),
                             o.expr->pos);
                    key += o.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
                    key += (o.nulls == 1 || (o.nulls == 0 && o.descending)) ? QStringLiteral(" NULLS FIRST")
                                                                            : QStringLiteral(" NULLS LAST");
                    parts << key;
                }
                sql += QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
            }
        }
        if (!limit.isEmpty())
            sql += QStringLiteral(" LIMIT ") + limit;
        if (colTypes)
            *colTypes = firstTypes;
        if (names)
            *names = firstNames;
        return sql;
    }

    const Scope* orderScope_ = nullptr;
    std::vector<std::unique_ptr<Scope>> scopes_;
    std::vector<std::unique_ptr<std::vector<QHash<QString, SqlType>>>> derivedStore_;

    // Scope resolution: the tables a query block's names resolve against, in FROM order, with
    // the enclosing blocks' scopes behind them (correlated subqueries). A derived table's column
    // types are filled in when the FROM clause is written, before the select list reads them.
    Scope& openScope(const Select& s, const Scope* parent, bool dual,
                     std::vector<QHash<QString, SqlType>>& derivedTypes) {
        scopes_.push_back(std::make_unique<Scope>());
        Scope& scope = *scopes_.back();
        scope.parent = parent;

        // Derived tables see only the enclosing scopes, never their siblings.
        for (size_t i = 0; i < s.from.size() && !dual; ++i) {
            const TableRef& t = s.from[i];
            ScopeTable st;
            st.alias = t.alias;
            if (t.derived) {
                st.derived = &derivedTypes[i];
            } else {
                st.table = t.table.last();
                if (t.table.parts.size() > 1)
                    st.schema = t.table.parts[t.table.parts.size() - 2];
            }
            scope.tables.push_back(st);
        }
        return scope;
    }

    // ROWNUM limits: SQLite has no ROWNUM, so a WHERE term comparing it with a bound ("ROWNUM <= n",
    // "n > ROWNUM", "ROWNUM = 1") becomes the block's LIMIT and leaves the WHERE. Any other use
    // of ROWNUM in a condition cannot be a limit and is refused as Oracle refuses what it cannot do.
    QString rownumLimit(const std::vector<const Expr*>& where, std::vector<bool>& usedInWhere, const Scope& scope) {
        QString limit;
        for (size_t i = 0; i < where.size(); ++i) {
            const Expr& c = *where[i];
            if (c.kind == ExprKind::Binary && (isRownum(*c.args[0]) || isRownum(*c.args[1]))) {
                const bool left = isRownum(*c.args[0]);
                QString op = c.text;
                if (!left)
                    op = op == QLatin1String("<")    ? QStringLiteral(">")
                         : op == QLatin1String(">")  ? QStringLiteral("<")
                         : op == QLatin1String("<=") ? QStringLiteral(">=")
                         : op == QLatin1String(">=") ? QStringLiteral("<=")
                                                     : op;
                SqlType t;
                const QString bound = emitExpr(*c.args[left ? 1 : 0], &scope, &t);
                if (op == QLatin1String("<="))
                    limit = bound;
                else if (op == QLatin1String("<"))
                    limit = QLatin1Char('(') + bound + QStringLiteral(") - 1");
                else if (op == QLatin1String("="))
                    limit = QStringLiteral("CASE WHEN ") + bound + QStringLiteral(" = 1 THEN 1 ELSE 0 END");
                else
                    fail(976, QStringLiteral("Specified pseudocolumn or operator not allowed here."), c.pos);
                usedInWhere[i] = false;
            }
        }
        return limit;
    }

    // Join planning and the FROM text: Oracle's (+) marks turn the marked table into a LEFT JOIN
    // whose ON clause takes the marked WHERE terms (they leave the WHERE), placed after every
    // table those terms name; plain tables and ANSI joins keep their written order.
    QString fromClause(const Select& s, bool dual, const std::vector<const Expr*>& where,
                       std::vector<bool>& usedInWhere, Scope& scope,
                       std::vector<QHash<QString, SqlType>>& derivedTypes) {
        QString from;
        if (!dual && !s.from.empty()) {
            // Oracle's (+) marks: each marked table joins the others as a LEFT JOIN, with the
            // marked conditions as its ON clause, after every table those conditions name.
            std::vector<std::vector<size_t>> onOf(s.from.size());
            std::vector<QSet<int>> needs(s.from.size());
            for (size_t i = 0; i < where.size(); ++i) {
                if (!usedInWhere[i])
                    continue;
                QSet<int> tables, marked;
                referencedTables(*where[i], scope, tables, marked);
                if (marked.isEmpty())
                    continue;
                if (marked.size() > 1)
                    fail(1468, QStringLiteral("a predicate may reference only one outer-joined table"), where[i]->pos);
                const int target = *marked.begin();
                onOf[size_t(target)].push_back(i);
                tables.remove(target);
                needs[size_t(target)].unite(tables);
                usedInWhere[i] = false;
            }
            std::vector<bool> placed(s.from.size(), false);
            QSet<int> done;
            size_t remaining = s.from.size();
            bool progress = true;
            while (remaining > 0 && progress) {
                progress = false;
                for (size_t i = 0; i < s.from.size(); ++i) {
                    if (placed[i])
                        continue;
                    const TableRef& t = s.from[i];
                    const bool outer = !onOf[i].empty();
                    if (outer) {
                        bool ready = true;
                        for (int n : needs[i])
                            if (!done.contains(n))
                                ready = false;
                        if (!ready)
                            continue;
                    } else if (t.join == JoinKind::Comma && i > 0) {
                        // plain tables keep their order among themselves
                        bool earlierPending = false;
                        for (size_t k = 0; k < i; ++k)
                            if (!placed[k] && onOf[k].empty())
                                earlierPending = true;
                        if (earlierPending)
                            continue;
                    } else if (i > 0 && !placed[i - 1]) {
                        continue;  // an ANSI join follows the item before it
                    }
                    QString item = tableSql(t, &scope, derivedTypes, i);
                    if (from.isEmpty()) {
                        if (outer)
                            fail(1417, QStringLiteral("a table may be outer joined to at most one other table"),
                                 t.table.pos);
                        from = item;
                    } else if (outer) {
                        QStringList on;
                        for (size_t c : onOf[i]) {
                            SqlType ty;
                            on << emitExpr(*where[c], &scope, &ty);
                        }
                        from += QStringLiteral(" LEFT JOIN ") + item + QStringLiteral(" ON ") +
                                on.join(QStringLiteral(" AND "));
                    } else {
                        switch (t.join) {
                        case JoinKind::Comma: from += QStringLiteral(", ") + item; break;
                        case JoinKind::Inner: from += QStringLiteral(" JOIN ") + item; break;
                        case JoinKind::Left: from += QStringLiteral(" LEFT JOIN ") + item; break;
                        case JoinKind::Right: from += QStringLiteral(" RIGHT JOIN ") + item; break;
                        case JoinKind::Full: from += QStringLiteral(" FULL JOIN ") + item; break;
                        case JoinKind::Cross: from += QStringLiteral(" CROSS JOIN ") + item; break;
                        }
                        if (t.on) {
                            SqlType ty;
                            from += QStringLiteral(" ON ") + emitExpr(*t.on, &scope, &ty);
                        } else if (!t.usingColumns.isEmpty()) {
                            QStringList cols;
                            for (const auto& c : t.usingColumns)
                                cols << sqliteIdentifier(c);
                            from += QStringLiteral(" USING (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
                        }
                    }
                    placed[i] = true;
                    done.insert(int(i));
                    --remaining;
                    progress = true;
                }
            }
            if (remaining > 0)
                fail(1416, QStringLiteral("two tables cannot be outer-joined to each other"));
        }
        return from;
    }

    // The select list: each item's SQLite text with the result name Oracle gives it (its alias,
    // the column's name, or the expression's text upper-cased without blanks) and the type
    // inferred for it, so results arrive named and typed as on Oracle.
    QStringList selectList(const Select& s, Scope& scope, QHash<QString, SqlType>& types, QStringList& resultNames) {
        QStringList items;
        for (const auto& item : s.items) {
            if (item.expr->kind == ExprKind::Star) {
                if (item.expr->name.parts.isEmpty())
                    items << QStringLiteral("*");
                else
                    items << tableName(item.expr->name) + QStringLiteral(".*");
                resultNames << QString();
                // SQLite declares the types of table columns only; those of a view's or a
                // derived table's expressions come from here.
                for (const auto& t : scope.tables) {
                    const QStringList& q = item.expr->name.parts;
                    if (!q.isEmpty() &&
                        !(q.size() == 1 ? addressedBy(t, q[0]) : t.alias.isEmpty() && t.table == q.last()))
                        continue;
                    const QHash<QString, SqlType> cols = t.derived ? *t.derived : viewColumns(t.schema, t.table);
                    for (auto c = cols.begin(); c != cols.end(); ++c)
                        if (!types.contains(c.key()))
                            types.insert(c.key(), c.value());
                }
                continue;
            }
            SqlType t;
            const QString sql = emitExpr(*item.expr, &scope, &t);
            QString name;
            if (!item.alias.isEmpty()) {
                name = item.alias;
                if (item.aliasQuoted)
                    out->quotedNames.insert(name);
            } else if (item.expr->kind == ExprKind::Column && item.expr->name.parts.size() <= 3 &&
                       !sql.endsWith(QLatin1String("()"))) {
                name = item.expr->name.last();
                if (item.expr->quoted)
                    out->quotedNames.insert(name);
            } else {
                name = defaultName(*item.expr);
            }
            types.insert(name, t);
            resultNames << name;
            items << sql + QStringLiteral(" AS ") + sqliteIdentifier(name);
        }
        return items;
    }

    // Whether the block does anything after WHERE that ROWNUM must come before: grouping,
    // aggregates, DISTINCT or ORDER BY.
    static bool rownumBeforeTheRest(const Select& s) {
        if (s.distinct || !s.groupBy.empty() || s.having || s.rollup || !s.orderBy.empty())
            return true;
        for (const auto& item : s.items)
            if (item.expr && hasAggregate(*item.expr))
                return true;
        return false;
    }

    // An aggregate call outside any subquery (an analytic one with OVER is not).
    static bool hasAggregate(const Expr& e) {
        static const QSet<QString> aggregates{QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                              QStringLiteral("MIN"), QStringLiteral("MAX")};
        if (e.kind == ExprKind::Function && !e.over && e.name.parts.size() == 1 && aggregates.contains(e.name.parts[0]))
            return true;
        for (const auto& a : e.args)
            if (a && hasAggregate(*a))
                return true;
        return false;
    }

    // One query block, written in passes, each for one concern and in the order their results
    // are needed: the scope (names), the ROWNUM limit and the (+) joins (both take WHERE terms
    // away), the select list (names and types), then what is left of WHERE with GROUP BY,
    // HAVING and ROLLUP.
    QString core(const Select& s, const Scope* parent, QHash<QString, SqlType>* colTypes, QStringList* names,
                 QString* limitOut) {
        derivedStore_.push_back(std::make_unique<std::vector<QHash<QString, SqlType>>>(s.from.size()));
        auto& derivedTypes = *derivedStore_.back();
        const bool dual = s.from.size() == 1 && isDual(s.from[0]);
        Scope& scope = openScope(s, parent, dual, derivedTypes);
        std::vector<const Expr*> where;
        conjuncts(s.where.get(), where);
        std::vector<bool> usedInWhere(where.size(), true);
        QString limit = rownumLimit(where, usedInWhere, scope);
        QString from = fromClause(s, dual, where, usedInWhere, scope, derivedTypes);
        QHash<QString, SqlType> types;
        QStringList resultNames;
        const QStringList items = selectList(s, scope, types, resultNames);

        if (colTypes)
            *colTypes = types;
        if (names)
            *names = resultNames;

        QStringList whereParts;
        for (size_t i = 0; i < where.size(); ++i) {
            if (!usedInWhere[i])
                continue;
            SqlType t;
            whereParts << emitExpr(*where[i], &scope, &t);
        }
        QString tail;
        if (!whereParts.isEmpty())
            tail += QStringLiteral(" WHERE ") + whereParts.join(QStringLiteral(" AND "));
        if (!limit.isEmpty() && rownumBeforeTheRest(s) && s.from.size() == 1 && !dual) {
            // Oracle numbers the rows that pass WHERE before it groups, aggregates, removes
            // duplicates or sorts them: those steps see only the first rows, which a LIMIT at the
            // end cannot give. The limited rows become a derived table under the table's own
            // name (or alias), so the names the rest of the block uses still reach its columns.
            // (With several tables in FROM the limit stays at the end of the block.) OFFSET 0
            // keeps SQLite from merging the derived table into the block, which would move the
            // limit after the ORDER BY again.
            const TableRef& t = s.from[0];
            const QString name = !t.alias.isEmpty() ? t.alias
                                 : t.derived        ? QStringLiteral("ORA_ROWNUM")
                                                    : t.table.last();
            from = QStringLiteral("(SELECT * FROM ") + from + tail + QStringLiteral(" LIMIT ") + limit +
                   QStringLiteral(" OFFSET 0) AS ") + sqliteIdentifier(name);
            tail.clear();
            limit.clear();
        }
        QString groupBy, having;
        QStringList groupExprs;
        for (const auto& g : s.groupBy) {
            SqlType t;
            groupExprs << emitExpr(*g, &scope, &t);
        }
        if (s.having) {
            SqlType t;
            having = QStringLiteral(" HAVING ") + emitExpr(*s.having, &scope, &t);
        }
        orderScope_ = &scope;
        const QString head = QStringLiteral("SELECT ") + (s.distinct ? QStringLiteral("DISTINCT ") : QString());
        const QString fromSql = from.isEmpty() ? QString() : QStringLiteral(" FROM ") + from;
        if (limitOut)
            *limitOut = limit;

        if (!s.rollup) {
            if (!groupExprs.isEmpty())
                groupBy = QStringLiteral(" GROUP BY ") + groupExprs.join(QStringLiteral(", "));
            QString sql = head + items.join(QStringLiteral(", ")) + fromSql + tail + groupBy + having;
            if (!limitOut && !limit.isEmpty())
                sql += QStringLiteral(" LIMIT ") + limit;
            return sql;
        }
        // ROLLUP: one grouping per level, from all expressions down to the grand total,
        // the rolled-up expressions shown as NULL.
        QStringList levels;
        for (int level = int(groupExprs.size()); level >= 0; --level) {
            nulled.clear();
            for (int k = level; k < groupExprs.size(); ++k)
                nulled.insert(groupExprs[k]);
            QStringList levelItems;
            int idx = 0;
            for (const auto& item : s.items) {
                if (item.expr->kind == ExprKind::Star)
                    fail(979, QStringLiteral("not a GROUP BY expression"), item.expr->pos);
                SqlType t;
                levelItems << emitExpr(*item.expr, &scope, &t) + QStringLiteral(" AS ") +
                                  sqliteIdentifier(resultNames[idx++]);
            }
            QString having2;
            if (s.having) {
                SqlType t;
                having2 = QStringLiteral(" HAVING ") + emitExpr(*s.having, &scope, &t);
            }
            nulled.clear();
            QString lv = head + levelItems.join(QStringLiteral(", ")) + fromSql + tail;
            if (level > 0)
                lv += QStringLiteral(" GROUP BY ") + groupExprs.mid(0, level).join(QStringLiteral(", "));
            lv += having2;
            levels << lv;
        }
        return QStringLiteral("SELECT * FROM (") + levels.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')');
    }

    QString defaultName(const Expr& e) const {
        // Oracle names an unnamed expression by its text, upper-cased, without blanks.
        QString r;
        bool inString = false, inQuote = false;
        const int end = std::min<int>(e.end, int(source.size()));
        for (int i = e.pos; i < end; ++i) {
            const QChar c = source[i];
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
};

Emitter::Emitter(sqlite3* db, const QString& source, VariableLookup variables) : d(std::make_unique<Impl>()) {
    d->db = db;
    d->source = source;
    d->variables = std::move(variables);
}

Emitter::~Emitter() = default;

}  // namespace oracle

namespace oracle {

namespace {

QString quotedName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString quotedList(const QStringList& names) {
    QStringList q;
    for (const QString& n : names)
        q << quotedName(n);
    return QLatin1Char('(') + q.join(QLatin1Char(',')) + QLatin1Char(')');
}

// One constraint in SQLite's syntax, or nothing: SQLite keeps foreign keys within one database
// file, and every schema is a file of its own, so a key whose parent lives in another schema
// cannot be declared (the parent is named bare, as SQLite wants it, when it is in this one).
QString constraintSql(const Constraint& c, const QString& ownSchema) {
    QString s;
    switch (c.kind) {
    case Constraint::Kind::NotNull: s = QStringLiteral("NOT NULL"); break;
    case Constraint::Kind::PrimaryKey: s = QStringLiteral("PRIMARY KEY"); break;
    case Constraint::Kind::Unique: s = QStringLiteral("UNIQUE"); break;
    case Constraint::Kind::Check: s = QStringLiteral("CHECK") + c.check; break;
    case Constraint::Kind::ForeignKey: {
        const QString parentSchema = c.parent.parts.size() > 1 ? c.parent.parts.first() : QString();
        if (!parentSchema.isEmpty() && parentSchema != ownSchema)
            return QString();
        if (!c.columns.isEmpty())
            s = QStringLiteral("FOREIGN KEY") + quotedList(c.columns) + QLatin1Char(' ');
        s += QStringLiteral("REFERENCES ") + quotedName(c.parent.last());
        if (!c.parentColumns.isEmpty())
            s += quotedList(c.parentColumns);
        if (!c.onDelete.isEmpty())
            s += QStringLiteral(" ON DELETE ") + c.onDelete;
        break;
    }
    }
    if (c.kind == Constraint::Kind::PrimaryKey || c.kind == Constraint::Kind::Unique)
        if (!c.columns.isEmpty())
            s += quotedList(c.columns);
    return c.name.isEmpty() ? s : QStringLiteral("CONSTRAINT ") + quotedName(c.name) + QLatin1Char(' ') + s;
}

QString emitColumnDef(Emitter::Impl& d, const ColumnDef& c, const QString& ownSchema) {
    QString s = sqliteIdentifier(c.name) + QLatin1Char(' ') + c.type;
    if (c.defaultValue) {
        SqlType t;
        s += QStringLiteral(" DEFAULT (") + d.emitExpr(*c.defaultValue, nullptr, &t) + QLatin1Char(')');
    }
    for (const Constraint& k : c.constraints) {
        const QString sql = constraintSql(k, ownSchema);
        if (!sql.isEmpty())
            s += QLatin1Char(' ') + sql;
    }
    return s;
}

}  // namespace

namespace {

QString schemaOf(const Name& n) {
    return n.parts.size() > 1 ? n.parts[n.parts.size() - 2] : QString();
}

// The one table a DML statement or an index names, as the scope of its expressions.
const Scope* tableScope(Emitter::Impl& d, const Name& table, const QString& alias) {
    d.scopes_.push_back(std::make_unique<Scope>());
    Scope& sc = *d.scopes_.back();
    ScopeTable t;
    t.alias = alias;
    t.table = table.last();
    t.schema = schemaOf(table);
    sc.tables.push_back(t);
    return &sc;
}

// INSERT, UPDATE and DELETE: their target table is the scope of their expressions, and is kept
// in the translation for the names of the constraints a failure violates.
QString dmlSql(Emitter::Impl& d, const Statement& st, Translation& tr) {
    QString sql;
    switch (st.kind) {
    case StatementKind::Insert: {
        tr.kind = Translation::Kind::Dml;
        tr.dml = DmlKind::Insert;
        tr.tableSchema = schemaOf(st.table);
        tr.table = st.table.last();
        const Scope* scope = tableScope(d, st.table, st.alias);
        sql = QStringLiteral("INSERT INTO ") + d.tableName(st.table);
        if (!st.columns.isEmpty()) {
            QStringList cols;
            for (const auto& c : st.columns)
                cols << sqliteIdentifier(c);
            sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (st.select) {
            sql += QLatin1Char(' ') + d.select(*st.select, nullptr, nullptr, nullptr);
        } else {
            QStringList values;
            for (size_t i = 0; i < st.values.size(); ++i) {
                SqlType t;
                values << d.emitExpr(*st.values[i], nullptr, &t);
            }
            Q_UNUSED(scope);
            sql += QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        break;
    }
    case StatementKind::Update: {
        tr.kind = Translation::Kind::Dml;
        tr.dml = DmlKind::Update;
        tr.tableSchema = schemaOf(st.table);
        tr.table = st.table.last();
        const Scope* scope = tableScope(d, st.table, st.alias);
        sql = QStringLiteral("UPDATE ") + d.tableName(st.table);
        if (!st.alias.isEmpty())
            sql += QStringLiteral(" AS ") + sqliteIdentifier(st.alias);
        QStringList sets;
        for (const auto& a : st.sets) {
            SqlType t;
            QString target;
            if (a.columns.size() == 1) {
                target = sqliteIdentifier(a.columns[0]);
            } else {
                QStringList cols;
                for (const auto& c : a.columns)
                    cols << sqliteIdentifier(c);
                target = QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            sets << target + QStringLiteral(" = ") + d.emitExpr(*a.value, scope, &t);
        }
        sql += QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        if (st.where) {
            SqlType t;
            sql += QStringLiteral(" WHERE ") + d.emitExpr(*st.where, scope, &t);
        }
        break;
    }
    case StatementKind::Delete: {
        tr.kind = Translation::Kind::Dml;
        tr.dml = DmlKind::Delete;
        tr.tableSchema = schemaOf(st.table);
        tr.table = st.table.last();
        const Scope* scope = tableScope(d, st.table, st.alias);
        sql = QStringLiteral("DELETE FROM ") + d.tableName(st.table);
        if (!st.alias.isEmpty())
            sql += QStringLiteral(" AS ") + sqliteIdentifier(st.alias);
        if (st.where) {
            SqlType t;
            sql += QStringLiteral(" WHERE ") + d.emitExpr(*st.where, scope, &t);
        }
        break;
    }
    default: break;
    }
    return sql;
}

// DDL: tables with their constraints (see constraintSql), indexes in their table's database,
// views with the types of their columns kept beside them, and sequences (a table of their own).
QString ddlSql(Emitter::Impl& d, const Statement& st, Translation& tr) {
    QString sql;
    switch (st.kind) {
    case StatementKind::CreateTable: {
        tr.kind = Translation::Kind::Ddl;
        const QString own = schemaOf(st.table);
        QStringList defs;
        for (const auto& c : st.columnDefs)
            defs << emitColumnDef(d, c, own);
        for (const auto& c : st.tableConstraints) {
            const QString sql = constraintSql(c, own);
            if (!sql.isEmpty())
                defs << sql;
        }
        sql = QStringLiteral("CREATE TABLE ") + d.tableName(st.table) + QStringLiteral(" (") +
              defs.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (!d.bindIndex.isEmpty())
            d.fail(1027, QStringLiteral("bind variables not allowed for data definition operations"));
        break;
    }
    case StatementKind::AlterAdd: {
        tr.kind = Translation::Kind::Ddl;
        const QString own = schemaOf(st.table);
        QStringList parts;
        for (const auto& c : st.columnDefs)
            parts << QStringLiteral("ALTER TABLE ") + d.tableName(st.table) + QStringLiteral(" ADD COLUMN ") +
                         emitColumnDef(d, c, own);
        sql = parts.join(QStringLiteral("; "));
        break;
    }
    case StatementKind::CreateIndex: {
        tr.kind = Translation::Kind::Ddl;
        const Scope* scope = tableScope(d, st.table, QString());
        // An index lives in its table's database: qualified by the table's schema.
        const QString schema = schemaOf(st.table);
        QString index = sqliteIdentifier(st.target.last());
        if (!schema.isEmpty())
            index = sqliteIdentifier(databaseOf(schema)) + QLatin1Char('.') + index;
        QStringList cols;
        for (const auto& v : st.values) {
            SqlType t;
            cols << d.emitExpr(*v, scope, &t);
        }
        sql = QStringLiteral("CREATE ") + (st.unique ? QStringLiteral("UNIQUE ") : QString()) +
              QStringLiteral("INDEX ") + index + QStringLiteral(" ON ") + sqliteIdentifier(st.table.last()) +
              QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        break;
    }
    case StatementKind::CreateView: {
        tr.kind = Translation::Kind::Ddl;
        QString cols;
        if (!st.columns.isEmpty()) {
            QStringList c;
            for (const auto& n : st.columns)
                c << sqliteIdentifier(n);
            cols = QStringLiteral(" (") + c.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        QHash<QString, SqlType> types;
        QStringList names;
        const QString body = d.select(*st.select, nullptr, &types, &names);
        sql = QStringLiteral("CREATE VIEW ") + d.tableName(st.table) + cols + QStringLiteral(" AS ") + body;
        if (st.orReplace)
            sql = QStringLiteral("DROP VIEW IF EXISTS ") + d.tableName(st.table) + QStringLiteral("; ") + sql;
        // The view's SQL keeps no types of its expressions (a date is a number to SQLite): the
        // type each column was given here is kept beside it for the statements that read it.
        QStringList rows;
        QSet<QString> kept;
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].isEmpty())
                continue;  // t.*: the table's own declared types
            const QString column = i < st.columns.size() ? st.columns[i] : names[i];
            const SqlType t = types.value(names[i], SqlType::Unknown);
            if (t == SqlType::Unknown || kept.contains(column))
                continue;
            kept.insert(column);
            rows << QStringLiteral("(%1, %2, %3, %4)")
                        .arg(quoteString(viewSchema(schemaOf(st.table))), quoteString(st.table.last()),
                             quoteString(column), quoteString(storedTypeName(t)));
        }
        sql += QStringLiteral("; ") + forgetViewColumns(st.table);
        if (!rows.isEmpty())
            sql += QStringLiteral(
                       "; INSERT INTO main.ORA_VIEW_COLUMNS (SCHEMA_NAME, VIEW_NAME, COLUMN_NAME, DATA_TYPE) VALUES ") +
                   rows.join(QStringLiteral(", "));
        break;
    }
    case StatementKind::CreateSequence:
    case StatementKind::Drop: {
        if (st.kind == StatementKind::Drop && st.objectKind != QLatin1String("SEQUENCE")) {
            tr.kind = Translation::Kind::Ddl;
            sql = QStringLiteral("DROP ") + st.objectKind + QLatin1Char(' ') + d.tableName(st.table);
            if (st.objectKind == QLatin1String("VIEW"))
                sql += QStringLiteral("; ") + forgetViewColumns(st.table);
            break;
        }
        tr.kind = st.kind == StatementKind::Drop ? Translation::Kind::DropSequence : Translation::Kind::CreateSequence;
        QStringList parts = st.table.parts;
        if (parts.size() == 1)
            parts.prepend(QString::fromLatin1(kDefaultSchema));
        tr.sequence = parts.join(QLatin1Char('.'));
        tr.seqStart = st.seqStart;
        tr.seqIncrement = st.seqIncrement == 0 ? 1 : st.seqIncrement;
        break;
    }
    default: break;
    }
    return sql;
}

}  // namespace

Translation Emitter::translate(const Statement& st) {
    Translation tr;
    d->start(tr);
    QString sql;
    switch (st.kind) {
    case StatementKind::Select:
        tr.kind = Translation::Kind::Query;
        {
            QHash<QString, SqlType> types;
            sql = d->select(*st.select, nullptr, &types, nullptr);
            for (auto it = types.begin(); it != types.end(); ++it)
                if (it.value() != SqlType::Unknown)
                    tr.columnTypes.insert(it.key(), fieldType(it.value()));
        }
        break;
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete: sql = dmlSql(*d, st, tr); break;
    case StatementKind::CreateTable:
    case StatementKind::AlterAdd:
    case StatementKind::CreateIndex:
    case StatementKind::CreateView:
    case StatementKind::CreateSequence:
    case StatementKind::Drop: sql = ddlSql(*d, st, tr); break;
    case StatementKind::Commit: tr.kind = Translation::Kind::Commit; break;
    case StatementKind::Rollback: tr.kind = Translation::Kind::Rollback; break;
    case StatementKind::Savepoint:
        tr.kind = Translation::Kind::Savepoint;
        tr.savepoint = st.savepoint;
        break;
    case StatementKind::RollbackTo:
        tr.kind = Translation::Kind::RollbackTo;
        tr.savepoint = st.savepoint;
        break;
    case StatementKind::Block: tr.kind = Translation::Kind::Block; break;
    default: tr.kind = Translation::Kind::Ignored; break;
    }
    tr.sql = sql.toUtf8();
    d->finish();
    return tr;
}

Translation Emitter::translateExpression(const Expr& expr) {
    Translation tr;
    d->start(tr);
    SqlType t;
    const QString sql = QStringLiteral("SELECT ") + d->emitExpr(expr, nullptr, &t);
    tr.kind = Translation::Kind::Query;
    if (t != SqlType::Unknown)
        tr.columnTypes.insert(QStringLiteral("*"), fieldType(t));
    tr.sql = sql.toUtf8();
    d->finish();
    return tr;
}

}  // namespace oracle
