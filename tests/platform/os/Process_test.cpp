#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "Process.h"

TEST(Process, ExitCodesOfProgramsThatEndAtOnce)
{
    struct Case { const char* program; QStringList args; int exitCode; };
    const Case cases[] = {
        {"/bin/true", {}, 0},
        {"false", {}, 1},
        {"ls", {QStringLiteral("/nonexistent; touch /tmp/kevra-shell-ran")}, 2},
    };
    for (const Case& c : cases) {
        const os::ProcessResult r = os::runAndWait(QString::fromUtf8(c.program), c.args, 5000);
        EXPECT_TRUE(r.started) << c.program;
        EXPECT_TRUE(r.finished) << c.program;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.program;
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/kevra-shell-ran")));
}

TEST(Process, WaitsForTheEndWhileEventsAreProcessed)
{
    bool timerRan = false;
    QTimer::singleShot(20, [&] { timerRan = true; });
    QElapsedTimer clock;
    clock.start();
    const os::ProcessResult r = os::runAndWait(QStringLiteral("/bin/sleep"), {QStringLiteral("0.3")}, 5000);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(timerRan);
}

TEST(Process, TimeLimitStopsWaitingAndTheProgram)
{
    QElapsedTimer clock;
    clock.start();
    const os::ProcessResult r = os::runAndWait(QStringLiteral("/bin/sleep"), {QStringLiteral("10")}, 100);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.finished);
}

TEST(Process, MissingProgramDoesNotStart)
{
    const os::ProcessResult r = os::runAndWait(QStringLiteral("/nonexistent/program"), {}, 1000);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(os::startDetached(QStringLiteral("/nonexistent/program"), {}));
}
