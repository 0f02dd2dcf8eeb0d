// Service status and emission modes of the centre.

#include "TComboBox.h"
#include "U_eDoc_Nativo.h"

void TF_eDoc_Nativo::carregarMotivosContingencia() {}

QString TF_eDoc_Nativo::motivoContingencia() {
    return QString();
}

TFormaEmissao TF_eDoc_Nativo::formaEmissaoNFe() {
    TFormaEmissao forma;
    forma.codigo = 1;
    forma.descricao = QStringLiteral("Normal");
    return forma;
}

void TF_eDoc_Nativo::statusServicoMDFe() {}

void TF_eDoc_Nativo::comboModoChange(TObject*) {}

void TF_eDoc_Nativo::comboModoCloseUp(TObject*) {}
