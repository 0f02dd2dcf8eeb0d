#include "DemoEntradas.h"

#include <cstring>
#include <memory>

#include "DemoCobranca.h"
#include "edoc/common/IImplementsEdoc.h"
#include "edoc/factory/U_ControleTipoDocumento.h"
#include "integrations/U_IntegracaoMonitoramentoViagens.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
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

// The e-document centre of the current company on its CT-e page, with the company's closed CT-e
// in typing, processing or authorised handed over, as the host's CT-e screen hands them.
void abrirCentroCTe() {
    LimpaClausulaIn(15);
    auto q = NovaConsulta({QStringLiteral("select ID_CTE from KEVRA_FIS.CTE where CODIGO_EMPRESA = :empresa"),
                           QStringLiteral("   and FECHADO = 1 and SITUACAO in ('D', 'P', 'A')")});
    q->ParamByName(QStringLiteral("empresa"))->SetValue(EmpresaAtual());
    q->Open();
    for (; !q->Eof(); q->Next())
        InsereClausulaIn(15, q->FieldByName(QStringLiteral("ID_CTE"))->AsFloat());
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    centro->gerenciarCTe();
}

// The centre on the trip page for the trip the person names (the demo's trip 30 by default).
void abrirCentroViagem() {
    QString valor = QStringLiteral("30");
    if (!InputQuery(QStringLiteral("Viagem"), QStringLiteral("Número da viagem:"), valor))
        return;
    LimpaClausulaIn(14);
    InsereClausulaIn(14, StrToFloat(valor.trimmed()));
    IImplementsEdoc* centro = nullptr;
    CriarGerenciadorEdoc(0, centro, EmpresaAtual().toDouble());
    centro->gerenciarViagem();
}

}  // namespace

const std::vector<DemoEntrada>& DemoEntradas() {
    static const std::vector<DemoEntrada> entradas{
        {"Cobrança", "Boletos: layouts em PDF", "boleto-layouts", abrirBoletosPdf},
        {"Cobrança", "PIX: location e cobrança no PSP", "pix-cobranca", abrirPixCobranca},
        {"Gerenciador e-Doc", "CT-e", "centro-cte", abrirCentroCTe},
        {"Gerenciador e-Doc", "Viagem (CT-e da viagem)", "centro-viagem", abrirCentroViagem},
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
