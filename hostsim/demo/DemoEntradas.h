#pragma once

// The demo's entries: the screens the real host opens from its own screens (a centre on a
// romaneio or an order, a report, a bank slip), which kevra-host offers in its menus and opens
// through the demo module's one extra export, Ex_Demo.

#include <memory>
#include <vector>

class TF_eDoc;
class TForm;

struct DemoEntrada {
    const char* menu;    // the host's menu the entry appears in
    const char* titulo;  // the menu item's caption
    const char* nome;    // what kevra-host passes to Ex_Demo (and --open takes)
    void (*abrir)();     // opens the screen and returns when it is closed
};

// In menu order; kept sorted by menu.
const std::vector<DemoEntrada>& DemoEntradas();

// The entry named `nome`, or null.
const DemoEntrada* DemoEntradaPorNome(const char* nome);

// The CF-e SAT window of the "cfe-sat" entry on the document-manager centre given, not yet shown
// (the screen gallery shows it as the entry does).
std::unique_ptr<TForm> janelaCFeSAT(TF_eDoc* centro);
