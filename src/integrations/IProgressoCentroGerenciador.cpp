/*
 * Keeps a single process-wide pointer to the registered centre, null until one registers, in a
 * function-local static that setter and getter both reach.
 */
#include "integrations/IProgressoCentroGerenciador.h"

namespace integracoes {

namespace {
IProgressoCentroGerenciador*& centroRegistrado() {
    static IProgressoCentroGerenciador* centro = nullptr;
    return centro;
}
}  // namespace

void RegistrarCentroGerenciador(IProgressoCentroGerenciador* centro) {
    centroRegistrado() = centro;
}
IProgressoCentroGerenciador* CentroGerenciador() {
    return centroRegistrado();
}

}  // namespace integracoes
