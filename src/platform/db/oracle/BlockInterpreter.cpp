/*
 * Compiles the syntax tree of a PL/SQL block into SQLite translations, then runs the block by
 * walking the same tree. The compiler tracks declared names so that the emitter can tell variables
 * from columns, and files each translation under the address of its tree node. The runtime looks
 * translations up by that address and keeps variables in a stack of frames, so the tree must stay
 * alive and in place. EXIT, RETURN and Oracle errors travel as C++ exceptions, and a savepoint
 * around the block lets its uncommitted work be undone as one.
 */
#include "platform/db/oracle/BlockInterpreter.h"

#include <vector>

#include <QSet>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "platform/db/oracle/Emitter.h"
#include "platform/db/oracle/Interrupt.h"
#include "platform/db/oracle/OracleCursor.h"
#include "platform/db/oracle/OracleError.h"
#include "platform/db/oracle/OracleFormat.h"
#include "platform/db/oracle/PackageRegistry.h"
#include "platform/db/oracle/SqlTree.h"
#include "platform/db/oracle/StatementRunner.h"

namespace oracle {

namespace {

// A user-declared exception raised by RAISE name.
class UserException : public EDatabaseError {
public:
    // All user exceptions share code 6510, so handlers tell them apart by name. One that nobody
    // handles leaves as an ordinary EDatabaseError.
    explicit UserException(const QString& n)
        : EDatabaseError(oraText(6510, QStringLiteral("PL/SQL: unhandled user-defined exception")), 6510), name(n) {}
    QString name;
};

// These two do not derive from EDatabaseError, so a block's handlers, WHEN OTHERS included, do not
// catch an EXIT or RETURN.
struct ExitLoop {};
struct ReturnFromBlock {};

// Gives the positive Oracle code of a predefined exception, or -1 for other names; callers test
// for >= 0 to tell the two apart.
int handlerCode(const QString& name) {
    static const QHash<QString, int> codes{
        {QStringLiteral("NO_DATA_FOUND"), 1403},  {QStringLiteral("TOO_MANY_ROWS"), 1422},
        {QStringLiteral("DUP_VAL_ON_INDEX"), 1},  {QStringLiteral("ZERO_DIVIDE"), 1476},
        {QStringLiteral("INVALID_NUMBER"), 1722}, {QStringLiteral("VALUE_ERROR"), 6502}};
    return codes.value(name, -1);
}

// The scopes of declared names during compilation.
struct CompileScope {
    std::vector<QSet<QString>> names;    // variables, "SQLCODE"/"SQLERRM" in handlers
    std::vector<QSet<QString>> records;  // FOR loop records

    // A single name is found when it is a variable, a two-part name when its first part is a loop
    // record: inside FOR R IN (...), R.ID is found and R alone is not. The column part is not
    // checked.
    bool lookup(const QStringList& parts) const {
        if (parts.size() == 1) {
            for (const auto& s : names)
                if (s.contains(parts[0]))
                    return true;
            for (const auto& s : records)
                if (s.contains(parts[0]))
                    return false;
            return false;
        }
        if (parts.size() == 2)
            for (const auto& s : records)
                if (s.contains(parts[0]))
                    return true;
        return false;
    }
};

struct Compiler {
    sqlite3* db;
    // This and out refer to members of the BlockProgram being built, which must outlive the
    // compiler.
    const QString& source;
    QHash<const void*, Translation>& out;
    CompileScope scope;

    // The closure reads scope at the time of the call, so an emitter sees the names declared up to
    // that point. It holds this and must not outlive the compiler.
    Emitter::VariableLookup lookup() {
        return [this](const QStringList& parts) { return scope.lookup(parts); };
    }
    // Optional parts, such as a missing initialiser or an EXIT without WHEN, come in as null and
    // get no entry; the runtime tests for them before it evaluates.
    void expr(const Expr* e) {
        if (!e)
            return;
        Emitter em(db, source, lookup());
        Translation t = em.translateExpression(*e);
        t.sqlText = QString::fromUtf8(t.sql);
        out.insert(e, std::move(t));
    }
    void sql(const Statement& st) {
        Emitter em(db, source, lookup());
        Translation t = em.translate(st);
        t.sqlText = QString::fromUtf8(t.sql);
        out.insert(&st, std::move(t));
    }
    void block(const Block& b) {
        scope.names.emplace_back();
        scope.records.emplace_back();
        for (const auto& d : b.declarations) {
            // The initialiser is compiled before its own name is added, so it sees earlier
            // declarations only: with X := 1, Y := X + 1 finds X. The runtime fills its frame in
            // the same order.
            expr(d.init.get());
            if (!d.exception)
                scope.names.back().insert(d.name);
        }
        statements(b.body);
        for (const auto& h : b.handlers) {
            // Mirrors the extra frame that the runtime pushes for a handler, so both names resolve
            // only there.
            scope.names.emplace_back(QSet<QString>{QStringLiteral("SQLCODE"), QStringLiteral("SQLERRM")});
            statements(h.body);
            scope.names.pop_back();
        }
        scope.names.pop_back();
        scope.records.pop_back();
    }
    void statements(const std::vector<StatementPtr>& list) {
        for (const auto& s : list)
            statement(*s);
    }
    void statement(const Statement& st) {
        switch (st.kind) {
        case StatementKind::Select:
        case StatementKind::Insert:
        case StatementKind::Update:
        case StatementKind::Delete: sql(st); break;
        case StatementKind::Block: block(*st.block); break;
        case StatementKind::Assign: expr(st.value.get()); break;
        case StatementKind::If:
            for (const auto& c : st.args)
                expr(c.get());
            for (const auto& b : st.branches)
                statements(b);
            break;
        case StatementKind::Call: {
            const Expr& f = *st.value;
            const QString name = st.target.joined();
            // These two are carried out by the runtime itself, so just their arguments are
            // translated. A call to another routine is translated whole and later evaluated as an
            // SQL expression.
            if (name == QLatin1String("RAISE_APPLICATION_ERROR") || name == QLatin1String("DBMS_OUTPUT.PUT_LINE")) {
                for (const auto& a : f.args)
                    expr(a.get());
            } else {
                expr(&f);
            }
            break;
        }
        case StatementKind::ForQuery: {
            Statement select(StatementKind::Select);
            // the query is translated as a statement of its own, owned by the FOR
            Emitter em(db, source, lookup());
            Statement probe(StatementKind::Select);
            probe.select.reset(const_cast<Select*>(st.select.get()));
            Translation t = em.translate(probe);
            probe.select.release();
            t.sqlText = QString::fromUtf8(t.sql);
            // Filed under the FOR statement, which is the key the runtime's ForQuery case looks
            // up.
            out.insert(&st, std::move(t));
            // Added after the query is translated, so the query cannot refer to its own loop
            // record.
            scope.records.back().insert(st.loopVar);
            statements(st.branches[0]);
            break;
        }
        case StatementKind::ForRange:
            // The bounds are compiled before the loop variable is in scope, so a variable of the
            // same name in them means the outer one.
            expr(st.low.get());
            expr(st.high.get());
            scope.names.push_back({st.loopVar});
            statements(st.branches[0]);
            scope.names.pop_back();
            break;
        case StatementKind::Loop: statements(st.branches[0]); break;
        case StatementKind::While:
            expr(st.value.get());
            statements(st.branches[0]);
            break;
        case StatementKind::Exit: expr(st.value.get()); break;
        default: break;
        }
    }
};

}  // namespace

struct BlockProgram::Runtime {
    sqlite3* db;
    db::ParamList& params;
    const BlockProgram& program;
    // The innermost frame is last. A loop record is stored flat, one key per column, such as R.ID.
    std::vector<QHash<QString, QVariant>> frames;
    // True when a transaction was already open as the block started; restartSavepoint then has to
    // open a new one after COMMIT or ROLLBACK.
    bool callerTransaction = false;

    // Requires that the compiler has filed this node: a statement kind that runs a translation
    // here must also be handled in Compiler::statement.
    const Translation& tr(const void* key) const { return program.sql_.find(key).value(); }

    VariableValue getter() {
        return [this](const QString& key) { return get(key); };
    }

    // Searches from the innermost frame outwards, so an inner declaration hides an outer one. A
    // key that no frame holds reads as null.
    QVariant get(const QString& key) const {
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            auto v = it->constFind(key);
            if (v != it->constEnd())
                return *v;
        }
        return QVariant();
    }

    // Writes to the innermost frame that already has the key and never creates one, which is how
    // an undeclared target is noticed.
    void set(const QString& key, const QVariant& value) {
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            if (it->contains(key)) {
                it->insert(key, value);
                return;
            }
        }
        raiseOra(6550, QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(key));
    }

    // Values arrive as SQLite holds them; a caller's parameter gets a date as a date.
    void assign(const Name& target, bool isBind, const QVariant& raw, db::FieldType type) {
        // A bind is known by the flag or by a leading colon in its name; the colon is removed
        // before the parameter is looked up.
        if (isBind || target.parts.value(0).startsWith(u':')) {
            QString name = target.parts.value(0);
            if (name.startsWith(u':'))
                name = name.mid(1);
            db::Param* p = findParam(params, name);
            if (!p)
                raiseOra(1008, QStringLiteral("not all variables bound"));
            QVariant v = raw;
            // Either side can mark the value as a date: the type of the expression or that of the
            // caller's parameter. Only numbers are converted, as Julian days: 2451545.0 becomes
            // noon on 1 January 2000. Local variables skip this and keep the raw value.
            const bool date =
                type == db::FieldType::DateTime || p->type == db::FieldType::DateTime || p->type == db::FieldType::Date;
            if (date && (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::LongLong))
                v = dateTimeFromJulian(raw.toDouble());
            p->value = v;
            return;
        }
        set(target.joined(), raw);
    }

    // Runs the translated expression as a query and takes the first column of its first row, in
    // SQLite's raw form; no row gives null. The expression's type is filed under "*" in
    // columnTypes.
    QVariant eval(const Expr& e, db::FieldType* type = nullptr) {
        const Translation& t = tr(&e);
        db::ExecResult r = runTranslation(db, t, params, getter());
        if (type)
            *type = t.columnTypes.value(QStringLiteral("*"), db::FieldType::Unknown);
        auto* c = static_cast<OracleCursor*>(r.cursor.get());
        if (!c->fetch())
            return QVariant();
        return c->rawValue(0);
    }

    // Null counts as false, so IF NULL = 1 goes on to the next condition or to ELSE.
    bool truth(const Expr& e) {
        const QVariant v = eval(e);
        return !v.isNull() && v.toDouble() != 0;
    }

    // COMMIT and ROLLBACK end the whole transaction and ora_block with it, but run still has to
    // release that savepoint at the end. If the caller had a transaction open, BEGIN comes first
    // so that one is still open afterwards. Otherwise the savepoint itself starts a transaction,
    // and releasing it commits.
    void restartSavepoint() {
        if (callerTransaction)
            execPlain(db, "BEGIN");
        execPlain(db, "SAVEPOINT ora_block");
    }

    void block(const Block& b) {
        frames.emplace_back();
        // Initialisers run before the try, so an error in one passes this block's own handlers and
        // goes to the enclosing block, as in PL/SQL.
        for (const auto& d : b.declarations) {
            if (d.exception)
                continue;
            // A variable without initialiser is entered as null, since set only accepts keys that
            // exist.
            frames.back().insert(d.name, d.init ? eval(*d.init) : QVariant());
        }
        try {
            statements(b.body);
        } catch (const EDatabaseError& e) {
            if (b.handlers.empty()) {
                frames.pop_back();
                throw;
            }
            const auto* user = dynamic_cast<const UserException*>(&e);
            const Handler* chosen = nullptr;
            // Handlers are tried in written order and the first match wins. A user exception
            // matches by name, other errors by code: 1403 matches NO_DATA_FOUND. The test for >= 0
            // keeps the -1 of an unknown name from matching an error whose code is -1.
            for (const auto& h : b.handlers) {
                for (const auto& name : h.exceptions) {
                    if (name == QLatin1String("OTHERS") || (user && user->name == name) ||
                        (!user && handlerCode(name) == e.ErrorCode && e.ErrorCode >= 0)) {
                        chosen = &h;
                        break;
                    }
                }
                if (chosen)
                    break;
            }
            if (!chosen) {
                frames.pop_back();
                throw;
            }
            const EDatabaseError current = user ? EDatabaseError(e.Message, e.ErrorCode) : e;
            // The handler's frame lies on top of the block's, so its body still sees the block's
            // variables. The sign is turned: error 1422 reads as SQLCODE -1422.
            frames.push_back({{QStringLiteral("SQLCODE"), QVariant(qlonglong(-e.ErrorCode))},
                              {QStringLiteral("SQLERRM"), e.Message}});
            // This runs outside the try above, so an error raised in a handler is not offered to
            // the same block's handlers again. Whatever leaves the body takes both frames with it,
            // the handler's and the block's.
            try {
                handlerBody(chosen->body, user ? *user : e);
            } catch (...) {
                frames.pop_back();
                frames.pop_back();
                throw;
            }
            frames.pop_back();
        }
        frames.pop_back();
    }

    // A RAISE without a name throws the error being handled once more. A user exception is copied
    // with its type, so that an enclosing block can still match its name; other errors are rebuilt
    // from message and code.
    void handlerBody(const std::vector<StatementPtr>& body, const EDatabaseError& current) {
        for (const auto& s : body) {
            if (s->kind == StatementKind::Raise && s->target.parts.isEmpty()) {
                if (const auto* u = dynamic_cast<const UserException*>(&current))
                    throw UserException(*u);
                throw EDatabaseError(current.Message, current.ErrorCode);
            }
            statement(*s);
        }
    }

    void statements(const std::vector<StatementPtr>& list) {
        for (const auto& s : list)
            statement(*s);
    }

    void selectInto(const Statement& st) {
        const Translation& t = tr(&st);
        db::ExecResult r = runTranslation(db, t, params, getter());
        auto* c = static_cast<OracleCursor*>(r.cursor.get());
        if (!c->fetch())
            raiseOra(1403, QStringLiteral("no data found"));
        // The row is copied before the second fetch moves the cursor on. That fetch exists only to
        // detect a second row, and no target is written until the row count and the INTO count
        // have been checked.
        QVariantList row;
        for (int i = 0; i < c->columns().size(); ++i)
            row << c->rawValue(i);
        const QVector<db::ColumnInfo> cols = c->columns();
        if (c->fetch())
            raiseOra(1422, QStringLiteral("exact fetch returns more than requested number of rows"));
        const auto& into = st.select->into;
        if (int(into.size()) != row.size())
            raiseOra(6550, QStringLiteral("PLS-00394: wrong number of values in the INTO list of a FETCH statement"));
        for (size_t i = 0; i < into.size(); ++i) {
            const bool isBind = into[i].parts.value(0).startsWith(u':');
            assign(into[i], isBind, row[int(i)], cols[int(i)].type);
        }
    }

    void call(const Statement& st) {
        const QString name = st.target.joined();
        const Expr& f = *st.value;
        if (name == QLatin1String("RAISE_APPLICATION_ERROR")) {
            if (f.args.size() < 2)
                raiseOra(6550,
                         QStringLiteral(
                             "PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'"));
            const int code = int(eval(*f.args[0]).toDouble());
            // Both ends are allowed: -20000 and -20999 pass, -19999 raises error 21000.
            if (code > -20000 || code < -20999)
                raiseOra(
                    21000,
                    QStringLiteral("error number argument to raise_application_error of %1 is out of range").arg(code));
            throw ApplicationError(code, eval(*f.args[1]).toString());
        }
        if (name == QLatin1String("DBMS_OUTPUT.PUT_LINE"))
            return;
        // The signature comes from the connection, where the host registered the routine.
        const QString signature = routineSignature(db, name);
        if (signature.isEmpty())
            throw EDatabaseError(
                oraText(6550, QStringLiteral("line %1, column %2:\nPLS-00201: identifier '%3' must be declared")
                                  .arg(st.line)
                                  .arg(st.column)
                                  .arg(name)),
                6550);
        // The first piece is followed by one piece per parameter, so a signature with two "|"
        // signs takes two arguments. A piece starting with "IN:" returns nothing, and one ending
        // in ":DATE" returns a date.
        const QStringList parts = signature.split(u'|');
        if (parts.size() - 1 != int(f.args.size()))
            throw EDatabaseError(
                oraText(6550, QStringLiteral(
                                  "line %1, column %2:\nPLS-00306: wrong number or types of arguments in call to '%3'")
                                  .arg(st.line)
                                  .arg(st.column)
                                  .arg(st.target.last())),
                6550);
        const QVariant result = eval(f);
        bool marshalled = false;
        for (int i = 1; i < parts.size(); ++i)
            marshalled |= !parts[i].startsWith(QLatin1String("IN:"));
        // With "IN:" parameters alone there is nothing to write back, and the result is not looked
        // at.
        if (!marshalled)
            return;
        const std::string text = result.toString().toStdString();
        // Parsing with exceptions off turns malformed text into a discarded value, which is not an
        // array, so it ends in the same error 6502.
        const nlohmann::json out = nlohmann::json::parse(text, nullptr, false);
        if (!out.is_array())
            raiseOra(6502, QStringLiteral("PL/SQL: numeric or value error"));
        // Element 0 is not written back. i counts all parameters, while k moves only for those
        // that return a value: if the first of three is "IN:", arguments two and three take
        // elements 1 and 2.
        size_t k = 1;
        for (int i = 1; i < parts.size(); ++i) {
            if (parts[i].startsWith(QLatin1String("IN:")))
                continue;
            const Expr& a = *f.args[size_t(i - 1)];
            // Only a variable, which parses as a column, or a bind can receive a value; a literal
            // or a computed argument cannot.
            if (a.kind != ExprKind::Column && a.kind != ExprKind::Bind)
                throw EDatabaseError(
                    oraText(6550,
                            QStringLiteral(
                                "line %1, column %2:\nPLS-00363: expression cannot be used as an assignment target")
                                .arg(st.line)
                                .arg(st.column)),
                    6550);
            const nlohmann::json& v = k < out.size() ? out[k] : nlohmann::json();
            ++k;
            QVariant value;
            // Integers are tested first because is_number holds for them too, and a double would
            // lose digits of large values. An element that is missing, or neither number nor
            // string, assigns null.
            if (v.is_number_integer())
                value = QVariant(qlonglong(v.get<long long>()));
            else if (v.is_number())
                value = v.get<double>();
            else if (v.is_string())
                value = QString::fromStdString(v.get<std::string>());
            const bool date = parts[i].endsWith(QLatin1String(":DATE"));
            if (a.kind == ExprKind::Bind) {
                Name n;
                n.parts << a.text;
                assign(n, true, value, date ? db::FieldType::DateTime : db::FieldType::Unknown);
            } else {
                assign(a.name, false, value, db::FieldType::Unknown);
            }
        }
    }

    void statement(const Statement& st) {
        switch (st.kind) {
        case StatementKind::Null: return;
        case StatementKind::Block: block(*st.block); return;
        case StatementKind::Select: selectInto(st); return;
        case StatementKind::Insert:
        case StatementKind::Update:
        case StatementKind::Delete: runTranslation(db, tr(&st), params, getter()); return;
        case StatementKind::Commit:
            execPlain(db, "COMMIT");
            restartSavepoint();
            return;
        case StatementKind::Rollback:
            execPlain(db, "ROLLBACK");
            restartSavepoint();
            return;
        case StatementKind::Assign: {
            db::FieldType type;
            const QVariant v = eval(*st.value, &type);
            assign(st.target, st.targetIsBind, v, type);
            return;
        }
        case StatementKind::If:
            // Conditions and branches pair up by index, and conditions after the first true one
            // are not evaluated. A branch beyond the last condition is the ELSE: two conditions
            // with three branches leave branches[2].
            for (size_t i = 0; i < st.args.size(); ++i) {
                if (truth(*st.args[i])) {
                    statements(st.branches[i]);
                    return;
                }
            }
            if (st.branches.size() > st.args.size())
                statements(st.branches.back());
            return;
        case StatementKind::Call: call(st); return;
        case StatementKind::Raise:
            if (st.target.parts.isEmpty())
                throw EDatabaseError(
                    oraText(
                        6550,
                        QStringLiteral(
                            "PLS-00367: a RAISE statement with no exception name must be inside an exception handler")),
                    6550);
            // A predefined name raises its real Oracle code, so a handler matches it just as if
            // the engine had reported the error. Other names become a UserException.
            if (handlerCode(st.target.joined()) >= 0) {
                const int code = handlerCode(st.target.joined());
                static const QHash<int, QString> texts{
                    {1403, QStringLiteral("no data found")},
                    {1422, QStringLiteral("exact fetch returns more than requested number of rows")},
                    {1, QStringLiteral("unique constraint violated")},
                    {1476, QStringLiteral("divisor is equal to zero")},
                    {1722, QStringLiteral("invalid number")},
                    {6502, QStringLiteral("PL/SQL: numeric or value error")}};
                raiseOra(code, texts.value(code));
            }
            throw UserException(st.target.joined());
        case StatementKind::ForQuery: {
            db::ExecResult r = runTranslation(db, tr(&st), params, getter());
            auto* c = static_cast<OracleCursor*>(r.cursor.get());
            // One frame serves all rows: each fetch overwrites the column keys of the row before.
            frames.emplace_back();
            try {
                while (c->fetch()) {
                    checkInterrupt(db);
                    for (int i = 0; i < c->columns().size(); ++i)
                        frames.back().insert(st.loopVar + QLatin1Char('.') + c->columns()[i].name, c->rawValue(i));
                    statements(st.branches[0]);
                }
            } catch (const ExitLoop&) {
            }
            frames.pop_back();
            return;
        }
        case StatementKind::ForRange: {
            // Both bounds are evaluated once, so changing their variables in the body does not
            // alter the number of passes.
            const qint64 lo = qint64(eval(*st.low).toDouble()), hi = qint64(eval(*st.high).toDouble());
            frames.emplace_back();
            try {
                // Counting the passes apart from the variable serves both directions: 1..3 gives
                // 1, 2, 3, or 3, 2, 1 in reverse. With 5..4 the limit is -1 and the body does not
                // run. An assignment to the loop variable lasts only until the next pass.
                for (qint64 i = 0; i <= hi - lo; ++i) {
                    checkInterrupt(db);
                    frames.back().insert(st.loopVar, QVariant(qlonglong(st.reverse ? hi - i : lo + i)));
                    statements(st.branches[0]);
                }
            } catch (const ExitLoop&) {
            }
            frames.pop_back();
            return;
        }
        case StatementKind::Loop:
        case StatementKind::While:
            try {
                // LOOP is tested first because it has no condition to evaluate; WHILE evaluates
                // its condition again before each pass.
                while (st.kind == StatementKind::Loop || truth(*st.value)) {
                    checkInterrupt(db);  // a loop without SQL in it is stopped here
                    statements(st.branches[0]);
                }
            } catch (const ExitLoop&) {
            }
            return;
        case StatementKind::Exit:
            // Without WHEN there is no value and the exit is unconditional. The nearest enclosing
            // loop catches it; outside a loop it reaches run and ends the block without an error.
            if (!st.value || truth(*st.value))
                throw ExitLoop{};
            return;
        // Caught in run, where the block ends normally and its work is kept.
        case StatementKind::Return: throw ReturnFromBlock{};
        default: raiseOra(6550, QStringLiteral("PLS-00103: statement not supported in a block"));
        }
    }
};

std::shared_ptr<const BlockProgram> BlockProgram::compile(sqlite3* db, const QString& source,
                                                          std::shared_ptr<Statement> tree) {
    auto p = std::make_shared<BlockProgram>();
    // The program shares ownership of the tree, whose node addresses are the keys of sql_. The
    // tree must hold a block.
    p->tree_ = std::move(tree);
    p->source_ = source;
    Compiler c{db, p->source_, p->sql_, {}};
    c.block(*p->tree_->block);
    return p;
}

// State of one execution lives in Runtime, not in the program, so a compiled block can be run
// repeatedly. params is changed in place, which is how assigned binds reach the caller.
db::ExecResult BlockProgram::run(sqlite3* db, db::ParamList& params) const {
    Runtime rt{db, params, *this, {}, !sqlite3_get_autocommit(db)};
    execPlain(db, "SAVEPOINT ora_block");
    try {
        rt.block(*tree_->block);
    } catch (const ReturnFromBlock&) {
    } catch (const ExitLoop&) {
    } catch (...) {
        // the block is one statement: its uncommitted work goes with it
        sqlite3_exec(db, "ROLLBACK TO ora_block", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE ora_block", nullptr, nullptr, nullptr);
        throw;
    }
    execPlain(db, "RELEASE ora_block");
    return {};
}

}  // namespace oracle
