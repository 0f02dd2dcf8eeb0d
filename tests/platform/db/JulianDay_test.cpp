#include <cmath>
#include <iomanip>

#include <gtest/gtest.h>

#include <QDateTime>

#include "platform/db/SqliteStatement.h"

namespace {

// The wall-clock time of a Julian day number, written the plain way: the day's floor and the
// fraction rounded to the nearest millisecond, half away from zero.
QDateTime plainJulianDay(double julianDay) {
    const double shifted = julianDay + 0.5;
    qint64 day = static_cast<qint64>(std::floor(shifted));
    qint64 ms = std::llround((shifted - static_cast<double>(day)) * 86400000.0);
    if (ms >= 86400000) {
        ++day;
        ms -= 86400000;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

TEST(JulianDayTest, DaysAndTimesReadBackAsTheyWereWritten) {
    const double halfMs = 0.5 / 86400000.0;
    const double cases[] = {
        2460000.5,                    // midnight
        2460000.25,                   // 18:00 the day before
        2440587.5,                    // 1970-01-01
        2440587.5 - 1e-9,             // just before it
        2451544.5 + 0.999999994,      // rounds up to the next midnight
        2451544.5 + 12345 * 1e-8,     // a fraction of a millisecond
        2451544.5 + halfMs,           // exactly half a millisecond, as near as a double gets
        2451544.5 + 3 * halfMs,
        2459215.75,
        0.5,                          // the first Julian day
        0.25,
        -0.5,                         // before it: the floor, not the truncation
        -1000.3,
        6000000.5,                    // past the short way through milliseconds since 1970
        -3000000.7,
    };
    for (double jd : cases) {
        const QDateTime got = db::fromJulianDay(jd), want = plainJulianDay(jd);
        EXPECT_EQ(got, want) << std::setprecision(17) << jd << ": " << got.toString(Qt::ISODateWithMs).toStdString()
                             << " for " << want.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(got.timeSpec(), Qt::UTC) << jd;
    }
    const QDateTime written(QDate(2024, 3, 5), QTime(14, 7, 9, 123), Qt::UTC);
    EXPECT_EQ(db::fromJulianDay(db::toJulianDay(written)), written);
}

}  // namespace
