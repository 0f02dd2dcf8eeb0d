/*
 * Compiles one statement, binds QVariants to it, steps it and turns its columns into typed values.
 * A column's FieldType comes from its declaration through declaredFieldType(), or from the current
 * row, and together with the storage class of each cell it decides how the cell is read.
 * readValue() is the shared path into a RowStore, for a single cell as well as for a whole new
 * row. toJulianDay() and fromJulianDay() convert between wall-clock times and the day numbers used
 * for dates.
 */
#include "platform/db/SqliteStatement.h"

#include <cmath>

#include <sqlite3.h>

#include "platform/rtl/Exception.h"
#include "platform/db/RowStore.h"
#include "platform/db/SqliteColumnValue.h"

namespace db {

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, &tail) != SQLITE_OK)
        raise(db);
    // tail points into utf8, so the rest is copied before that array goes. For "SELECT 1; SELECT
    // 2" it starts after the semicolon and has 18 - 9 = 9 bytes.
    if (tail && *tail)
        tail_ = QString::fromUtf8(tail, static_cast<int>(utf8.constData() + utf8.size() - tail));
}

SqliteStatement::~SqliteStatement() {
    // Finalizing a null statement does nothing, so text that held only blanks needs no check.
    sqlite3_finalize(stmt_);
}

// Reads the connection's latest error, so it must run before another call on the same connection
// replaces it.
void SqliteStatement::raise(sqlite3* db) {
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
}

int SqliteStatement::parameterCount() const {
    return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0;
}

namespace {

// How bind() binds a value of each type.
enum class Binding { Integer, Float, Date, DateTime, Bytes, Text };

Binding bindingOf(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar: return Binding::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return Binding::Float;
    case QMetaType::QDate: return Binding::Date;
    case QMetaType::QDateTime: return Binding::DateTime;
    case QMetaType::QByteArray: return Binding::Bytes;
    default: return Binding::Text;
    }
}

}  // namespace

bool SqliteStatement::bindsAsNumber(const QVariant& value) {
    const Binding b = bindingOf(value);
    return b != Binding::Bytes && b != Binding::Text;
}

// The value's own type picks the binding and the hint only adjusts it: an int 5 with a Float hint
// is bound as 5.0, and a double 2.5 with an Integer hint as 3, since llround rounds halves away
// from zero. Dates ignore the hint.
void SqliteStatement::bind(int index, const QVariant& value, FieldType hint) {
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (bindingOf(value)) {
        case Binding::Integer:
            if (hint == FieldType::Float || hint == FieldType::Currency || hint == FieldType::BCD)
                rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            else
                rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case Binding::Float:
            if (hint == FieldType::Integer)
                rc = sqlite3_bind_int64(stmt_, index, std::llround(value.toDouble()));
            else
                rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case Binding::Date:
            rc = sqlite3_bind_double(stmt_, index, toJulianDay(QDateTime(value.toDate(), QTime(0, 0))));
            break;
        case Binding::DateTime: rc = sqlite3_bind_double(stmt_, index, toJulianDay(value.toDateTime())); break;
        case Binding::Bytes: {
            // SQLITE_TRANSIENT makes SQLite take its own copy; this local array is gone before the
            // statement is stepped.
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case Binding::Text: {
            const QByteArray text = value.toString().toUtf8();
            if (hint == FieldType::Blob)
                rc = sqlite3_bind_blob64(stmt_, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                         SQLITE_TRANSIENT);
            else
                rc = sqlite3_bind_text64(stmt_, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        raise(db_);
}

// sqlite3_reset keeps the bound values. Clearing them sets the parameters back to NULL, so a value
// left unbound in the next run does not carry over from the last one.
void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool SqliteStatement::step() {
    // A statement compiled from blanks or comments has nothing to run and counts as done at once.
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // sqlite3_reset gives the statement's own error (a function's message included).
    sqlite3_reset(stmt_);
    raise(db_);
}

int SqliteStatement::columnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

// SQLite counts per connection, not per statement: this is the row count of the latest INSERT,
// UPDATE or DELETE on db_, so read it before another statement runs there.
int SqliteStatement::changes() const {
    return sqlite3_changes(db_);
}

QVector<ColumnInfo> SqliteStatement::columns() const {
    QVector<ColumnInfo> cols;
    const int n = columnCount();
    cols.reserve(n);
    for (int i = 0; i < n; ++i) {
        ColumnInfo c;
        c.name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
        const char* decl = sqlite3_column_decltype(stmt_, i);
        // An expression such as COUNT(*) has no declared type. If its value in the current row is
        // NULL, it falls to the default and becomes a String column.
        if (decl && *decl) {
            c.type = declaredFieldType(QByteArray(decl), &c.size);
        } else {
            switch (sqlite3_column_type(stmt_, i)) {
            case SQLITE_INTEGER: c.type = FieldType::Integer; break;
            case SQLITE_FLOAT: c.type = FieldType::Float; break;
            case SQLITE_BLOB: c.type = FieldType::Blob; break;
            default: c.type = FieldType::String; break;
            }
        }
        cols.append(c);
    }
    return cols;
}

QVariant SqliteStatement::value(int column, FieldType type) const {
    return columnValue(stmt_, column, type);
}

namespace {

// A cell of a row buffer written through RowStore's checked setters.
struct StoreCell {
    RowStore& store;
    int slot;
    void setNull(int field) { store.setNull(slot, field); }
    void setInteger(int field, qint64 v) { store.setInteger(slot, field, v); }
    void setFloat(int field, double v) { store.setFloat(slot, field, v); }
    void setBoolean(int field, bool v) { store.setBoolean(slot, field, v); }
    void setJulianDay(int field, double v) { store.setJulianDay(slot, field, v); }
    void setText(int field, const char* utf8, int size) { store.setText(slot, field, utf8, size); }
    void setBytes(int field, const void* data, int size) { store.setBytes(slot, field, data, size); }
    void set(int field, const QVariant& value) { store.set(slot, field, value); }
};

// The cells of a new row, null already.
struct NewRowCells : RowStore::NewRow {
    explicit NewRowCells(RowStore::NewRow row) : RowStore::NewRow(row) {}
    void setNull(int) {}
};

// One call into the statement per value: the sqlite3_value of a column is read without
// locking the connection, which a dataset's connection is not shared across threads for.
template <class Cells>
[[gnu::always_inline]] inline void readValue(const SqliteStatement& statement, int column, FieldType type, Cells& cells,
                                             int field) {
    sqlite3_value* v = sqlite3_column_value(statement.handle(), column);
    const int storage = sqlite3_value_type(v);
    if (storage == SQLITE_NULL) {
        cells.setNull(field);
        return;
    }
    switch (type) {
    case FieldType::Integer:
        // A real number in an Integer column is rounded rather than cut off: 2.5 is stored as 3.
        cells.setInteger(field,
                         storage == SQLITE_INTEGER ? sqlite3_value_int64(v) : std::llround(sqlite3_value_double(v)));
        return;
    case FieldType::Boolean: cells.setBoolean(field, sqlite3_value_int64(v) != 0); return;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: cells.setFloat(field, sqlite3_value_double(v)); return;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        // Only numbers are Julian days; a date kept as text needs the conversion in value().
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            cells.setJulianDay(field, sqlite3_value_double(v));
        else
            cells.set(field, statement.value(column, type));
        return;
    case FieldType::Blob: break;
    default:
        // Numbers and texts are read as text here. A BLOB is too when the column is a Memo or
        // String; for other types it falls through and keeps its raw bytes.
        if (storage != SQLITE_BLOB || type == FieldType::Memo || type == FieldType::String) {
            // The pointer first: the size is then that of its UTF-8 text.
            const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
            cells.setText(field, text, sqlite3_value_bytes(v));
            return;
        }
        break;
    }
    const void* data = sqlite3_value_blob(v);  // the pointer first, then its size
    cells.setBytes(field, data, sqlite3_value_bytes(v));
}

}  // namespace

void SqliteStatement::read(int column, FieldType type, RowStore& store, int slot, int field) const {
    StoreCell cell{store, slot};
    readValue(*this, column, type, cell, field);
}

void SqliteStatement::readRow(const ColumnRead* reads, int count, const QVector<ColumnInfo>& columns, RowStore& store,
                              int slot) const {
    NewRowCells row(store.newRow(slot));
    const ColumnInfo* info = columns.constData();
    // The column number selects in the statement and its type, the field number selects in the
    // store, so the two orders may differ.
    for (int i = 0; i < count; ++i)
        readValue(*this, reads[i].column, info[reads[i].column].type, row, reads[i].field);
}

// Splits "NUMBER(10,2)" into the base NUMBER, p = 10 and s = 2, and types by the base name; -1
// marks a part that is missing or not a number. size is set to 0 first and gets a length only for
// the character types, so VARCHAR2(20) gives String and 20 while CLOB leaves 0.
FieldType declaredFieldType(const QByteArray& declaration, int* size) {
    const QByteArray d = declaration.trimmed().toUpper();
    int open = d.indexOf('(');
    const QByteArray base = (open < 0 ? d : d.left(open)).trimmed();
    int p = -1, s = -1;
    if (open >= 0) {
        const int close = d.indexOf(')', open);
        const QList<QByteArray> parts = d.mid(open + 1, close < 0 ? -1 : close - open - 1).split(',');
        bool ok = false;
        // Only the first word counts, so VARCHAR2(20 CHAR) still gives p = 20.
        p = parts.value(0).trimmed().split(' ').value(0).toInt(&ok);
        if (!ok)
            p = -1;
        if (parts.size() > 1) {
            s = parts.value(1).trimmed().toInt(&ok);
            if (!ok)
                s = -1;
        }
    }
    if (size)
        *size = 0;
    if (base == "VARCHAR2" || base == "VARCHAR" || base == "CHAR" || base == "NVARCHAR2" || base == "NCHAR" ||
        base == "CHARACTER" || base == "TEXT") {
        if (size && p > 0)
            *size = p;
        return FieldType::String;
    }
    if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") {
        // A missing scale (-1) counts like 0. NUMBER(9) is Integer, since 999999999 fits in 32
        // bits; NUMBER(10) can exceed them and becomes Float, as does NUMBER(5,2) because of its
        // scale.
        if (p > 0 && s <= 0)
            return p <= 9 ? FieldType::Integer : FieldType::Float;
        return FieldType::Float;
    }
    if (base == "INTEGER" || base == "INT" || base == "SMALLINT" || base == "BIGINT")
        return FieldType::Integer;
    if (base == "FLOAT" || base == "REAL" || base == "DOUBLE" || base == "DOUBLE PRECISION")
        return FieldType::Float;
    // The prefix test also takes TIMESTAMP WITH TIME ZONE, which has no parenthesis to cut the
    // name short.
    if (base == "DATE" || base == "DATETIME" || base.startsWith("TIMESTAMP"))
        return FieldType::DateTime;
    if (base == "CLOB" || base == "LONG" || base == "NCLOB")
        return FieldType::Memo;
    if (base == "BLOB" || base == "RAW" || base == "LONG RAW")
        return FieldType::Blob;
    if (base == "BOOLEAN")
        return FieldType::Boolean;
    // An unknown or empty declaration is read as text.
    return FieldType::String;
}

// Julian days turn at noon while QDate's day number stands for the whole calendar day, hence the
// half day taken off. 1970-01-01 06:00 gives 2440588 - 0.5 + 0.25 = 2440587.75.
double toJulianDay(const QDateTime& value) {
    // Wall-clock date and time, as SQLite's julianday() of a local time text.
    return static_cast<double>(value.date().toJulianDay()) - 0.5 + value.time().msecsSinceStartOfDay() / 86400000.0;
}

// The reverse of toJulianDay(), to the nearest millisecond: 2440587.75 + 0.5 = 2440588.25, so the
// day is 2440588 and the fraction 0.25 gives 21600000 ms, which is 06:00.
QDateTime fromJulianDay(double julianDay) {
    const double shifted = julianDay + 0.5;
    // floor() and llround() without their calls: truncation is the floor of a positive number,
    // and the fraction of a day in milliseconds is positive, its part past the integer exact.
    qint64 day = shifted >= 0 ? static_cast<qint64>(shifted) : static_cast<qint64>(std::floor(shifted));
    const double fraction = (shifted - static_cast<double>(day)) * 86400000.0;
    qint64 ms = static_cast<qint64>(fraction);
    if (fraction - static_cast<double>(ms) >= 0.5)
        ++ms;
    // Rounding up can reach a full 24 hours, as for a time half a millisecond or less before
    // midnight. It becomes 00:00 of the next day, because a time of day must stay below 86400000
    // ms.
    if (ms >= 86400000) {
        ++day;
        ms -= 86400000;
    }
    // The stored value is a wall-clock time without a zone; a Qt::UTC time keeps it as it is
    // (no daylight-saving gaps) and costs no time-zone look-up per row. Days within a few
    // thousand years take the short way through milliseconds since 1970 (Julian day 2440588).
    constexpr qint64 kUnixEpochDay = 2440588;
    if (day > kUnixEpochDay - 3000000 && day < kUnixEpochDay + 3000000) {
        // A copy of a UTC time given its new instant: half the work of making one from nothing.
        static const QDateTime utc = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        QDateTime value = utc;
        value.setMSecsSinceEpoch((day - kUnixEpochDay) * 86400000 + ms);
        return value;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

}  // namespace db
