#pragma once

// The VAT withholding receipt routines that invoice layouts print through:
//   KEVRA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE(id): the numbers of the
//     titles the receipt pays, in order, joined by ", ";
//   KEVRA.EXTENSO_ESPANHOL(valor): the amount in Spanish words, the cents as a fraction
//     ("mil quinientos veintiún con 50/100").

#include <QString>

namespace hostsim {

class PkgComprovanteRetencao {
public:
    static void registerRoutines();
    static QString extensoEspanhol(double valor);
};

}  // namespace hostsim
