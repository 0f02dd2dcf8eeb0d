/*
 * Answers the shipping calls with SQL on the caller's connection. Some are functions that return
 * one text, built by the database from the rows of a romaneio or read from a customer's product
 * line. The others are procedures that return nothing: they clear work tables and refill them for
 * the caller to read afterwards. Because of that, a work table shows the state at the last call,
 * and the procedure must run again after orders, reservations or boxes change.
 */
#include "PkgExpedicao.h"

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

// DISTINCT lists a representative once however many of the romaneio's orders are his. The sort
// uses the code column rather than the joined text, and group_concat takes the rows as the
// subquery delivers them. A romaneio without matching orders gives null.
void concatenaAgente(oracle::RoutineCall& call) {
    call.result =
        NativeSql::scalar(call.db,
                          "SELECT group_concat(AG, ', ') FROM (SELECT DISTINCT R.CODIGO_REPRESENTANTE || ' - ' || "
                          "COALESCE(R.NOME_FANTASIA, R.RAZAO_SOCIAL) AG FROM KEVRA_VEN.PEDIDO P "
                          "JOIN KEVRA_FIN.REPRESENTANTE R ON R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE "
                          "WHERE P.SEQUENCIAL_ROMANEIO = ?1 ORDER BY R.CODIGO_REPRESENTANTE)",
                          {call.arg(0).toDouble()});
}

// The romaneio's own note gets the sort key 0 and each order's note its order number, so "Frágil"
// on the romaneio and "A" and "B" on orders 12 and 15 give "Frágil / A / B". The TRIM tests drop
// null notes as well as blank ones, which keeps stray separators out.
void concatenaObservacao(oracle::RoutineCall& call) {
    call.result = NativeSql::scalar(call.db,
                                    "SELECT group_concat(OBS, ' / ') FROM (SELECT 0 K, OBSERVACOES OBS FROM "
                                    "KEVRA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = ?1 AND TRIM(OBSERVACOES) <> '' "
                                    "UNION ALL SELECT SEQUENCIAL_PEDIDO, OBSERVACAO FROM KEVRA_VEN.PEDIDO WHERE "
                                    "SEQUENCIAL_ROMANEIO = ?1 AND TRIM(OBSERVACAO) <> '' ORDER BY 1)",
                                    {call.arg(0).toDouble()});
}

void sifBloqueado(oracle::RoutineCall& call) {
    const QVariant sif = NativeSql::scalar(
        call.db, "SELECT SIF_BLOQUEADO FROM KEVRA_VEN.LINHA_CLIENTE WHERE CODIGO_CLIENTE = ?1 AND CODIGO_LINHA = ?2",
        {call.arg(0).toDouble(), call.arg(1).toDouble()});
    // A blank value counts as no blocked plants, so callers have only null to test for.
    call.result = sif.toString().trimmed().isEmpty() ? QVariant() : sif;
}

void calculaEstoqueEmbarque(oracle::RoutineCall& call) {
    // Company, order and product, from arguments 0, 3 and 4, become ?1, ?2 and ?3 in the three
    // inserts below.
    const QVariantList binds{call.arg(0).toDouble(), call.arg(3).toDouble(), call.arg(4).toDouble()};
    // The three work tables are emptied completely, not just for this company, so they hold the
    // outcome of a single call at a time.
    NativeSql::exec(call.db, "DELETE FROM KEVRA_VEN.ESTOQUE_ALOCADO_EMBARQUE_TMP");
    NativeSql::exec(call.db, "DELETE FROM KEVRA_VEN.EMBARQUE_PEDIDOS_RESTRICAO_TMP");
    NativeSql::exec(call.db, "DELETE FROM KEVRA_VEN.ESTOQUE_PRODUTO_PEDIDO_TMP");
    // Shared source and filter of the three inserts, so that they cover the same reservations. A 0
    // for order or product switches that filter off. The parentheses around each OR matter,
    // because the second insert appends a further AND.
    const char* reservas =
        " FROM KEVRA_VEN.RESERVA_EMBARQUE E JOIN KEVRA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = E.SEQUENCIAL_PEDIDO "
        "WHERE P.CODIGO_EMPRESA = ?1 AND (?2 = 0 OR E.SEQUENCIAL_PEDIDO = ?2) AND (?3 = 0 OR E.SEQUENCIAL_PRODUTO = "
        "?3)";
    NativeSql::exec(call.db,
                    (QByteArray("INSERT INTO KEVRA_VEN.ESTOQUE_ALOCADO_EMBARQUE_TMP (SEQUENCIAL_PEDIDO, "
                                "SEQUENCIAL_PRODUTO, QUANTIDADE_ALOCADA) SELECT E.SEQUENCIAL_PEDIDO, "
                                "E.SEQUENCIAL_PRODUTO, E.QUANTIDADE") +
                     reservas)
                        .constData(),
                    binds);
    NativeSql::exec(call.db,
                    (QByteArray("INSERT INTO KEVRA_VEN.EMBARQUE_PEDIDOS_RESTRICAO_TMP (SEQUENCIAL_PEDIDO, "
                                "SEQUENCIAL_PRODUTO) SELECT E.SEQUENCIAL_PEDIDO, E.SEQUENCIAL_PRODUTO") +
                     reservas + " AND E.RESTRICAO = 1")
                        .constData(),
                    binds);
    // One row per product, summed over its orders: reservations of 10 and 5 for the same product
    // give 15.
    NativeSql::exec(call.db,
                    (QByteArray("INSERT INTO KEVRA_VEN.ESTOQUE_PRODUTO_PEDIDO_TMP (SEQUENCIAL_PRODUTO, "
                                "QUANTIDADE_ESTOQUE) SELECT E.SEQUENCIAL_PRODUTO, SUM(E.QUANTIDADE)") +
                     reservas + " GROUP BY E.SEQUENCIAL_PRODUTO")
                        .constData(),
                    binds);
}

// The stock boxes (not yet on any order's lot) a romaneio takes: for each product, as many
// boxes as its open items ask (weight items: kilos over the net weight, rounded up), first
// produced first, counted and weighed per production and validity day.
void caixaExpedida(oracle::RoutineCall& call) {
    const QVariantList romaneio{call.arg(0).toDouble()};
    // Removes just this romaneio's rows, so a rerun does not double them and other romaneios keep
    // theirs.
    NativeSql::exec(call.db, "DELETE FROM KEVRA_PCP.CAIXA_EXPEDIDA_TMP WHERE SEQUENCIAL_ROMANEIO = ?1", romaneio);
    // Subquery B numbers each product's free boxes from the oldest, and D totals the boxes asked
    // for; the join keeps numbers up to that total. A weight item of 25.5 kilos at 10 net needs 3
    // boxes, and with another item of 4 the product takes 7: if 5 boxes are from the first day and
    // 4 from the next, the rows count 5 and 2. When stock is short, the boxes there are get
    // listed. A product without net weight adds 0 for its weight items. The COALESCE on SITUACAO
    // keeps orders whose situation is null, which NOT IN would drop.
    NativeSql::exec(
        call.db,
        "INSERT INTO KEVRA_PCP.CAIXA_EXPEDIDA_TMP (SEQUENCIAL_ROMANEIO, SEQUENCIAL_PRODUTO, DATA_PRODUCAO, "
        "DATA_VALIDADE, TOTAL_CAIXAS, PESO_DATA_PRODUCAO) "
        "SELECT ?1, B.SEQUENCIAL_PRODUTO, B.DATA_PRODUCAO, B.DATA_VALIDADE, COUNT(*), SUM(COALESCE(B.PESO, 0)) "
        "FROM (SELECT LE.SEQUENCIAL_PRODUTO, LE.DATA_PRODUCAO, LE.DATA_VALIDADE, LE.PESO, ROW_NUMBER() OVER "
        "(PARTITION BY LE.SEQUENCIAL_PRODUTO ORDER BY LE.DATA_PRODUCAO, LE.ID_LOTE_ENTRADA) N "
        "FROM KEVRA_PCP.LOTE_ENTRADA LE WHERE LE.ID_ITEM_PEDIDO_LOTE IS NULL AND LE.SEQUENCIAL_PRODUTO IS NOT NULL) B "
        "JOIN (SELECT I.SEQUENCIAL_PRODUTO, SUM(CASE WHEN I.TIPO_UNIDADE_MEDIDA = 'P' THEN "
        "CASE WHEN COALESCE(PR.PESO_LIQUIDO, 0) = 0 THEN 0 ELSE CAST(ora_ceil(I.QUANTIDADE / PR.PESO_LIQUIDO) AS "
        "INTEGER) "
        "END ELSE I.QUANTIDADE END) CAIXAS "
        "FROM KEVRA_VEN.PEDIDO P JOIN KEVRA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO "
        "JOIN KEVRA_VEN.PRODUTO PR ON PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
        "WHERE P.SEQUENCIAL_ROMANEIO = ?1 AND COALESCE(P.SITUACAO, 'A') NOT IN ('E', 'C') AND I.ROTULO IS NULL "
        "GROUP BY I.SEQUENCIAL_PRODUTO) D ON D.SEQUENCIAL_PRODUTO = B.SEQUENCIAL_PRODUTO AND B.N <= D.CAIXAS "
        "GROUP BY B.SEQUENCIAL_PRODUTO, B.DATA_PRODUCAO, B.DATA_VALIDADE",
        romaneio);
}

// Input parameter of date type, written in the style of inNumber and inText.
oracle::RoutineParam inDate(const char* name) {
    return {QString::fromLatin1(name), oracle::ParamMode::In, db::FieldType::DateTime};
}

}  // namespace

void PkgExpedicao::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    r.addFunction(QStringLiteral("KEVRA_VEN.PKG_ROMANEIO.CONCATENA_AGENTE"), {inNumber("P_ROMANEIO")},
                  FieldType::String, concatenaAgente);
    r.addFunction(QStringLiteral("KEVRA_VEN.PKG_ROMANEIO.CONCATENA_OBSERVACAO_TODAS"), {inNumber("P_ROMANEIO")},
                  FieldType::String, concatenaObservacao);
    r.addFunction(QStringLiteral("KEVRA_FIN.PKG_CLIENTE.SIF_BLOQUEADO"), {inNumber("P_CLIENTE"), inNumber("P_LINHA")},
                  FieldType::String, sifBloqueado);
    // The order of this list fixes the positions calculaEstoqueEmbarque reads: the order is
    // argument 3 and the product argument 4.
    r.addProcedure(QStringLiteral("KEVRA_VEN.CALCULA_ESTOQUE_EMBARQUE"),
                   {inNumber("P_CODIGO_EMPRESA"), inDate("P_DATA_INICIAL"), inDate("P_DATA_FINAL"),
                    inNumber("P_SEQUENCIAL_PEDIDO"), inNumber("P_SEQUENCIAL_PRODUTO")},
                   calculaEstoqueEmbarque);
    r.addProcedure(QStringLiteral("KEVRA_PCP.PKG_LOTE_ENTRADA.PPL_CAIXA_EXPEDIDA"), {inNumber("P_SEQUENCIAL_ROMANEIO")},
                   caixaExpedida);
}

}  // namespace hostsim
