/*
 * Handles the pre-authorisation value of an order, its margin and the count of its payment-link
 * notifications. The margin procedure fills PERC_PRE_AUTORIZACAO, which the value function reads
 * on its next call, so the two meet only in the PEDIDO row.
 */
#include "PkgPedido.h"

#include <cmath>

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

void buscaValor(oracle::RoutineCall& call) {
    const double pedido = call.arg(0).toDouble();
    // A missing quantity or price counts as zero, so SUM is null only when the order has no items.
    // An order whose items are all worth zero still gets a value of 0.
    const QVariant itens = NativeSql::scalar(call.db,
                                             "SELECT SUM(COALESCE(QUANTIDADE, 0) * COALESCE(PRECO_UNITARIO, 0)) FROM "
                                             "KEVRA_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = ?1",
                                             {pedido});
    if (itens.isNull()) {
        call.result = QVariant();
        return;
    }
    const double margem =
        NativeSql::scalar(call.db,
                          "SELECT COALESCE(PERC_PRE_AUTORIZACAO, 0) FROM KEVRA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = ?1",
                          {pedido})
            .toDouble();
    // With items of 199.90 and a margin of 10, 199.90 * 1.10 = 219.89. A null margin was read as 0
    // and leaves the sum as it is.
    call.result = std::round(itens.toDouble() * (1.0 + margem / 100.0) * 100.0) / 100.0;
}

}  // namespace

void PkgPedido::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    r.addFunction(QStringLiteral("KEVRA_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO"), {inNumber("P_SEQUENCIAL_PEDIDO")},
                  db::FieldType::Float, buscaValor);
    r.addProcedure(QStringLiteral("KEVRA_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO"),
                   {inNumber("P_SEQUENCIAL_PEDIDO")}, [](oracle::RoutineCall& call) {
                       // Only a null margin is filled, so an explicit 0 or another agreed
                       // percentage survives, and repeated calls change nothing more.
                       NativeSql::exec(
                           call.db,
                           "UPDATE KEVRA_VEN.PEDIDO SET PERC_PRE_AUTORIZACAO = 10 WHERE SEQUENCIAL_PEDIDO = ?1"
                           " AND PERC_PRE_AUTORIZACAO IS NULL",
                           {call.arg(0).toDouble()});
                   });
    r.addProcedure(QStringLiteral("KEVRA_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO"),
                   {inNumber("P_SEQUENCIAL_PEDIDO")}, [](oracle::RoutineCall& call) {
                       // COALESCE lets the count start from null, since null + 1 would stay null.
                       NativeSql::exec(
                           call.db,
                           "UPDATE KEVRA_VEN.PEDIDO SET NOTIFICACOES_LINK = COALESCE(NOTIFICACOES_LINK, 0) + 1"
                           " WHERE SEQUENCIAL_PEDIDO = ?1",
                           {call.arg(0).toDouble()});
                   });
}

}  // namespace hostsim
