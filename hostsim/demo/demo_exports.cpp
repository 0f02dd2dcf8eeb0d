// The demo module's one extra export. With no name it answers the entries, one per line as
// "menu<TAB>caption<TAB>name"; with a name it opens that entry and returns when the screen is
// closed: null when it ran, else why not (the text lives until the next call).

#include <exception>
#include <string>

#include <QString>

#include "DemoEntradas.h"
#include "platform/rtl/Exception.h"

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
    try {
        e->abrir();
        return nullptr;
    } catch (const Exception& ex) {
        resposta = ex.Message.toStdString();
    } catch (const std::exception& ex) {
        resposta = ex.what();
    }
    return resposta.c_str();
}
