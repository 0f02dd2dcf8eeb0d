#pragma once

// The host's functions the NFS-e page asks:
//
// KEVRA_NFE.DESCRICAO_FORMA_EMISSAO(forma): the name of a note's emission form as the lists
//   show it (1 Normal, 2 Contingência, 3 SCAN, 4 EPEC, 5 FS-DA, 6 SVC-AN, 7 SVC-RS, 9
//   Off-line); NULL for an unknown form.

namespace hostsim {

class PkgNfse {
public:
    static void registerRoutines();
};

}  // namespace hostsim
