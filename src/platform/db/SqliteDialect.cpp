/*
 * Keeps the process-wide dialect in a function-local static, created on first use, and supplies
 * the base class defaults: release() does nothing and interrupt() forwards to sqlite3_interrupt.
 */
#include "platform/db/SqliteDialect.h"

#include <sqlite3.h>

namespace db {

namespace {
std::shared_ptr<SqliteDialect>& dialectSlot() {
    static std::shared_ptr<SqliteDialect> dialect;
    return dialect;
}
}  // namespace

SqliteDialect::~SqliteDialect() = default;

void SqliteDialect::release(sqlite3*) {}

void SqliteDialect::interrupt(sqlite3* db) {
    sqlite3_interrupt(db);
}

void setEmbeddedDialect(std::shared_ptr<SqliteDialect> dialect) {
    dialectSlot() = std::move(dialect);
}

std::shared_ptr<SqliteDialect> embeddedDialect() {
    return dialectSlot();
}

}  // namespace db
