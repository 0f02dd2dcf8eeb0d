/*
 * Switches a flag in the state carried by the call and reads it back; no table is involved.
 */
#include "PkgRpl.h"

#include "PackageSupport.h"

namespace hostsim {

namespace {

// The three routines must share this key, or the reader would miss what the switches store.
const QString kMode = QStringLiteral("PKG_RPL.REPLICATION_MODE");

}  // namespace

void PkgRpl::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    r.addProcedure(QStringLiteral("KEVRA.PKG_RPL.ENABLE_REPLICATION_MODE"), {},
                   [](oracle::RoutineCall& call) { call.state()[kMode] = 1; });
    r.addProcedure(QStringLiteral("KEVRA.PKG_RPL.DISABLE_REPLICATION_MODE"), {},
                   [](oracle::RoutineCall& call) { call.state()[kMode] = 0; });
    // A state in which neither switch was ever called answers 0.
    r.addFunction(QStringLiteral("KEVRA.PKG_RPL.REPLICATION_MODE"), {}, db::FieldType::Float,
                  [](oracle::RoutineCall& call) { call.result = call.state().value(kMode, 0).toInt(); });
}

}  // namespace hostsim
