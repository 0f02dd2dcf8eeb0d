/*
 * Registers the function that turns an emission form's number into its name by indexing a fixed
 * table.
 */
#include "PkgNfse.h"

#include "PackageSupport.h"

namespace hostsim {

void PkgNfse::registerRoutines() {
    oracle::PackageRegistry::instance().addFunction(
        QStringLiteral("KEVRA_NFE.DESCRICAO_FORMA_EMISSAO"), {inNumber("P_FORMA_EMISSAO")}, db::FieldType::String,
        [](oracle::RoutineCall& call) {
            static const char* const kFormas[] = {nullptr, "Normal", "Contingência", "SCAN",  "EPEC",
                                                  "FS-DA", "SVC-AN", "SVC-RS",       nullptr, "Off-line"};
            bool ok = false;
            const int forma = call.arg(0).toInt(&ok);
            // The range check must come before the indexing. Entries 0 and 8 are null, so those
            // forms leave the result unset, as do 12 or text that is no number.
            if (ok && forma > 0 && forma < 10 && kFormas[forma])
                call.result = QString::fromUtf8(kFormas[forma]);
        });
}

}  // namespace hostsim
