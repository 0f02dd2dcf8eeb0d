#include "DemoEntradas.h"

#include <cstring>
#include <memory>

#include "integrations/U_IntegracaoMonitoramentoViagens.h"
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

}  // namespace

const std::vector<DemoEntrada>& DemoEntradas() {
    static const std::vector<DemoEntrada> entradas{
        {"Integrações", "Monitoramento de Viagens", "monitoramento-viagens", abrirMonitoramentoViagens},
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
