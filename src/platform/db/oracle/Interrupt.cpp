#include "platform/db/oracle/Interrupt.h"

#include <atomic>

#include <QString>

#include <sqlite3.h>

#include "platform/db/oracle/OracleError.h"

namespace oracle {

namespace {

// A few connections can be asked to stop at once; a fixed table of lock-free slots keeps
// interrupt() usable from a signal handler.
constexpr int kSlots = 16;
std::atomic<sqlite3*> pending[kSlots];

}  // namespace

void interrupt(sqlite3* db) {
    if (!db)
        return;
    for (auto& slot : pending) {
        sqlite3* current = slot.load();
        if (current == db)
            break;
        sqlite3* empty = nullptr;
        if (!current && slot.compare_exchange_strong(empty, db))
            break;
    }
    sqlite3_interrupt(db);
}

void clearInterrupt(sqlite3* db) {
    // Read before it is exchanged: every run clears, and a slot is seldom the connection's.
    for (auto& slot : pending) {
        sqlite3* expected = db;
        if (slot.load(std::memory_order_relaxed) == db)
            slot.compare_exchange_strong(expected, nullptr);
    }
}

void checkInterrupt(sqlite3* db) {
    for (auto& slot : pending) {
        sqlite3* expected = db;
        if (slot.load(std::memory_order_relaxed) == db && slot.compare_exchange_strong(expected, nullptr))
            raiseOra(1013, QStringLiteral("user requested cancel of current operation"));
    }
}

}  // namespace oracle
