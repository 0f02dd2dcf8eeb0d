/*
 * Checks edit masks of the form picture;save;blank, where the save field tells whether literals
 * belong to the value and the last field gives the character for an unfilled position. One test
 * formats raw values, one reads the fields of the mask, and one goes back from the shown text to
 * the value and tells whether it is complete.
 */
#include <gtest/gtest.h>

#include "platform/rtl/MaskUtils.h"

TEST(MaskUtils, FormatMaskTextInsertsLiterals) {
    struct Case { const char* mask; const char* value; const char* want; };
    // A leading ! aligns to the right: 11 digits in 14 positions leave the first three blank,
    // giving "   .123.456.789-01". Characters beyond the last position are appended, so eight
    // digits under "#####\-##" give "12345-678".
    const Case cases[] = {
        {"000\\.000\\.000\\-00;0;", "12345678901", "123.456.789-01"},
        {"000\\.000\\.000\\-00;0;", "123456", "123.456.   -  "},
        {"#####\\-##;0; ", "12345678", "12345-678"},
        {"#####\\-##;0; ", "1234567", "12345-67"},
        {"!##\\.###\\.###\\/####\\-##;0; ", "12345678000199", "12.345.678/0001-99"},
        {"!###\\.###\\.###\\.###\\-##;0; ", "12345678901", "   .123.456.789-01"},
        {"!###\\.###\\.###\\.###\\-##;0; ", "12345678901234", "123.456.789.012-34"},
        {"00000-000;0;_", "12345678", "12345-678"},
        {"00/00/0000;0;_", "25122023", "25/12/2023"},
        {"99:99;0;_", "1030", "10:30"},
        {"LL-0000;0;_", "AB1234", "AB-1234"},
        {"00000-000;1;_", "12345-678", "12345-678"},
        {"00000-000;1;_", "12345", "12345-   "},
        {"00000-000", "12345-678", "12345-678"},
        {"(00) 0000-0000;0;_", "1832221234", "(18) 3222-1234"},
        {"000\\;000;0;_", "123456", "123;456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMaskText(c.mask, c.value), c.want) << c.mask << " " << c.value;
}

TEST(MaskUtils, FieldsOfTheMask) {
    EXPECT_EQ(MaskGetMaskBlank("00000-000;0;_"), QLatin1Char('_'));
    EXPECT_EQ(MaskGetMaskBlank("#####\\-##;0; "), QLatin1Char(' '));
    // An empty blank field falls back to the underscore, and a mask without a save field keeps its
    // literals.
    EXPECT_EQ(MaskGetMaskBlank("000\\.000\\.000\\-00;0;"), QLatin1Char('_'));
    EXPECT_FALSE(MaskGetMaskSave("00000-000;0;_"));
    EXPECT_TRUE(MaskGetMaskSave("00000-000;1;_"));
    EXPECT_TRUE(MaskGetMaskSave("00000-000"));
    EXPECT_EQ(FormatMaskText("000-000;0;_", "12", QLatin1Char('_')), "12_-___");
}

TEST(MaskUtils, ValueAndCompletenessOfAShownMaskedText) {
    struct Case { const char* mask; const char* shown; const char* value; bool complete; };
    // Positions marked 9 may stay blank in a complete text, while those marked 0 must be filled.
    // Blanks between typed characters become spaces and trailing ones are dropped, so
    // "1_3.___.___-__" gives "1 3". When nothing was typed the value is empty, even if literals
    // are saved.
    const Case cases[] = {
        {"00000-000;0;_", "12345-678", "12345678", true},
        {"00000-000;1;_", "12345-678", "12345-678", true},
        {"00000-000;1;_", "123__-___", "123  -", false},
        {"00000-000;0;_", "_____-___", "", false},
        {"00000-000;1;_", "_____-___", "", false},
        {"99.999.999/9999-99;0;_", "12.345.678/0001-9_", "1234567800019", true},
        {"999.999.999-99;0;_", "1_3.___.___-__", "1 3", true},
        {"!##\\.###;0; ", "12.345", "12345", true},
        {">LL-0000;1;_", "AB-12__", "AB-12", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskEditValue(c.mask, c.shown), c.value) << c.mask << " " << c.shown;
        EXPECT_EQ(MaskEditTextComplete(c.mask, c.shown), c.complete) << c.mask << " " << c.shown;
    }
}
