#include "platform/os/Process.h"
#include "platform/os/Shell.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>

extern char** environ;

namespace os {

ProcessResult runAndWait(const QString& program, const QStringList& arguments, int timeoutMs) {
    ProcessResult result;
    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString& a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // The program leads a process group of its own, so a time limit ends whatever it started
    // too (an office suite's converter hands its work to a process of its own).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(rc));
        return result;
    }
    result.started = true;

    QElapsedTimer clock;
    clock.start();
    const bool onGuiThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            result.finished = done == pid;
            // What the program left running when it ended is its own affair (a server it
            // started on purpose): only a time limit ends the group.
            if (done == pid)
                result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return result;
        }
        if ((timeoutMs >= 0 && clock.elapsed() >= timeoutMs) || QCoreApplication::closingDown()) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return result;
        }
        if (onGuiThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

bool startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

bool shellOpen(const QString& fileOrUrl) {
    return shell().open(fileOrUrl);
}

bool shellPrint(const QString& file) {
    return shell().print(file);
}

}  // namespace os
