#pragma once

// The database handle the host passes to DBSync.
//
// The host program and the module each link their own static copy of the platform
// libraries; only Qt and libsqlite3 are shared libraries. So the one thing both copies can
// share is Qt's connection registry and SQLite's sqlite3* connection: the host registers its
// QSqlDatabase (QSQLITE for the embedded engine, QODBC for ODBC) under a connection name and
// passes this plain C struct. TDatabase::SetHandle adopts QSqlDatabase::database(name, false)
// without opening, closing or registering anything on it (the module may be unloaded while
// the host's connection lives on); everything server-side of the embedded engine (functions,
// sequences, packages and their session state) lives in the sqlite3* connection itself.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KEVRA_DB_HANDLE_MAGIC 0x4B444248u /* "KDBH" */
#define KEVRA_DB_HANDLE_VERSION 1u

typedef struct KevraDbHandle {
    uint32_t magic;             /* KEVRA_DB_HANDLE_MAGIC */
    uint32_t version;           /* KEVRA_DB_HANDLE_VERSION */
    const char* connectionName; /* UTF-8 name of the host's QSqlDatabase connection */
    const char* sessionName;    /* UTF-8 BDE session name owning the connection ("Default") */
} KevraDbHandle;

#ifdef __cplusplus
}
#endif
