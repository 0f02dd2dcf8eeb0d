/*
 * Checks FormatFloat pictures and the printf-like Format under the default settings, with a comma
 * for decimals and a dot for thousands. The FormatFloat tables go through expectFormats, which
 * reports the picture and the value of a failing row. The Format tests pass QVariant arguments and
 * also check that a mismatch between specifier and argument raises EConvertError.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace {

struct FloatCase { const char* format; double value; const char* want; };

// Takes a begin and end pointer so that tables of different lengths can share it; end itself is
// not read. Failures are non-fatal, so the remaining rows still run.
void expectFormats(const FloatCase* begin, const FloatCase* end) {
    for (const FloatCase* c = begin; c != end; ++c)
        EXPECT_EQ(FormatFloat(c->format, c->value), QString::fromUtf8(c->want)) << c->format << " " << c->value;
}

}  // namespace

TEST(FormatFloat, FormatsInUse) {
    // Halves round away from zero on the decimal digits: 2.675 is stored slightly below its
    // written value and must still give 2,68. A value that rounds to zero loses its sign, as
    // -0.001 does, while a minus that remains goes before literal text, as in "-Total:1.234".
    // Digits beyond the placeholders are kept, so 123456 under "00000" prints whole.
    const FloatCase cases[] = {
        {"#,0.00", 1234.5, "1.234,50"},
        {"#,0.00", 0, "0,00"},
        {"#,0.00", -1234.567, "-1.234,57"},
        {"#,0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 1234.5, "1.234,50"},
        {"#,##0.00", 999.995, "1.000,00"},
        {"#,##0.00", 0.5, "0,50"},
        {"#,##0.00", -0.001, "0,00"},
        {",0.00", 1234.5, "1.234,50"},
        {",0.00", 0.5, "0,50"},
        {",0.000", 1234.5, "1.234,500"},
        {",0.000", 12.3456, "12,346"},
        {"0.00", 2.675, "2,68"},
        {"0.00", -2.675, "-2,68"},
        {"0.00", 1234.5, "1234,50"},
        {"00000", 42, "00042"},
        {"00000", 123456, "123456"},
        {"00000", 42.5, "00043"},
        {"00000", -42.5, "-00043"},
        {"00000000000", 12345678901.0, "12345678901"},
        {"000000", 1, "000001"},
        {"000", 7, "007"},
        {"00", 5, "05"},
        {"0", 2.5, "3"},
        {"0", 0.5, "1"},
        {"0", -0.4, "0"},
        {"####0.00", 5.5, "5,50"},
        {"####0.00", 12345.678, "12345,68"},
        {"Total:,0", 1234, "Total:1.234"},
        {"Total:,0", 0, "Total:0"},
        {"Total:,0", -1234, "-Total:1.234"},
        {"#,##0", 1234567, "1.234.567"},
        {"#,##0", 999, "999"},
    };
    expectFormats(std::begin(cases), std::end(cases));
}

TEST(FormatFloat, OptionalDigitsAndSections) {
    // Sections apply to positive, negative and zero values in that order. The choice of the zero
    // section follows rounding, so -0.4 under "0;-0;zero" gives "zero". An empty section falls
    // back to the first one: "0.00;;zero" prints -5 as "-5,00".
    const FloatCase cases[] = {
        {"#.##", 0.5, ",5"},
        {"#.##", 5, "5"},
        {"#", 0, ""},
        {"0.##", 1.5, "1,5"},
        {"0.##", 1, "1"},
        {"0.0#", 1.256, "1,26"},
        {"0.00;(0.00)", -5, "(5,00)"},
        {"0.00;(0.00)", 5, "5,00"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00;;zero", -5, "-5,00"},
        {"0;-0;zero", -0.4, "zero"},
        {"0;-0;", 0, "0"},
    };
    expectFormats(std::begin(cases), std::end(cases));
}

TEST(FormatFloat, LiteralsAndQuotedText) {
    // Digits fill the placeholders from the right, around the literals. Surplus digits go in at
    // the first placeholder, so 1234567 under "000-000" gives "1234-567". Placeholders and
    // semicolons inside quotes are plain text, and the percent sign does not multiply the value.
    const FloatCase cases[] = {
        {"'R$ '#,0.00", 1234.5, "R$ 1.234,50"},
        {"\"kg\" 0", 5, "kg 5"},
        {"0 'kg'", 5, "5 kg"},
        {"0 '#,0;'", 5, "5 #,0;"},
        {"00000-000", 12345678, "12345-678"},
        {"000-000", 1234567, "1234-567"},
        {"0%", 12, "12%"},
    };
    expectFormats(std::begin(cases), std::end(cases));
}

TEST(FormatFloat, Scientific) {
    // The zeros before the decimal point set how many integer digits the mantissa has: "00.0E+0"
    // turns 12345 into 12,3E+3. Rounding may carry into the exponent, as 99999 becoming 1,00E+05
    // shows. With E- a positive exponent has no sign.
    const FloatCase cases[] = {
        {"0.00E+00", 12345, "1,23E+04"},
        {"0.00E+00", 0.000123, "1,23E-04"},
        {"0.00E+00", -12345, "-1,23E+04"},
        {"0.00E+00", 0, "0,00E+00"},
        {"0.0E-0", 12345, "1,2E4"},
        {"0.0E-0", 0.00012, "1,2E-4"},
        {"0.00e+00", 12345, "1,23e+04"},
        {"00.0E+0", 12345, "12,3E+3"},
        {"0.00E+00", 99999, "1,00E+05"},
    };
    expectFormats(std::begin(cases), std::end(cases));
}

TEST(FormatFloat, FallsBackToGeneralFormat) {
    // At 1e20 the picture is given up and the value printed in general format, which an empty
    // picture uses as well.
    EXPECT_EQ(FormatFloat("0.00", 1e20), "1E20");
    EXPECT_EQ(FormatFloat("", 1.5), "1,5");
}

TEST(FormatFloat, SeparatorsComeFromTheSettings) {
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, fs), "1,234.50");
}

TEST(Format, Specifiers) {
    struct Case { const char* format; QVariantList args; const char* want; };
    // For %e the precision counts significant digits, so %.3e gives 1,23 and not 1,235. An
    // explicit index also moves the position for what follows: "%1:s %s" prints the second and
    // then the third argument. An asterisk takes the width from the arguments, and %x shows -1 as
    // 32 bits.
    const Case cases[] = {
        {"%s - %s", {"a", "b"}, "a - b"},
        {"%d", {42}, "42"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.3d", {7}, "007"},
        {"%.3d", {-7}, "-007"},
        {"%d", {qint64(12345678901)}, "12345678901"},
        {"%d", {std::numeric_limits<qint64>::min()}, "-9223372036854775808"},
        {"%d", {std::numeric_limits<quint64>::max()}, "18446744073709551615"},
        {"%f", {1234.5}, "1234,50"},
        {"%.1f", {2.25}, "2,3"},
        {"%.0f", {2.5}, "3"},
        {"%.2f", {-0.001}, "0,00"},
        {"%.2f", {-1.5}, "-1,50"},
        {"%8.2f|", {3.14159}, "    3,14|"},
        {"%f", {3}, "3,00"},
        {"%n", {1234567.891}, "1.234.567,89"},
        {"%.0n", {1234567.891}, "1.234.568"},
        {"%m", {1234.5}, "R$ 1.234,50"},
        {"%m", {-1}, "-R$ 1,00"},
        {"%x", {255}, "FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%.4x", {255}, "00FF"},
        {"%u", {-1}, "4294967295"},
        {"%g", {1.5}, "1,5"},
        {"%g", {1e20}, "1E20"},
        {"%e", {1234.5}, "1,23450000000000E+003"},
        {"%.3e", {-0.00012345}, "-1,23E-004"},
        {"%0:s %1:s %0:s", {"a", "b"}, "a b a"},
        {"%1:s %s", {"a", "b", "c"}, "b c"},
        {"100%%", {}, "100%"},
        {"%*d", {5, 42}, "   42"},
        {"%.2s", {"abcdef"}, "ab"},
        {"%-6s|", {"ab"}, "ab    |"},
        {"%s", {QString::fromUtf8("ação")}, "ação"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.format, c.args), QString::fromUtf8(c.want)) << c.format;
}

TEST(Format, IncompatibleArgumentsRaiseConvertError) {
    struct Case { const char* format; QVariantList args; };
    // Conversions do not bend types: %d refuses 1.5 and %s refuses 42, although %f accepts the
    // integer 3. Too few arguments, an unknown specifier and a lone percent sign fail the same
    // way, with the format quoted in the message.
    const Case cases[] = {
        {"%d", {"x"}}, {"%s", {}}, {"%d", {1.5}}, {"%q", {1}}, {"abc%", {}}, {"%s", {42}}, {"%s %s", {"a"}},
    };
    for (const auto& c : cases) {
        try {
            Format(c.format, c.args);
            ADD_FAILURE() << c.format << " was accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8("Formato '%1' inválido ou incompatível com o argumento").arg(c.format));
        }
    }
}
