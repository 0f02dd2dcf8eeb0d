#pragma once

// The point of sale's functions the CF-e SAT client's queries ask:
//
// KEVRA_PDV.SO_NUMERO(texto): the digits of the text, NULL when it has none.
// KEVRA_PDV.FORMAT_VALOR_NFCE(valor, casas): the number with that many decimals, "." as the
//   decimal separator and no grouping ("12.50", "0.1000"); NULL for NULL.

namespace hostsim {

class PkgPdvSat {
public:
    static void registerRoutines();
};

}  // namespace hostsim
