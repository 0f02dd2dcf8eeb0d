#pragma once

// SET ROLE on the embedded engine. The engine keeps no roles: which roles exist, what their
// passwords are and what enabling one means belong to the host, which registers a handler
// with the package registry. The dialect reaches it through the connection, as it reaches
// every server routine, so the module's copy of the dialect finds the host's handler.

#include <functional>

#include <QString>

#include "platform/db/oracle/RoleChange.h"

struct sqlite3;

namespace oracle {

class RoutineCall;

// Raises EDatabaseError to refuse; call.state() is the session's package state.
using RoleHandler = std::function<void(const RoleChange& change, RoutineCall& call)>;

// Registers the handler; connections installed from now on carry it.
void setRoleHandler(RoleHandler handler);

// Runs a SET ROLE on the connection through the handler registered there.
void changeRoles(sqlite3* db, const RoleChange& change);

// Oracle's refusals, for handlers.
[[noreturn]] void raiseRoleDoesNotExist(const QString& role);
[[noreturn]] void raiseRolePasswordInvalid(const QString& role);

}  // namespace oracle
