#pragma once

// KEVRA_VEN.PKG_ITEM_PEDIDO_LOTE, the host's routines over the boxes shipped for order item lines:
//
// ATUALIZA_ITEM_PEDIDO(sequencial_item_pedido): the item line's shipped quantity (the sum of its
//   boxes' quantities, a box without one counting 1) and EXPEDIDO (1 while a box is left).
// ATUALIZA_CONSIST_ITEM_RECEPCAO(id_item_pedido_lote): the box was moved: its movement date is
//   now (the entry-consistency rows of a moved box are removed by the transfer itself).
//
// The same routines of the MASTER database (KEVRA_VEN.PKG_ITEM_PEDIDO_LOTE.<name>@MASTER) work on
// its objects, and KEVRA.PKG_RPL's replication switches of MASTER keep a state of their own.

namespace hostsim {

class PkgItemPedidoLote {
public:
    static void registerRoutines();
};

}  // namespace hostsim
