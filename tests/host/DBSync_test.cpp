/*
 * Calls DBSync directly on a simulated host database and inspects the global data module it fills.
 * Tests may first park rows named '*BDE*...' in kevra.kevra_session, then pass the host's session
 * handle and check the resulting parameter list, the active language and the removal of the rows.
 * LibExit ends each test while the host connection is still open, because the fixture's members
 * are destroyed after TearDown.
 */
#include <gtest/gtest.h>

#include "HostDb.h"
#include "platform/db/TDatabase.h"
#include "platform/vcl/TsiLangDispatcher.h"
#include "shared/U_Datamodule_Library.h"

// The exports as this test program links them (the module's own copy is reached through dlopen
// in Exports_test): here the data module they fill can be looked at.
extern "C" void DBSync(void*, void* Handle, void*);
extern "C" void LibExit();

namespace {

class ParkedParameters : public ::testing::Test {
protected:
    hostsim::HostDb host;
    void TearDown() override { LibExit(); }
    int parked() {
        return host.scalar(QStringLiteral("select count(*) from kevra.kevra_session where name like '*BDE*%'")).toInt();
    }
};

TEST_F(ParkedParameters, BecomeTheDatabaseParametersInTheirOrderAndAreDeleted) {
    // Inserted in reverse: the last column is 2 here and 1 for LANGUAGE, and the expected list
    // follows that column, not the order of insertion.
    host.exec(QStringLiteral("insert into kevra.kevra_session values ('*BDE*USER NAME', 'DEMO', 2)"));
    host.exec(QStringLiteral("insert into kevra.kevra_session values ('*BDE*LANGUAGE', '3', 1)"));
    DBSync(nullptr, host.handle(), nullptr);
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(DataModule_Library->Database1->Params(), QStringList({"LANGUAGE=3", "USER NAME=DEMO"}));
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 3);
    EXPECT_EQ(parked(), 0);
    EXPECT_EQ(DataModule_Library->Database1->Handle(), host.handle()) << "the host's session is adopted";
}

TEST_F(ParkedParameters, NoneGiveAnEmptyListAndPortuguese) {
    DBSync(nullptr, host.handle(), nullptr);
    EXPECT_TRUE(DataModule_Library->Database1->Params().isEmpty());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 1);
}

TEST_F(ParkedParameters, ALanguageThatIsNotANumberIsPortuguese) {
    host.exec(QStringLiteral("insert into kevra.kevra_session values ('*BDE*LANGUAGE', 'en', 1)"));
    DBSync(nullptr, host.handle(), nullptr);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 1);
}

}  // namespace
