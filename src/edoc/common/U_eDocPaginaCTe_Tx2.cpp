// The CT-e TX2 text of the centre: the page's builder of the CT-e's text.

#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/tx2/Tx2CTe.h"

bool TF_eDocCentro::validarTX2CTe(const QString& chave, double id_cte) {
    return paginaCTe->montadorTX2->validarTX2CTe(chave, id_cte,
                                                 [this](const QString& texto, TColor cor) { exibirLog(texto, cor); });
}

void TF_eDocCentro::montarTX2CTe(TCTe& cte) {
    paginaCTe->montadorTX2->montarTX2CTe(cte, Q_Parametros);
}
