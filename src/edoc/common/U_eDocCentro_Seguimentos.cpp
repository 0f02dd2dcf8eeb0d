// The follow-ups of the NF-e pages' send, resolve and cancellation, as this centre runs them:
// the shared steps (edoc/followups) with this centre's progress log, situation writer and DANFE.

#include <memory>

#include "billing/forms/GeracaoBoleto.h"
#include "edoc/common/EscritoresNFe.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "framework/FormParts.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TSpeedButton.h"

TContextoSeguimentos TF_eDocCentro::contextoSeguimentos() {
    TContextoSeguimentos c;
    c.exibirLog = [this](const QString& texto, TColor cor) { exibirLog(texto, cor); };
    c.gerarBoletos = [this](const boletos::PedidoGeracaoBoleto& pedido) { return gerarBoletos(pedido); };
    c.setarSituacaoNFeProcessamento = [](double id_nota) { edoc::setarSituacaoNFeProcessamento(id_nota); };
    c.exportarDanfe = [this](TQuery* nota, const QString& pdf) { exportarDanfe(nota, pdf); };
    c.pastaTemporaria = GetNomeDiretorioTemp();
    const QVariant empresa = empresaListaAtiva();
    c.codigoEmpresa = empresa.isNull() ? 0 : empresa.toDouble();
    c.paginaRomaneio = paginaAtiva(TabSheetRomaneio);
    c.incluirNotaBoletos = [this](double id_nota, double empresa) { return incluirNotaBoletos(id_nota, empresa); };
    c.boletoNotaDevolucao = [this](double id_nota, double empresa) { return boletoNotaDevolucao(id_nota, empresa); };
    c.numeroPedidoRomaneio = [this](double id_nota) { return paginaNFe->numeroPedidoRomaneio(id_nota); };
    return c;
}

void TF_eDocCentro::BtnMonitoramentoClick(TObject*) {
    if (!BtnMonitoramento->Enabled())
        return;
    if (!framework::confirmar(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?")))
        return;
    selecionarNFe();
    TSeguimentosNFe(contextoSeguimentos()).enviarXMLViagemMonitoramento();
}
