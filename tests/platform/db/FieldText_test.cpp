/*
 * Checks how a field turns its value into text for display and for editing. The fixture's table
 * holds one record, and a case reads one of its columns through a field of a chosen type with its
 * own pair of masks. DisplayText follows DisplayFormat, while Text follows EditFormat and falls
 * back according to the type. The expected texts use a comma for decimals and a point for
 * thousands.
 */
#include <gtest/gtest.h>

#include "MemoryDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"

namespace {

// One record: I 1234, F 1234.5, D 05/03/2024 14:07:09, S 'abc', N null.
class FieldTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The date is stored as a Julian day number, and N stays null to show that masks produce
        // no text for a missing value.
        mem.exec("CREATE TABLE V (I NUMBER(9), F NUMBER(12,2), D DATE, S VARCHAR2(10), N NUMBER(12,2));"
                 "INSERT INTO V VALUES (1234, 1234.5, julianday('2024-03-05 14:07:09'), 'abc', NULL);");
    }
    db::MemoryDatabase mem;
};

TEST_F(FieldTextTest, DisplayTextAndTextApplyTheFieldsFormatsByType) {
    // In a mask the comma asks for thousands grouping and the point marks the decimals, so
    // "#,##0.00" turns 1234.5 into 1.234,50. The mask "0" leaves no decimals and rounds the half
    // up to 1235.
    const struct Case {
        const char* column;
        TFieldType type;
        const char* displayFormat;
        const char* editFormat;
        const char* display;
        const char* text;
    } cases[] = {
        {"I", ftInteger, "", "", "1234", "1234"},
        {"I", ftInteger, "00000", "", "01234", "01234"},  // no EditFormat: Text uses DisplayFormat
        {"I", ftInteger, "#,##0", "0", "1.234", "1234"},
        {"I", ftSmallint, "0.0", "", "1234,0", "1234,0"},
        {"I", ftLargeint, ",0", "", "1.234", "1.234"},
        {"F", ftFloat, "", "", "1234,5", "1234,5"},
        {"F", ftFloat, "#,##0.00", "", "1.234,50", "1.234,50"},
        {"F", ftFloat, "#,##0.00", "0.000", "1.234,50", "1234,500"},
        {"F", ftCurrency, "Total:,0.00", "", "Total:1.234,50", "Total:1.234,50"},
        {"F", ftBCD, "0.0", "0", "1234,5", "1235"},
        {"F", ftFMTBcd, "0.00;-0.00", "", "1234,50", "1234,50"},
        {"N", ftFloat, "#,##0.00", "0.00", "", ""},
        {"D", ftDateTime, "", "", "05/03/2024 14:07:09", "05/03/2024 14:07:09"},
        // Dates and times are edited in the session's forms, not under the display mask.
        {"D", ftDateTime, "dd/mm/yyyy hh:nn", "", "05/03/2024 14:07", "05/03/2024 14:07:09"},
        {"D", ftDateTime, "dd/mm/yyyy", "yyyy-mm-dd", "05/03/2024", "2024-03-05"},
        {"D", ftDate, "yyyymmdd", "", "20240305", "05/03/2024"},
        {"D", ftTime, "hh:nn", "", "14:07", "14:07:09"},
        {"S", ftString, "00000", "0.00", "abc", "abc"},  // masks are for numbers and dates only
    };
    for (const Case& c : cases) {
        // A new query per case keeps the field and masks of one case out of the next.
        TQuery q;
        q.DatabaseName = "Data_Base";
        q.SQL << QStringLiteral("SELECT %1 FROM V").arg(c.column);
        auto* f = new TField(&q, c.column, c.type);
        f->DisplayFormat = c.displayFormat;
        f->EditFormat = c.editFormat;
        q.Open();
        // Names the column, field class and masks, since many cases share a column and a bare
        // mismatch would not tell them apart.
        const QString label = QStringLiteral("%1 as %2, \"%3\" / \"%4\"").arg(c.column, f->ClassName(), c.displayFormat, c.editFormat);
        EXPECT_EQ(f->DisplayText(), c.display) << label.toStdString();
        EXPECT_EQ(f->Text(), c.text) << label.toStdString();
    }
}

}  // namespace
