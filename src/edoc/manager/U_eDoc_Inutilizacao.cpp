/*
 * Runs the CT-e Inutilizacao dialog modally, then gives it up.
 */
#include "edoc/dialogs/U_Inutilizacao_CTe.h"
#include "edoc/manager/U_eDoc.h"

void TF_eDoc::inutilizarCTe() {
    auto* dialogo = new TF_Inutilizacao_CTe(this);
    dialogo->ShowModal();
    dialogo->Release();
}
