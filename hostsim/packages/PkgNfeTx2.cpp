/*
 * Answers two lookups of the NF-e text, the state of a vehicle by its plate and the number of a
 * note item by its id, each with one SQLite query.
 */
#include "PkgNfeTx2.h"

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

void ufPlaca(oracle::RoutineCall& call) {
    // Separators are removed from the stored plate alone, so the argument has to come without
    // them: "abc1234" finds a stored "ABC-1234". Letter case does not matter on either side.
    call.result = NativeSql::scalar(
        call.db,
        "SELECT UF FROM KEVRA_FRO.EQUIPAMENTO WHERE UPPER(REPLACE(REPLACE(REPLACE(NUMERO_PLACA, '-', ''), ' ', ''), "
        "'.', '')) = UPPER(?1) LIMIT 1",
        {call.arg(0).toString()});
}

void numeroItemNFe(oracle::RoutineCall& call) {
    call.result = NativeSql::scalar(call.db, "SELECT NUMERO_ITEM FROM KEVRA_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = ?1",
                                    {call.arg(0)});
}

}  // namespace

void PkgNfeTx2::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    r.addFunction(QStringLiteral("KEVRA_FRO.PKG_EQUIPAMENTO.UF_PLACA"), {inText("P_PLACA")}, FieldType::String,
                  ufPlaca);
    r.addFunction(QStringLiteral("KEVRA_NFE.PKG_ITEM_NOTA.NITEMNFE"), {inNumber("P_ID_ITEM_NOTA")}, FieldType::Float,
                  numeroItemNFe);
}

}  // namespace hostsim
