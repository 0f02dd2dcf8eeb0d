#pragma once

// The document-manager centre's progress log, as the integrations write into it. The centre
// implements this interface and registers itself while it exists; the integrations hand it
// their progress lines while it is visible, and keep them in their own log otherwise.

#include "platform/vcl/Colors.h"

class QString;

class IProgressoCentroGerenciador {
public:
    // The centre's form exists and is visible.
    virtual bool ProgressoVisivel() const = 0;
    virtual void exibirLog(const QString& texto, TColor cor) = 0;

protected:
    ~IProgressoCentroGerenciador() = default;
};

namespace integracoes {

// The centre calls this with itself when it is created and with nullptr when it goes.
void RegistrarCentroGerenciador(IProgressoCentroGerenciador* centro);
IProgressoCentroGerenciador* CentroGerenciador();

}  // namespace integracoes
