// The MDF-e TX2 text of the centre: the form's writer of the manifest's text, with the
// technical-note checks asked for the environment the centre shows.

#include "TLabel.h"
#include "Tx2MDFe.h"
#include "U_eDoc_Nativo.h"

namespace {

class TPaginaMDFe : public TComponent {
public:
    explicit TPaginaMDFe(TF_eDoc_Nativo* form)
        : TComponent(form), notas([form] { return form->lblAmbiente ? form->lblAmbiente->Caption() : QString(); }),
          montador(this, notas)
    {
        Name = QStringLiteral("PaginaMDFe");
    }

    TNotasTecnicasMDFe notas;
    TMontadorTX2MDFe montador;
};

TPaginaMDFe& pagina(TF_eDoc_Nativo* form)
{
    if (!form->dadosPaginaMDFe)
        form->dadosPaginaMDFe = new TPaginaMDFe(form);
    return *static_cast<TPaginaMDFe*>(form->dadosPaginaMDFe);
}

} // namespace

TNotasTecnicasMDFe& TF_eDoc_Nativo::notasTecnicasMDFe()
{
    return pagina(this).notas;
}

TMontadorTX2MDFe& TF_eDoc_Nativo::montadorTX2MDFe()
{
    return pagina(this).montador;
}

void TF_eDoc_Nativo::montarTX2MDFe(TMDFe& mdfe, double lote)
{
    montadorTX2MDFe().montarTX2MDFe(mdfe, lote);
}

void TF_eDoc_Nativo::gravarTX2MDFe(const TMDFe& mdfe)
{
    montadorTX2MDFe().gravarTX2MDFe(mdfe);
}
