// The plain build of a fuzz target: every file named on the command line, or every file of
// every folder named, is given once to the target's entry point, as libFuzzer gives its corpus.
// The run fails when an input cannot be read; a crash or a hang fails it as the fuzzer would.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo arg(QString::fromLocal8Bit(argv[i]));
        if (arg.isDir()) {
            const QDir dir(arg.filePath());
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(name);
        } else {
            files << arg.filePath();
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER-OR-FILE...\n", argv[0]);
        return 2;
    }
    // The run has a temporary folder of its own, removed when it ends: what a target and Qt put
    // in "the temporary folder" (a report's PDF, the runtime folder of a GUI application started
    // without one) goes there and not into the system's.
    QTemporaryDir temporaryFolder(QDir::tempPath() + QStringLiteral("/kevra-fuzz-") + QString::number(::getpid()) +
                                  QStringLiteral("-XXXXXX"));
    if (!temporaryFolder.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder in %s\n", qPrintable(QDir::tempPath()));
        return 1;
    }
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder.path()));
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        std::fprintf(stderr, "%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    std::fprintf(stderr, "%lld inputs replayed\n", static_cast<long long>(files.size()));
    return 0;
}
