#include "NativeSql.h"

#include "platform/db/SqliteStatement.h"

namespace hostsim {

namespace {

void bindAll(db::SqliteStatement& s, const QVariantList& binds) {
    for (int i = 0; i < binds.size(); ++i)
        s.bind(i + 1, binds[i]);
}

}  // namespace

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
    while (s.step()) {
    }
    return s.changes();
}

}  // namespace hostsim
