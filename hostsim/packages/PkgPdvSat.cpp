/*
 * Registers the digit filter and the decimal formatter that the SAT client's queries call, both
 * working on their arguments alone without touching the database.
 */
#include "PkgPdvSat.h"

#include "HostFunctions.h"
#include "PackageSupport.h"

namespace hostsim {

void PkgPdvSat::registerRoutines() {
    auto& r = oracle::PackageRegistry::instance();
    using db::FieldType;
    r.addFunction(QStringLiteral("KEVRA_PDV.SO_NUMERO"), {inText("P_TEXTO")}, FieldType::String,
                  [](oracle::RoutineCall& call) {
                      const QString digits = HostFunctions::soNumero(call.arg(0).toString());
                      // A text without digits has to answer null, so the empty string is replaced
                      // here.
                      call.result = digits.isEmpty() ? QVariant() : QVariant(digits);
                  });
    r.addFunction(QStringLiteral("KEVRA_PDV.FORMAT_VALOR_NFCE"), {inNumber("P_VALOR"), inNumber("P_CASAS")},
                  FieldType::String, [](oracle::RoutineCall& call) {
                      if (call.arg(0).isNull()) {
                          call.result = QVariant();
                          return;
                      }
                      // The number of places is held between 0 and 10: a request for 12 gives 10,
                      // and a negative one gives none.
                      const int casas = qBound(0, call.arg(1).toInt(), 10);
                      call.result = QString::number(call.arg(0).toDouble(), 'f', casas);
                  });
}

}  // namespace hostsim
