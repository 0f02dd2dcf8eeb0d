#pragma once

// What a SET ROLE statement asks for: the roles to enable (every other role of the session is
// disabled), or all roles, or none.

#include <QString>
#include <QStringList>
#include <QVector>

namespace oracle {

struct RoleChange {
    enum class Mode { Listed, All, None };

    struct Role {
        QString name;      // upper-cased unless quoted
        QString password;  // as written after IDENTIFIED BY
        bool identified = false;
    };

    Mode mode = Mode::Listed;
    QVector<Role> roles;  // Listed
    QStringList except;   // All: the roles that stay disabled
};

}  // namespace oracle
