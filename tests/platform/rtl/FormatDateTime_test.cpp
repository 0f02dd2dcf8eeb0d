/*
 * Checks FormatDateTime against one fixed moment, Thursday 5 January 2023 at 14:07:09.045, whose
 * single-digit day, month and minute show whether a specifier pads with zeros. Further tests cover
 * the twelve-hour clock, separators taken from the settings, a settings format that refers to
 * itself, and the reading of a TDateTime as days plus a fraction of a day.
 */
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

// A Thursday afternoon, with milliseconds.
TDateTime thursday() { return EncodeDate(2023, 1, 5) + EncodeTime(14, 7, 9, 45); }

}  // namespace

TEST(FormatDateTime, FormatsInUse) {
    struct Case { const char* format; const char* want; };
    // The specifier mm means the month except after an hour, where it means minutes: in
    // "ddmmyyyyhhmmss" the first mm gives 01 and the second 07.
    const Case cases[] = {
        {"dd/mm/yyyy", "05/01/2023"},
        {"ddmmyy", "050123"},
        {"ddmmyyyy", "05012023"},
        {"yyyy-mm-dd", "2023-01-05"},
        {"dd/mm/yyyy hh:nn:ss", "05/01/2023 14:07:09"},
        {"hh:nn:ss", "14:07:09"},
        {"ddmmyyyyhhmmss", "05012023140709"},
        {"dd-mm-yyyy", "05-01-2023"},
        {"yyyy-mm-dd hh:nn:ss", "2023-01-05 14:07:09"},
        {"hhmmss", "140709"},
        {"HH:mm:ss", "14:07:09"},
        {"hhnnsszzz", "140709045"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"dd/mm/yyyy hh:nn", "05/01/2023 14:07"},
        {"dd/mm/yyyy h:nn", "05/01/2023 14:07"},
        {"dd/mm/yy hh:nn:ss:zzz", "05/01/23 14:07:09:045"},
        {"YYYY-MM-DD hh:nn:ss", "2023-01-05 14:07:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, thursday()), c.want) << c.format;
}

TEST(FormatDateTime, EverySpecifier) {
    struct Case { const char* format; const char* want; };
    // A quoted literal does not break the link between hour and minutes, so "hh'h'mm" gives
    // "14h07". An empty format acts like "c", and characters that are no specifier, such as x and
    // !, are copied.
    const Case cases[] = {
        {"d/m/yy", "5/1/23"},
        {"ddd", "qui"},
        {"dddd", "quinta-feira"},
        {"ddddd", "05/01/2023"},
        {"dddddd", "quinta-feira, 5 de janeiro de 2023"},
        {"mmm", "jan"},
        {"mmmm", "janeiro"},
        {"m/d", "1/5"},
        {"yyy", "2023"},
        {"h:n:s", "14:7:9"},
        {"z", "45"},
        {"zzz", "045"},
        {"c", "05/01/2023 14:07:09"},
        {"", "05/01/2023 14:07:09"},
        {"t", "14:07"},
        {"tt", "14:07:09"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h a/p", "2 p"},
        {"hh ampm", "02 PM"},
        {"aaa aaaa", "qui quinta-feira"},
        {"'Data:' dd", "Data: 05"},
        {"\"hh\" hh", "hh 14"},
        {"'dd/mm' dd/mm", "dd/mm 05/01"},
        {"hh'h'mm", "14h07"},
        {"dd 'de' mmmm", "05 de janeiro"},
        {"x-dd!", "x-05!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, thursday()), q(c.want)) << c.format;
}

TEST(FormatDateTime, TwelveHourClockAroundMidnightAndNoon) {
    const TDateTime day = EncodeDate(2023, 3, 4);
    // On the twelve-hour clock hour 0 is shown as 12 am, and hour 12 stays 12 but turns to pm.
    EXPECT_EQ(FormatDateTime("h:nn am/pm", day + EncodeTime(0, 30, 0, 0)), "12:30 am");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", day + EncodeTime(12, 5, 0, 0)), "12:05 pm");
    EXPECT_EQ(FormatDateTime("hh:nn", day + EncodeTime(0, 30, 0, 0)), "00:30");
    EXPECT_EQ(FormatDateTime("c", day), "04/03/2023") << "midnight shows the date alone";
    EXPECT_EQ(FormatDateTime("ddd dddd", day), q("sáb sábado"));
}

TEST(FormatDateTime, SeparatorsComeFromTheSettings) {
    TFormatSettings fs;
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char('.');
    // In a format, / and : stand for the separators of the settings, so the same pattern prints
    // 05-01-2023 14.07 here.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", thursday(), fs), "05-01-2023 14.07");
    EXPECT_EQ(FormatDateTime("'dd/mm'", thursday(), fs), "dd/mm") << "quoted text stays as written";
}

TEST(FormatDateTime, SelfReferencingSettingsFormatStops) {
    TFormatSettings fs;
    // The specifier ddddd expands to ShortDateFormat, which here is ddddd again. The expansion has
    // to end, and it ends in empty text.
    fs.ShortDateFormat = "ddddd";
    EXPECT_EQ(FormatDateTime("ddddd", thursday(), fs), "");
}

TEST(FormatDateTime, DayFractionsAndRoundTrip) {
    // An eighth of a day is 3 hours. Adding 0.875 completes the day, so the date moves on and the
    // time returns to midnight.
    const TDateTime start = EncodeDate(2023, 1, 5) + 0.125;
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", start), "05/01/2023 03:00:00");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", start + 0.875), "06/01/2023 00:00:00");
    EXPECT_EQ(FormatDateTime("hh:nn:ss", 0.5), "12:00:00");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", 0), "30/12/1899");
    const TDateTime t = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999);
    // The milliseconds are written after a comma because that is the decimal separator
    // StrToDateTime reads them with.
    EXPECT_DOUBLE_EQ(StrToDateTime(FormatDateTime("dd/mm/yyyy hh:nn:ss,zzz", t)), t);
}
