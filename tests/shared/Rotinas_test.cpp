/*
 * Checks the shared text, date, digest and encoding routines against literal expected values.
 * Three of the tests walk a table whose rows pair an input with the wanted text, and each loop
 * streams the row's input into a failure so that the broken row can be told apart. The tests share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "shared/Rotinas.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct Case {
    const char* in;
    const char* want;
};

TEST(Rotinas, TextFilters) {
    EXPECT_EQ(SomenteNumeros(QStringLiteral("1.2/3-4")), QStringLiteral("1234"));
    EXPECT_EQ(SomenteNumeros(QStringLiteral("abc")), QString());
    // The digits are kept and zeros fill the left up to 14 places: "1.234" has four digits, so ten
    // zeros go in front. Text without a digit gives 14 zeros, not an empty string.
    EXPECT_EQ(FormataCNPJ(QStringLiteral("1.234")), QStringLiteral("00000000001234"));
    EXPECT_EQ(FormataCNPJ(QStringLiteral("sem digito")), QStringLiteral("00000000000000"));
    EXPECT_EQ(FormataCNPJ(QStringLiteral("12.345.678/0001-95")), QStringLiteral("12345678000195"));
    EXPECT_EQ(TrimTexto(QStringLiteral("   ab  ")), QStringLiteral("ab"));
    // Spaces are cut but a tab is not, so the leading one stays.
    EXPECT_EQ(TrimTexto(QStringLiteral("\tab ")), QStringLiteral("\tab"));
    EXPECT_EQ(AlinhaDireita(QStringLiteral("ab"), 5), QStringLiteral("   ab"));
    // Text wider than the requested width comes back whole.
    EXPECT_EQ(AlinhaDireita(QStringLiteral("abcdef"), 3), QStringLiteral("abcdef"));
    EXPECT_EQ(ReplicaCaractere(u'0', 3), QStringLiteral("000"));
    EXPECT_EQ(ReplicaCaractere(u'0', -1), QString());
    EXPECT_EQ(TrocaCaractere(QStringLiteral("a.b.c"), u'.', u','), QStringLiteral("a,b,c"));
}

struct Trecho {
    int inicio;
    int quantidade;
    const char* want;
};
// Positions count from 1: {2, 3} removes "bcd" and leaves "aef". A start of 0, or a count of 0 or
// less, leaves the text alone.
const Trecho kApagaTrecho[] = {
    {2, 3, "aef"},
    {1, 1, "bcdef"},
    {5, 10, "abcd"},    // past the end: deleted up to the end
    {7, 1, "abcdef"},   // starts after the last character
    {0, 2, "abcdef"},
    {3, 0, "abcdef"},
    {3, -1, "abcdef"},
};

TEST(Rotinas, ApagaTrechoDeletesWithinTheText) {
    for (const auto& c : kApagaTrecho)
        EXPECT_EQ(ApagaTrecho(QStringLiteral("abcdef"), c.inicio, c.quantidade), QString::fromLatin1(c.want))
            << c.inicio << "," << c.quantidade;
}

TEST(Rotinas, TextoParaFloatDropsThousandsAndFallsBackToTheDefault) {
    EXPECT_DOUBLE_EQ(TextoParaFloat(QStringLiteral("1.234,5"), -1), 1234.5);
    // A number followed by letters is not read as far as it goes: the result is the default -1,
    // not 12.
    EXPECT_DOUBLE_EQ(TextoParaFloat(QStringLiteral("12abc"), -1), -1);
}

TEST(Rotinas, DecompoeDataHora) {
    quint16 y, m, d, h, n, s, ms;
    DecompoeDataHora(y, m, d, h, n, s, ms, EncodeDateTime(2026, 12, 15, 19, 8, 7, 6));
    EXPECT_EQ((QList<int>{y, m, d, h, n, s, ms}), (QList<int>{2026, 12, 15, 19, 8, 7, 6}));
}

// FIPS 180 test vectors.
const Case kSha1[] = {
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
};

TEST(Rotinas, SHA1TextoMatchesTheStandardVectors) {
    for (const auto& c : kSha1) {
        TDigesto d{};
        SHA1Texto(QString::fromLatin1(c.in), d);
        EXPECT_EQ(DigestoHex(d), QString::fromLatin1(c.want)) << c.in;
    }
    // A million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own.
    TDigesto million{};
    SHA1Texto(QString(1000000, u'a'), million);
    EXPECT_EQ(DigestoHex(million), QStringLiteral("34aa973cd4c4daa4f61eeb2bdbad27316534016f"));
}

TEST(Rotinas, DigestoHexIsLowerCaseHighNibbleFirst) {
    TDigesto d{};
    // A byte below 16 must keep its leading zero, so 10 gives "0a"; 20 bytes then fill exactly 40
    // characters.
    d[0] = 10;
    d[1] = 0xAB;
    EXPECT_TRUE(DigestoHex(d).startsWith(QStringLiteral("0aab")));
    EXPECT_EQ(DigestoHex(d).size(), 40);
}

const Case kBase64[] = {
    {"", ""},
    {"M", "JG"},       // 010011 01(0000)
    {"Ma", "JM4"},     // 010011 010110 0001(00)
    {"Man", "JM5k"},   // standard base64 "TWFu" shifted to the digits-first alphabet
};

TEST(Rotinas, Base64TextoUsesItsOwnAlphabetWithoutFill) {
    for (const auto& c : kBase64)
        EXPECT_EQ(Base64Texto(QString::fromLatin1(c.in)), QString::fromLatin1(c.want)) << c.in;
}

TEST(Rotinas, CaminhoModuloIsThisBinary) {
    char* caminho = CaminhoModulo();
    EXPECT_TRUE(QString::fromLocal8Bit(caminho).endsWith(QStringLiteral("test_shared")));
    // The buffer belongs to the caller and needs the array form of delete. The check above is an
    // EXPECT, so this is reached even when it fails.
    delete[] caminho;
}

}  // namespace
