#pragma once

// Small helpers the host's package routines share.

#include <QString>
#include <QVector>

#include "platform/db/oracle/PackageRegistry.h"

namespace hostsim {

// "ORA-<code>: <text>" as the server raises it from a package (code 20000 .. 20999).
[[noreturn]] void raiseApplicationError(int code, const QString& text);

oracle::RoutineParam inText(const char* name);
oracle::RoutineParam inNumber(const char* name);

// The user the packages act for: PKG_KEVRA.SET_USUARIO's, else the connection's login user.
QString sessionUser(oracle::RoutineCall& call);

}  // namespace hostsim
