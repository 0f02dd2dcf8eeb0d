#pragma once

// The host's NF-e functions the e-document centre asks:
//
// KEVRA_NFE.DESCRICAO_SITUACAO(situacao): the name of a document situation letter as the
//   centres show it ("A" Autorizada, "P" Processamento, ...); NULL for an unknown letter.

namespace hostsim {

class PkgNotaFiscal {
public:
    static void registerRoutines();
};

}  // namespace hostsim
