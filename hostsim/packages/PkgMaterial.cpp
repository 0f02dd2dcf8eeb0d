/*
 * Tells whether a material is a virtual composition by counting its flagged rows in SQLite,
 * through a function registered under its Oracle name.
 */
#include "PkgMaterial.h"

#include "NativeSql.h"
#include "PackageSupport.h"

namespace hostsim {

namespace {

void composicaoVirtual(oracle::RoutineCall& call) {
    const QVariant virtual_ = NativeSql::scalar(
        call.db, "SELECT COUNT(*) FROM KEVRA_MAT.COMPOSICAO_MATERIAL WHERE CODIGO_MATERIAL = ?1 AND VIRTUAL = 1",
        {call.arg(0).toDouble()});
    // COUNT yields 0 for an unknown material, so three matching rows return 1 and none returns 0.
    call.result = virtual_.toInt() > 0 ? 1 : 0;
}

}  // namespace

void PkgMaterial::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    r.addFunction(QStringLiteral("KEVRA_MAT.COMPOSICAO_VIRTUAL"), {inNumber("P_CODIGO_MATERIAL")}, db::FieldType::Integer,
                  composicaoVirtual);
}

}  // namespace hostsim
