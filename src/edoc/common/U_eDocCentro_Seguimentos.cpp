// The follow-ups of the NF-e pages' send, resolve and cancellation, as this centre runs them:
// the shared steps (edoc/followups) with this centre's progress log and situation writer, and
// the NF-e transport's DANFE and slips.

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

// Packs what the shared steps need from this page into callbacks and plain values. The callbacks
// hold bare pointers to the page or the form, so the context must not outlive them.
TContextoSeguimentos TPaginaNFe::contextoSeguimentos() {
    TContextoSeguimentos c;
    c.exibirLog = [form = f](const QString& texto, TColor cor) { form->exibirLog(texto, cor); };
    c.gerarBoletos = [this](const boletos::PedidoGeracaoBoleto& pedido) { return transporte->gerarBoletos(pedido); };
    c.setarSituacaoNFeProcessamento = [](double id_nota) { edoc::setarSituacaoNFeProcessamento(id_nota); };
    c.exportarDanfe = [this](TQuery* nota, const QString& pdf) { transporte->exportarDanfe(nota, pdf); };
    c.pastaTemporaria = f->GetNomeDiretorioTemp();
    const QVariant empresa = f->empresaListaAtiva();
    // With no company active in the list, the code passed on is 0.
    c.codigoEmpresa = empresa.isNull() ? 0 : empresa.toDouble();
    c.paginaRomaneio = f->paginaAtiva(f->paginaNFe->TabSheetRomaneio);
    c.incluirNotaBoletos = [this](double id_nota, double empresa) {
        return transporte->incluirNotaBoletos(id_nota, empresa);
    };
    c.boletoNotaDevolucao = [this](double id_nota, double empresa) {
        return transporte->boletoNotaDevolucao(id_nota, empresa);
    };
    c.numeroPedidoRomaneio = [this](double id_nota) { return numeroPedidoRomaneio(id_nota); };
    // Runs last, when the fields above are already filled, so the transport receives a complete
    // context.
    transporte->ajustarSeguimentos(c);
    return c;
}

void TF_eDocCentro::BtnMonitoramentoClick(TObject*) {
    // Covers a call that reaches the handler while the button is disabled, for example from other
    // code.
    if (!BtnMonitoramento->Enabled())
        return;
    if (!framework::confirmar(QStringLiteral("Confirma o envio do XML Viagem para Monitoramento?")))
        return;
    // The selection is made before the follow-up is built and run, and only after the user has
    // confirmed.
    selecionarNFe();
    TSeguimentosNFe(paginaNFe->contextoSeguimentos()).enviarXMLViagemMonitoramento();
}
