/*
 * Carries out "open" and "print" requests with desktop commands, or only records them, depending
 * on the installed shell. Callers get the current one from shell(), which reads a shared pointer
 * on each call; installShell swaps that pointer.
 */
#include "platform/os/Shell.h"

#include <atomic>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/os/CurrentPrinter.h"
#include "platform/os/Process.h"
#include "platform/rtl/Exception.h"

namespace os {

namespace {

DesktopShell& desktop() {
    static DesktopShell d;
    return d;
}

// Null stands for desktop(). The pointer does not own its shell, which must outlive its
// installation.
std::atomic<Shell*> instalado{nullptr};

}  // namespace

bool DesktopShell::open(const QString& fileOrUrl) {
    return startDetached(QStringLiteral("xdg-open"), {fileOrUrl});
}

bool DesktopShell::print(const QString& file) {
    if (!QFileInfo(file).isFile())
        throw EInOutError(QStringLiteral("Arquivo para impressão não encontrado: ") + file);
    // CUPS "lp" on the default destination, waited for, so a job the server refuses is known.
    QProcess lp;
    // The "--" ends lp's options, so a file named "-d.pdf" is taken as a path.
    lp.start(QStringLiteral("lp"), {QStringLiteral("--"), file});
    if (!lp.waitForStarted(10000))
        throw EInOutError(QStringLiteral("Não foi possível imprimir %1: %2").arg(file, lp.errorString()));
    lp.waitForFinished(60000);
    // Both are checked because the exit code means nothing after a crash.
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        throw EInOutError(
            QStringLiteral("Não foi possível imprimir em %1: %2")
                .arg(CurrentPrinter::name(), QString::fromLocal8Bit(lp.readAllStandardError()).trimmed()));
    return true;
}

void RecordingShell::gravar(const QString& verbo, const QString& arquivo) {
    Pedido p{verbo, arquivo, {}};
    QFile f(arquivo);
    // An address or a missing file does not open; the request is still recorded, with empty
    // content.
    if (f.open(QIODevice::ReadOnly))
        p.conteudo = f.readAll();
    pedidos.append(p);
}

bool RecordingShell::open(const QString& fileOrUrl) {
    gravar(QStringLiteral("open"), fileOrUrl);
    return true;
}

bool RecordingShell::print(const QString& file) {
    gravar(QStringLiteral("print"), file);
    return true;
}

Shell& shell() {
    Shell* s = instalado.load();
    return s ? *s : desktop();
}

Shell* installShell(Shell* s) {
    Shell* anterior = instalado.exchange(s);
    // Returns the desktop's address instead of null, so the result is always a usable shell and
    // can be passed straight back to installShell.
    return anterior ? anterior : &desktop();
}

}  // namespace os
