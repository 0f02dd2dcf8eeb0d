#pragma once

// The demo host's own window: the menus through which a person opens the module's screens as
// the real host would. "MDF-e" opens the manifest list (Ex_F_MDFe); the other menus come from
// the demo module's entries (Ex_Demo). Each screen opens modally and the menus return when it
// is closed.

#include <QMainWindow>

#include "ModuleLibrary.h"

namespace hostsim {

class HostWindow : public QMainWindow {
public:
    explicit HostWindow(ModuleLibrary& library);

    // The demo module's entries as "menu", "caption", "name" triples.
    static QList<QStringList> entries(ModuleLibrary& library);

private:
    void open(const QString& name);
    void openList();
    ModuleLibrary& library_;
};

}  // namespace hostsim
