// The MDF-e TX2 text of the centre: the page's writer of the manifest's text.

#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaMDFe.h"

TNotasTecnicasMDFe& TF_eDocCentro::notasTecnicasMDFe() {
    return paginaMDFe->notas;
}

TMontadorTX2MDFe& TF_eDocCentro::montadorTX2MDFe() {
    return paginaMDFe->montador;
}

void TF_eDocCentro::montarTX2MDFe(TMDFe& mdfe, double lote) {
    montadorTX2MDFe().montarTX2MDFe(mdfe, lote);
}

void TF_eDocCentro::gravarTX2MDFe(const TMDFe& mdfe) {
    montadorTX2MDFe().gravarTX2MDFe(mdfe);
}
