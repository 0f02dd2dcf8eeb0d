#pragma once

// The host packages' own access to their tables: SQLite SQL on the calling session's
// connection, values bound by position (?1, ?2, ...). Dates bind as Julian day numbers. The
// KEVRA schema is the connection's main database, so its tables are named "main.TABLE".

#include <QVariant>
#include <QVariantList>
#include <QVector>

struct sqlite3;
struct sqlite3_context;

namespace hostsim {

class NativeSql {
public:
    // The first row's columns; empty when there is no row.
    static QVariantList firstRow(sqlite3* db, const char* sql, const QVariantList& binds = {});
    // The first column of the first row; null when there is no row.
    static QVariant scalar(sqlite3* db, const char* sql, const QVariantList& binds = {});
    // scalar() for a routine called once per row by a query: the compiled statement is kept on
    // the calling SQL function's call site (argument `argument`) until that query is reset, and
    // compiled again only when the text differs. Without a context it is scalar().
    static QVariant scalarAt(sqlite3_context* context, int argument, sqlite3* db, const QByteArray& sql,
                             const QVariantList& binds = {});
    // Rows affected.
    static qint64 exec(sqlite3* db, const char* sql, const QVariantList& binds = {});
};

}  // namespace hostsim
