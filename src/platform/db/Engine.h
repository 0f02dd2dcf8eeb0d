#pragma once

// The engine interface under the datasets. Two engines implement it: the embedded one on
// SQLite (with the Oracle dialect in front of it) and ODBC through QtSql, where SQL goes to
// the server unchanged. Datasets never ask which engine they are on.

#include <functional>
#include <memory>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace db {

class RowStore;

enum class FieldType { Unknown, String, Integer, Float, Currency, BCD, Date, Time, DateTime, Boolean, Memo, Blob };

enum class ParamDirection { Input, Output, InputOutput };

// One named bind parameter; a null QVariant is NULL.
struct Param {
    QString name;  // as written after the colon, without it
    FieldType type = FieldType::Unknown;
    ParamDirection direction = ParamDirection::Input;
    QVariant value;
};
// In order of first appearance in the statement text; a name used twice appears once.
using ParamList = QVector<Param>;

struct ColumnInfo {
    QString name;  // as the engine reports it (the dialect upper-cases unquoted names)
    FieldType type = FieldType::Unknown;
    int size = 0;  // declared length of text columns, 0 when unknown
};

// A result column a dataset keeps, and the field whose cell of the row buffer holds it.
struct ColumnRead {
    int column;
    int field;
};

// A forward-only result set. value() reads the current row after fetch() returned true.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const QVector<ColumnInfo>& columns() const = 0;
    virtual bool fetch() = 0;
    virtual QVariant value(int column) const = 0;
    // Stores value(column) into a dataset's row buffer; an engine that can keep the value
    // typed without making a variant first does so.
    virtual void read(int column, RowStore& store, int slot, int field) const;
    // read() of each of count columns of the current row into the row the store has just
    // allocated: one call per row, not per value.
    virtual void readRow(const ColumnRead* reads, int count, RowStore& store, int slot) const;
};

struct ExecResult {
    std::unique_ptr<Cursor> cursor;  // null for statements without a result set
    qint64 rowsAffected = -1;
};

// One database session. execute() writes OUT parameters back into params.
// Every failure raises EDatabaseError with the engine's message text unchanged.
class Connection {
public:
    virtual ~Connection() = default;
    virtual ExecResult execute(const QString& sql, ParamList& params) = 0;
    virtual void startTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
};

// How a TDatabase opens a connection of its own from its Params (when a query is opened while
// it is neither attached to a host handle nor connected; AfterConnect then fires). The host or
// the module sets the factory once per process (each keeps its own copy of this library).
// The default reads the "SERVER NAME" parameter (FireDAC's "Database" when that is missing):
// a text starting with "DRIVER=" or "DSN=" is an ODBC connection string and opens
// OdbcConnection; anything else names the embedded database file (or a
// "file:NAME?mode=memory&cache=shared" URI) and opens SqliteConnection. "USER NAME" and
// "PASSWORD" go to ODBC as the login.
using ConnectionFactory = std::function<std::unique_ptr<Connection>(const QStringList& params)>;
void setConnectionFactory(ConnectionFactory factory);  // an empty function restores the default
std::unique_ptr<Connection> openConnection(const QStringList& params);

}  // namespace db
