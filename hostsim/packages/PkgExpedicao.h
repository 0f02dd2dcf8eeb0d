#pragma once

// The host's shipping routines the loading lists call:
//   KEVRA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE(p_romaneio) -> the representatives of the
//     romaneio's orders as "code - trade name", by code, joined by ", ";
//   KEVRA_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS(p_romaneio) -> the romaneio's
//     observations followed by those of its orders, joined by " / ";
//   KEVRA_FIN.PKG_CLIENTE.SIF_BLOQUEADO(p_cliente, p_linha) -> the plants (SIF numbers,
//     comma-separated) the customer does not take for the product line; null for none;
//   KEVRA_VEN.CALCULA_ESTOQUE_EMBARQUE(p_codigo_empresa, p_data_inicial, p_data_final,
//     p_sequencial_pedido, p_sequencial_produto): fills the shipment allocation work tables
//     from the stock reserved for the company's orders (one order or product when given,
//     non-zero), the reserved quantities under restriction also in the restriction table.

namespace hostsim {

class PkgExpedicao {
public:
    static void registerRoutines();
};

}  // namespace hostsim
