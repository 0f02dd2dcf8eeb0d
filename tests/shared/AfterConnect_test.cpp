// A session the module opens itself (Data_Base neither attached to the host's handle nor
// connected) is set up as the application's: role, session formats, company.

#include <gtest/gtest.h>

#include <memory>

#include <QUuid>

#include "DatabaseRoles.h"
#include "platform/rtl/Exception.h"
#include "HostDatabase.h"
#include "HostPackages.h"
#include "shared/InstallationSettings.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/db/oracle/OracleFunctions.h"
#include "platform/db/oracle/PackageRegistry.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TQuery.h"
#include "shared/U_Datamodule_Library.h"

namespace {

// The demo database, held open by the host's session; the module reaches it through the
// connection parameters.
class AfterConnect : public ::testing::Test {
protected:
    // The database lives in memory and is shared by connections of this process that open the same
    // URI. A new identifier in the name gives each test an empty database of its own.
    void SetUp() override {
        oracle::installDialect();
        hostsim::HostPackages::installOnEveryConnection();
        uri = QStringLiteral("file:after_connect_%1?mode=memory&cache=shared").arg(QUuid::createUuid().toString(QUuid::Id128));
        host = db::SqliteConnection::open(uri);
        oracle::setSessionUser(host->handle(), QStringLiteral("DEMO"));
        hostsim::HostDatabase::createSchema(*host);
        hostsim::HostDatabase::seed(*host);
        InstallationSettings::setFileName(hostsim::DatabaseRoles::demoSettingsFile());
    }
    // The settings file name is static and would otherwise carry over into later tests.
    void TearDown() override { InstallationSettings::setFileName(QString()); }

    // Opens a query on Data_Base, which connects it; the company the session then works in.
    QVariant companyOfOwnSession(TDataModule_Library& dm, const QStringList& extraParams) {
        // The URI stands in the server name, so the module opens a second connection to the
        // database the host has seeded.
        dm.Database1->SetParams(QStringList{QStringLiteral("SERVER NAME=") + uri, QStringLiteral("USER NAME=DEMO")} + extraParams);
        TQuery q;
        q.DatabaseName = QStringLiteral("Data_Base");
        q.SQL = QStringList{QStringLiteral("SELECT KEVRA.PKG_KEVRA.GET_EMPRESA FROM DUAL")};
        q.Open();
        return q.Fields().at(0)->Value();
    }

    QString uri;
    // Must stay open during the test: SQLite discards a shared in-memory database when its last
    // connection closes.
    std::unique_ptr<db::SqliteConnection> host;
};

TEST_F(AfterConnect, EnablesTheRoleSetsTheSessionAndTheDefaultCompany) {
    struct Case {
        const char* param;
        int company;
    };
    // A numeric company is used as given. One that is not a number, or none at all, leaves the
    // session in company 1.
    const Case cases[] = {{"DEFAULT COMPANY=2", 2}, {"DEFAULT COMPANY=x", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        // A new module for each case, so its connection starts closed and the setup runs again.
        TDataModule_Library dm(nullptr);
        const QStringList extra = c.param ? QStringList{QString::fromLatin1(c.param)} : QStringList();
        EXPECT_EQ(companyOfOwnSession(dm, extra).toInt(), c.company) << (c.param ? c.param : "(none)");
        ASSERT_TRUE(dm.Database1->Connected());
        // A different handle proves that the module did not borrow the host's connection. Roles
        // and package state are looked up by handle.
        sqlite3* own = static_cast<db::SqliteConnection&>(dm.Database1->Connection()).handle();
        EXPECT_NE(own, host->handle());
        EXPECT_EQ(hostsim::DatabaseRoles::enabledRoles(own), QStringList{QStringLiteral("KEVRA_USER")});
        EXPECT_EQ(oracle::PackageRegistry::instance().stateOf(own)->value(QStringLiteral("NLS_DATE_FORMAT")).toString(),
                  QStringLiteral("DD/MM/RRRR"));
    }
    // the host's own session is untouched
    EXPECT_TRUE(hostsim::DatabaseRoles::enabledRoles(host->handle()).isEmpty());
}

TEST_F(AfterConnect, AnotherRolePasswordStopsTheFirstQuery) {
    // The role now has a password other than the one the module uses. Enabling it fails while the
    // query's opening connects the database, so the error comes out of that call.
    hostsim::DatabaseRoles::createRole(*host, QStringLiteral("KEVRA_USER"), QStringLiteral("OUTRASENHA123"));
    TDataModule_Library dm(nullptr);
    try {
        companyOfOwnSession(dm, {QStringLiteral("DEFAULT COMPANY=2")});
        ADD_FAILURE() << "the query ran without the role";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("ORA-01979: missing or invalid password for role 'KEVRA_USER'"));
    }
}

}  // namespace
