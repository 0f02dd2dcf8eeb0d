#include "platform/db/oracle/StatementRunner.h"

#include <cmath>

#include <sqlite3.h>

#include "platform/db/oracle/OracleCursor.h"
#include "platform/db/oracle/OracleError.h"
#include "platform/db/oracle/OracleFormat.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/oracle/StatementShelf.h"
#include "platform/db/oracle/Translation.h"

namespace oracle {

namespace {

// Names that are equal ignoring case have the same length, and the same spelling is the usual case.
bool sameName(const QString& a, QStringView b) {
    return a.size() == b.size() && (QStringView(a) == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

}  // namespace

const db::Param* findParam(const db::ParamList& params, QStringView name) {
    for (const auto& p : params)
        if (sameName(p.name, name))
            return &p;
    return nullptr;
}

db::Param* findParam(db::ParamList& params, const QString& name) {
    for (auto& p : params)
        if (sameName(p.name, name))
            return &p;
    return nullptr;
}

void execPlain(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseSqliteError(db, SQLITE_ERROR, DmlKind::Other);
}

QString numbersInSql(const Translation& tr) {
    const QString& text = tr.sqlText;
    const qsizetype n = text.size();
    QString out;
    out.reserve(n + 9 * tr.binds.size());
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            // A literal or a quoted name, as the emitter writes them: its quote doubled inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] != c) {
                    ++j;
                } else if (j + 1 < n && text[j + 1] == c) {
                    j += 2;
                } else {
                    ++j;
                    break;
                }
            }
            out += QStringView(text).mid(i, j - i);
            i = j;
        } else if (c == u'?') {
            qsizetype j = i + 1;
            qsizetype index = 0;
            while (j < n && text[j] >= u'0' && text[j] <= u'9')
                index = index * 10 + (text[j++].unicode() - u'0');
            const QStringView parameter = QStringView(text).mid(i, j - i);
            const bool numeric = index > 0 && index <= tr.numericBinds.size() && tr.numericBinds[index - 1];
            if (numeric)
                out += QLatin1String("ora_num(");
            out += parameter;
            if (numeric)
                out += QLatin1Char(')');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

namespace {

// Whether a numeric bind's value is converted before it binds: NULL and a value
// SqliteStatement::bind binds as a number bind as they are.
bool needsConversion(const QVariant& v) {
    return !v.isNull() && !db::SqliteStatement::bindsAsNumber(v);
}

// A numeric bind's other value made a number as ora_num makes it, text converted as Oracle
// converts it. False when that is not certain without SQL (text that is no number, bytes): the
// text with the conversions in SQL runs then, so that the failure comes only where SQLite
// evaluates the conversion.
bool convertNumber(QVariant& v, db::FieldType& hint) {
    if (v.typeId() == QMetaType::QByteArray || hint == db::FieldType::Blob)
        return false;
    double d = 0;
    try {
        d = parseNumber(v.toString(), QString(), NlsSettings());
    } catch (const Exception&) {
        return false;
    }
    // As ora_num gives it back: whole numbers as integers, NaN as NULL.
    if (std::isnan(d))
        v = QVariant();
    else if (d == std::floor(d) && std::fabs(d) < 9.0e15)
        v = QVariant(qlonglong(d));
    else
        v = QVariant(d);
    hint = db::FieldType::Unknown;
    return true;
}

// Binds every ?N; false, with the binding left unfinished, when a numeric bind's value is not
// certainly a number and numbersInSql is false (see convertNumber).
bool bindAll(db::SqliteStatement& st, const Translation& tr, const db::ParamList& params,
             const VariableValue& variables, bool numbersInSql) {
    for (int i = 0; i < tr.binds.size(); ++i) {
        const QString& key = tr.binds[i];
        QVariant local;
        const QVariant* v = &local;
        db::FieldType hint = db::FieldType::Unknown;
        if (key.startsWith(u':')) {
            const db::Param* p = findParam(params, QStringView(key).mid(1));
            if (!p)
                raiseOra(1008, QStringLiteral("not all variables bound"));
            v = &p->value;
            hint = p->type;
        } else if (variables) {
            local = variables(key);
        }
        if (hint == db::FieldType::Integer)
            hint = db::FieldType::Unknown;
        // Oracle keeps no empty strings: a bound '' is NULL.
        if (v->typeId() == QMetaType::QString && static_cast<const QString*>(v->constData())->isEmpty()) {
            st.bind(i + 1, QVariant());
            continue;
        }
        if (!numbersInSql && i < tr.numericBinds.size() && tr.numericBinds[i] && needsConversion(*v)) {
            if (v != &local)
                local = *v;
            if (!convertNumber(local, hint))
                return false;
            st.bind(i + 1, local, hint);
            continue;
        }
        st.bind(i + 1, *v, hint);
    }
    return true;
}

// Runs a translation from a statement compiled for this run.
db::ExecResult runCompiled(sqlite3* db, const Translation& tr, const db::ParamList& params,
                           const VariableValue& variables) {
    db::ExecResult result;
    auto st = std::make_unique<db::SqliteStatement>(db, tr.sqlText);
    if (!bindAll(*st, tr, params, variables, false)) {
        st = std::make_unique<db::SqliteStatement>(db, numbersInSql(tr));
        bindAll(*st, tr, params, variables, true);
    }
    if (tr.kind == Translation::Kind::Query) {
        result.cursor = std::make_unique<OracleCursor>(std::move(st), tr);
        return result;
    }
    while (st->step()) {
    }
    result.rowsAffected = sqlite3_changes(db);
    return result;
}

[[noreturn]] void raiseRunError(sqlite3* db, const Translation& tr, const EDatabaseError& e) {
    if (const int code = oraCodeOf(e.Message))
        throw EDatabaseError(e.Message, code);
    raiseSqliteError(db, e.ErrorCode, tr.dml, tr.tableSchema, tr.table);
}

}  // namespace

db::ExecResult runTranslation(sqlite3* db, const Translation& tr, const db::ParamList& params,
                              const VariableValue& variables) {
    try {
        if (tr.kind == Translation::Kind::Ddl) {
            QString rest = tr.sqlText;
            while (!rest.trimmed().isEmpty()) {
                db::SqliteStatement st(db, rest);
                if (!st.isEmpty())
                    while (st.step()) {
                    }
                rest = st.tail();
            }
            return {};
        }
        return runCompiled(db, tr, params, variables);
    } catch (const EDatabaseError& e) {
        raiseRunError(db, tr, e);
    }
}

db::ExecResult runTranslation(sqlite3* db, const std::shared_ptr<const Translation>& tr, const db::ParamList& params,
                              const std::shared_ptr<StatementShelf>& shelf, std::unique_ptr<db::SqliteStatement> given,
                              QVector<db::ColumnInfo> givenColumns, bool* declined) {
    if (!shelf || tr->kind == Translation::Kind::Ddl)
        return runTranslation(db, *tr, params);
    db::ExecResult result;
    try {
        const bool taken = given != nullptr;
        StatementShelf::Kept kept =
            given ? StatementShelf::Kept{std::move(given), std::move(givenColumns)} : shelf->take(tr);
        if (!kept.statement)
            kept.statement = std::make_unique<db::SqliteStatement>(db, tr->sqlText);
        if (!bindAll(*kept.statement, *tr, params, {}, false)) {
            // The kept statement stays for runs whose numbers bind; this one compiles its own.
            shelf->give(tr, std::move(kept));
            if (taken && declined) {
                *declined = true;
                return result;
            }
            return runCompiled(db, *tr, params, {});
        }
        if (tr->kind == Translation::Kind::Query) {
            result.cursor =
                std::make_unique<OracleCursor>(std::move(kept.statement), tr, shelf, std::move(kept.columns));
            return result;
        }
        while (kept.statement->step()) {
        }
        result.rowsAffected = sqlite3_changes(db);
        shelf->give(tr, std::move(kept));
        return result;
    } catch (const EDatabaseError& e) {
        raiseRunError(db, *tr, e);
    }
}

}  // namespace oracle
