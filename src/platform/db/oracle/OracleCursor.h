#pragma once

// A result set of a translated query: SQLite's rows with the names and types Oracle gives
// (upper-cased names, dates as QDateTime from their Julian day numbers).

#include <memory>

#include "platform/db/Engine.h"
#include "platform/db/SqliteStatement.h"

namespace oracle {

struct Translation;
class StatementShelf;

class OracleCursor : public db::Cursor {
public:
    // The statement is bound and not stepped; the first row is read here so that errors of
    // the first step surface at open and undeclared columns are typed from it.
    OracleCursor(std::unique_ptr<db::SqliteStatement> statement, const Translation& translation);
    // The same with a statement of the connection's shelf, given back to it when the cursor
    // closes; known holds the columns an earlier run of the translation named and typed.
    OracleCursor(std::unique_ptr<db::SqliteStatement> statement, std::shared_ptr<const Translation> translation,
                 std::shared_ptr<StatementShelf> shelf, QVector<db::ColumnInfo> known);
    ~OracleCursor() override;

    const QVector<db::ColumnInfo>& columns() const override { return columns_; }
    bool fetch() override;
    QVariant value(int column) const override;
    // Straight into the dataset's row store, as value() would read it.
    void read(int column, db::RowStore& store, int slot, int field) const override;
    void readRow(const db::ColumnRead* reads, int count, db::RowStore& store, int slot) const override;

    // The current row's value as SQLite holds it (dates as Julian numbers).
    QVariant rawValue(int column) const;

private:
    // Whether the columns depend on the first row (undeclared columns typed by its values).
    bool nameColumns(const Translation& tr);

    std::unique_ptr<db::SqliteStatement> statement_;
    std::shared_ptr<const Translation> translation_;
    std::shared_ptr<StatementShelf> shelf_;
    QVector<db::ColumnInfo> columns_;
    bool columnsByRow_ = false;
    bool pending_ = false;
    bool done_ = false;
};

}  // namespace oracle
