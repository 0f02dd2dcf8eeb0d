/*
 * Drives the trip-monitoring form from outside, calling its event handlers directly with no
 * sender, and then leaves it on screen so that its log can be read. Both entries get the form from
 * telaRoteirizacao, set what they need on it, run the handlers and finish with ShowModal. A
 * unique_ptr owns the form, so it is destroyed when the entry returns.
 */
#include "DemoRoteirizacao.h"

#include <memory>

#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "shared/U_KEVRA.h"

namespace {

// The vehicle of the demo's planned route.
constexpr double kVeiculoRota = 4;

// The company is set before FormShow so that the handler already finds it. The vehicle is set
// afterwards, so nothing the handler assigns can replace it.
std::unique_ptr<TF_IntegracaoMonitoramentoViagens> telaRoteirizacao() {
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> tela(new TF_IntegracaoMonitoramentoViagens(Application));
    tela->vCodigoEmpresa = EmpresaAtual().toInt();
    tela->FormShow(nullptr);
    tela->vCodigoVeiculo = kVeiculoRota;
    return tela;
}

void abrirVeiculo(TF_IntegracaoMonitoramentoViagens& tela) {
    for (TQuery* q : {tela.Q_TipoVeiculo, tela.Q_Veiculo}) {
        q->Close();
        q->ParamByName(QStringLiteral("codigo_equipamento"))->SetAsFloat(kVeiculoRota);
        q->Open();
    }
}

}  // namespace

void abrirRavexAlteraVeiculo() {
    auto tela = telaRoteirizacao();
    abrirVeiculo(*tela);
    // An empty id means that no upload has stored one yet. The queries are opened again after the
    // upload, because an open data set would go on showing the row read before it.
    if (tela->Q_Veiculo->FieldByName(QStringLiteral("id_integracao_ravex"))->AsString().trimmed().isEmpty()) {
        tela->btnEnviaCargaClick(nullptr);
        abrirVeiculo(*tela);
    }
    try {
        if (tela->Autenticacao(tela->vIdApi, QStringLiteral("Authenticate")))
            tela->alterarVeiculoRavex(tela->vIdApi, QStringLiteral("alterarVeiculo"));
    } catch (const EAbort&) {
        // The refusal's line is already on the screen.
    } catch (const Exception& e) {
        tela->exibirLog(e.Message, clRed);
    }
    tela->ShowModal();
}

void abrirRavexCancelaRotas() {
    auto ultima =
        NovaConsulta({QStringLiteral("select max(id_integracao_ravex) from kevra_ven.romaneio"),
                      QStringLiteral(" where id_retorno_roteirizador is not null and codigo_empresa = :empresa")});
    ultima->ParamByName(QStringLiteral("empresa"))->SetValue(EmpresaAtual());
    ultima->Open();
    QString valor = ultima->Fields().value(0) ? ultima->Fields().value(0)->AsString() : QString();
    if (!InputQuery(QStringLiteral("Cancelar Rotas"), QStringLiteral("Roteirização a cancelar (id Ravex):"), valor))
        return;
    auto tela = telaRoteirizacao();
    tela->vidRetornoRoteirizador = StrToFloat(valor.trimmed());
    tela->btnCancelaRotaClick(nullptr);
    tela->ShowModal();
}
