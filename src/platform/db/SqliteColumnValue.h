#pragma once

// A column of a stepped statement's current row as a QVariant, as SqliteStatement::value gives
// it. It is the innermost step of reading every query, so it is inline: a cursor over a
// statement (the Oracle dialect's) reads a value in one call, as the statement itself does.
// Only the engine's own sources include this header.

#include <cmath>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include "platform/db/Engine.h"
#include "platform/db/SqliteStatement.h"

namespace db {

[[gnu::always_inline]] inline QVariant columnValue(sqlite3_stmt* stmt, int column, FieldType type) {
    const int storage = sqlite3_column_type(stmt, column);
    if (storage == SQLITE_NULL)
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        if (storage == SQLITE_INTEGER)
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
        return QVariant(static_cast<qlonglong>(std::llround(sqlite3_column_double(stmt, column))));
    case FieldType::Boolean: return QVariant(sqlite3_column_int64(stmt, column) != 0);
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return QVariant(sqlite3_column_double(stmt, column));
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return QVariant(fromJulianDay(sqlite3_column_double(stmt, column)));
        else {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                                   sqlite3_column_bytes(stmt, column));
            const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
    case FieldType::Blob: {
        const void* p = sqlite3_column_blob(stmt, column);
        return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt, column)));
    }
    default:
        if (storage == SQLITE_BLOB && type != FieldType::Memo && type != FieldType::String) {
            const void* p = sqlite3_column_blob(stmt, column);
            return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt, column)));
        }
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    }
}

}  // namespace db
