#pragma once

// Oracle's built-in functions, sequences and session settings as SQLite user functions of a
// connection. Everything lives on the connection itself, so a second copy of this library
// in the process (the module's) uses them through SQL without touching this copy's objects.

#include <QString>

struct sqlite3;

namespace oracle {

// Registers the functions (ora_*) on a connection this process opened.
void installFunctions(sqlite3* db);

// The session's user name, as USER answers it; set by whoever opens the connection.
void setSessionUser(sqlite3* db, const QString& user);

}  // namespace oracle
