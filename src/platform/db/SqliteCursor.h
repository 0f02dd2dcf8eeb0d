#pragma once

// A forward-only cursor over a prepared SQLite statement. The column-info vector comes from
// the declared types unless the caller (the dialect) supplies its own.

#include <memory>

#include "platform/db/Engine.h"
#include "platform/db/SqliteStatement.h"

namespace db {

class SqliteCursor : public Cursor {
public:
    // The statement has been bound but not stepped. The first row is read here, so that
    // undeclared columns can be typed and errors of the first step surface at open.
    explicit SqliteCursor(std::unique_ptr<SqliteStatement> statement, QVector<ColumnInfo> columns = {});

    const QVector<ColumnInfo>& columns() const override { return columns_; }
    bool fetch() override;
    QVariant value(int column) const override;
    void read(int column, RowStore& store, int slot, int field) const override;
    void readRow(const ColumnRead* reads, int count, RowStore& store, int slot) const override;

    SqliteStatement& statement() { return *statement_; }

private:
    // The last short text of each column: codes, flags and states repeat down a column, and a
    // repeated value shares the string instead of allocating a new one for every row.
    struct ShortText {
        int size = -1;
        char bytes[16];
        QVariant value;
    };
    std::unique_ptr<SqliteStatement> statement_;
    mutable QVector<ShortText> lastText_;
    QVector<ColumnInfo> columns_;
    bool pending_ = false;  // the first row was stepped and not yet handed out
    bool done_ = false;
};

}  // namespace db
