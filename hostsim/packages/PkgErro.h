#pragma once

// KEVRA.PKG_ERRO: the user-facing text of a server error.
//
// MENSAGEM_ERRO(texto) finds the first "ORA-nnnnn:" in the text: an application error
// (ORA-20000 .. ORA-20999) gives the package's own message, without the ORA-06512 call-stack
// lines that follow it; the common constraint and data errors give a sentence in Portuguese;
// any other server error gives its text without the code; a text without a code is the
// message itself. MENSAGEM_PKG(texto) gives only a package's message, NULL for anything else,
// so its callers fall back to the text they passed.

#include <QString>

namespace hostsim {

class PkgErro {
public:
    static void registerRoutines();
    static QString mensagemErro(const QString& text);
    static QString mensagemPkg(const QString& text);
};

}  // namespace hostsim
