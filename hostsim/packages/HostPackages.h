#pragma once

// The host's server packages, made present on the database sessions of this process.

struct sqlite3;

namespace hostsim {

class HostPackages {
public:
    // Adds every package routine to the dialect's registry (once per process).
    static void registerRoutines();
    // Registers them on one connection opened before installOnEveryConnection().
    static void install(sqlite3* db);
    // Installs them on every connection the process opens from now on, the module's own
    // included. Idempotent.
    static void installOnEveryConnection();
};

}  // namespace hostsim
