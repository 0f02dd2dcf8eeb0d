/*
 * Runs a table of SQL texts through db::SqlParams, checking the marker names it finds, the text
 * once the markers are replaced, and the removal of comments.
 */
#include <gtest/gtest.h>

#include "platform/db/SqlParams.h"

namespace {

struct Case {
    const char* sql;
    const char* names;      // distinct names joined by ","
    const char* rewritten;  // markers as ?N, "::" as ":"
};

// Names match without regard to case and keep the first spelling, so :a and a later :A share index
// 0 and both become ?1.
const Case kCases[] = {
    {"select * from t where a = :a and b = :B and c = :A", "a,B", "select * from t where a = ?1 and b = ?2 and c = ?1"},
    {"where x = :1 and y = :2", "1,2", "where x = ?1 and y = ?2"},
    {"where n = :NOME$#_1", "NOME$#_1", "where n = ?1"},
    {"select 'it''s :no' , \"q:col\" from t", "", "select 'it''s :no' , \"q:col\" from t"},
    {"a -- :no\n= :yes /* :no */", "yes", "a -- :no\n= ?1 /* :no */"},
    {"x = ::y and z = :z", "z", "x = :y and z = ?1"},
    {"begin :r := f(:p); end;", "r,p", "begin ?1 := f(?2); end;"},
    {"/*CRITERIO-01(R) and d = ::d CRITERIO-01(R)*/", "", "/*CRITERIO-01(R) and d = ::d CRITERIO-01(R)*/"},
    {"", "", ""},
};

TEST(SqlParams, ParsesMarkersOutsideQuotesAndComments) {
    for (const Case& c : kCases) {
        const QString sql = QString::fromUtf8(c.sql);
        const db::SqlParams p = db::SqlParams::parse(sql);
        EXPECT_EQ(p.names.join(','), QString::fromUtf8(c.names)) << c.sql;
        // The callback gets the zero-based position in names, so adding one gives ?1 for the
        // first.
        EXPECT_EQ(p.rewrite(sql, [](int i) { return QStringLiteral("?%1").arg(i + 1); }), QString::fromUtf8(c.rewritten))
            << c.sql;
    }
}

TEST(SqlParams, StripsCommentsKeepingQuotedText) {
    EXPECT_EQ(db::SqlParams::stripComments("/* a */ -- b\n'/* c */'").trimmed(), "'/* c */'");
}

}  // namespace
