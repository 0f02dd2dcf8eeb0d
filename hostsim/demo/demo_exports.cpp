// The demo module's one extra export. With no name it answers the entries, one per line as
// "menu<TAB>caption<TAB>name"; with a name it opens that entry and returns when the screen is
// closed: null when it ran, else why not (the text lives until the next call), which the
// person has already read in the error dialog.

#include <exception>
#include <string>

#include <QString>

#include "DemoEntradas.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"

#define KEVRA_EXPORT extern "C" __attribute__((visibility("default")))

KEVRA_EXPORT const char* Ex_Demo(const char* entrada) {
    static std::string resposta;
    resposta.clear();
    if (!entrada || !*entrada) {
        for (const DemoEntrada& e : DemoEntradas())
            resposta += std::string(e.menu) + '\t' + e.titulo + '\t' + e.nome + '\n';
        return resposta.c_str();
    }
    const DemoEntrada* e = DemoEntradaPorNome(entrada);
    if (!e) {
        resposta = std::string("no demo entry named ") + entrada;
        return resposta.c_str();
    }
    // A failure reaches the person through the application's error dialog, as a failure in a
    // screen's own handler does; the text goes back to the host as well (--open's exit status).
    // A silent abort has already told the person what happened.
    try {
        e->abrir();
        return nullptr;
    } catch (const Exception& ex) {
        resposta = ex.Message.toStdString();
        Application->Run(nullptr, [&] { throw; });
    } catch (const std::exception& ex) {
        resposta = ex.what();
        Application->Run(nullptr, [&] { throw; });
    }
    return resposta.c_str();
}
