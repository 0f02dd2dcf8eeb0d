#pragma once

// The server's database roles. KEVRA.DATABASE_ROLE holds each role, with a salted digest of
// its password where it has one; SET ROLE on a session is checked against it, and the roles it
// enables are recorded in the session's state until the next SET ROLE or the end of the session.

#include <QString>
#include <QStringList>

struct sqlite3;

namespace db {
class Connection;
}

namespace hostsim {

class DatabaseRoles {
public:
    // Registers the SET ROLE handler with the package registry.
    static void registerRoutines();

    // Adds a role, or gives an existing one a new password; an empty password: none.
    static void createRole(db::Connection& connection, const QString& role, const QString& password);

    // The roles SET ROLE enabled on the session, in the order it named them.
    static QStringList enabledRoles(sqlite3* db);

    // The demo installation's settings file (the build copies it beside the module) and the
    // role password in it, which the demo data gives KEVRA_USER.
    static QString demoSettingsFile();
    static QString demoRolePassword();
};

}  // namespace hostsim
