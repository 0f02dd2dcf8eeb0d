/*
 * Checks how the simulated host database handles SET ROLE and stores role passwords. Each test
 * opens its own HostDb, sends statements as SQL text, and compares the resulting error message or
 * the list of roles enabled on that connection. Enabled roles belong to one session, and a
 * successful SET ROLE replaces the previous set.
 */
#include <gtest/gtest.h>

#include "DatabaseRoles.h"
#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "platform/db/SqliteConnection.h"

using hostsim::DatabaseRoles;
using hostsim::HostDb;

namespace {

// Returns the database's message, or an empty string when the statement succeeds; exceptions of
// another type pass through to the test.
QString failure(HostDb& db, const QString& sql) {
    try {
        db.exec(sql);
    } catch (const EDatabaseError& e) {
        return e.Message;
    }
    return QString();
}

QStringList roles(HostDb& db) {
    return DatabaseRoles::enabledRoles(db.host().handle());
}

}  // namespace

TEST(DatabaseRoles, SeededRoleTakesTheDemoPasswordOnly) {
    HostDb db;
    const QString password = DatabaseRoles::demoRolePassword();
    const QString setRole = QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"%1\"");
    EXPECT_EQ(failure(db, setRole.arg(password)), QString());
    EXPECT_EQ(roles(db), QStringList{QStringLiteral("KEVRA_USER")});

    const QString refused = QStringLiteral("ORA-01979: missing or invalid password for role 'KEVRA_USER'");
    // Three refusals with one message: wrong case, last character missing, and no password. The
    // first means something only if the demo password contains an upper-case letter.
    for (const QString& sql : {setRole.arg(password.toLower()), setRole.arg(password.chopped(1)),
                               QStringLiteral("SET ROLE KEVRA_USER")})
        EXPECT_EQ(failure(db, sql), refused) << sql.toStdString();
    EXPECT_EQ(failure(db, QStringLiteral("SET ROLE OUTRO_PAPEL")), QStringLiteral("ORA-01919: role 'OUTRO_PAPEL' does not exist"));
    // refusals leave the enabled role in place; another session has none
    EXPECT_EQ(roles(db), QStringList{QStringLiteral("KEVRA_USER")});
    // A second connection to the same database, to show that the role enabled above is not visible
    // there.
    auto other = db::SqliteConnection::open(db.uri());
    EXPECT_TRUE(DatabaseRoles::enabledRoles(other->handle()).isEmpty());

    db.exec(QStringLiteral("SET ROLE NONE"));
    EXPECT_TRUE(roles(db).isEmpty());
}

TEST(DatabaseRoles, PasswordIsKeptAsASaltedDigest) {
    HostDb db;
    const QString password = DatabaseRoles::demoRolePassword();
    DatabaseRoles::createRole(db.host(), QStringLiteral("SEGUNDO"), password);
    // Salt and digest are fetched as one string joined by '|', so the searches below cover both
    // columns, and section 1 is the digest alone.
    const QString row = QStringLiteral(
        "SELECT PASSWORD_SALT || '|' || PASSWORD_HASH FROM KEVRA.DATABASE_ROLE WHERE ROLE_NAME = '%1'");
    const QString first = db.scalar(row.arg(QStringLiteral("KEVRA_USER"))).toString();
    const QString second = db.scalar(row.arg(QStringLiteral("SEGUNDO"))).toString();
    EXPECT_FALSE(first.contains(password, Qt::CaseInsensitive));
    // Also rules out the password merely written as hexadecimal, in which "Ab" would read 4162.
    EXPECT_FALSE(first.contains(QString::fromLatin1(password.toLatin1().toHex()), Qt::CaseInsensitive));
    // the same password under another salt gives another digest
    EXPECT_NE(first.section(u'|', 1), second.section(u'|', 1));
    // The stored digest must still accept the right password, not just differ from it.
    EXPECT_EQ(failure(db, QStringLiteral("SET ROLE SEGUNDO IDENTIFIED BY \"%1\"").arg(password)), QString());
}

TEST(DatabaseRoles, AllEnablesOnlyRolesWithoutPassword) {
    HostDb db;
    DatabaseRoles::createRole(db.host(), QStringLiteral("LEITURA"), QString());
    DatabaseRoles::createRole(db.host(), QStringLiteral("RELATORIOS"), QString());
    db.exec(QStringLiteral("SET ROLE ALL"));
    EXPECT_EQ(roles(db), (QStringList{QStringLiteral("LEITURA"), QStringLiteral("RELATORIOS")}));
    // The name is given in lower case and still matches RELATORIOS. KEVRA_USER stays out of both
    // results because it needs a password.
    db.exec(QStringLiteral("SET ROLE ALL EXCEPT relatorios"));
    EXPECT_EQ(roles(db), QStringList{QStringLiteral("LEITURA")});
    EXPECT_EQ(failure(db, QStringLiteral("SET ROLE ALL EXCEPT NENHUM")), QStringLiteral("ORA-01919: role 'NENHUM' does not exist"));
    // LEITURA is named twice but must be listed once.
    db.exec(QStringLiteral("SET ROLE LEITURA, RELATORIOS, LEITURA"));
    EXPECT_EQ(roles(db), (QStringList{QStringLiteral("LEITURA"), QStringLiteral("RELATORIOS")}));
}
