// SET ROLE: parsed by the dialect, answered by the handler the host registers.

#include "platform/rtl/Exception.h"
#include "OracleFixture.h"
#include "platform/db/oracle/PackageRegistry.h"
#include "platform/db/oracle/SessionRoles.h"

namespace {

// The request as one line: mode, then each role (name/password, or name alone), then EXCEPT.
QString describe(const oracle::RoleChange& c) {
    QStringList parts{c.mode == oracle::RoleChange::Mode::All    ? QStringLiteral("ALL")
                      : c.mode == oracle::RoleChange::Mode::None ? QStringLiteral("NONE")
                                                                 : QStringLiteral("LISTED")};
    // A role without a password gives its bare name, so a role sent unidentified reads differently
    // from one sent with a password.
    for (const auto& r : c.roles) parts << (r.identified ? r.name + u'/' + r.password : r.name);
    // EXCEPT names are joined by commas into one part: mode All with CONSULTA and Outro excepted
    // gives "ALL EXCEPT CONSULTA,Outro".
    if (!c.except.isEmpty()) parts << QStringLiteral("EXCEPT ") + c.except.join(u',');
    return parts.join(u' ');
}

// What the handler was asked, per statement (the registry keeps the handler past the test).
QStringList seen;

class RoleTest : public OracleTest {
protected:
    void SetUp() override {
        // The base setup runs first because install below is given its db.
        OracleTest::SetUp();
        // A host with one role protected by a password and one without.
        oracle::setRoleHandler([](const oracle::RoleChange& c, oracle::RoutineCall& call) {
            // Recorded before the checks, so a request that is then refused still shows up in
            // seen.
            seen << describe(c);
            for (const auto& r : c.roles) {
                if (r.name == QLatin1String("KEVRA_USER")) {
                    // The comparison is case-sensitive: S3nha9 passes, while s3nha9 or no password
                    // at all is refused.
                    if (!r.identified || r.password != QLatin1String("S3nha9"))
                        oracle::raiseRolePasswordInvalid(r.name);
                } else if (r.name != QLatin1String("CONSULTA")) {
                    // Only the listed roles are checked; EXCEPT names are not, which is why
                    // "Outro" is accepted below.
                    oracle::raiseRoleDoesNotExist(r.name);
                }
            }
            call.state()[QStringLiteral("ROLES")] = describe(c);
        });
        oracle::PackageRegistry::instance().install(db);
    }
};

// The second member is the describe() line in kParsed and the error text in the refusal cases.
struct ParseCase {
    const char* sql;
    const char* want;
};

const ParseCase kParsed[] = {
    {"SET ROLE KEVRA_USER IDENTIFIED BY \"S3nha9\"", "LISTED KEVRA_USER/S3nha9"},
    {"set role kevra_user identified by S3nha9;", "LISTED KEVRA_USER/S3nha9"},  // unquoted keeps its case
    {"SET ROLE consulta, KEVRA_USER IDENTIFIED BY \"S3nha9\"", "LISTED CONSULTA KEVRA_USER/S3nha9"},
    {"SET ROLE NONE", "NONE"},
    {"SET ROLE ALL", "ALL"},
    {"SET ROLE ALL EXCEPT consulta, \"Outro\"", "ALL EXCEPT CONSULTA,Outro"},
};

TEST_F(RoleTest, StatementReachesTheHandlerWithItsRolesAndPasswords) {
    for (const ParseCase& c : kParsed) {
        // The list outlives each statement, so without this the second case would be compared with
        // two entries.
        seen.clear();
        EXPECT_EQ(error(QString::fromUtf8(c.sql)), QString()) << c.sql;
        // Comparing the whole list also proves that the handler ran exactly once for the
        // statement.
        EXPECT_EQ(seen, QStringList{QString::fromUtf8(c.want)}) << c.sql;
    }
    // what the handler records is the session's own
    EXPECT_EQ(oracle::PackageRegistry::instance().stateOf(db)->value(QStringLiteral("ROLES")).toString(),
              QStringLiteral("ALL EXCEPT CONSULTA,Outro"));
}

TEST_F(RoleTest, RefusalsAndSyntaxErrorsCarryOraclesTexts) {
    // The handler raises only ORA-01919 and ORA-01979, so the other texts come from elsewhere. In
    // the CONSULTA, KEVRA_USER case the first role passes and the second, sent without a password,
    // refuses the whole statement.
    const ParseCase cases[] = {
        {"SET ROLE NAO_EXISTE", "ORA-01919: role 'NAO_EXISTE' does not exist"},
        {"SET ROLE KEVRA_USER IDENTIFIED BY \"errada\"", "ORA-01979: missing or invalid password for role 'KEVRA_USER'"},
        {"SET ROLE KEVRA_USER IDENTIFIED BY s3nha9", "ORA-01979: missing or invalid password for role 'KEVRA_USER'"},
        {"SET ROLE CONSULTA, KEVRA_USER", "ORA-01979: missing or invalid password for role 'KEVRA_USER'"},
        {"SET ROLE KEVRA_USER IDENTIFIED BY 'S3nha9'", "ORA-00988: missing or invalid password(s)"},
        {"SET ROLE", "ORA-00921: unexpected end of SQL command"},
        {"SET ROLE A B", "ORA-00933: SQL command not properly ended"},
        {"SET TRANSACTION READ ONLY", "ORA-00900: invalid SQL statement"},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(error(QString::fromUtf8(c.sql)), QString::fromUtf8(c.want)) << c.sql;
    // The loop compares texts only; this checks that the exception also carries the number, 1919
    // for ORA-01919.
    try {
        exec(QStringLiteral("SET ROLE NAO_EXISTE"));
        ADD_FAILURE() << "unknown role accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.ErrorCode, 1919);
    }
}

// Built on the base fixture, so RoleTest's setup registers no handler for it; even the password
// that handler accepts is refused here.
TEST_F(OracleTest, SetRoleWithoutAHandlerIsRefused) {
    EXPECT_EQ(error(QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"S3nha9\"")),
              QStringLiteral("ORA-03001: unimplemented feature: roles are not supported by this database"));
}

}  // namespace
