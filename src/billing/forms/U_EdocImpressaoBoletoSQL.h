#pragma once

// The two texts of the slip form's title query: every selected title with its note and order
// optional, and the note-bound one. Each carries the regions "CRITERIO-00" (titles under
// KEVRA.CLAUSULA_IN key 10) and "CRITERIO-01" (notes under key 9) and the parameters
// :OPCAO_VALOR and :DATA_BASE; the caller appends the order.

#include <QStringList>

namespace boletos {

QStringList SqlBoletoLaser();
QStringList SqlBoletoAvulso();

}  // namespace boletos
