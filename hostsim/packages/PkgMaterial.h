#pragma once

// The host's material function the cancellation of re-invoiced notes asks:
//
// KEVRA_MAT.COMPOSICAO_VIRTUAL(codigo_material): 1 when the material is a virtual composition
//   (a row of KEVRA_MAT.COMPOSICAO_MATERIAL with VIRTUAL = 1), else 0.

namespace hostsim {

class PkgMaterial {
public:
    static void registerRoutines();
};

}  // namespace hostsim
