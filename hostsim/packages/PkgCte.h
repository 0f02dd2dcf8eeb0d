#pragma once

// KEVRA_FIS.PKG_CTE: what the screens show for a document situation.
//
// DESCRICAO_SITUACAO_TELAS(situacao IN OUT, cor_label OUT): the situation letter in, its label
// for the screens' situation boxes out, with the label's colour as a colour name ("clBlue").
// 'D' open, 'A' issued, 'R' and 'G' denied, 'C' cancelled, 'E' closed; any other letter keeps
// its text and is black.
//
// DESFATURAR_CTE(p_id_viagem, p_id_cte), DESFATURAR_CTE_ROMANEIO(p_id_romaneio, p_id_cte): undo
// a CT-e's invoicing (refused once it was transmitted; from a trip, only a CT-e of that trip),
// each call recorded in KEVRA_FIS.CTE_DESFATURAMENTO. GERAR_NOTA_ENTRADA_CARTA_FRETE(p_id_cte):
// the entry note of the CT-e's freight letter in KEVRA_MAT.NOTA_ENTRADA.

namespace hostsim {

class PkgCte {
public:
    static void registerRoutines();
};

}  // namespace hostsim
