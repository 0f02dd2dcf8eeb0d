/*
 * Checks that ISO 8601 text names the same moment as the TDateTime it came from, and that a
 * replaced clock drives Now, Date and Time together.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTimeISO.h"

TEST(DateToISO8601, LocalOffsetAndMillisecondsNameTheSameMoment) {
    const TDateTime value = EncodeDateTime(2026, 1, 15, 9, 30, 5, 250);
    const QString text = DateToISO8601(value, false);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2026-01-15T09:30:05\\.250[+-]\\d\\d:\\d\\d$")).match(text).hasMatch())
        << text.toStdString();
    // Parsing with the offset and comparing in UTC keeps the check independent of the machine's
    // time zone.
    const QDateTime back = QDateTime::fromString(text, Qt::ISODateWithMs);
    EXPECT_EQ(back.toUTC(), DateTimeToQDateTime(value).toUTC());
    EXPECT_EQ(DateToISO8601(value), QStringLiteral("2026-01-15T09:30:05.250Z"));
}

TEST(Clock, MovesNowDateAndTimeUntilCleared) {
    const TDateTime fixed = EncodeDateTime(2025, 3, 1, 23, 59, 59, 0);
    SetClock([fixed] { return DateTimeToQDateTime(fixed); });
    EXPECT_EQ(Now(), fixed);
    EXPECT_EQ(Date(), EncodeDate(2025, 3, 1));
    EXPECT_DOUBLE_EQ(Time(), EncodeTime(23, 59, 59, 0));
    // The clock is shared state, so it is cleared to give later tests the real time.
    SetClock({});
    EXPECT_GT(Now(), EncodeDate(2026, 1, 1));
}
