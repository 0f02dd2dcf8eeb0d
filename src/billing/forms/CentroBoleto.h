#pragma once

// What the slip form asks of the two e-document centres: whether one is showing, which of its
// pages is visible, and its progress log. Each centre registers itself while it exists (the
// document-manager centre as Manager, the native one as Nativo); the slip form reads them as
// it reads the centres' form variables.

#include <QString>

#include "platform/vcl/Colors.h"

class ICentroBoleto {
public:
    virtual ~ICentroBoleto() = default;
    virtual bool CentroExibindo() const = 0;
    virtual bool PaginaNFeVisivel() const = 0;
    virtual bool PaginaNFSeVisivel() const = 0;
    virtual void exibirLog(const QString& texto, TColor cor) = 0;
};

namespace boletos {

enum class Centro { Manager, Nativo };

// nullptr unregisters.
void RegistrarCentro(Centro centro, ICentroBoleto* instancia);
ICentroBoleto* CentroRegistrado(Centro centro);
// The open centre's log: the document-manager centre's when it exists, else the native one's;
// nullptr when neither exists.
ICentroBoleto* CentroAberto();

}  // namespace boletos
