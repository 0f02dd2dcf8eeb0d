#include "platform/db/oracle/Emitter.h"

#include <QHash>
#include <QSet>
#include <QStringBuilder>

#include <sqlite3.h>

#include "platform/db/oracle/EmitterFunctions.h"
#include "platform/db/oracle/EmitterTypes.h"
#include "platform/db/oracle/OracleError.h"

namespace oracle {

namespace {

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

// The text is put together with QStringBuilder's % where a statement's pieces meet, so each
// piece is copied once into a result of its final size.
QString call(const char* fn, const QString& args) {
    return QLatin1String(fn) % QLatin1Char('(') % args % QLatin1Char(')');
}

bool looksLikeDateMask(const QString& mask) {
    const QString m = mask.toUpper();
    for (const char* k : {"YY", "RR", "MM", "DD", "MON", "HH", "MI", "SS", "DAY", "DY"})
        if (m.contains(QLatin1String(k)))
            return true;
    return false;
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
        // Plain names are ASCII: the keyword check reads them from a buffer on the stack.
        char ascii[64];
        if (name.size() <= qsizetype(sizeof ascii)) {
            for (qsizetype i = 0; i < name.size(); ++i)
                ascii[i] = char(name[i].unicode());
            plain = !sqlite3_keyword_check(ascii, int(name.size()));
        } else {
            const QByteArray u = name.toLatin1();
            plain = !sqlite3_keyword_check(u.constData(), int(u.size()));
        }
    }
    if (plain)
        return name;
    QString r = name;
    r.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// The emitter writes a statement's SQLite text in one walk of its tree. It works in two passes
// of separate concerns: the type inference (EmitterTypes.h) says what each name refers to and
// which type each operand has, from the tree and the schema; this file writes the text from
// those answers, asking for an operand's type when the text depends on it (conversions, date
// arithmetic, the date or number form of a function). The text concerns live in routines of
// their own: names (emitName), expressions (emitInner with one routine per kind: chains,
// comparisons, functions from the table in EmitterFunctions.h), the passes of one query block
// (core: ROWNUM limits, (+) join planning, the select list, the rest) and DDL with its
// constraints (after Impl). Nothing recurses once per term of a chain: chains are wide nodes
// (see SqlTree.h), so the walk's depth is the statement's nesting, which the parser bounds.
// SQLite's limit on the depth of one expression (SQLITE_MAX_EXPR_DEPTH as built here).
constexpr int kMaxNestedCalls = 1000;

struct Emitter::Impl {
    Impl(sqlite3* db, const QString& text, VariableLookup lookup) : source(text), types(db, text, std::move(lookup)) {}

    Translation* out = nullptr;
    QString source;
    TypeInference types;
    QHash<QString, int> bindIndex;
    QSet<QString> sequencesSeen;
    QSet<QString> nulled;  // ROLLUP: grouping expressions shown as NULL at this level
    const Scope* orderScope_ = nullptr;

    // Each statement starts with no binds, sequences or scopes of the one before.
    void start(Translation& tr) {
        out = &tr;
        bindIndex.clear();
        sequencesSeen.clear();
        types.reset();
    }

    void finish() {
        out = nullptr;
        orderScope_ = nullptr;
        types.reset();
    }

    // A bind taken as a number has a parameter of its own, apart from its other uses: its
    // value is converted as it is bound (see Translation::numericBinds).
    QString bind(const QString& key, bool numeric = false) {
        const QString slot = numeric ? QLatin1Char('#') + key : key;
        auto it = bindIndex.constFind(slot);
        int index;
        if (it == bindIndex.constEnd()) {
            out->binds.push_back(key);
            out->numericBinds.push_back(numeric);
            index = int(out->binds.size());
            bindIndex.insert(slot, index);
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

    SqlType typeOf(const Expr& e, const Scope* scope) { return types.of(e, scope); }

    // ---- names ----

    QString emitName(const Expr& e, const Scope* scope) {
        const QStringList& p = e.name.parts;
        const NameRef ref = types.resolve(e, scope);
        switch (ref.kind) {
        case NameRef::Kind::Pseudo: return pseudo(p[0], e.pos);
        case NameRef::Kind::Variable: return bind(p.size() == 1 ? p[0] : p.join(QLatin1Char('.')));
        case NameRef::Kind::Routine: return routineName(e.name) + QStringLiteral("()");
        case NameRef::Kind::Column: break;
        }
        if (p.size() == 3)
            return sqliteIdentifier(databaseOf(p[0])) % QLatin1Char('.') % sqliteIdentifier(p[1]) % QLatin1Char('.') %
                   sqliteIdentifier(p[2]);
        if (p.size() == 2)
            return sqliteIdentifier(p[0]) % QLatin1Char('.') % sqliteIdentifier(p[1]);
        return sqliteIdentifier(p[0]);
    }

    QString routineName(const Name& n) {
        if (out)
            out->sideEffects = true;  // a server routine may write
        return sqliteIdentifier(n.parts.join(QLatin1Char('.')));
    }

    QString pseudo(const QString& n, int pos) {
        if (n == QLatin1String("SYSDATE") || n == QLatin1String("CURRENT_DATE"))
            return QStringLiteral("ora_sysdate()");
        if (n == QLatin1String("SYSTIMESTAMP") || n == QLatin1String("CURRENT_TIMESTAMP"))
            return QStringLiteral("ora_systimestamp()");
        if (n == QLatin1String("USER"))
            return QStringLiteral("ora_user()");
        if (n == QLatin1String("SESSIONTIMEZONE"))
            return QStringLiteral("ora_sessiontimezone()");
        if (n == QLatin1String("UID"))
            return QStringLiteral("0");
        if (n == QLatin1String("ROWNUM"))
            return QStringLiteral("row_number() OVER ()");
        fail(976, QStringLiteral("Specified pseudocolumn or operator not allowed here."), pos);
    }

    // ---- expressions ----

    QString emitList(const std::vector<ExprPtr>& list, size_t from, const Scope* scope) {
        QStringList parts;
        for (size_t i = from; i < list.size(); ++i)
            parts << emitExpr(*list[i], scope);
        return parts.join(QStringLiteral(", "));
    }

    // Oracle compares text with a number by converting the text, and fails on non-numbers.
    QString numeric(const Expr& e, const Scope* scope, SqlType other) {
        if (other != SqlType::Number)
            return emitExpr(e, scope);
        if (e.kind == ExprKind::Bind)
            return numericBind(e, scope);
        const QString s = emitExpr(e, scope);
        return typeOf(e, scope) == SqlType::Text ? call("ora_num", s) : s;
    }

    // A bind taken as a number. SQLite compares a converted value as a number without a call per
    // row; the levels of a ROLLUP match expressions by their text, so there it keeps its call.
    QString numericBind(const Expr& e, const Scope* scope) {
        if (!nulled.isEmpty())
            return call("ora_num", emitExpr(e, scope));
        return bind(QLatin1Char(':') + e.text, true);
    }

    QString emitExpr(const Expr& e, const Scope* scope) {
        QString s = emitInner(e, scope);
        if (!nulled.isEmpty() && nulled.contains(s))
            return QStringLiteral("NULL");
        return s;
    }

    QString emitInner(const Expr& e, const Scope* scope) {
        switch (e.kind) {
        case ExprKind::Number: return e.text;
        case ExprKind::String: return quoteString(e.text);
        case ExprKind::Null: return QStringLiteral("NULL");
        case ExprKind::Bind: return bind(QLatin1Char(':') + e.text);
        case ExprKind::Column: return emitName(e, scope);
        case ExprKind::Star: fail(936, QStringLiteral("missing expression"), e.pos);
        case ExprKind::Unary: return QLatin1Char('(') % e.text % emitExpr(*e.args[0], scope) % QLatin1Char(')');
        case ExprKind::Prior: fail(976, QStringLiteral("Specified pseudocolumn or operator not allowed here."), e.pos);
        case ExprKind::Not: return QLatin1String("(NOT ") % emitExpr(*e.args[0], scope) % QLatin1Char(')');
        case ExprKind::And:
        case ExprKind::Or: {
            // Flat and left-associative, as written: one pair of parentheses around the chain.
            const QString op = e.kind == ExprKind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
            QString s = QStringLiteral("(");
            for (size_t i = 0; i < e.args.size(); ++i) {
                if (i)
                    s += op;
                s += emitExpr(*e.args[i], scope);
            }
            return s + QLatin1Char(')');
        }
        case ExprKind::Concat: return concat(e, scope);
        case ExprKind::Arith: return arith(e, scope);
        case ExprKind::Binary: return binary(e, scope);
        case ExprKind::Function: return function(e, scope);
        case ExprKind::Case: {
            QString s = QStringLiteral("CASE");
            size_t i = 0;
            if (e.caseHasOperand)
                s += QLatin1Char(' ') + emitExpr(*e.args[i++], scope);
            const size_t pairsEnd = e.args.size() - (e.caseHasElse ? 1 : 0);
            for (; i + 1 < pairsEnd + 1 && i < pairsEnd; i += 2) {
                s += QStringLiteral(" WHEN ") + emitExpr(*e.args[i], scope);
                s += QStringLiteral(" THEN ") + emitExpr(*e.args[i + 1], scope);
            }
            if (e.caseHasElse)
                s += QStringLiteral(" ELSE ") + emitExpr(*e.args.back(), scope);
            return s + QStringLiteral(" END");
        }
        case ExprKind::Subquery: return QLatin1Char('(') + select(*e.select, scope) + QLatin1Char(')');
        case ExprKind::Exists: return QStringLiteral("EXISTS (") + select(*e.select, scope) + QLatin1Char(')');
        case ExprKind::InList:
        case ExprKind::InSelect:
        case ExprKind::Between:
        case ExprKind::Like:
        case ExprKind::IsNull:
        case ExprKind::Quantified: return predicate(e, scope);
        case ExprKind::Row: return QLatin1Char('(') + emitList(e.args, 0, scope) + QLatin1Char(')');
        case ExprKind::Sequence: {
            QStringList parts = e.name.parts;
            if (parts.size() == 1)
                parts.prepend(QString::fromLatin1(kDefaultSchema));
            const QString name = parts.join(QLatin1Char('.'));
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
            const QString a = emitExpr(*e.args[0], scope);
            switch (typeOf(e, scope)) {
            case SqlType::Date:
                return typeOf(*e.args[0], scope) == SqlType::Text
                           ? QStringLiteral("ora_to_date(") + a + QStringLiteral(", NULL, NULL)")
                           : a;
            case SqlType::Text: return QStringLiteral("ora_to_char_num(") + a + QStringLiteral(", NULL, NULL)");
            default: return QStringLiteral("ora_num(") + a + QLatin1Char(')');
            }
        }
        case ExprKind::Extract: {
            const QString a = emitExpr(*e.args[0], scope);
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

    static QString dateAsText(const QString& s) {
        return QStringLiteral("ora_to_char_date(") + s + QStringLiteral(", NULL, NULL)");
    }

    QString concatPiece(const Expr& a, const Scope* scope) {
        const QString s = emitExpr(a, scope);
        return typeOf(a, scope) == SqlType::Date ? dateAsText(s) : s;
    }

    QString concat(const Expr& e, const Scope* scope) {
        QStringList parts;
        for (const auto& a : e.args)
            parts << concatPiece(*a, scope);
        return concatenation(parts);
    }

    // A run of "+", "-" and "||" terms, or of "*" and "/" terms, folded left to right in one
    // loop: the type of the result so far (TypeInference::arithmeticStep) decides how the next
    // step is written. Text and bind operands are converted as Oracle converts them, the result
    // so far too when it is text. Division is ora_div (real division, ORA-01476 on zero), which
    // takes the result so far as an argument.
    QString arith(const Expr& e, const Scope* scope) {
        auto operand = [&](const Expr& a) {
            if (a.kind == ExprKind::Bind)
                return numericBind(a, scope);
            const QString s = emitExpr(a, scope);
            return typeOf(a, scope) == SqlType::Text ? call("ora_num", s) : s;
        };
        auto isConcat = [&](size_t i) {
            return i >= 1 && i < e.args.size() && e.ops[int(i - 1)] == QLatin1String("||");
        };
        SqlType acc = TypeInference::arithmeticStart(e, typeOf(*e.args[0], scope));
        QString s = isConcat(1) ? concatPiece(*e.args[0], scope) : operand(*e.args[0]);
        size_t i = 1;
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
                QStringList parts{acc == SqlType::Date ? dateAsText(s) : s};
                for (; isConcat(i); ++i)
                    parts << concatPiece(*e.args[i], scope);
                s = concatenation(parts);
                deeper();
                acc = SqlType::Text;
                grouped = true;
                continue;
            }
            if (acc == SqlType::Text)
                s = QStringLiteral("ora_num(") + s + QLatin1Char(')');
            const Expr& right = *e.args[i];
            const QString r = operand(right);
            acc = TypeInference::arithmeticStep(acc, op, typeOf(right, scope));
            ++i;
            if (op == QLatin1String("/")) {
                s = QStringLiteral("ora_div(") + s + QStringLiteral(", ") + r + QLatin1Char(')');
                grouped = true;
                deeper();
                continue;
            }
            s += QLatin1Char(' ') + op + QLatin1Char(' ') + r;
            grouped = false;
        }
        return grouped ? s : QLatin1Char('(') + s + QLatin1Char(')');
    }

    // IN, BETWEEN, LIKE, IS NULL and ANY/ALL: Oracle's comparison rules (text against a number
    // converts the text; LIKE is case-sensitive; ANY/ALL over the candidates as EXISTS).
    QString predicate(const Expr& e, const Scope* scope) {
        switch (e.kind) {
        case ExprKind::InList: {
            const Expr& x = *e.args[0];
            QString left = emitExpr(x, scope);
            const SqlType lt = typeOf(x, scope);
            QStringList items;
            for (size_t i = 1; i < e.args.size(); ++i)
                items << numeric(*e.args[i], scope, lt);
            if (lt == SqlType::Text && e.args.size() > 1 && typeOf(*e.args[1], scope) == SqlType::Number)
                left = QStringLiteral("ora_num(") + left + QLatin1Char(')');
            return QLatin1Char('(') + left + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                   items.join(QStringLiteral(", ")) + QStringLiteral("))");
        }
        case ExprKind::InSelect: {
            const QString left = emitExpr(*e.args[0], scope);
            return QLatin1Char('(') + left + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                   select(*e.select, scope) + QStringLiteral("))");
        }
        case ExprKind::Between: {
            const Expr &x = *e.args[0], &low = *e.args[1], &high = *e.args[2];
            QString xs = emitExpr(x, scope);
            const SqlType a = typeOf(x, scope);
            const QString lo = numeric(low, scope, a);
            const QString hi = numeric(high, scope, a);
            if (a == SqlType::Text && typeOf(low, scope) == SqlType::Number)
                xs = QStringLiteral("ora_num(") + xs + QLatin1Char(')');
            return QLatin1Char('(') + xs + (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) +
                   lo + QStringLiteral(" AND ") + hi + QLatin1Char(')');
        }
        case ExprKind::Like: {
            // Oracle's LIKE is case-sensitive; SQLite's is not unless told per connection,
            // so the comparison goes through Oracle's own.
            QString s = QStringLiteral("ora_like(") + emitExpr(*e.args[0], scope) + QStringLiteral(", ") +
                        emitExpr(*e.args[1], scope);
            if (e.args.size() > 2)
                s += QStringLiteral(", ") + emitExpr(*e.args[2], scope);
            s += QLatin1Char(')');
            return e.negated ? QStringLiteral("(NOT ") + s + QLatin1Char(')') : s;
        }
        case ExprKind::IsNull:
            return QLatin1Char('(') + emitExpr(*e.args[0], scope) +
                   (e.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
        case ExprKind::Quantified: {
            const QString left = emitExpr(*e.args[0], scope);
            // x op ANY (...) / x op ALL (...) as EXISTS over the candidates.
            QString candidates;
            if (e.select) {
                candidates = select(*e.select, scope);
            } else {
                QStringList rows;
                for (size_t i = 1; i < e.args.size(); ++i)
                    rows << QStringLiteral("SELECT ") + emitExpr(*e.args[i], scope);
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

    // A comparison (arithmetic chains are Arith nodes): a side compared with a number is
    // converted when it is text or a bind.
    QString binary(const Expr& e, const Scope* scope) {
        const Expr &a = *e.args[0], &b = *e.args[1];
        const SqlType lt = typeOf(a, scope), rt = typeOf(b, scope);
        const QString l = numeric(a, scope, rt);
        const QString r = numeric(b, scope, lt);
        return QLatin1Char('(') % l % QLatin1Char(' ') % e.text % QLatin1Char(' ') % r % QLatin1Char(')');
    }

    // A function call: a built-in of the table in EmitterFunctions.h as its form says, any
    // other name as a server routine.
    QString function(const Expr& e, const Scope* scope) {
        const Name& n = e.name;
        const BuiltinFunction* f = n.parts.size() == 1 && n.link.isEmpty() ? builtinFunction(n.parts[0]) : nullptr;
        const int argc = int(e.args.size());
        auto args = [&]() { return emitList(e.args, 0, scope); };
        auto argType = [&](int i) { return i < argc ? typeOf(*e.args[size_t(i)], scope) : SqlType::Unknown; };
        if (!f || f->form == BuiltinFunction::Form::Aggregate || f->form == BuiltinFunction::Form::Analytic) {
            if (f)
                return aggregate(e, *f, scope);
            const QString a = args();
            return routineName(n) + QLatin1Char('(') + a + QLatin1Char(')');
        }
        if (e.over)
            fail(30483, QStringLiteral("window  functions are not allowed here"), e.pos);
        if (e.star || e.distinct)
            fail(936, QStringLiteral("missing expression"), e.pos);
        if (argc < f->minArgs || argc > f->maxArgs)
            fail(909, QStringLiteral("invalid number of arguments"), e.pos);
        auto padded = [&](int count) {
            QString a = args();
            for (int i = argc; i < count; ++i)
                a += a.isEmpty() ? QStringLiteral("NULL") : QStringLiteral(", NULL");
            return a;
        };
        const QString name = n.parts[0];
        if (f->form == BuiltinFunction::Form::Plain) {
            const QString a = args();
            if (argc == 1 && (name == QLatin1String("GREATEST") || name == QLatin1String("LEAST")))
                return QLatin1Char('(') + a + QLatin1Char(')');
            return call(f->sqlite, a);
        }
        if (name == QLatin1String("NVL") || name == QLatin1String("NULLIF"))
            return call(f->sqlite, args());
        if (name == QLatin1String("COALESCE")) {
            const QString a = args();
            return argc == 1 ? QLatin1Char('(') + a + QLatin1Char(')') : call(f->sqlite, a);
        }
        if (name == QLatin1String("NVL2")) {
            const QString a = emitExpr(*e.args[0], scope), b = emitExpr(*e.args[1], scope),
                          c = emitExpr(*e.args[2], scope);
            return QStringLiteral("(CASE WHEN ") + a + QStringLiteral(" IS NOT NULL THEN ") + b +
                   QStringLiteral(" ELSE ") + c + QStringLiteral(" END)");
        }
        if (name == QLatin1String("DECODE")) {
            const Expr& x = *e.args[0];
            const QString xs = emitExpr(x, scope);
            const SqlType t0 = typeOf(x, scope);
            QString s = QStringLiteral("(CASE");
            int i = 1;
            // DECODE matches NULL with NULL, which IS does and = does not. Only text is
            // converted here, binds keep their value.
            for (; i + 1 < argc; i += 2) {
                const Expr& match = *e.args[size_t(i)];
                const QString sv = emitExpr(match, scope);
                const QString rv = emitExpr(*e.args[size_t(i + 1)], scope);
                const SqlType ts = typeOf(match, scope);
                s += QStringLiteral(" WHEN ") + textAsNumber(xs, t0, ts) + QStringLiteral(" IS ") +
                     textAsNumber(sv, ts, t0) + QStringLiteral(" THEN ") + rv;
            }
            if (i < argc)
                s += QStringLiteral(" ELSE ") + emitExpr(*e.args[size_t(i)], scope);
            return s + QStringLiteral(" END)");
        }
        if (name == QLatin1String("TRUNC") || name == QLatin1String("ROUND")) {
            const QString a = padded(2);
            const bool date = typeOf(e, scope) == SqlType::Date;
            if (name == QLatin1String("TRUNC"))
                return call(date ? "ora_trunc_date" : "ora_trunc", a);
            return call(date ? "ora_round_date" : "ora_round", a);
        }
        if (name == QLatin1String("TO_CHAR")) {
            const QString a = padded(3);
            const SqlType t0 = argType(0);
            bool date = t0 == SqlType::Date;
            if (t0 == SqlType::Unknown && argc >= 2 && e.args[1]->kind == ExprKind::String)
                date = looksLikeDateMask(e.args[1]->text);
            if (t0 == SqlType::Text && argc == 1)
                return call("ora_text", a.section(QLatin1Char(','), 0, 0));
            return call(date ? "ora_to_char_date" : "ora_to_char_num", a);
        }
        if (name == QLatin1String("TO_DATE") || name == QLatin1String("TO_TIMESTAMP")) {
            const QString a = padded(3);
            if (argType(0) == SqlType::Date && argc == 1)
                return a.section(QLatin1Char(','), 0, 0);
            return call(f->sqlite, a);
        }
        if (name == QLatin1String("TO_NUMBER"))
            return call(f->sqlite, padded(3));
        if (name == QLatin1String("TRIM")) {
            QString a = args();
            const QString side = e.text.isEmpty() ? QStringLiteral("BOTH") : e.text;
            if (argc == 1)
                a += QStringLiteral(", NULL");
            return QStringLiteral("ora_trim(") + quoteString(side) + QStringLiteral(", ") + a + QLatin1Char(')');
        }
        fail(904, QStringLiteral("\"%1\": invalid identifier").arg(name), e.pos);  // a row of the table without text
    }

    static QString textAsNumber(const QString& s, SqlType t, SqlType other) {
        if (other == SqlType::Number && t == SqlType::Text)
            return QStringLiteral("ora_num(") + s + QLatin1Char(')');
        return s;
    }

    // Aggregates and analytic functions keep SQLite's own implementation; SUM and AVG answer
    // Oracle's NUMBER, and an analytic function needs its OVER clause.
    QString aggregate(const Expr& e, const BuiltinFunction& f, const Scope* scope) {
        QString s = QLatin1String(f.sqlite) + QLatin1Char('(');
        if (e.star)
            s += QLatin1Char('*');
        else {
            if (e.distinct)
                s += QStringLiteral("DISTINCT ");
            s += emitList(e.args, 0, scope);
        }
        s += QLatin1Char(')');
        const QString name = e.name.parts[0];
        const bool number = name == QLatin1String("AVG") || name == QLatin1String("SUM");
        if (number)
            s = QStringLiteral("ora_number(") + s + QLatin1Char(')');
        if (e.over) {
            QString o = QStringLiteral(" OVER (");
            if (!e.partition.empty())
                o += QStringLiteral("PARTITION BY ") + emitList(e.partition, 0, scope);
            if (!e.order.empty())
                o += (e.partition.empty() ? QString() : QStringLiteral(" ")) + orderList(e.order, scope);
            o += QLatin1Char(')');
            if (number)
                s.insert(s.size() - 1, o);
            else
                s += o;
        } else if (f.form == BuiltinFunction::Form::Analytic) {
            fail(30484, QStringLiteral("missing OVER clause for this function"), e.pos);
        }
        return s;
    }

    // Oracle puts NULLs last ascending and first descending, SQLite the other way round. SQLite
    // walks an index for a NULLS clause on the first key only; a later column's is written as
    // a key of its own ("x IS NULL" before x), which SQLite drops for a NOT NULL column and an
    // index on that expression serves, so that ORDER BY a, b can still walk an index on (a, b).
    QString orderList(const std::vector<OrderItem>& items, const Scope* scope) {
        QStringList parts;
        for (size_t i = 0; i < items.size(); ++i) {
            const OrderItem& o = items[i];
            const QString e = emitExpr(*o.expr, scope);
            const QString direction = o.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
            const bool nullsFirst = o.nulls == 1 || (o.nulls == 0 && o.descending);
            if (i > 0 && o.expr->kind == ExprKind::Column && nullsFirst == o.descending) {
                parts << QLatin1Char('(') + e + QStringLiteral(" IS NULL)") + direction << e + direction;
                continue;
            }
            parts << e + direction + (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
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
                    (p.size() == 1 && types.tableColumn(t, p[0], &ty))) {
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

    QString tableSql(const TableRef& t, const Scope& scope) {
        QString s;
        if (t.derived)
            s = QLatin1Char('(') + select(*t.derived, scope.parent) + QLatin1Char(')');
        else
            s = tableName(t.table);
        if (!t.alias.isEmpty())
            s += QStringLiteral(" AS ") + sqliteIdentifier(t.alias);
        return s;
    }

    QString select(const Select& s, const Scope* parent) {
        if (!s.compound.empty() || !s.orderBy.empty() || s.rollup)
            return compound(s, parent);
        return core(s, parent, nullptr);
    }

    QString compound(const Select& s, const Scope* parent) {
        QString limit;
        QString sql = core(s, parent, &limit);
        for (const auto& [op, part] : s.compound) {
            QString partLimit;
            QString p = core(*part, parent, &partLimit);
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
                sql += QLatin1Char(' ') + orderList(s.orderBy, orderScope_);
            } else {
                // A compound orders by its result columns: by name or by position.
                const QStringList& firstNames = types.query(s, parent).names;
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
        return sql;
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
                const QString bound = emitExpr(*c.args[left ? 1 : 0], &scope);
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
                       std::vector<bool>& usedInWhere, const Scope& scope) {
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
                    QString item = tableSql(t, scope);
                    if (from.isEmpty()) {
                        if (outer)
                            fail(1417, QStringLiteral("a table may be outer joined to at most one other table"),
                                 t.table.pos);
                        from = item;
                    } else if (outer) {
                        QStringList on;
                        for (size_t c : onOf[i])
                            on << emitExpr(*where[c], &scope);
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
                            from += QStringLiteral(" ON ") + emitExpr(*t.on, &scope);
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

    // The select list: each item's SQLite text under the result name Oracle gives it (see
    // TypeInference::query), so results arrive named as on Oracle.
    QStringList selectList(const Select& s, const Scope& scope, const QStringList& resultNames) {
        QStringList items;
        for (size_t i = 0; i < s.items.size(); ++i) {
            const SelectItem& item = s.items[i];
            if (item.expr->kind == ExprKind::Star) {
                if (item.expr->name.parts.isEmpty())
                    items << QStringLiteral("*");
                else
                    items << tableName(item.expr->name) + QStringLiteral(".*");
                continue;
            }
            const QString& name = resultNames[int(i)];
            if (!item.alias.isEmpty() ? item.aliasQuoted : item.expr->kind == ExprKind::Column && item.expr->quoted)
                out->quotedNames.insert(name);
            items << emitExpr(*item.expr, &scope) + QStringLiteral(" AS ") + sqliteIdentifier(name);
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
    QString core(const Select& s, const Scope* parent, QString* limitOut) {
        const bool dual = s.from.size() == 1 && isDual(s.from[0]);
        const Scope& scope = types.scopeOf(s, parent);
        std::vector<const Expr*> where;
        conjuncts(s.where.get(), where);
        std::vector<bool> usedInWhere(where.size(), true);
        QString limit = rownumLimit(where, usedInWhere, scope);
        QString from = fromClause(s, dual, where, usedInWhere, scope);
        const QStringList& resultNames = types.query(s, parent).names;
        const QStringList items = selectList(s, scope, resultNames);

        QStringList whereParts;
        for (size_t i = 0; i < where.size(); ++i)
            if (usedInWhere[i])
                whereParts << emitExpr(*where[i], &scope);
        QString tail;
        if (!whereParts.isEmpty())
            tail = QLatin1String(" WHERE ") % whereParts.join(QLatin1String(" AND "));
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
        for (const auto& g : s.groupBy)
            groupExprs << emitExpr(*g, &scope);
        if (s.having)
            having = QStringLiteral(" HAVING ") + emitExpr(*s.having, &scope);
        orderScope_ = &scope;
        const QString head = QStringLiteral("SELECT ") + (s.distinct ? QStringLiteral("DISTINCT ") : QString());
        const QString fromSql = from.isEmpty() ? QString() : QString(QLatin1String(" FROM ") % from);
        if (limitOut)
            *limitOut = limit;

        if (!s.rollup) {
            if (!groupExprs.isEmpty())
                groupBy = QStringLiteral(" GROUP BY ") + groupExprs.join(QStringLiteral(", "));
            QString sql = head % items.join(QLatin1String(", ")) % fromSql % tail % groupBy % having;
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
                levelItems << emitExpr(*item.expr, &scope) + QStringLiteral(" AS ") +
                                  sqliteIdentifier(resultNames[idx++]);
            }
            QString having2;
            if (s.having)
                having2 = QStringLiteral(" HAVING ") + emitExpr(*s.having, &scope);
            nulled.clear();
            QString lv = head + levelItems.join(QStringLiteral(", ")) + fromSql + tail;
            if (level > 0)
                lv += QStringLiteral(" GROUP BY ") + groupExprs.mid(0, level).join(QStringLiteral(", "));
            lv += having2;
            levels << lv;
        }
        return QStringLiteral("SELECT * FROM (") + levels.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')');
    }
};

Emitter::Emitter(sqlite3* db, const QString& source, VariableLookup variables)
    : d(std::make_unique<Impl>(db, source, std::move(variables))) {}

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
    if (c.defaultValue)
        s += QStringLiteral(" DEFAULT (") + d.emitExpr(*c.defaultValue, nullptr) + QLatin1Char(')');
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
        // The values of an INSERT are written without its table in scope.
        sql = QStringLiteral("INSERT INTO ") + tableName(st.table);
        if (!st.columns.isEmpty()) {
            QStringList cols;
            for (const auto& c : st.columns)
                cols << sqliteIdentifier(c);
            sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (st.select) {
            sql += QLatin1Char(' ') + d.select(*st.select, nullptr);
        } else {
            QStringList values;
            for (const auto& v : st.values)
                values << d.emitExpr(*v, nullptr);
            sql += QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        break;
    }
    case StatementKind::Update: {
        tr.kind = Translation::Kind::Dml;
        tr.dml = DmlKind::Update;
        tr.tableSchema = schemaOf(st.table);
        tr.table = st.table.last();
        const Scope* scope = d.types.tableScope(st.table, st.alias);
        sql = QStringLiteral("UPDATE ") + tableName(st.table);
        if (!st.alias.isEmpty())
            sql += QStringLiteral(" AS ") + sqliteIdentifier(st.alias);
        QStringList sets;
        for (const auto& a : st.sets) {
            QString target;
            if (a.columns.size() == 1) {
                target = sqliteIdentifier(a.columns[0]);
            } else {
                QStringList cols;
                for (const auto& c : a.columns)
                    cols << sqliteIdentifier(c);
                target = QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            sets << target + QStringLiteral(" = ") + d.emitExpr(*a.value, scope);
        }
        sql += QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
        if (st.where)
            sql += QStringLiteral(" WHERE ") + d.emitExpr(*st.where, scope);
        break;
    }
    case StatementKind::Delete: {
        tr.kind = Translation::Kind::Dml;
        tr.dml = DmlKind::Delete;
        tr.tableSchema = schemaOf(st.table);
        tr.table = st.table.last();
        const Scope* scope = d.types.tableScope(st.table, st.alias);
        sql = QStringLiteral("DELETE FROM ") + tableName(st.table);
        if (!st.alias.isEmpty())
            sql += QStringLiteral(" AS ") + sqliteIdentifier(st.alias);
        if (st.where)
            sql += QStringLiteral(" WHERE ") + d.emitExpr(*st.where, scope);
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
        sql = QStringLiteral("CREATE TABLE ") + tableName(st.table) + QStringLiteral(" (") +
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
            parts << QStringLiteral("ALTER TABLE ") + tableName(st.table) + QStringLiteral(" ADD COLUMN ") +
                         emitColumnDef(d, c, own);
        sql = parts.join(QStringLiteral("; "));
        break;
    }
    case StatementKind::CreateIndex: {
        tr.kind = Translation::Kind::Ddl;
        const Scope* scope = d.types.tableScope(st.table, QString());
        // An index lives in its table's database: qualified by the table's schema.
        const QString schema = schemaOf(st.table);
        QString index = sqliteIdentifier(st.target.last());
        if (!schema.isEmpty())
            index = sqliteIdentifier(databaseOf(schema)) + QLatin1Char('.') + index;
        QStringList cols;
        for (const auto& v : st.values)
            cols << d.emitExpr(*v, scope);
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
        const QueryColumns& columns = d.types.query(*st.select, nullptr);
        const QHash<QString, SqlType>& types = columns.types;
        const QStringList& names = columns.names;
        const QString body = d.select(*st.select, nullptr);
        sql = QStringLiteral("CREATE VIEW ") + tableName(st.table) + cols + QStringLiteral(" AS ") + body;
        if (st.orReplace)
            sql = QStringLiteral("DROP VIEW IF EXISTS ") + tableName(st.table) + QStringLiteral("; ") + sql;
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
            sql = QStringLiteral("DROP ") + st.objectKind + QLatin1Char(' ') + tableName(st.table);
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
            const QHash<QString, SqlType>& types = d->types.query(*st.select, nullptr).types;
            for (auto it = types.begin(); it != types.end(); ++it)
                if (it.value() != SqlType::Unknown)
                    tr.columnTypes.insert(it.key(), fieldType(it.value()));
            sql = d->select(*st.select, nullptr);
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
    tr.sqlText = std::move(sql);
    d->finish();
    return tr;
}

Translation Emitter::translateExpression(const Expr& expr) {
    Translation tr;
    d->start(tr);
    const QString sql = QStringLiteral("SELECT ") + d->emitExpr(expr, nullptr);
    const SqlType t = d->types.of(expr, nullptr);
    tr.kind = Translation::Kind::Query;
    if (t != SqlType::Unknown)
        tr.columnTypes.insert(QStringLiteral("*"), fieldType(t));
    tr.sql = sql.toUtf8();
    d->finish();
    return tr;
}

}  // namespace oracle
