#include "edoc/native/U_eDoc_Nativo.h"

#include "platform/fiscal/TspdCTe.h"
#include "platform/fiscal/TspdMDFe.h"
#include "platform/fiscal/TspdNFe.h"

TF_eDoc_Nativo* F_eDoc_Nativo = nullptr;

TF_eDoc_Nativo::TF_eDoc_Nativo(TComponent* owner) : TF_eDocCentro(owner) {
    Name = QStringLiteral("F_eDoc_Nativo");
    F_eDoc_Nativo = this;
    IInutilizacaoNFe::registrar(this);
    spdMDFe = new TspdMDFe(this);
    spdMDFe->Name = QStringLiteral("spdMDFe");
    spdNFe = new TspdNFe(this);
    spdNFe->Name = QStringLiteral("spdNFe");
    spdCTe = new TspdCTe(this);
    spdCTe->Name = QStringLiteral("spdCTe");
}

TF_eDoc_Nativo::~TF_eDoc_Nativo() {
    IInutilizacaoNFe::retirar(this);
    if (F_eDoc_Nativo == this)
        F_eDoc_Nativo = nullptr;
}
