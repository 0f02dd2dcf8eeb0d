#include "edoc/native/U_eDoc_Nativo.h"

#include <memory>

#include "edoc/common/AverbacaoSeguroCTe.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "platform/fiscal/TspdCTe.h"
#include "platform/fiscal/TspdMDFe.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"

TF_eDoc_Nativo* F_eDoc_Nativo = nullptr;

namespace {

// The insurer's registration service of the logistics integrations: it reads the CT-e's XML and
// its insurer's account itself, and answers "no web service" for an insurer without one.
class TAverbacaoSeguroATM : public IAverbacaoSeguroCTe {
public:
    void AverbarCTe(int tipo, U_AverbacaoSeguro::TXMLAverbacao& retorno, double id_cte) override {
        U_AverbacaoSeguro::AverbarCTe(tipo, retorno, id_cte);
    }
};

}  // namespace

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
    paginaCTe->averbacao = std::make_shared<TAverbacaoSeguroATM>();
}

TF_eDoc_Nativo::~TF_eDoc_Nativo() {
    IInutilizacaoNFe::retirar(this);
    if (F_eDoc_Nativo == this)
        F_eDoc_Nativo = nullptr;
}

void TF_eDoc_Nativo::alterarModoComponente(const QString& modo, const std::function<bool(const QString&)>& aplicar) {
    try {
        const QString texto = modo.toUpper();
        if (texto == QLatin1String("NORMAL"))
            ComboBoxMotivoContingencia->setItemIndex(-1);
        const bool contingencia = aplicar(texto);
        GroupBoxMotivoContingencia->setVisible(contingencia);
        if (contingencia)
            MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência ") + modo +
                           QStringLiteral("\rInforme o Motivo da Contingência."),
                       mtInformation, mbOK);
        else
            MessageDlg(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"), mtInformation, mbOK);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r") +
                       e.Message,
                   mtError, mbOK);
    }
}
