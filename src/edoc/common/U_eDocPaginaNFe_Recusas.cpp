// The refusals of the NF-e pages made before any note changes: the loads whose remittance on
// account and order is not complete, the purchase-order lot that mixes entry and return notes,
// the closed SIF slaughter assessment of a cattle order, the note carried by a manifest, and the
// load whose remittance was closed.

#include "edoc/common/U_eDocPaginaNFe.h"

#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

// Counts the load's orders, apart from those in situation C or R, whose category asks for the
// buyer's key and that lack either the access key of the buyer's sale note or the closing date of
// the remittance. One such order is enough for true. An abort passes through; another database
// error is written to the log in red and the load then counts as not pending.
bool TPaginaNFe::remessaContaOrdemPendente(int sequencialRomaneio) {
    try {
        auto q = NovaConsulta(
            {QStringLiteral("select count(*) from kevra_ven.pedido p"),
             QStringLiteral("  join kevra_ven.categoria_pedido cat on cat.SEQUENCIAL_CATEGORIA_PEDIDO = "
                            "p.SEQUENCIAL_CATEGORIA_PEDIDO"),
             QStringLiteral("  join kevra_ven.nota_venda_adquirente a on a.SEQUENCIAL_PEDIDO = p.SEQUENCIAL_PEDIDO"),
             QStringLiteral("  join kevra_ven.romaneio r on r.SEQUENCIAL_ROMANEIO = p.SEQUENCIAL_ROMANEIO"),
             QStringLiteral(" where p.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
             QStringLiteral("   and nvl(p.SITUACAO, ' ') not in ('C', 'R')"),
             QStringLiteral("   and nvl(cat.EXIGIR_CHAVE_ADIQUIRENTE_ROMAN, 0) = 1"),
             QStringLiteral("   and (a.CHAVE_ACESSO_NOTA_VENDA is null or r.DATA_FECHAMENTO_REMESSA is null)")});
        q->ParamByName(QStringLiteral("SEQUENCIAL_ROMANEIO"))->SetAsInteger(sequencialRomaneio);
        q->Open();
        return q->Fields().first()->AsInteger() > 0;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        f->exibirLog(TraduzMensagemBanco(e.Message), clRed);
    }
    return false;
}

bool TPaginaNFe::existeApuracaoAbateFechada(int id_ordem_compra_gado) {
    // The assessment is found through the order's settlement, its lots and the slaughter day;
    // trunc drops the time on both sides so that the days match, and the lot must belong to that
    // assessment too. Closed means a closing date and a situation other than A, a null situation
    // included.
    auto q =
        NovaConsulta({QStringLiteral("select count(*) from kevra_pec.acerto a"),
                      QStringLiteral("  join kevra_pec.acerto_lote al on al.ID_ACERTO = a.ID_ACERTO"),
                      QStringLiteral("  join kevra_pec.lote_abate l on l.ID_LOTE_ABATE = al.ID_LOTE_ABATE"),
                      QStringLiteral("  join kevra_pcp.sigsif_apuracao_abate s on trunc(s.DATA_ABATE) = trunc(l.DATA)"),
                      QStringLiteral("  join kevra_pcp.sigsif_apuracao_abate_lote sl on sl.ID_SIGSIF_APURACAO_ABATE = "
                                     "s.ID_SIGSIF_APURACAO_ABATE and sl.ID_LOTE_ABATE = l.ID_LOTE_ABATE"),
                      QStringLiteral(" where a.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO"),
                      QStringLiteral("   and s.FECHAMENTO_DATA is not null and nvl(s.SITUACAO, ' ') <> 'A'")});
    q->ParamByName(QStringLiteral("ID_ORDEM_COMPRA_GADO"))->SetAsInteger(id_ordem_compra_gado);
    q->Open();
    return q->Fields().first()->AsInteger() > 0;
}

// Walks the whole selection and then puts the cursor back on the first row, so callers find it
// there. Type 0 counts as entry and 1 as return; an empty selection or one type alone gives false.
bool TPaginaNFe::misturaEntradaDevolucao(TQuery* selecao) {
    bool entrada = false, devolucao = false;
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        const int tipo = selecao->FieldByName(QStringLiteral("TIPO_DOCUMENTO"))->AsInteger();
        entrada = entrada || tipo == 0;
        devolucao = devolucao || tipo == 1;
    }
    selecao->First();
    return entrada && devolucao;
}

// Returns true when the lot must not be sent, with the reason already shown, so the caller only
// has to stop.
bool TPaginaNFe::recusarEnvioLote(TQuery* selecao) {
    if (f->paginaAtiva(TabSheetRomaneio)) {
        // The loads of the ticked notes (key 1).
        auto cargas = NovaConsulta(
            {QStringLiteral("select distinct ns.SEQUENCIAL_ROMANEIO from kevra_mat.nota_saida ns"),
             QStringLiteral(" where ns.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 1)"),
             QStringLiteral("   and ns.SEQUENCIAL_ROMANEIO is not null")});
        cargas->Open();
        for (; !cargas->Eof(); cargas->Next()) {
            // The first pending load refuses the whole lot; the loads after it are not tested.
            if (!remessaContaOrdemPendente(cargas->Fields().first()->AsInteger()))
                continue;
            f->exibirLog(TraduzMensagemBanco(QStringLiteral(
                             "Não foi possível transmitir a nota. Para faturamentos do tipo Remessa por Conta e "
                             "Ordem é necessário informar a Chave de Acesso da Nota de Venda do Adquirente no "
                             "Fechamento do Romaneio e Fechar a Remessa.")),
                         clRed);
            return true;
        }
    }
    return recusarLoteEntradaDevolucao(selecao);
}

bool TPaginaNFe::recusarLoteEntradaDevolucao(TQuery* selecao) {
    // The tab is tested first, so the selection is walked, and its cursor moved, only for purchase
    // orders.
    if (!f->paginaAtiva(TabSheetOrdemCompra) || !misturaEntradaDevolucao(selecao))
        return false;
    MessageDlg(QStringLiteral("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!"),
               mtError, mbOK);
    return true;
}

bool TPaginaNFe::recusarCancelamentoPorMDFe(double id_nota) {
    // The check has to come first: the message below takes the situation's text from
    // Q_MDFeDocumentos as the check leaves it.
    if (!f->verificaMDFeDocumento(0, id_nota))
        return false;
    MessageDlg(QStringLiteral("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com "
                              "a situação \"") +
                   f->paginaMDFe->Q_MDFeDocumentos->FieldByName(QStringLiteral("DESCRICAO_SITUACAO"))->AsString() +
                   QStringLiteral("\"!"),
               mtWarning, mbOK);
    return true;
}

void TPaginaNFe::recusarDesfazerRemessaFechada(TQuery* romaneio) {
    const auto inteiro = [&](const char* campo) { return romaneio->FieldByName(QLatin1String(campo))->AsInteger(); };
    // Three conditions must hold for a refusal: the category asks for the key, the remittance is
    // closed and a remittance note is referenced. If one is missing the method returns and the
    // undoing goes on.
    if (inteiro("EXIGIR_CHAVE_ADIQUIRENTE_ROMAN") != 1 ||
        romaneio->FieldByName(QStringLiteral("DATA_FECHAMENTO_REMESSA"))->IsNull() ||
        inteiro("NOTA_REMESSA_REFERENCIADA") <= 0)
        return;
    MessageDlg(QStringLiteral("Atenção! Este Romaneio possui Remessa por Conta e Ordem fechada.\r"
                              "É necessário \"desfazer o fechamento\" da Remessa por Conta e Ordem desse romaneio "
                              "para cancelar o faturamento."),
               mtWarning, mbOK);
    // Raises the silent abort exception, so the caller's remaining steps do not run and no second
    // message appears.
    Abort();
}
