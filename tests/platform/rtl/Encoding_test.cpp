/*
 * Checks the conversion between QString and single-byte or UTF-8 text, and the rules by which a
 * QVariant counts as null or empty and turns into text. The encoding tests run in both directions,
 * since a character without a byte of its own is lost on the way out.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Variants.h"
#include "platform/rtl/SysUtils.h"

using rtl::Encoding;

TEST(Encoding, Windows1252HighRange) {
    struct Case { char16_t ch; char byte; };
    // Bytes 0x81 and 0x9D have no printable character in Windows-1252; they map to the control
    // characters of the same value, so they too survive the round trip.
    const Case cases[] = {
        {0x20AC, '\x80'}, {0x201A, '\x82'}, {0x0192, '\x83'}, {0x2026, '\x85'}, {0x0160, '\x8A'},
        {0x0152, '\x8C'}, {0x017D, '\x8E'}, {0x2018, '\x91'}, {0x201D, '\x94'}, {0x2013, '\x96'},
        {0x2014, '\x97'}, {0x2122, '\x99'}, {0x0178, '\x9F'}, {0x00E7, '\xE7'}, {0x00A0, '\xA0'},
        {0x0081, '\x81'}, {0x009D, '\x9D'},
    };
    for (const auto& c : cases) {
        const QString s(QChar(c.ch));
        EXPECT_EQ(rtl::encode(s, Encoding::Ansi), QByteArray(1, c.byte)) << int(c.ch);
        EXPECT_EQ(rtl::decode(QByteArray(1, c.byte), Encoding::Ansi), s) << int(c.ch);
    }
}

TEST(Encoding, UnmappableCharactersBecomeQuestionMarks) {
    const QString s = QString::fromUtf8("a€ł😀z");
    EXPECT_EQ(rtl::encode(s, Encoding::Ansi), QByteArray("a\x80??z"));
    EXPECT_EQ(rtl::encode(s, Encoding::Latin1), QByteArray("a???z"));
    EXPECT_EQ(rtl::decode(rtl::encode(s, Encoding::Utf8), Encoding::Utf8), s);
    EXPECT_EQ(rtl::decode("\x80", Encoding::Latin1), QString(QChar(0x80)));
}

TEST(Variants, NullEmptyAndText) {
    EXPECT_TRUE(VarIsNull(QVariant()));
    EXPECT_TRUE(VarIsNull(Null()));
    // A typed variant without a value is null, whereas one that holds a null QString is not.
    EXPECT_TRUE(VarIsNull(QVariant(QMetaType::fromType<QString>())));
    EXPECT_FALSE(VarIsNull(QVariant(QString())));
    EXPECT_FALSE(VarIsNull(QVariant(0)));
    EXPECT_TRUE(VarIsEmpty(QVariant()));
    // Null() is null but not empty; the default-constructed QVariant is both.
    EXPECT_FALSE(VarIsEmpty(Null()));

    EXPECT_EQ(VarToStr(Null()), "");
    EXPECT_EQ(VarToStrDef(QVariant(), "nada"), "nada");
    EXPECT_EQ(VarToStr(1.5), "1,5");
    EXPECT_EQ(VarToStr(42), "42");
    EXPECT_EQ(VarToStr(true), "True");
    EXPECT_EQ(VarToStr(QDateTime(QDate(2023, 1, 5), QTime(10, 0))), "05/01/2023 10:00:00");
    EXPECT_EQ(VarToStr(QDate(2023, 1, 5)), "05/01/2023");
    EXPECT_EQ(VarToStr("abc"), "abc");
}
