#pragma once

// The centre's printable invoice, for one id_nota_fiscal, and its items: the texts the invoice
// layouts are designed and printed on. The document-manager centre and the layout editor take
// them from here (the editor may not reach the centre's unit).

#include <QList>
#include <QPair>
#include <QStringList>

#include "platform/db/TParam.h"

namespace consultas_nota_fiscal {

struct Consulta {
    QStringList sql;
    // Each parameter's name and data type, in order of appearance.
    QList<QPair<QString, TFieldType>> parametros;
};

// Outgoing and incoming notes alike (TIPO_NOTA "S" or "E"): issuer, recipient, totals, taxes,
// transport, driver and export order.
Consulta NotaFiscal();
// The items with their quantities, weights, tax bases and totals.
Consulta ItemNota();

}  // namespace consultas_nota_fiscal
