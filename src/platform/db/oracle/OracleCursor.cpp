/*
 * Reads a running SQLite statement row by row and gives its columns Oracle's names and types.
 * Construction already steps to the first row and then settles the columns; fetch() first hands
 * out that waiting row and steps only from the second call on. The reading methods look at the
 * statement's current row, so they need a fetch() that returned true. A cursor with a shelf gives
 * the statement back when it is destroyed.
 */
#include "platform/db/oracle/OracleCursor.h"

#include <sqlite3.h>

#include "platform/db/SqliteColumnValue.h"
#include "platform/db/oracle/OracleError.h"
#include "platform/db/oracle/StatementShelf.h"
#include "platform/db/oracle/Translation.h"

namespace oracle {

OracleCursor::OracleCursor(std::unique_ptr<db::SqliteStatement> statement, const Translation& tr)
    : statement_(std::move(statement)) {
    // The step comes before nameColumns(), which may need the first row's values to type a column.
    pending_ = statement_->step();
    done_ = !pending_;
    nameColumns(tr);
}

OracleCursor::OracleCursor(std::unique_ptr<db::SqliteStatement> statement, std::shared_ptr<const Translation> tr,
                           std::shared_ptr<StatementShelf> shelf, QVector<db::ColumnInfo> known)
    : statement_(std::move(statement)), translation_(std::move(tr)), shelf_(std::move(shelf)) {
    // If this step throws, the destructor does not run, and the failed statement is not given back
    // to the shelf.
    pending_ = statement_->step();
    done_ = !pending_;
    // An empty list, or one whose length no longer fits the statement, is not used; the columns
    // are then named afresh.
    if (!known.isEmpty() && known.size() == statement_->columnCount())
        columns_ = std::move(known);
    else
        columnsByRow_ = nameColumns(*translation_);
}

OracleCursor::~OracleCursor() {
    // Types guessed from this run's first row are not passed on: an untyped column holding 5 now
    // may hold 'A' next time. The empty list makes the next cursor name them again.
    if (shelf_)
        shelf_->give(translation_,
                     {std::move(statement_), columnsByRow_ ? QVector<db::ColumnInfo>() : std::move(columns_)});
}

bool OracleCursor::nameColumns(const Translation& tr) {
    sqlite3_stmt* st = statement_->handle();
    const int n = statement_->columnCount();
    bool byRow = false;
    columns_.reserve(n);
    for (int i = 0; i < n; ++i) {
        db::ColumnInfo c;
        const QString raw = QString::fromUtf8(sqlite3_column_name(st, i));
        // Builders turn result columns into field names: Oracle upper-cases unquoted names.
        c.name = tr.quotedNames.contains(raw) ? raw : raw.toUpper();
        const char* decl = sqlite3_column_decltype(st, i);
        auto typed = tr.columnTypes.constFind(c.name);
        if (typed == tr.columnTypes.constEnd())
            typed = tr.columnTypes.constFind(raw);  // a default name with a quoted part
        // The declared type goes first, then the translation's, then the first row's value, and
        // text when there is no row.
        if (decl && *decl) {
            c.type = db::declaredFieldType(QByteArray(decl), &c.size);
        } else if (typed != tr.columnTypes.constEnd()) {
            c.type = *typed;
        } else if (pending_) {
            byRow = true;
            switch (sqlite3_column_type(st, i)) {
            // Whole numbers become Float too, because SQLite types each value by itself: a column
            // starting with 1 may go on with 2.5.
            case SQLITE_INTEGER: c.type = db::FieldType::Float; break;
            case SQLITE_FLOAT: c.type = db::FieldType::Float; break;
            case SQLITE_BLOB: c.type = db::FieldType::Blob; break;
            default: c.type = db::FieldType::String; break;
            }
        } else {
            byRow = true;
            c.type = db::FieldType::String;
        }
        // A date known to the translation overrides even the declared type, or its Julian day
        // number would be read as something else.
        if (typed != tr.columnTypes.constEnd() && *typed == db::FieldType::DateTime)
            c.type = db::FieldType::DateTime;
        columns_.push_back(c);
    }
    return byRow;
}

bool OracleCursor::fetch() {
    if (pending_) {
        pending_ = false;
        return true;
    }
    // Needed because sqlite3_step() on a finished statement would start it over.
    if (done_)
        return false;
    bool more = false;
    try {
        more = statement_->step();
    } catch (const EDatabaseError&) {
        // A later row fails in the dialect's words as the first one does (an interrupted read
        // is ORA-01013); any other failure goes on as the engine said it.
        sqlite3* db = sqlite3_db_handle(statement_->handle());
        raiseSqliteLimitOrFault(db, sqlite3_extended_errcode(db));
        throw;
    }
    if (!more) {
        done_ = true;
        return false;
    }
    return true;
}

QVariant OracleCursor::value(int column) const {
    return db::columnValue(statement_->handle(), column, columns_[column].type);
}

void OracleCursor::read(int column, db::RowStore& store, int slot, int field) const {
    statement_->read(column, columns_[column].type, store, slot, field);
}

void OracleCursor::readRow(const db::ColumnRead* reads, int count, db::RowStore& store, int slot) const {
    statement_->readRow(reads, count, columns_, store, slot);
}

// Goes by the storage class of this row's value, not the column's type: noon of 2000-01-01 stays
// 2451545.0 here. NULL gives an invalid QVariant.
QVariant OracleCursor::rawValue(int column) const {
    sqlite3_stmt* st = statement_->handle();
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, column));
    case SQLITE_BLOB:
        return QVariant(
            QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)), sqlite3_column_bytes(st, column)));
    default:
        // The byte count is passed along so that a text with a zero character inside is not cut
        // there.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                                          sqlite3_column_bytes(st, column)));
    }
}

}  // namespace oracle
