#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/os/Folders.h"

namespace {

const QString kFolderPrefix = QStringLiteral("kevra-test-");

// A test process killed by a signal (CTest's time limit, a stopped run) cannot remove its
// folder. Its name carries the process id, so the next test process removes the folders of
// processes that no longer exist; a folder whose process still runs, or whose name is not ours,
// is left alone.
void removeFoldersOfEndedRuns() {
    const QDir temporary(QDir::tempPath());
    const QStringList names =
        temporary.entryList({kFolderPrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString rest = name.mid(kFolderPrefix.size());
        bool numeric = false;
        const qint64 pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&numeric);
        if (!numeric || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        QDir(temporary.filePath(name)).removeRecursively();
    }
}

}  // namespace

int main(int argc, char** argv) {
    removeFoldersOfEndedRuns();
    // Each test process has a temporary folder of its own, removed when it ends: whatever the
    // module, Qt, libraries and the programs a test starts put in "the temporary folder" (they
    // all read TMPDIR) goes there and not into the system's.
    QTemporaryDir temporaryFolder(QDir::tempPath() + QLatin1Char('/') + kFolderPrefix + QString::number(::getpid()) +
                                  QStringLiteral("-XXXXXX"));
    if (!temporaryFolder.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder in %s\n", qPrintable(QDir::tempPath()));
        return EXIT_FAILURE;
    }
    // Others may pass through it, as through the system's: the print spool's helpers, which run
    // as their own user, read the files of the tests' print servers in there.
    QFile::setPermissions(temporaryFolder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                      QFileDevice::ExeOther);
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder.path()));
    // The user's settings, data and caches (Qt's file dialog state, the module's application
    // data) likewise stay out of the home folder.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = temporaryFolder.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }

    // Screens are real widgets without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // CTest runs the cases of one program side by side: the files a case puts beside the host
    // program (component configuration, translations) go to a folder of this process's own.
    QTemporaryDir hostFolder;
    if (hostFolder.isValid())
        os::setHostProgramFolder(hostFolder.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
