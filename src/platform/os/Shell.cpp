#include "platform/os/Shell.h"

#include <atomic>

#include <QFile>

#include "platform/os/Process.h"

namespace os {

namespace {

DesktopShell& desktop() {
    static DesktopShell d;
    return d;
}

std::atomic<Shell*> instalado{nullptr};

}  // namespace

bool DesktopShell::open(const QString& fileOrUrl) {
    return startDetached(QStringLiteral("xdg-open"), {fileOrUrl});
}

bool DesktopShell::print(const QString& file) {
    return startDetached(QStringLiteral("lp"), {QStringLiteral("--"), file});
}

void RecordingShell::gravar(const QString& verbo, const QString& arquivo) {
    Pedido p{verbo, arquivo, {}};
    QFile f(arquivo);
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
    return anterior ? anterior : &desktop();
}

}  // namespace os
