#pragma once

// KEVRA.PKG_RPL: the session's replication mode. While it is on, the host's change capture
// leaves the session's writes alone (they are being copied from another database and must not
// travel back). REPLICATION_MODE answers 1 while it is on, 0 otherwise.

namespace hostsim {

class PkgRpl {
public:
    static void registerRoutines();
};

}  // namespace hostsim
