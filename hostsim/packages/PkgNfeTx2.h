#pragma once

// The host's functions the NF-e's TX2 text asks:
//
// KEVRA_FRO.PKG_EQUIPAMENTO.UF_PLACA(placa): the state a vehicle is registered in
//   (KEVRA_FRO.EQUIPAMENTO by its plate, written without "-", blanks or dots); NULL for a
//   plate the fleet does not know.
// KEVRA_NFE.PKG_ITEM_NOTA.NITEMNFE(id_item_nota): the item's number in its NF-e.

namespace hostsim {

class PkgNfeTx2 {
public:
    static void registerRoutines();
};

}  // namespace hostsim
