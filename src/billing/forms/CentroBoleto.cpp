/*
 * Holds one pointer per centre, without owning it: a later registration replaces the earlier one,
 * and a lookup gives null while none is registered.
 */
#include "billing/forms/CentroBoleto.h"

namespace boletos {

namespace {
ICentroBoleto* gManager = nullptr;
ICentroBoleto* gNativo = nullptr;
}  // namespace

void RegistrarCentro(Centro centro, ICentroBoleto* instancia) {
    (centro == Centro::Manager ? gManager : gNativo) = instancia;
}

ICentroBoleto* CentroRegistrado(Centro centro) {
    return centro == Centro::Manager ? gManager : gNativo;
}

ICentroBoleto* CentroAberto() {
    return gManager ? gManager : gNativo;
}

}  // namespace boletos
