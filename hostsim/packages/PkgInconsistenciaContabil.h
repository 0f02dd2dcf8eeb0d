#pragma once

// KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL: the on-line accounting's inconsistencies.
//
// The accounting collects what it could not post in the session (ADICIONA_INCONSISTENCIA,
// called by the host's accounting routines) and then refuses the transaction with an error
// carrying "CTB_ONLINE"; the rolled-back work takes no rows with it, only the session's list
// survives. grava_inconsistencia writes that list to KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO
// for the listing screen (and empties it); zera_inconsistencia forgets the list.

namespace hostsim {

class PkgInconsistenciaContabil {
public:
    static void registerRoutines();
};

}  // namespace hostsim
