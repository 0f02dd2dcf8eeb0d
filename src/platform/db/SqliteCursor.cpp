#include "SqliteCursor.h"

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
    done_ = true;
    return false;
}

QVariant SqliteCursor::value(int column) const {
    return statement_->value(column, columns_.at(column).type);
}

}  // namespace db
