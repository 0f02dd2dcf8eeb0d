/*
 * Checks conversions between text and numbers, dates and times under the default Brazilian
 * settings, and then the string and file-name helpers. The conversions come in families: the plain
 * form raises EConvertError, the Try form returns false, and the Def form returns the given
 * fallback. Tables of accepted and refused input are run through the members of a family side by
 * side, so that they agree on what is valid. Dates are compared as TDateTime numbers built by
 * at().
 */
#include <gtest/gtest.h>

#include "FrozenClock.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

namespace {

QString qs(const char* s) {
    return QString::fromUtf8(s);
}

// The message of the EConvertError a call raises, or "" when it raises none.
template <typename F>
QString convertErrorOf(F&& call) {
    // Catches EConvertError and no other type, so a different exception escapes and the test
    // framework reports it as a failure.
    try {
        call();
    } catch (const EConvertError& e) {
        return e.Message;
    }
    return QString();
}

// A TDateTime counts days, with the time as a fraction, so date and time are simply added: noon
// adds 0.5.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

}  // namespace

TEST(SysUtils, FormatSettingsAreTheBrazilianInstallation) {
    EXPECT_EQ(FormatSettings.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(FormatSettings.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(FormatSettings.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(FormatSettings.LongTimeFormat, "hh:nn:ss");
    // The name arrays start at index 0, so 2 is March, and 6 is Saturday in a week that begins on
    // Sunday.
    EXPECT_EQ(FormatSettings.LongMonthNames[2], qs("março"));
    EXPECT_EQ(FormatSettings.ShortDayNames[6], qs("sáb"));
}

TEST(SysUtils, StrToFloatReadsTheCommaSeparator) {
    struct Case {
        const char* in;
        double want;
    };
    // Digits may be missing on one side of the comma, as in ",5" and "7,", and blanks around the
    // number are skipped.
    const Case cases[] = {
        {"1,5", 1.5},      {" 2,25 ", 2.25}, {"-3", -3}, {"+4", 4}, {"1e3", 1000},
        {"1,5E-2", 0.015}, {",5", 0.5},      {"7,", 7},  {"0", 0},  {"1234567,891", 1234567.891},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(StrToFloat(c.in), c.want) << c.in;
        double v = -1;
        EXPECT_TRUE(TryStrToFloat(c.in, v)) << c.in;
        EXPECT_DOUBLE_EQ(v, c.want) << c.in;
    }
}

TEST(SysUtils, StrToFloatRejectsWhatTheLibraryRejects) {
    // The dot is refused even as a thousand separator, so "1.5" is an error and not 15. A tab is
    // not skipped the way a blank is.
    for (const char* in : {"1.5", "abc", "", " ", "1.234,56", "1,5x", "1e", "-", "1,5,6", "\t1"}) {
        EXPECT_EQ(convertErrorOf([&] { StrToFloat(in); }), qs("'%1' não é um valor de ponto flutuante válido").arg(in))
            << in;
        double v = 42;
        EXPECT_FALSE(TryStrToFloat(in, v)) << in;
        EXPECT_EQ(v, 42) << "a failed try leaves the value alone: " << in;
        EXPECT_EQ(StrToFloatDef(in, -9), -9) << in;
    }
}

TEST(SysUtils, FloatToStrUsesFifteenDigits) {
    struct Case {
        double in;
        const char* want;
    };
    // Rounding to fifteen significant digits hides binary noise, so 0.1 + 0.2 prints as 0,3. A
    // number with sixteen integer digits no longer fits and switches to an exponent. On the small
    // side 0.00001 is still written out, while 1.5e-6 is not.
    const Case cases[] = {
        {1.5, "1,5"},
        {0, "0"},
        {-2.25, "-2,25"},
        {100, "100"},
        {0.1 + 0.2, "0,3"},
        {1e20, "1E20"},
        {1.5e-6, "1,5E-6"},
        {0.00001, "0,00001"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1,23456789012346E15"},
        {-0.125, "-0,125"},
        {2.0 / 3.0, "0,666666666666667"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.in), c.want) << c.in;
}

TEST(SysUtils, FloatToStrAndStrToFloatRoundTrip) {
    // These values need at most fifteen digits, which is why the text can give them back; 2/3
    // would return slightly changed.
    for (double v : {0.0, 1.5, -1234.5678, 0.001, 99999999.99, 1e-7})
        EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v)), v) << v;
}

TEST(SysUtils, CurrToStrKeepsFourDecimals) {
    EXPECT_EQ(CurrToStr(12.5), "12,5");
    EXPECT_EQ(CurrToStr(1.23456), "1,2346");
    // The half in the fifth decimal rounds away from zero, so -0.00005 gives -0,0001.
    EXPECT_EQ(CurrToStr(-0.00005), "-0,0001");
    EXPECT_EQ(CurrToStr(1000), "1000");
}

TEST(SysUtils, StrToIntReadsDecimalAndHexadecimal) {
    struct Case {
        const char* in;
        int want;
    };
    // Eight hexadecimal digits are taken as a 32-bit pattern, so $FFFFFFFF is -1. The smallest int
    // is written as a subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"12", 12},
        {"  12", 12},
        {"-7", -7},
        {"+7", 7},
        {"$FF", 255},
        {"0x10", 16},
        {"-2147483648", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"007", 7},
        {"$FFFFFFFF", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.in), c.want) << c.in;
        EXPECT_EQ(StrToIntDef(c.in, 99), c.want) << c.in;
    }
    EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<qint64>::max());
}

TEST(SysUtils, StrToIntRejectsWhatTheLibraryRejects) {
    // Blanks are accepted before the number but not after it. The two ten-digit values lie one
    // step outside the range of int.
    for (const char* in : {"12 ", "1,5", "", "abc", "2147483648", "-2147483649", "$", "$G1", "1e3", "--1"}) {
        EXPECT_EQ(convertErrorOf([&] { StrToInt(in); }), qs("'%1' não é um valor inteiro válido").arg(in)) << in;
        EXPECT_EQ(StrToIntDef(in, 99), 99) << in;
        int v = 5;
        EXPECT_FALSE(TryStrToInt(in, v)) << in;
    }
    // One more than the largest 64-bit value, so the fallback is returned.
    EXPECT_EQ(StrToInt64Def("9223372036854775808", -1), -1);
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToHex(255, 2), "FF");
    EXPECT_EQ(IntToHex(10, 4), "000A");
}

TEST(SysUtils, StrToDateReadsDayMonthYear) {
    // A date without its year takes the clock's: the last instant of a year, so the cases
    // below and the clock's own year cannot part ways while the test runs.
    const testclock::FrozenClock relogio(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)));
    const int year = relogio.today().year();
    struct Case {
        const char* in;
        TDateTime want;
    };
    // Two-digit years fall in different centuries: 99 reads as 1999 and 10 as 2010. Blanks around
    // the parts and a trailing separator are accepted, and day and month alone take the year of
    // the frozen clock.
    const Case cases[] = {
        {"25/12/2023", at(2023, 12, 25)},  {"1/2/2023", at(2023, 2, 1)}, {" 01 / 02 / 2023 ", at(2023, 2, 1)},
        {"29/02/2024", at(2024, 2, 29)},   {"1/1/99", at(1999, 1, 1)},   {"1/1/10", at(2010, 1, 1)},
        {"25/12/2023/", at(2023, 12, 25)}, {"25/12", at(year, 12, 25)},  {"5/3", at(year, 3, 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToDate(c.in), c.want) << c.in;
        TDateTime v = 0;
        EXPECT_TRUE(TryStrToDate(c.in, v)) << c.in;
        EXPECT_EQ(v, c.want) << c.in;
    }
}

TEST(SysUtils, StrToDateRejectsInvalidDates) {
    // A time after the date is refused here, although StrToDateTime accepts it. 29/02/2023 fails
    // because 2023 is not a leap year, and "25.12.2023" because the dot is not the date separator.
    for (const char* in : {"31/02/2023", "29/02/2023", "2023-12-25", "", "abc", "25", "25/12/2023 10:00", "0/1/2023",
                           "25/13/2023", "25.12.2023"}) {
        EXPECT_EQ(convertErrorOf([&] { StrToDate(in); }), qs("'%1' não é uma data válida").arg(in)) << in;
        // A value that is not the result of a failed conversion, so the check below shows that v
        // was left untouched.
        TDateTime v = 7;
        EXPECT_FALSE(TryStrToDate(in, v)) << in;
        EXPECT_EQ(v, 7) << in;
    }
    EXPECT_EQ(StrToDateDef("x", -1), -1);
}

TEST(SysUtils, StrToDateFollowsTheShortDateFormatOrder) {
    TFormatSettings fs;
    // The order of year, month and day is taken from this format, so it has to change together
    // with the separator.
    fs.ShortDateFormat = "yyyy-mm-dd";
    fs.DateSeparator = QLatin1Char('-');
    EXPECT_EQ(StrToDate("2023-12-25", fs), at(2023, 12, 25));
    fs.ShortDateFormat = "mm/dd/yyyy";
    fs.DateSeparator = QLatin1Char('/');
    EXPECT_EQ(StrToDate("12/25/2023", fs), at(2023, 12, 25));
}

TEST(SysUtils, StrToTimeReadsHoursMinutesSeconds) {
    struct Case {
        const char* in;
        TDateTime want;
    };
    // Milliseconds follow the decimal separator, here a comma. 12 AM is the start of the day and
    // 12 PM is noon. A lone number is taken as the hour.
    const Case cases[] = {
        {"10:20", EncodeTime(10, 20, 0, 0)},
        {"10:20:30", EncodeTime(10, 20, 30, 0)},
        {"10:20:30,500", EncodeTime(10, 20, 30, 500)},
        {"1:05 PM", EncodeTime(13, 5, 0, 0)},
        {"12:00 AM", 0},
        {"12:30 pm", EncodeTime(12, 30, 0, 0)},
        {"03:00", 0.125},
        {"7", EncodeTime(7, 0, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StrToTime(c.in), c.want) << c.in;
    // With a PM suffix the hour must fit the twelve-hour clock, so "13:00 PM" is refused; so is a
    // colon with nothing after it.
    for (const char* in : {"25:00", "10:60", "abc", "", "10:", "13:00 PM", "10:20:61"})
        EXPECT_EQ(convertErrorOf([&] { StrToTime(in); }), qs("'%1' não é uma hora válida").arg(in)) << in;
}

TEST(SysUtils, StrToDateTimeReadsDateTimeOrEither) {
    EXPECT_DOUBLE_EQ(StrToDateTime("25/12/2023 10:20:30"), at(2023, 12, 25, 10, 20, 30));
    EXPECT_DOUBLE_EQ(StrToDateTime("25/12/2023"), at(2023, 12, 25));
    EXPECT_DOUBLE_EQ(StrToDateTime("10:20"), EncodeTime(10, 20, 0, 0));
    // The message speaks of a date and time and quotes the whole input, even when the date part
    // alone would be valid.
    for (const char* in : {"25/12/2023 xx", "25/12/2023 10:20 x", "x"})
        EXPECT_EQ(convertErrorOf([&] { StrToDateTime(in); }), qs("'%1' não é uma data e hora válida").arg(in)) << in;
    EXPECT_EQ(StrToDateTimeDef("", -1), -1);
}

TEST(SysUtils, DateToStrAndBack) {
    const TDateTime noon = at(2023, 1, 5, 12);
    EXPECT_EQ(DateToStr(noon), "05/01/2023");
    EXPECT_EQ(TimeToStr(noon), "12:00:00");
    EXPECT_EQ(DateTimeToStr(noon), "05/01/2023 12:00:00");
    EXPECT_EQ(DateTimeToStr(at(2023, 1, 5)), "05/01/2023") << "midnight shows the date alone";
    // No milliseconds here, because the long time format stops at seconds and the round trip would
    // lose them.
    const TDateTime t = at(2024, 2, 29, 23, 59, 58);
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(t)), t);
    EXPECT_EQ(StrToDate(DateToStr(t)), at(2024, 2, 29));
}

TEST(SysUtils, TrimRemovesEveryCharacterUpToBlank) {
    const QString s = QString("\t \x01 a b \r\n");
    EXPECT_EQ(Trim(s), "a b");
    EXPECT_EQ(TrimLeft(s), "a b \r\n");
    EXPECT_EQ(TrimRight(s), "\t \x01 a b");
    // The no-break space, 0xA0, lies above the blank and therefore stays.
    EXPECT_EQ(Trim(QString(QChar(0xA0)) + "x"), QString(QChar(0xA0)) + "x") << "only characters up to blank";
    EXPECT_EQ(Trim("   "), "");
}

TEST(SysUtils, CaseConversions) {
    // The accented letters stay as they are here; the Ansi variants below convert them too.
    EXPECT_EQ(UpperCase(qs("ação x")), qs("AçãO X")) << "UpperCase changes ASCII letters only";
    EXPECT_EQ(AnsiUpperCase(qs("ação x")), qs("AÇÃO X"));
    EXPECT_EQ(LowerCase(qs("ÇA")), qs("Ça"));
    EXPECT_EQ(AnsiLowerCase(qs("ÇA")), qs("ça"));
    EXPECT_TRUE(SameText("Abc", "aBC"));
    EXPECT_FALSE(SameText("Abc", "abd"));
}

TEST(SysUtils, QuotedStrDoublesApostrophes) {
    EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuotedStr(""), "''");
    // Two apostrophes are doubled to four, and the enclosing pair makes six.
    EXPECT_EQ(QuotedStr("''"), "''''''");
}

TEST(SysUtils, StringReplaceFlags) {
    struct Case {
        const char* s;
        const char* from;
        const char* to;
        TReplaceFlags flags;
        const char* want;
    };
    // Without flags just the first match is replaced. Replaced text is not searched again, so "a"
    // to "aa" ends after three matches, and an empty search text leaves the string unchanged.
    const Case cases[] = {
        {"a.b.c", ".", ",", {}, "a,b.c"},
        {"a.b.c", ".", ",", rfReplaceAll, "a,b,c"},
        {"aAa", "a", "x", rfReplaceAll, "xAx"},
        {"aAa", "A", "x", rfIgnoreCase, "xAa"},
        {"aAa", "a", "x", rfReplaceAll | rfIgnoreCase, "xxx"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"aaa", "a", "aa", rfReplaceAll, "aaaaaa"},
        {"12.345,67", ".", "", rfReplaceAll, "12345,67"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.want) << c.s << " " << c.from;
}

TEST(SysUtils, StringOfChar) {
    EXPECT_EQ(StringOfChar(QLatin1Char('0'), 3), "000");
    EXPECT_EQ(StringOfChar(QLatin1Char(' '), 0), "");
    // A negative count gives an empty string, the same as zero.
    EXPECT_EQ(StringOfChar(QLatin1Char(' '), -2), "");
}

TEST(SysUtils, FileNameParts) {
    struct Case {
        const char* in;
        const char* name;
        const char* path;
        const char* dir;
        const char* ext;
    };
    // Slash and backslash both end the directory part. The directory loses its trailing separator
    // except at the root, where "/" remains. The extension starts at the last dot of the file name
    // itself, so the dot in "x.d" does not count.
    const Case cases[] = {
        {"/tmp/x/nota.xml", "nota.xml", "/tmp/x/", "/tmp/x", ".xml"},
        {"nota.tar.gz", "nota.tar.gz", "", "", ".gz"},
        {"/tmp/x.d/nota", "nota", "/tmp/x.d/", "/tmp/x.d", ""},
        {"C:\\KEVRA\\XML\\a.pdf", "a.pdf", "C:\\KEVRA\\XML\\", "C:\\KEVRA\\XML", ".pdf"},
        {"/a.txt", "a.txt", "/", "/", ".txt"},
        {"/tmp/", "", "/tmp/", "/tmp", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.in), c.name) << c.in;
        EXPECT_EQ(ExtractFilePath(c.in), c.path) << c.in;
        EXPECT_EQ(ExtractFileDir(c.in), c.dir) << c.in;
        EXPECT_EQ(ExtractFileExt(c.in), c.ext) << c.in;
    }
    EXPECT_EQ(ChangeFileExt("/tmp/a.xml", ".pdf"), "/tmp/a.pdf");
    EXPECT_EQ(ChangeFileExt("/tmp.d/a", ".pdf"), "/tmp.d/a.pdf");
    // The new extension brings its own dot, so an empty one removes the old extension together
    // with its dot.
    EXPECT_EQ(ChangeFileExt("a.xml", ""), "a");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    // An empty path becomes the root directory, so a caller that means "no directory" has to test
    // for that first.
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp"), "/tmp");
}
