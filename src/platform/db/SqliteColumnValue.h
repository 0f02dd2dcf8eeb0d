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

// One call into the statement per value: the column's sqlite3_value is read without locking
// the connection, which the module never shares across threads.
[[gnu::always_inline]] inline QVariant columnValue(sqlite3_stmt* stmt, int column, FieldType type) {
    sqlite3_value* v = sqlite3_column_value(stmt, column);
    const int storage = sqlite3_value_type(v);
    if (storage == SQLITE_NULL)
        return QVariant();
    switch (type) {
    case FieldType::Integer:
        if (storage == SQLITE_INTEGER)
            return QVariant(static_cast<qlonglong>(sqlite3_value_int64(v)));
        return QVariant(static_cast<qlonglong>(std::llround(sqlite3_value_double(v))));
    case FieldType::Boolean: return QVariant(sqlite3_value_int64(v) != 0);
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return QVariant(sqlite3_value_double(v));
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return QVariant(fromJulianDay(sqlite3_value_double(v)));
        else {
            // The pointer first: the size is then that of its UTF-8 text.
            const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const QDateTime dt =
                QDateTime::fromString(QString::fromUtf8(text, sqlite3_value_bytes(v)), Qt::ISODateWithMs);
            return dt.isValid() ? QVariant(dt) : QVariant();
        }
    case FieldType::Blob: break;
    default:
        if (storage != SQLITE_BLOB || type == FieldType::Memo || type == FieldType::String) {
            const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(v)));
        }
        break;
    }
    const void* p = sqlite3_value_blob(v);
    return QVariant(QByteArray(static_cast<const char*>(p), sqlite3_value_bytes(v)));
}

}  // namespace db
