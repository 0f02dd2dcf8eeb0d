#pragma once

// KEVRA.PKG_KEVRA: the session's company, user and screen, and the user's rights on that screen.
// Also the schema-level KEVRA.PERMISSAO_EMPRESA and KEVRA.SET_NLS_PARAMETERS.
//
// The rights functions take no argument: the host names the screen it hands the session to
// with SET_TELA before opening it (kevra-host does so for the manifest screen), and the rule
// is the USUARIO_PERMISSAO row of the session's user for that screen, else the user's row for
// screen '*', else none (NULL: allowed).

namespace hostsim {

class PkgKevra {
public:
    static void registerRoutines();
};

}  // namespace hostsim
