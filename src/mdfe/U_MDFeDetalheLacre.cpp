/*
 * Small dialog with a single edit, bound to the LACRE field of the manifest editor's seal data
 * source.
 */
#include "mdfe/U_MDFeDetalheLacre.h"

#include "mdfe/MDFeDialogosParts.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TLabel.h"
#include "mdfe/U_MDFeDetalhe.h"

using namespace mdfe_dialogos;

TF_MDFeDetalheLacre* F_MDFeDetalheLacre = nullptr;

TF_MDFeDetalheLacre::TF_MDFeDetalheLacre(TComponent* owner) : TF_DetailGrid5(owner) {
    Name = QStringLiteral("F_MDFeDetalheLacre");
    setCaption(QStringLiteral("Detalhe MDFe Lacre"));
    setClientSize(360, 100);
    lblLacre = rotulo(this, this, QStringLiteral("lblLacre"), QStringLiteral("Lacre"), 8, 48, 200, 13);
    DBELacre = edicao(this, this, QStringLiteral("DBELacre"), QStringLiteral("LACRE"), 8, 64, 340, 60);
    // Without the editor the edit stays unbound until ConectaDados is called.
    if (F_MDFeDetalhe)
        ConectaDados(F_MDFeDetalhe->DS_Lacre);
    setActiveControl(DBELacre);
}

void TF_MDFeDetalheLacre::ConectaDados(TDataSource* dados) {
    // The old source is passed along with the new, so dados_ changes only afterwards.
    conecta(this, dados_, dados);
    dados_ = dados;
}
