/*
 * Hands out the rows of a bound SQLite statement one at a time. The constructor already takes the
 * first step, so the first fetch() only releases that row and later ones step the statement.
 * value() builds a QVariant, while read() and readRow() write into a RowStore; they all read the
 * row the statement currently stands on.
 */
#include "platform/db/SqliteCursor.h"

#include <cstring>

#include <sqlite3.h>

#include "platform/db/RowStore.h"

namespace db {

SqliteCursor::SqliteCursor(std::unique_ptr<SqliteStatement> statement, QVector<ColumnInfo> columns)
    : statement_(std::move(statement)) {
    pending_ = statement_->step();
    done_ = !pending_;
    columns_ = columns.isEmpty() ? statement_->columns() : std::move(columns);
}

bool SqliteCursor::fetch() {
    if (pending_) {
        pending_ = false;
        return true;
    }
    if (done_)
        return false;
    if (statement_->step())
        return true;
    // Remembered, because another sqlite3_step after the end would run the statement again from
    // its first row.
    done_ = true;
    return false;
}

QVariant SqliteCursor::value(int column) const {
    const FieldType type = columns_.at(column).type;
    sqlite3_value* v = sqlite3_column_value(statement_->handle(), column);
    if ((type == FieldType::String || type == FieldType::Memo) && sqlite3_value_type(v) == SQLITE_TEXT) {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        const int size = sqlite3_value_bytes(v);
        // Texts of 0 to 15 bytes fit the 16-byte buffer. The starting size of -1 equals no real
        // length, so even an empty text misses the first time.
        if (size < 16) {
            if (lastText_.size() <= column)
                lastText_.resize(column + 1);
            ShortText& last = lastText_[column];
            if (last.size != size || std::memcmp(last.bytes, text, static_cast<size_t>(size)) != 0) {
                last.size = size;
                std::memcpy(last.bytes, text, static_cast<size_t>(size));
                last.value = QVariant(QString::fromUtf8(text, size));
            }
            return last.value;
        }
    }
    return statement_->value(column, type);
}

}  // namespace db

namespace db {

void SqliteCursor::read(int column, RowStore& store, int slot, int field) const {
    statement_->read(column, columns_.at(column).type, store, slot, field);
}

void SqliteCursor::readRow(const ColumnRead* reads, int count, RowStore& store, int slot) const {
    statement_->readRow(reads, count, columns_, store, slot);
}

}  // namespace db
