/*
 * Checks date and time arithmetic on TDateTime, a floating-point count of days from 1899-12-30
 * whose fraction is the time of day. The tests cover encoding and decoding, the errors for
 * impossible dates, increments, whole units between two moments, and the parts of a day. Most
 * expected values are built with dateAt, so the encoding tests underpin the others.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/TDateTime.h"

namespace {

TDateTime dateAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

}  // namespace

TEST(TDateTime, DaysSinceTheEpochWithTheTimeAsFraction) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2023, 1, 5), 44931);
    EXPECT_DOUBLE_EQ(EncodeTime(3, 0, 0, 0), 0.125);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    // 1899-12-29 is day -1, and 06:00 adds a quarter away from zero: -1 - 0.25 = -1.25. Plain
    // addition would give -0.75.
    EXPECT_DOUBLE_EQ(dateAt(1899, 12, 29, 6), -1.25) << "before the epoch the fraction counts forward";
    EXPECT_GT(dateAt(2023, 1, 5), 0);
}

TEST(TDateTime, RoundTripsWithQDateTime) {
    // The cases take in a leap day, the last millisecond of a day, and dates before the epoch,
    // where day and fraction have to be split by sign.
    const QDateTime cases[] = {
        {QDate(2023, 1, 5), QTime(14, 7, 9, 45)}, {QDate(1899, 12, 30), QTime(0, 0)},
        {QDate(1899, 12, 29), QTime(6, 0)},       {QDate(2024, 2, 29), QTime(23, 59, 59, 999)},
        {QDate(1800, 3, 1), QTime(18, 30)},       {QDate(9999, 12, 31), QTime(12, 0)},
    };
    for (const QDateTime& dt : cases) {
        EXPECT_EQ(DateTimeToQDateTime(QDateTimeToDateTime(dt)), dt) << dt.toString().toStdString();
        EXPECT_EQ(DateTimeToQDate(QDateTimeToDateTime(dt)), dt.date()) << dt.toString().toStdString();
    }
    // A hair below midnight names the next day in every decoding.
    const TDateTime almost = EncodeDate(2023, 1, 5) + 1 - 1e-10;
    // 1e-10 of a day is under 9 microseconds, less than the millisecond resolution, so rounding
    // has to carry into the date as well.
    EXPECT_EQ(DateTimeToQDate(almost), QDate(2023, 1, 6));
    int y, m, d;
    DecodeDate(almost, y, m, d);
    EXPECT_EQ(d, 6);
}

TEST(TDateTime, EncodeDecodeAndTheirErrors) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(dateAt(2023, 12, 25, 10, 20, 30, 400), y, mo, d, h, mi, s, ms);
    EXPECT_EQ(QList<int>({y, mo, d, h, mi, s, ms}), QList<int>({2023, 12, 25, 10, 20, 30, 400}));
    DecodeTime(EncodeDate(2020, 1, 1) + 0.125, h, mi, s, ms);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(mi, 0);
    // 2023 is not a leap year, and months 13 and 0 lie just outside the valid range.
    for (auto bad : {std::array{2023, 2, 29}, std::array{2023, 13, 1}, std::array{2023, 0, 1}}) {
        try {
            EncodeDate(bad[0], bad[1], bad[2]);
            ADD_FAILURE() << bad[1] << "/" << bad[2];
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8("Argumento inválido para compor uma data"));
        }
    }
    EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(10, 60, 0, 0), EConvertError);
}

TEST(TDateTime, IncrementsKeepTheTimeOfDay) {
    EXPECT_DOUBLE_EQ(IncDay(dateAt(2023, 12, 31, 10)), dateAt(2024, 1, 1, 10));
    EXPECT_DOUBLE_EQ(IncDay(dateAt(2023, 1, 1, 10), -1), dateAt(2022, 12, 31, 10));
    // This crosses the epoch: -1.25 + 2 is 0.75, which would read as 18:00 on 1899-12-30. The
    // right answer, 06:00 on 1899-12-31, is 1.25.
    EXPECT_DOUBLE_EQ(IncDay(dateAt(1899, 12, 29, 6), 2), dateAt(1899, 12, 31, 6));
    struct Case { TDateTime from; int months; TDateTime want; };
    // A day missing from the target month becomes that month's last day: 31 May 2023 less 15
    // months lands in February 2022, hence the 28th.
    const Case cases[] = {
        {dateAt(2023, 1, 31, 8), 1, dateAt(2023, 2, 28, 8)}, {dateAt(2024, 1, 31), 1, dateAt(2024, 2, 29)},
        {dateAt(2023, 3, 31), -1, dateAt(2023, 2, 28)},      {dateAt(2023, 12, 15), 1, dateAt(2024, 1, 15)},
        {dateAt(2023, 5, 31), 12, dateAt(2024, 5, 31)},      {dateAt(2023, 5, 31), -15, dateAt(2022, 2, 28)},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(IncMonth(c.from, c.months), c.want) << c.months;
    EXPECT_DOUBLE_EQ(IncHour(dateAt(2023, 1, 5, 23), 2), dateAt(2023, 1, 6, 1));
    EXPECT_DOUBLE_EQ(IncMinute(dateAt(2023, 1, 5, 0, 10), -20), dateAt(2023, 1, 4, 23, 50));
    EXPECT_DOUBLE_EQ(IncSecond(dateAt(2023, 1, 5, 23, 59, 59)), dateAt(2023, 1, 6));
}

TEST(TDateTime, WholeUnitsBetween) {
    const TDateTime start = dateAt(2023, 1, 5, 21);
    EXPECT_EQ(DaysBetween(start, start + 0.125 * 8), 1) << "eight times 0.125 day is a whole day";
    EXPECT_EQ(DaysBetween(start + 2.99, start), 2) << "in either order, fraction dropped";
    EXPECT_EQ(HoursBetween(start, start + 0.125), 3);
    // 120 minutes is 1/12 of a day, which has no exact binary form, so simply truncating the
    // difference could yield 119.
    EXPECT_EQ(MinutesBetween(start, IncMinute(start, 120)), 120);
    // 119 * 60 + 59 is 7199 seconds, one short of 120 minutes, so the count stays at 119.
    EXPECT_EQ(MinutesBetween(start, IncSecond(start, 119 * 60 + 59)), 119);
    EXPECT_EQ(SecondsBetween(dateAt(2023, 1, 5, 10, 0, 0), dateAt(2023, 1, 5, 10, 0, 1, 999)), 1);
}

TEST(TDateTime, PartsOfADay) {
    const TDateTime t = dateAt(2023, 1, 5, 18);
    EXPECT_DOUBLE_EQ(DateOf(t), EncodeDate(2023, 1, 5));
    EXPECT_DOUBLE_EQ(TimeOf(t), 0.75);
    EXPECT_EQ(DayOfWeek(t), 5) << "2023-01-05 is a Thursday; Sunday is 1";
    EXPECT_EQ(DayOfWeek(EncodeDate(2023, 1, 1)), 1);
    EXPECT_EQ(DayOfWeek(EncodeDate(2023, 1, 7)), 7);
    EXPECT_DOUBLE_EQ(StartOfTheMonth(t), EncodeDate(2023, 1, 1));
    // The end of the month is its last millisecond, not midnight of the last day.
    EXPECT_DOUBLE_EQ(EndOfTheMonth(EncodeDate(2024, 2, 10)), dateAt(2024, 2, 29, 23, 59, 59, 999));
}

TEST(TDateTime, NowDateAndTimeAgree) {
    const TDateTime now = Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    // Date() reads the clock again, so the bound leaves room for midnight passing between the
    // calls.
    EXPECT_LE(DaysBetween(Date(), now), 1);
    EXPECT_GE(Time(), 0);
    EXPECT_LT(Time(), 1);
}
