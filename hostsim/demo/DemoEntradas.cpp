#include "DemoEntradas.h"

#include <cstring>
#include <memory>

#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "integrations/U_IntegracaoSafeTrace.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TForm.h"
#include "platform/vcl/TRichEdit.h"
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

// The Ravex operations the host's route-planning screen runs through the trip-monitoring
// screen's hidden buttons: the screen is shown with its progress after the run.
void abrirRavex(void (TF_IntegracaoMonitoramentoViagens::*botao)(TObject*)) {
    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> tela(new TF_IntegracaoMonitoramentoViagens(Application));
    tela->vCodigoEmpresa = EmpresaAtual().toInt();
    tela->FormShow(nullptr);
    // The route planner's vehicle is the one the demo's planned route names.
    tela->vCodigoVeiculo = 4;
    (tela.get()->*botao)(nullptr);
    tela->ShowModal();
}
void abrirRavexPedidos() {
    abrirRavex(&TF_IntegracaoMonitoramentoViagens::btnEnviaPedidosClick);
}
void abrirRavexRotas() {
    abrirRavex(&TF_IntegracaoMonitoramentoViagens::btnProcessaRetornoClick);
}
void abrirRavexCarga() {
    abrirRavex(&TF_IntegracaoMonitoramentoViagens::btnEnviaCargaClick);
}

// The traceability send the centres run after an NF-e transmission, for one romaneio of the
// current company, with the lines the centres write into their progress log.
void abrirRastreabilidade() {
    double romaneio = 0;
    if (!perguntaRomaneio(romaneio))
        return;
    std::unique_ptr<TForm> janela(new TForm(Application));
    janela->setCaption(QStringLiteral("Rastreabilidade Safe Trace"));
    janela->setClientSize(640, 320);
    auto* log = new TRichEdit(janela.get(), janela.get());
    log->setBounds(8, 8, 624, 304);
    log->setReadOnly(true);
    janela->Show();
    ExibirLogSafeTrace(log, QStringLiteral(" "), clBlack);
    ExibirLogSafeTrace(log, QStringLiteral("Iniciando o envio do XML da Safe Trace... Romaneio: ") + FloatToStr(romaneio),
                       clBlack);
    try {
        QString xml;
        EnviarSafeTrace(xml, true, EmpresaAtual().toDouble(), romaneio);
        ExibirLogSafeTrace(log, QStringLiteral("Envio do XML Concluído!"), clGreen);
    } catch (const Exception& e) {
        // The centres write nothing here; the demo shows what the load row and the outbox got.
        ExibirLogSafeTrace(log, e.Message, clRed);
    }
    janela->Hide();
    janela->ShowModal();
}

}  // namespace

const std::vector<DemoEntrada>& DemoEntradas() {
    static const std::vector<DemoEntrada> entradas{
        {"Integrações", "Monitoramento de Viagens", "monitoramento-viagens", abrirMonitoramentoViagens},
        {"Integrações", "Ravex: Envia Pedidos", "ravex-envia-pedidos", abrirRavexPedidos},
        {"Integrações", "Ravex: Processa Retorno do Roteirizador", "ravex-processa-retorno", abrirRavexRotas},
        {"Integrações", "Ravex: Envia Carga (veículo)", "ravex-envia-carga", abrirRavexCarga},
        {"Integrações", "Rastreabilidade Safe Trace", "safe-trace", abrirRastreabilidade},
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
