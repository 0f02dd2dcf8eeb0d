#include "DemoEntradas.h"

#include <cstring>
#include <memory>

#include "integrations/U_AverbacaoSeguro.h"
#include "integrations/U_IntegracaoMonitoramento.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "shared/U_KEVRA.h"

namespace {

// The romaneio the person names, or false when the question was cancelled.
bool perguntaRomaneio(double& sequencial) {
    QString valor;
    if (!InputQuery(QStringLiteral("Romaneio"), QStringLiteral("Sequencial do romaneio:"), valor))
        return false;
    sequencial = StrToFloat(valor.trimmed());
    return true;
}

// The trip-monitoring screen as the centres open it for one romaneio of the current company.
void abrirMonitoramentoViagens() {
    double romaneio = 0;
    if (!perguntaRomaneio(romaneio))
        return;
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> tela(new TF_IntegracaoMonitoramentoViagens(Application));
    tela->vCodigoEmpresa = EmpresaAtual().toInt();
    tela->vSequencialRomaneio = romaneio;
    tela->ShowModal();
}

// Registers one CT-e of the current company with its cargo insurer, as the CT-e centres do
// after a transmission, and tells the outcome.
void averbarSeguroCte() {
    QString valor;
    if (!InputQuery(QStringLiteral("Averbação de Seguro"), QStringLiteral("Id do CT-e:"), valor))
        return;
    const double idCte = StrToFloat(valor.trimmed());
    // A cancelled CT-e registers its cancellation.
    auto q = NovaConsulta({QStringLiteral("select situacao from kevra_fis.cte where id_cte = :id_cte")});
    q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(idCte);
    q->Open();
    const int tipo = q->FieldByName(QStringLiteral("situacao"))->AsString() == QLatin1String("C") ? 1 : 0;
    U_AverbacaoSeguro::TXMLAverbacao r;
    try {
        U_AverbacaoSeguro::AverbarCTe(tipo, r, idCte);
    } catch (const Exception& e) {
        ShowMessage(QStringLiteral("Averbação Seguro. Erro: ") + e.Message);
        return;
    }
    switch (r.tipoRetorno) {
    case U_AverbacaoSeguro::trAverbado:
    case U_AverbacaoSeguro::trTeste:
        ShowMessage(QStringLiteral("Averbação Seguro. CTe ") + r.NumDoc +
                    QStringLiteral(" Averbado com Sucesso! Protocolo Averbação: ") + r.ProtocoloAverbacao);
        break;
    case U_AverbacaoSeguro::trErroAverbacao:
        ShowMessage(QStringLiteral("Averbação Seguro. Erro: ") + r.CodigoErro + QStringLiteral(" | ") +
                    r.DescCompletaErro);
        break;
    case U_AverbacaoSeguro::trNaoUtilizaWebService:
        ShowMessage(QStringLiteral("A seguradora do CT-e não usa o serviço de averbação."));
        break;
    case U_AverbacaoSeguro::trNaoPossuiSeguradora:
        ShowMessage(QStringLiteral("O CT-e não tem seguradora a averbar."));
        break;
    }
}

// Sends one romaneio of the current company to the Ravex trip service, as the NF-e centres do
// after transmitting its notes (the company's layout must be 'R').
void enviarViagemRavex() {
    double romaneio = 0;
    if (!perguntaRomaneio(romaneio))
        return;
    QString envio, retorno, mensagem;
    int codigo = -1;
    U_IntegracaoMonitoramento::EnviarViagemMonitoramento(EmpresaAtual().toDouble(), romaneio, true, envio, retorno,
                                                         mensagem, codigo);
    ShowMessage(codigo > 0 ? QStringLiteral("Envio do XML Concluído! ") + mensagem
                           : QStringLiteral("Erro: ") + mensagem);
}

}  // namespace

const std::vector<DemoEntrada>& DemoEntradas() {
    static const std::vector<DemoEntrada> entradas{
        {"Integrações", "Monitoramento de Viagens", "monitoramento-viagens", abrirMonitoramentoViagens},
        {"Integrações", "Averbação de Seguro do CT-e", "averbacao-seguro", averbarSeguroCte},
        {"Integrações", "Viagem Ravex (SOAP)", "viagem-ravex", enviarViagemRavex},
    };
    return entradas;
}

const DemoEntrada* DemoEntradaPorNome(const char* nome) {
    if (!nome)
        return nullptr;
    for (const DemoEntrada& e : DemoEntradas())
        if (std::strcmp(e.nome, nome) == 0)
            return &e;
    return nullptr;
}
