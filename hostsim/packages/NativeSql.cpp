/*
 * Runs the packages' SQL on a given SQLite handle. firstRow() and exec() compile a statement per
 * call and scalar() builds on firstRow(), while scalarAt() keeps its statement with the calling
 * SQL function and falls back to scalar() when there is nowhere to keep it.
 */
#include "NativeSql.h"

#include <memory>

#include <sqlite3.h>

#include "platform/db/SqliteStatement.h"

namespace hostsim {

namespace {

void bindAll(db::SqliteStatement& s, const QVariantList& binds) {
    // SQLite counts parameters from 1, the list from 0.
    for (int i = 0; i < binds.size(); ++i)
        s.bind(i + 1, binds[i]);
}

struct KeptStatement {
    QByteArray sql;
    std::unique_ptr<db::SqliteStatement> statement;
    QVector<db::ColumnInfo> columns;
};

void forgetKept(void* p) {
    delete static_cast<KeptStatement*>(p);
}

}  // namespace

QVariant NativeSql::scalarAt(sqlite3_context* context, int argument, sqlite3* db, const QByteArray& sql,
                             const QVariantList& binds) {
    if (!context)
        return scalar(db, sql.constData(), binds);
    auto* kept = static_cast<KeptStatement*>(sqlite3_get_auxdata(context, argument));
    // Text that differs from the kept one means another statement; storing the new one makes
    // SQLite discard the old through forgetKept.
    if (!kept || kept->sql != sql) {
        auto made = std::make_unique<KeptStatement>();
        made->sql = sql;
        made->statement = std::make_unique<db::SqliteStatement>(db, QString::fromUtf8(sql));
        // Ownership passes to SQLite here. Until then the unique_ptr frees the entry if compiling
        // throws.
        sqlite3_set_auxdata(context, argument, made.release(), forgetKept);
        // SQLite may let it go at once (it cannot keep it): then it is run the plain way.
        kept = static_cast<KeptStatement*>(sqlite3_get_auxdata(context, argument));
        if (!kept)
            return scalar(db, sql.constData(), binds);
    }
    db::SqliteStatement& s = *kept->statement;
    // A statement must be reset before it takes new values, and an earlier run may have been left
    // halfway by an exception.
    s.reset();
    bindAll(s, binds);
    QVariant value;
    if (s.step()) {
        if (kept->columns.isEmpty())
            kept->columns = s.columns();
        value = s.value(0, kept->columns.value(0).type);
    }
    // Ends the read now, so the kept statement holds no open cursor until the next row.
    s.reset();
    return value;
}

QVariantList NativeSql::firstRow(sqlite3* db, const char* sql, const QVariantList& binds) {
    db::SqliteStatement s(db, QString::fromUtf8(sql));
    bindAll(s, binds);
    QVariantList row;
    if (!s.step())
        return row;
    const QVector<db::ColumnInfo> columns = s.columns();
    for (int i = 0; i < columns.size(); ++i)
        row << s.value(i, columns[i].type);
    return row;
}

QVariant NativeSql::scalar(sqlite3* db, const char* sql, const QVariantList& binds) {
    const QVariantList row = firstRow(db, sql, binds);
    return row.isEmpty() ? QVariant() : row.first();
}

qint64 NativeSql::exec(sqlite3* db, const char* sql, const QVariantList& binds) {
    db::SqliteStatement s(db, QString::fromUtf8(sql));
    bindAll(s, binds);
    // Stepped to the end, so that the whole statement has run before its changes are counted.
    while (s.step()) {
    }
    return s.changes();
}

}  // namespace hostsim
