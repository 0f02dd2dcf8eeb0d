/*
 * Logs the credit operations requested for a note and turns down those listed as refused. The four
 * procedures share one handler, registrar, and differ only in the operation name bound to them at
 * registration.
 */
#include "PkgSupplierPay.h"

#include <QStringList>

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

void registrar(oracle::RoutineCall& call, const QString& operacao) {
    const QVariant nota = call.arg(0);
    // Null means that no refusal is listed, so IFNULL gives a row without a message a default
    // text; otherwise that refusal would go unnoticed.
    const QVariant recusa =
        NativeSql::scalar(call.db,
                          "SELECT IFNULL(MENSAGEM, 'Operação recusada') FROM KEVRA_VEN.SUPPLIER_PAY_RECUSA"
                          " WHERE ID_NOTA_FISCAL = ?1 AND OPERACAO = ?2",
                          {nota, operacao});
    // The refusal has to be raised before the insert, so that a refused call leaves no log row.
    if (!recusa.isNull())
        raiseApplicationError(20600, recusa.toString());
    // The id is the highest one plus 1, which gives 1 in an empty table.
    NativeSql::exec(call.db,
                    "INSERT INTO KEVRA_VEN.SUPPLIER_PAY_LOG (ID_SUPPLIER_PAY_LOG, OPERACAO, ID_NOTA_FISCAL, DATA)"
                    " VALUES ((SELECT IFNULL(MAX(ID_SUPPLIER_PAY_LOG), 0) + 1 FROM KEVRA_VEN.SUPPLIER_PAY_LOG),"
                    " ?1, ?2, julianday('now', 'localtime'))",
                    {operacao, nota});
    if (operacao == QLatin1String("CANCELARFATURAMENTO"))
        NativeSql::exec(call.db,
                        "UPDATE KEVRA_NFE.NOTA_FISCAL SET SUPPLIER_PAY_DATA_CANCELADA = julianday('now', 'localtime')"
                        " WHERE ID_NOTA_FISCAL = ?1",
                        {nota});
}

}  // namespace

void PkgSupplierPay::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    for (const char* nome :
         {"REVALIDARPREAUTORIZACAO", "ENVIARFATURAMENTO", "SOLICITARBOLETOS", "CANCELARFATURAMENTO"}) {
        const QString operacao = QString::fromLatin1(nome);
        // The name is captured by value because the loop variable is gone by the time the
        // procedure is called.
        r.addProcedure(QStringLiteral("KEVRA_VEN.PKG_SUPPLIER_PAY.") + operacao, {inNumber("P_ID_NOTA_FISCAL")},
                       [operacao](oracle::RoutineCall& call) { registrar(call, operacao); });
    }
}

}  // namespace hostsim
