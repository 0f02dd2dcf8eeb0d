#include "platform/db/oracle/StatementRunner.h"

#include <sqlite3.h>

#include "platform/db/oracle/OracleCursor.h"
#include "platform/db/oracle/OracleError.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/oracle/StatementShelf.h"
#include "platform/db/oracle/Translation.h"

namespace oracle {

const db::Param* findParam(const db::ParamList& params, QStringView name) {
    for (const auto& p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

db::Param* findParam(db::ParamList& params, const QString& name) {
    for (auto& p : params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void execPlain(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseSqliteError(db, SQLITE_ERROR, DmlKind::Other);
}

namespace {

void bindAll(db::SqliteStatement& st, const Translation& tr, const db::ParamList& params,
             const VariableValue& variables) {
    for (int i = 0; i < tr.binds.size(); ++i) {
        const QString& key = tr.binds[i];
        QVariant v;
        db::FieldType hint = db::FieldType::Unknown;
        if (key.startsWith(u':')) {
            const db::Param* p = findParam(params, QStringView(key).mid(1));
            if (!p)
                raiseOra(1008, QStringLiteral("not all variables bound"));
            v = p->value;
            hint = p->type;
        } else if (variables) {
            v = variables(key);
        }
        // Oracle keeps no empty strings: a bound '' is NULL.
        if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
            v = QVariant();
        st.bind(i + 1, v, hint == db::FieldType::Integer ? db::FieldType::Unknown : hint);
    }
}

}  // namespace

db::ExecResult runTranslation(sqlite3* db, const Translation& tr, const db::ParamList& params,
                              const VariableValue& variables) {
    db::ExecResult result;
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
            return result;
        }
        auto st = std::make_unique<db::SqliteStatement>(db, tr.sqlText);
        bindAll(*st, tr, params, variables);
        if (tr.kind == Translation::Kind::Query) {
            result.cursor = std::make_unique<OracleCursor>(std::move(st), tr);
            return result;
        }
        while (st->step()) {
        }
        result.rowsAffected = sqlite3_changes(db);
        return result;
    } catch (const EDatabaseError& e) {
        if (const int code = oraCodeOf(e.Message))
            throw EDatabaseError(e.Message, code);
        raiseSqliteError(db, e.ErrorCode, tr.dml, tr.tableSchema, tr.table);
    }
}

db::ExecResult runTranslation(sqlite3* db, const std::shared_ptr<const Translation>& tr, const db::ParamList& params,
                              const std::shared_ptr<StatementShelf>& shelf, std::unique_ptr<db::SqliteStatement> given,
                              QVector<db::ColumnInfo> givenColumns) {
    if (!shelf || tr->kind == Translation::Kind::Ddl)
        return runTranslation(db, *tr, params);
    db::ExecResult result;
    try {
        StatementShelf::Kept kept =
            given ? StatementShelf::Kept{std::move(given), std::move(givenColumns)} : shelf->take(tr);
        if (!kept.statement)
            kept.statement = std::make_unique<db::SqliteStatement>(db, tr->sqlText);
        bindAll(*kept.statement, *tr, params, {});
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
        if (const int code = oraCodeOf(e.Message))
            throw EDatabaseError(e.Message, code);
        raiseSqliteError(db, e.ErrorCode, tr->dml, tr->tableSchema, tr->table);
    }
}

}  // namespace oracle
