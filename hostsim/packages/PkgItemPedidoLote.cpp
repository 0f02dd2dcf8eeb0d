/*
 * Registers the box routines twice, once over the local tables and once over the MASTER$ ones,
 * with the same handlers and different SQL. The handlers recompute totals from the rows present
 * when called, so they have to run after the boxes have been changed. The replication switches
 * touch no table: they only set a flag in the session.
 */
#include "PkgItemPedidoLote.h"

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

// The objects of the local database, or of MASTER (under its prefix).
struct Tabelas {
    const char* atualizaItem;
    const char* consistencia;
};

// Boxes with quantities 2, null and 5 give 8 and EXPEDIDO 1. With no box left, SUM is null and the
// outer COALESCE turns it into 0. The date is stored as a Julian day number in local time.
const Tabelas kLocal{
    "UPDATE KEVRA_VEN.ITEM_PEDIDO SET QUANTIDADE_EXPEDIDA = (SELECT COALESCE(SUM(COALESCE(L.QUANTIDADE, 1)), 0) "
    "FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L WHERE L.SEQUENCIAL_ITEM_PEDIDO = ?1), EXPEDIDO = CASE WHEN EXISTS (SELECT 1 "
    "FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L WHERE L.SEQUENCIAL_ITEM_PEDIDO = ?1) THEN 1 ELSE 0 END "
    "WHERE SEQUENCIAL_ITEM_PEDIDO = ?1",
    "UPDATE KEVRA_VEN.ITEM_PEDIDO_LOTE SET DATA_MOVIMENTACAO = julianday('now', 'localtime') "
    "WHERE ID_ITEM_PEDIDO_LOTE = ?1"};

// The same two statements over the MASTER$ tables, in the same order; a change to the rules above
// has to be repeated here.
const Tabelas kMaster{
    "UPDATE KEVRA_VEN.MASTER$ITEM_PEDIDO SET QUANTIDADE_EXPEDIDA = (SELECT COALESCE(SUM(COALESCE(L.QUANTIDADE, 1)), "
    "0) FROM KEVRA_VEN.MASTER$ITEM_PEDIDO_LOTE L WHERE L.SEQUENCIAL_ITEM_PEDIDO = ?1), EXPEDIDO = CASE WHEN EXISTS "
    "(SELECT 1 FROM KEVRA_VEN.MASTER$ITEM_PEDIDO_LOTE L WHERE L.SEQUENCIAL_ITEM_PEDIDO = ?1) THEN 1 ELSE 0 END "
    "WHERE SEQUENCIAL_ITEM_PEDIDO = ?1",
    "UPDATE KEVRA_VEN.MASTER$ITEM_PEDIDO_LOTE SET DATA_MOVIMENTACAO = julianday('now', 'localtime') "
    "WHERE ID_ITEM_PEDIDO_LOTE = ?1"};

void registrar(const QString& pacote, const Tabelas& t) {
    auto& r = oracle::PackageRegistry::instance();
    r.addProcedure(pacote + QStringLiteral(".ATUALIZA_ITEM_PEDIDO"), {inNumber("P_SEQUENCIAL_ITEM_PEDIDO")},
                   [sql = t.atualizaItem](oracle::RoutineCall& call) {
                       NativeSql::exec(call.db, sql, {call.arg(0).toLongLong()});
                   });
    r.addProcedure(pacote + QStringLiteral(".ATUALIZA_CONSIST_ITEM_RECEPCAO"), {inNumber("P_ID_ITEM_PEDIDO_LOTE")},
                   [sql = t.consistencia](oracle::RoutineCall& call) {
                       NativeSql::exec(call.db, sql, {call.arg(0).toLongLong()});
                   });
}

// The @MASTER suffix gives the flag a key of its own in the session state.
const QString kModoMaster = QStringLiteral("PKG_RPL.REPLICATION_MODE@MASTER");

}  // namespace

void PkgItemPedidoLote::registerRoutines() {
    registrar(QStringLiteral("KEVRA_VEN.PKG_ITEM_PEDIDO_LOTE"), kLocal);
    registrar(QStringLiteral("KEVRA_VEN.MASTER$PKG_ITEM_PEDIDO_LOTE"), kMaster);
    auto& r = oracle::PackageRegistry::instance();
    r.addProcedure(QStringLiteral("KEVRA.MASTER$PKG_RPL.ENABLE_REPLICATION_MODE"), {},
                   [](oracle::RoutineCall& call) { call.state()[kModoMaster] = 1; });
    r.addProcedure(QStringLiteral("KEVRA.MASTER$PKG_RPL.DISABLE_REPLICATION_MODE"), {},
                   [](oracle::RoutineCall& call) { call.state()[kModoMaster] = 0; });
    // Reads 0 until the mode has been enabled in the session.
    r.addFunction(QStringLiteral("KEVRA.MASTER$PKG_RPL.REPLICATION_MODE"), {}, db::FieldType::Float,
                  [](oracle::RoutineCall& call) { call.result = call.state().value(kModoMaster, 0).toInt(); });
}

}  // namespace hostsim
