// The host's script splitter: statements as SQL*Plus reads them, in one pass over the text.

#include <gtest/gtest.h>

#include "SqlScript.h"

using hostsim::SqlScript;

TEST(SqlScript, SplitsStatementsAndBlocksAsSqlPlusReadsThem) {
    const QString script = QStringLiteral(
        "-- a comment; not a statement\n"
        "CREATE TABLE T (A VARCHAR2(10)); \n"
        "INSERT INTO T VALUES ('a;\nb');\n"
        "/* block; comment */ BEGIN\n"
        "  NULL;\n"
        "END;\n"
        "/\n"
        "SELECT 1 FROM DUAL\n"
        "/\n"
        "declare x number; begin x := 1; end;\n"
        "/\n"
        "SELECT 2 FROM DUAL;");
    const QVector<SqlScript::Statement> s = SqlScript::split(script);
    ASSERT_EQ(s.size(), 6);
    EXPECT_EQ(s[0].text, QStringLiteral("-- a comment; not a statement\nCREATE TABLE T (A VARCHAR2(10))"));
    EXPECT_EQ(s[1].text, QStringLiteral("INSERT INTO T VALUES ('a;\nb')"));
    EXPECT_EQ(s[2].text, QStringLiteral("/* block; comment */ BEGIN\n  NULL;\nEND;"));
    EXPECT_EQ(s[3].text, QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_EQ(s[4].text, QStringLiteral("declare x number; begin x := 1; end;"));
    EXPECT_EQ(s[5].text, QStringLiteral("SELECT 2 FROM DUAL"));
    EXPECT_EQ(s[3].line, 9);
    for (const auto& x : s) EXPECT_FALSE(x.unterminatedQuote());
}

// A quote that never ends takes its statement up to the end of its line and no further: the
// error says where it began and the statements after it are kept.
TEST(SqlScript, UnterminatedQuoteIsReportedAndLosesNothingAfterIt) {
    const QVector<SqlScript::Statement> s = SqlScript::split(QStringLiteral(
        "SELECT 1 FROM DUAL;\n"
        "INSERT INTO T VALUES ('sem fim);\n"
        "SELECT 2 FROM DUAL;\n"));
    ASSERT_EQ(s.size(), 3);
    EXPECT_FALSE(s[0].unterminatedQuote());
    EXPECT_TRUE(s[1].unterminatedQuote());
    EXPECT_EQ(s[1].error(), QStringLiteral("ORA-01756: quoted string not properly terminated (line 2, column 23)"));
    EXPECT_EQ(s[2].text, QStringLiteral("SELECT 2 FROM DUAL"));
    EXPECT_EQ(s[2].line, 3);
}

// Nested blocks one per line used to be rescanned at every ";": tens of thousands of levels
// now split like any other script.
TEST(SqlScript, DeeplyNestedBlockScriptSplitsInOnePass) {
    const int levels = 64000;
    QString script;
    for (int i = 0; i < levels; ++i) script += QStringLiteral("BEGIN\n");
    for (int i = 0; i < levels; ++i) script += QStringLiteral("END;\n");
    script += QStringLiteral("/\nSELECT 1 FROM DUAL;\n");
    const QStringList s = SqlScript::statements(script);
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].size(), levels * 11 - 1);
    EXPECT_EQ(s[1], QStringLiteral("SELECT 1 FROM DUAL"));
}
