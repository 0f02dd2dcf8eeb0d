#pragma once

// Stopping a statement while it runs. SQLite's own interrupt stops the SQL step in progress;
// a PL/SQL loop of the block interpreter may run without any SQL for a while, so it also reads
// a flag at every turn. Either way the statement fails with ORA-01013 and the session goes on.

struct sqlite3;

namespace oracle {

// Asks what runs on db to stop. Callable from another thread and from a signal handler
// (it only stores to atomics and calls sqlite3_interrupt).
void interrupt(sqlite3* db);

// Raises ORA-01013 when db was interrupted since the last check, and forgets the request.
void checkInterrupt(sqlite3* db);

// Forgets a pending request for db (the interrupted SQL step already reported it).
void clearInterrupt(sqlite3* db);

}  // namespace oracle
