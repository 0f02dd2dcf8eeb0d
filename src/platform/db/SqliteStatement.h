#pragma once

// A prepared sqlite3_stmt. The embedded engine runs every statement through it, and the
// Oracle dialect reuses it after translating a statement. Dates travel as Julian day
// numbers (REAL, as SQLite's julianday()).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

#include "platform/db/Engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqliteStatement {
public:
    // Compiles the first statement of sql; the rest is kept in tail(). Raises EDatabaseError
    // with SQLite's message.
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3* database() const { return db_; }
    sqlite3_stmt* handle() const { return stmt_; }
    bool isEmpty() const { return stmt_ == nullptr; }  // text held only blanks or comments
    const QString& tail() const { return tail_; }

    int parameterCount() const;
    // index is 1-based, as in SQLite. A null QVariant binds NULL.
    void bind(int index, const QVariant& value, FieldType hint = FieldType::Unknown);
    // Whether bind() binds a value of this type as a number (dates as their Julian day), whatever
    // the hint: text and bytes are the others.
    static bool bindsAsNumber(const QVariant& value);
    void reset();

    // True when a row is ready; false when done. Raises EDatabaseError on failure.
    bool step();

    int columnCount() const;
    // Names and types from the declared column types; undeclared columns are typed from
    // the current row's storage class (String when there is no row).
    QVector<ColumnInfo> columns() const;
    QVariant value(int column, FieldType type) const;
    // value(column, type) written into a row buffer's cell, typed where the store can.
    void read(int column, FieldType type, RowStore& store, int slot, int field) const;
    // read() of each column in reads, typed by columns, into the row the store has just allocated.
    void readRow(const ColumnRead* reads, int count, const QVector<ColumnInfo>& columns, RowStore& store,
                 int slot) const;

    int changes() const;

    [[noreturn]] static void raise(sqlite3* db);

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    QString tail_;
};

// Oracle-style declared types: VARCHAR2(n)/CHAR(n)/VARCHAR(n) give String of size n,
// NUMBER(p)/NUMBER(p,0) Integer when p <= 9 else Float, NUMBER(p,s) and NUMBER Float,
// INTEGER Integer, DATE DateTime, CLOB/LONG Memo, BLOB/RAW/LONG RAW Blob.
FieldType declaredFieldType(const QByteArray& declaration, int* size = nullptr);

// Julian day numbers of wall-clock times (the date and time as written, whatever the time zone);
// fromJulianDay gives a Qt::UTC QDateTime holding that wall-clock time.
double toJulianDay(const QDateTime& value);
QDateTime fromJulianDay(double julianDay);

}  // namespace db
