/*
 * Builds the host's menus from what the loaded module offers and calls the module when an item is
 * chosen. The same entry list serves the --open option in main. The window keeps only a reference
 * to the library, which must outlive it.
 */
#include "HostWindow.h"

#include <cstdio>
#include <exception>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace hostsim {

QList<QStringList> HostWindow::entries(ModuleLibrary& library) {
    QList<QStringList> list;
    if (!library.Ex_Demo)
        return list;
    // Called with null, Ex_Demo returns the list: one entry per line, its three fields separated
    // by tabs. Lines with another number of fields are dropped.
    const QString text = QString::fromUtf8(library.Ex_Demo(nullptr));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() == 3)
            list << parts;
    }
    return list;
}

HostWindow::HostWindow(ModuleLibrary& library) : library_(library) {
    setWindowTitle(QStringLiteral("KEVRA - host de demonstração"));
    auto* file = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    file->addAction(QStringLiteral("Sai&r"), this, &QWidget::close);
    auto* mdfe = menuBar()->addMenu(QStringLiteral("&MDF-e"));
    mdfe->addAction(QStringLiteral("Manifestos"), this, [this] { openList(); });
    QHash<QString, QMenu*> menus;
    for (const QStringList& e : entries(library_)) {
        // The reference points into the hash, so the first entry of a title creates its menu and
        // later ones reuse it: titles A, B, A give two menus.
        QMenu*& menu = menus[e[0]];
        if (!menu)
            menu = menuBar()->addMenu(e[0]);
        const QString name = e[2];
        QAction* item = menu->addAction(e[1], this, [this, name] { open(name); });
        item->setObjectName(name);
    }
    auto* hint = new QLabel(QStringLiteral("Abra as telas do módulo pelos menus acima."), this);
    hint->setAlignment(Qt::AlignCenter);
    setCentralWidget(hint);
    resize(640, 200);
}

void HostWindow::openList() {
    try {
        // The 1 asks for a modal screen, as in main.
        library_.Ex_F_MDFe(nullptr, 1);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromLocal8Bit(e.what()));
    }
}

void HostWindow::open(const QString& name) {
    const QByteArray n = name.toUtf8();
    // The module has shown its failure in its own error dialog; a second box would repeat it.
    if (const char* why = library_.Ex_Demo(n.constData()))
        std::fprintf(stderr, "kevra-host: %s: %s\n", n.constData(), why);
}

}  // namespace hostsim
