/*
 * Answers SET ROLE from a table of roles and keeps the outcome in the session's state. createRole
 * writes a random salt, a PBKDF2 digest and its iteration count; setRole looks each listed role
 * up, derives the digest again from the password given and compares the two. It gathers the
 * enabled roles in a local list and stores that list under one key at the end, where enabledRoles
 * reads it. registerRoutines has to run before SET ROLE can reach this code.
 */
#include "DatabaseRoles.h"

#include <QByteArray>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/db/Engine.h"
#include "platform/rtl/Exception.h"
#include "NativeSql.h"
#include "platform/db/oracle/PackageRegistry.h"
#include "platform/db/oracle/SessionRoles.h"
#include "platform/os/TIniFile.h"

namespace hostsim {

namespace {

const QString kEnabledRoles = QStringLiteral("SESSION_ROLES");

// Each digest takes a noticeable moment on purpose; the count is kept per role, so a later
// role can be given more without invalidating the others.
constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// The same password, salt and count give the same 32 bytes, which is what lets passwordMatches
// compare digests. A failed derivation throws, so the zero-filled buffer is not returned as if it
// were a digest.
QByteArray digest(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray text = password.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(text.constData(), int(text.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw Exception(QStringLiteral("PBKDF2 failed"));
    return out;
}

struct StoredRole {
    bool exists = false;
    bool hasPassword = false;
    QByteArray salt, hash;
    int iterations = 0;
};

// A role without a row comes back with exists false. A null PASSWORD_HASH means no password;
// rolesWithoutPassword tests the same column, and the two must agree.
StoredRole storedRole(sqlite3* db, const QString& role) {
    const QVariantList row = NativeSql::firstRow(
        db, "SELECT PASSWORD_SALT, PASSWORD_HASH, PASSWORD_ITERATIONS FROM main.DATABASE_ROLE WHERE ROLE_NAME = ?1", {role});
    StoredRole r;
    if (row.isEmpty())
        return r;
    r.exists = true;
    r.hasPassword = !row.at(1).isNull();
    r.salt = QByteArray::fromHex(row.at(0).toString().toLatin1());
    r.hash = QByteArray::fromHex(row.at(1).toString().toLatin1());
    r.iterations = row.at(2).toInt();
    return r;
}

bool passwordMatches(const StoredRole& r, const QString& password) {
    const QByteArray given = digest(password, r.salt, r.iterations);
    // The size check keeps the comparison inside both buffers. CRYPTO_memcmp takes a time that
    // does not depend on where the bytes differ.
    return given.size() == r.hash.size() && CRYPTO_memcmp(given.constData(), r.hash.constData(), size_t(given.size())) == 0;
}

QStringList rolesWithoutPassword(sqlite3* db) {
    const QString names = NativeSql::scalar(db, "SELECT group_concat(ROLE_NAME, char(10)) FROM (SELECT ROLE_NAME "
                                                "FROM main.DATABASE_ROLE WHERE PASSWORD_HASH IS NULL ORDER BY ROLE_NAME)")
                              .toString();
    // Splitting an empty string would give a list holding one empty name, hence the test.
    return names.isEmpty() ? QStringList() : names.split(u'\n');
}

// A failed SET ROLE leaves the session's roles as they were.
void setRole(const oracle::RoleChange& change, oracle::RoutineCall& call) {
    QStringList enabled;
    switch (change.mode) {
    case oracle::RoleChange::Mode::None:
        break;
    // An unknown role in the exception list is an error, though leaving it out would change
    // nothing. One that has a password is accepted there without effect.
    case oracle::RoleChange::Mode::All:
        // ALL enables no role that needs a password.
        for (const QString& role : change.except)
            if (!storedRole(call.db, role).exists)
                oracle::raiseRoleDoesNotExist(role);
        for (const QString& role : rolesWithoutPassword(call.db))
            if (!change.except.contains(role))
                enabled << role;
        break;
    case oracle::RoleChange::Mode::Listed:
        for (const auto& role : change.roles) {
            const StoredRole stored = storedRole(call.db, role.name);
            if (!stored.exists)
                oracle::raiseRoleDoesNotExist(role.name);
            // The digest is computed only if a password came with the role. For a role without
            // one, a password given anyway is ignored.
            if (stored.hasPassword && !(role.identified && passwordMatches(stored, role.password)))
                oracle::raiseRolePasswordInvalid(role.name);
            // Naming A, B, A enables A, B: the first mention sets the place.
            if (!enabled.contains(role.name))
                enabled << role.name;
        }
        break;
    }
    // Replaces the earlier list instead of adding to it, so None leaves an empty list.
    call.state()[kEnabledRoles] = enabled;
}

}  // namespace

void DatabaseRoles::registerRoutines() {
    oracle::setRoleHandler(setRole);
}

void DatabaseRoles::createRole(db::Connection& connection, const QString& role, const QString& password) {
    db::ParamList params{{QStringLiteral("ROLE_NAME"), db::FieldType::String, db::ParamDirection::Input, role}};
    // Deleting first lets one INSERT serve both new and existing roles, and no old salt or digest
    // survives a password change.
    connection.execute(QStringLiteral("DELETE KEVRA.DATABASE_ROLE WHERE ROLE_NAME = :ROLE_NAME"), params);
    // These stay null for an empty password, and the null hash is what marks the role as free of
    // one.
    QVariant salt, hash, iterations;
    if (!password.isEmpty()) {
        QByteArray s(kSaltBytes, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), int(s.size())) != 1)
            throw Exception(QStringLiteral("no random bytes for the role's salt"));
        // Stored as hex text, which storedRole decodes: 16 salt bytes become 32 characters and the
        // 32-byte digest becomes 64.
        salt = QString::fromLatin1(s.toHex());
        hash = QString::fromLatin1(digest(password, s, kIterations).toHex());
        iterations = kIterations;
    }
    params << db::Param{QStringLiteral("SALT"), db::FieldType::String, db::ParamDirection::Input, salt}
           << db::Param{QStringLiteral("HASH"), db::FieldType::String, db::ParamDirection::Input, hash}
           << db::Param{QStringLiteral("ITERATIONS"), db::FieldType::Integer, db::ParamDirection::Input, iterations};
    connection.execute(QStringLiteral("INSERT INTO KEVRA.DATABASE_ROLE (ROLE_NAME, PASSWORD_SALT, PASSWORD_HASH, PASSWORD_ITERATIONS) "
                                      "VALUES (:ROLE_NAME, :SALT, :HASH, :ITERATIONS)"),
                       params);
}

QStringList DatabaseRoles::enabledRoles(sqlite3* db) {
    return oracle::PackageRegistry::instance().stateOf(db)->value(kEnabledRoles).toStringList();
}

QString DatabaseRoles::demoSettingsFile() {
    return QStringLiteral(KEVRA_HOSTSIM_DIR "/seed/kevra_mdfe.ini");
}

QString DatabaseRoles::demoRolePassword() {
    // A missing key reads as the empty default. That has to throw, because createRole would take
    // an empty password to mean a role without one.
    const QString password = TIniFile(demoSettingsFile()).ReadString(QStringLiteral("Instalacao"), QStringLiteral("SenhaPapel"), QString());
    if (password.isEmpty())
        throw Exception(QStringLiteral("No SenhaPapel in %1").arg(demoSettingsFile()));
    return password;
}

}  // namespace hostsim
