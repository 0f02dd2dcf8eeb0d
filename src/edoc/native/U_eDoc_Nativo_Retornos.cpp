// Document returns of the centre and the helpers of its lists.

#include "TQuery.h"
#include "U_eDoc_Nativo.h"

// The first list that has a current row, in the centre's order of pages.
TQuery* TF_eDoc_Nativo::listaAtiva() {
    for (TQuery* q : {Q_NFe, Q_Romaneio, Q_OrdemCompra, Q_Cte, Q_Viagem, Q_NFSe, Q_MDFe})
        if (q->Active() && !q->IsEmpty())
            return q;
    if (vIdentificador == QLatin1String("Ex_F_Nota_Entrada_Novo") && Q_NotasDestinadas->Active() &&
        !Q_NotasDestinadas->IsEmpty())
        return Q_NotasDestinadas;
    return nullptr;
}
