#pragma once

// KEVRA_FIS.PKG_CTE: what the screens show for a document situation.
//
// DESCRICAO_SITUACAO_TELAS(situacao IN OUT, cor_label OUT): the situation letter in, its label
// for the screens' situation boxes out, with the label's colour as a colour name ("clBlue").
// 'D' open, 'A' issued, 'R' and 'G' denied, 'C' cancelled, 'E' closed; any other letter keeps
// its text and is black.

namespace hostsim {

class PkgCte {
public:
    static void registerRoutines();
};

}  // namespace hostsim
