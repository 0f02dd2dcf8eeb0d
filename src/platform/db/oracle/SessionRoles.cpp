/*
 * Carries a SET ROLE request to the host's handler by way of SQLite: changeRoles turns the
 * RoleChange into JSON and binds it as the argument of a SELECT on a registry routine, and the
 * lambda registered by setRoleHandler decodes that JSON and calls the handler. The encoding and
 * decoding sides must agree on keys and mode words. The handler has to be registered before a
 * connection is installed, because changeRoles refuses when the connection lacks the routine.
 */
#include "platform/db/oracle/SessionRoles.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "platform/db/oracle/Emitter.h"
#include "platform/db/oracle/OracleError.h"
#include "platform/db/oracle/PackageRegistry.h"
#include "platform/db/SqliteStatement.h"

namespace oracle {

namespace {

// The registry routine behind SET ROLE; it takes the request as one JSON text.
constexpr const char* kHandlerRoutine = "SYS.ORA_SET_ROLE";

const char* modeName(RoleChange::Mode mode) {
    switch (mode) {
    case RoleChange::Mode::All: return "ALL";
    case RoleChange::Mode::None: return "NONE";
    default: return "LISTED";
    }
}

// A single role A without a password gives
// {"except":[],"mode":"LISTED","roles":[{"identified":false,"name":"A"}]}. The password key is
// written only for identified roles, and decode reads it under the same condition.
std::string encode(const RoleChange& change) {
    nlohmann::json roles = nlohmann::json::array();
    for (const auto& r : change.roles) {
        nlohmann::json role{{"name", r.name.toStdString()}, {"identified", r.identified}};
        if (r.identified)
            role["password"] = r.password.toStdString();
        roles.push_back(role);
    }
    nlohmann::json except = nlohmann::json::array();
    for (const QString& r : change.except)
        except.push_back(r.toStdString());
    return nlohmann::json{{"mode", modeName(change.mode)}, {"roles", roles}, {"except", except}}.dump();
}

QString text(const nlohmann::json& j, const char* key) {
    return QString::fromStdString(j.at(key).get<std::string>());
}

RoleChange decode(const QString& request) {
    RoleChange change;
    try {
        const nlohmann::json j = nlohmann::json::parse(request.toStdString());
        const QString mode = text(j, "mode");
        // A word other than ALL or NONE falls back to Listed, mirroring the default branch of
        // modeName.
        change.mode = mode == QLatin1String("ALL")    ? RoleChange::Mode::All
                      : mode == QLatin1String("NONE") ? RoleChange::Mode::None
                                                      : RoleChange::Mode::Listed;
        for (const auto& r : j.at("roles")) {
            RoleChange::Role role;
            role.name = text(r, "name");
            role.identified = r.at("identified").get<bool>();
            if (role.identified)
                role.password = text(r, "password");
            change.roles << role;
        }
        for (const auto& r : j.at("except"))
            change.except << QString::fromStdString(r.get<std::string>());
    } catch (const nlohmann::json::exception&) {
        // Malformed JSON, a missing key and a value of the wrong type all end up here, since at(),
        // get() and parse() throw subclasses of this exception.
        raiseOra(6502, QStringLiteral("PL/SQL: numeric or value error"));
    }
    return change;
}

bool handlerRegistered(sqlite3* db) {
    return !routineSignature(db, QString::fromLatin1(kHandlerRoutine)).isEmpty();
}

}  // namespace

void setRoleHandler(RoleHandler handler) {
    // The lambda owns the handler, and argument 0 is the JSON text declared as P_REQUEST.
    PackageRegistry::instance().addProcedure(
        QString::fromLatin1(kHandlerRoutine), {{QStringLiteral("P_REQUEST"), ParamMode::In, db::FieldType::String}},
        [handler = std::move(handler)](RoutineCall& call) { handler(decode(call.arg(0).toString()), call); });
}

void changeRoles(sqlite3* db, const RoleChange& change) {
    // Checked before the SELECT is prepared, so an absent routine is reported as error 3001 and
    // not as SQLite's unknown function error.
    if (!handlerRegistered(db))
        raiseOra(3001, QStringLiteral("unimplemented feature: roles are not supported by this database"));
    try {
        db::SqliteStatement st(
            db, QStringLiteral("SELECT %1(?1)").arg(sqliteIdentifier(QString::fromLatin1(kHandlerRoutine))));
        st.bind(1, QString::fromStdString(encode(change)), db::FieldType::String);
        // The handler runs inside step(); the result row carries nothing of use and is dropped.
        while (st.step()) {
        }
    } catch (const EDatabaseError& e) {
        // the handler's refusal keeps Oracle's text and code
        if (const int code = oraCodeOf(e.Message))
            throw EDatabaseError(e.Message, code);
        // Reached when oraCodeOf finds no Oracle code in the message, so the SQLite error code
        // decides what is raised.
        raiseSqliteError(db, e.ErrorCode, DmlKind::Other);
    }
}

void raiseRoleDoesNotExist(const QString& role) {
    raiseOra(1919, QStringLiteral("role '%1' does not exist").arg(role));
}

void raiseRolePasswordInvalid(const QString& role) {
    raiseOra(1979, QStringLiteral("missing or invalid password for role '%1'").arg(role));
}

}  // namespace oracle
