#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/os/Process.h"

TEST(Process, ExitCodesOfProgramsThatEndAtOnce) {
    QTemporaryDir dir;
    const QString shellRan = dir.filePath(QStringLiteral("shell-ran"));
    struct Case {
        const char* program;
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {"/bin/true", {}, 0},
        {"false", {}, 1},
        {"ls", {QStringLiteral("/nonexistent; touch ") + shellRan}, 2},
    };
    for (const Case& c : cases) {
        const os::ProcessResult r = os::runAndWait(QString::fromUtf8(c.program), c.args, 5000);
        EXPECT_TRUE(r.started) << c.program;
        EXPECT_TRUE(r.finished) << c.program;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.program;
    }
    EXPECT_FALSE(QFile::exists(shellRan));
}

TEST(Process, WaitsForTheEndWhileEventsAreProcessed) {
    // The program's last act shows the wait lasted until its end, whatever the machine's speed.
    QTemporaryDir dir;
    const QString ended = dir.filePath(QStringLiteral("ended"));
    bool timerRan = false;
    QTimer::singleShot(20, [&] { timerRan = true; });
    const os::ProcessResult r = os::runAndWait(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3; touch \"$0\""), ended}, -1);
    EXPECT_TRUE(QFile::exists(ended)) << "returned before the program ended";
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(timerRan);
}

TEST(Process, TimeLimitStopsWaitingAndTheProgram) {
    // Left alone the program would end and leave its mark; killed at the limit, it never does
    // (it is reaped before runAndWait returns). What it started goes with it: the process
    // that sleeps is the shell's child, and it holds the test's output open while it lives.
    QTemporaryDir dir;
    const QString ended = dir.filePath(QStringLiteral("ended"));
    const QString child = dir.filePath(QStringLiteral("child"));
    QElapsedTimer clock;
    clock.start();
    const os::ProcessResult r = os::runAndWait(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 10 & echo $! > \"$1\"; wait; touch \"$0\""), ended, child}, 1000);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.finished);
    QFile f(child);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the shell never started its child";
    const pid_t pid = pid_t(f.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);
    // Killed, it is gone or a zombie its new parent has yet to reap.
    auto alive = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
    };
    while (alive() && clock.elapsed() < 5000)
        QThread::yieldCurrentThread();
    EXPECT_FALSE(alive()) << "the program's child outlived the time limit";
    EXPECT_FALSE(QFile::exists(ended));
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(Process, MissingProgramDoesNotStart) {
    const os::ProcessResult r = os::runAndWait(QStringLiteral("/nonexistent/program"), {}, 1000);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(os::startDetached(QStringLiteral("/nonexistent/program"), {}));
}
