#pragma once

// KEVRA_VEN.PKG_PEDIDO, the card-payment part of the host's order package:
//   BUSCA_VALOR_PRE_AUTORIZACAO(p_sequencial_pedido) -> the value to pre-authorise on the card:
//     the order's items (quantity times unit price) plus PERC_PRE_AUTORIZACAO percent, rounded
//     to cents; null for an order without items;
//   ATUALIZA_PERC_PRE_AUTORIZACAO(p_sequencial_pedido): gives an order without a margin the
//     host's standard one, 10 percent;
//   INSERIR_NOTIFICACAO_LINK_PGTO(p_sequencial_pedido): queues the payment-link message to the
//     customer (counted in NOTIFICACOES_LINK).

namespace hostsim {

class PkgPedido {
public:
    static void registerRoutines();
};

}  // namespace hostsim
