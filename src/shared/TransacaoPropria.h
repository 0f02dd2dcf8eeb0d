#pragma once

// A transaction of the routine's own on a session the host shares with the module. It is
// started only when the session has none open, and committed or rolled back only when this
// guard started it: work done inside a transaction the host (or a caller) holds open stays
// that caller's to commit or roll back. Left without an ending, the guard rolls back what it
// started.

#include "platform/db/TDatabase.h"

class TransacaoPropria {
public:
    explicit TransacaoPropria(TDatabase* db) : db_(db) {}
    TransacaoPropria(const TransacaoPropria&) = delete;
    TransacaoPropria& operator=(const TransacaoPropria&) = delete;
    ~TransacaoPropria() {
        try {
            desfazer();
        } catch (...) {
            // A rollback that fails while unwinding leaves the session to the server.
        }
    }

    void iniciar() {
        if (db_ && !propria_ && !db_->InTransaction()) {
            db_->StartTransaction();
            propria_ = true;
        }
    }
    void confirmar() {
        if (propria_ && db_->InTransaction())
            db_->Commit();
        propria_ = false;
    }
    void desfazer() {
        if (propria_ && db_->InTransaction())
            db_->Rollback();
        propria_ = false;
    }
    bool propria() const { return propria_; }

private:
    TDatabase* db_;
    bool propria_ = false;
};
