// The selection rules that every operation of the centre runs on the ticked documents before
// it acts, the writers of the selection, and the dispatch of the operation buttons to the
// page that is shown.

#include <memory>

#include "platform/vcl/Dialogs.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TField.h"
#include "platform/vcl/TPageControl.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "framework/FormParts.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "edoc/common/U_eDoc_NFSe.h"
#include "platform/rtl/Variants.h"

using framework::avisar;
using framework::recusar;

namespace {

// Walks the selection from its current row to its end; `recusa` tells whether a row is
// refused. Returns the rows walked and fills the numbers of the refused ones.
int percorrer(TQuery* selecao, const std::function<bool(TQuery*)>& recusa, QStringList& recusados) {
    // The walk starts at the row where the query stands and leaves it at the end, so a second walk
    // without First() counts 0. A closed query also gives 0, which the callers treat as an empty
    // selection.
    int quantidade = 0;
    if (!selecao->Active())
        return 0;
    for (; !selecao->Eof(); selecao->Next()) {
        ++quantidade;
        if (recusa(selecao))
            recusados << edoc::textoSeHouver(selecao, "NUMERO_DOCUMENTO");
    }
    return quantidade;
}

// Only the first letter counts, so a longer text that begins with A or C passes too. The test for
// empty comes first because at(0) needs at least one character.
bool autorizadaOuCancelada(TQuery* q) {
    const QString situacao = edoc::textoSeHouver(q, "SITUACAO");
    return !situacao.isEmpty() && (situacao.at(0) == QLatin1Char('A') || situacao.at(0) == QLatin1Char('C'));
}

const QString kSelecioneNota = QStringLiteral("Atenção! Selecione uma nota para prosseguir! ");

}  // namespace

// ---------------------------------------------------------------------------------------------
// Selection rules: those more than one page runs (TPaginaDocumento's), and the NF-e pages' own.

void TPaginaDocumento::verificaSelecaoExportaXml(TQuery* selecao) {
    // A filled list implies n above 0, so the two refusals exclude each other: one names the
    // offending notes, the other speaks of an empty selection.
    QStringList lista;
    const int n = percorrer(
        selecao, [](TQuery* q) { return !autorizadaOuCancelada(q); }, lista);
    if (!lista.isEmpty())
        recusar(QStringLiteral("A(s) nota(s) ") + lista.join(QLatin1Char(',')) +
                QStringLiteral(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas "
                               "fiscais Autorizadas ou Canceladas! "));
    if (n == 0)
        recusar(kSelecioneNota);
}

void TPaginaNFe::verificaSelecaoReenviarEmail(TQuery* selecao, bool pEnviandoAposAutorizacao) {
    // When the e-mail follows the authorisation itself, the rule is skipped altogether, and an
    // empty selection is not refused either.
    if (pEnviandoAposAutorizacao)
        return;
    QStringList lista;
    const int n = percorrer(
        selecao, [](TQuery* q) { return !autorizadaOuCancelada(q); }, lista);
    if (!lista.isEmpty())
        recusar(QStringLiteral("Para a(s) nota(s) ") + lista.join(QLatin1Char(',')) +
                QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                               "notas fiscais Autorizadas ou Canceladas! "));
    if (n == 0)
        recusar(kSelecioneNota);
}

// Accepts an authorised note, or one in situation D or P issued under a form other than 1. So D
// with form 1 is refused, P with form 3 passes, and a cancelled note is refused whatever its form.
void TPaginaDocumento::verificaSelecaoAutorizada(TQuery* selecao) {
    QStringList lista;
    const int n = percorrer(
        selecao,
        [](TQuery* q) {
            const QString situacao = edoc::textoSeHouver(q, "SITUACAO");
            if (situacao == QLatin1String("A"))
                return false;
            // The form is compared as text, so an empty one also counts as different from 1.
            const bool contingencia = edoc::textoSeHouver(q, "FORMA_EMISSAO") != QLatin1String("1");
            return !((situacao == QLatin1String("D") || situacao == QLatin1String("P")) && contingencia);
        },
        lista);
    if (!lista.isEmpty())
        recusar(QStringLiteral("Não é permitido a impressão dos Documentos da(s) nota(s) ") +
                lista.join(QLatin1Char(',')) +
                QStringLiteral(" pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas ou "
                               "Emitidas em Contingência! "));
    if (n == 0)
        recusar(kSelecioneNota);
}

// Gathers everything in one pass and refuses afterwards, so that the message can list every
// unauthorised note. Like percorrer, it starts from the query's current row.
void TPaginaNFe::verificaSelecaoCancelamento(TQuery* selecao) {
    QStringList lista;
    int n = 0;
    bool scan = false;
    if (selecao->Active()) {
        for (; !selecao->Eof(); selecao->Next()) {
            // A note with a return occurrence is announced on its own and left out of the count.
            // Of three notes with one such, n ends at 2; if all three have one, n stays 0 and the
            // refusal for an empty selection follows.
            if (VerificaBO(selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat())) {
                MessageDlg(QStringLiteral("Nota fiscal [") +
                               FormatFloat(QStringLiteral("00000000"),
                                           selecao->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsFloat()) +
                               QStringLiteral("] \rcontem Ocorrencia de Devolução não podendo ser cancelada!"),
                           mtInformation, mbOK);
                continue;
            }
            if (edoc::textoSeHouver(selecao, "SITUACAO") != QLatin1String("A"))
                lista << edoc::textoSeHouver(selecao, "NUMERO_DOCUMENTO");
            ++n;
            // One note issued under form 3 is enough to require that the centre be set to form 3
            // too, which is tested after the loop.
            if (edoc::textoSeHouver(selecao, "FORMA_EMISSAO") == QLatin1String("3"))
                scan = true;
        }
    }
    if (!lista.isEmpty())
        recusar(QStringLiteral("Não é permitido o cancelamento da(s) nota(s) ") + lista.join(QLatin1Char(',')) +
                QStringLiteral(" pois somente é permitido o cancelamento de notas fiscais Autorizadas! "));
    if (n == 0)
        recusar(kSelecioneNota);
    if (scan && formaEmissaoNFe().codigo != 3)
        recusar(
            QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada "
                           "transmitida em Contigência SCAN "));
    // This flag and the next are only read here; they must have been set before the method is
    // called.
    if (V_ValidaSigSifApuracaoFechamentoAbate)
        recusar(
            QStringLiteral("Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate "
                           "SIGSIF. Caso seja necessário reabra a apuração.!"));
    if (V_ExistGuiaRecolhimento)
        recusar(
            QStringLiteral("Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) "
                           "Guia(s) de Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento "
                           "ICMS Antes de prosseguir com o cancelamento."));
}

void TPaginaNFe::verificaSelecaoObservacoes(TQuery* selecao) {
    int n = 0;
    bool algumaNaoDigitacao = false;
    bool algumaCancelada = false;
    if (selecao->Active()) {
        // Goes back to the first row, so the whole selection is looked at wherever an earlier walk
        // left the query.
        for (selecao->First(); !selecao->Eof(); selecao->Next()) {
            ++n;
            const QString situacao = edoc::textoSeHouver(selecao, "SITUACAO");
            algumaNaoDigitacao = algumaNaoDigitacao || situacao != QLatin1String("D");
            algumaCancelada = algumaCancelada || situacao == QLatin1String("C");
        }
    }
    if (n == 0)
        recusar(QStringLiteral("Selecione uma nota para prosseguir!"));
    if (algumaNaoDigitacao && !algumaCancelada)
        recusar(QStringLiteral("Somente é permitido alterar observações de notas fiscais em digitaçao!"));
}

// A note in situation D can be billed. Any other needs one of three exceptions: a billed order
// linked to its output note, a CT-e imported from a third party, or a redelivery. A single note
// without an exception blocks the whole selection.
void TPaginaDocumento::verificaSelecaoFaturamento(TQuery* selecao) {
    int n = 0;
    bool bloqueia = false;
    if (selecao->Active()) {
        for (selecao->First(); !selecao->Eof(); selecao->Next()) {
            ++n;
            if (edoc::textoSeHouver(selecao, "SITUACAO") == QLatin1String("D"))
                continue;
            bool excecao = false;
            try {
                // The value found is an order number, so above 0 means that there is one. A lookup
                // that fails counts as no order, and the two other exceptions are still tried.
                excecao = BuscaValor(QStringLiteral("KEVRA_MAT.NOTA_SAIDA"),
                                     QStringLiteral("SEQUENCIAL_PEDIDO_FATURADO"), QStringLiteral("ID_NOTA_FISCAL"),
                                     QString(), selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value())
                              .toDouble() > 0;
            } catch (const Exception&) {
                excecao = false;
            }
            excecao = excecao || edoc::textoSeHouver(selecao, "CTE_IMPORTADO_TERCEIRO") == QLatin1String("1") ||
                      edoc::textoSeHouver(selecao, "REENTREGA") == QLatin1String("Sim");
            // Once set, the block stays: an authorised redelivery followed by an authorised note
            // without exception gives false, then true.
            bloqueia = bloqueia || !excecao;
        }
    }
    // The rule is shared between pages, but the wording of both refusals comes from the page
    // itself.
    const TRecusasFaturamento recusas = recusasFaturamento();
    if (n == 0)
        recusar(recusas.semSelecao);
    if (bloqueia)
        recusar(recusas.foraDeDigitacao);
}

// Unlike the rules above, this one warns and returns false. Apart from the limit on the number of
// notes, a failed check does not end the method, so the user may see several warnings in one go.
bool TPaginaNFe::verificaSelecaoEnvioNFe(const QString& operacao) {
    bool resultado = true;
    const bool vazia = !Q_NFeSelecionada->Active() || Q_NFeSelecionada->IsEmpty();
    if (vazia) {
        avisar(kSelecioneNota);
        resultado = false;
    }
    // The limit holds for sending only: 50 notes pass, 51 end the method at once.
    if (operacao == QLatin1String("E") && !vazia && Q_NFeSelecionada->RecordCount() > 50) {
        avisar(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 NFe´s"));
        return false;
    }
    // Looks for notes in the wrong situation: sending (E) needs D and resolving (R) needs P. The
    // notes are those under key 1, not the rows of Q_NFeSelecionada, so key 1 has to hold the same
    // selection before this is called.
    auto q = NovaConsulta(
        {QStringLiteral("select n.NUMERO_DOCUMENTO"), QStringLiteral("  from kevra_nfe.nota_fiscal n"),
         QStringLiteral(" where n.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 1)"),
         QStringLiteral(
             "   and ((:operacao = 'E' and n.SITUACAO <> 'D') or (:operacao = 'R' and n.SITUACAO <> 'P'))")});
    q->ParamByName(QStringLiteral("operacao"))->SetAsString(operacao);
    q->Open();
    if (!q->IsEmpty()) {
        avisar(
            operacao == QLatin1String("E")
                ? QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver caso "
                                 "tenha NFe em Processamento.")
                : QStringLiteral("Atenção! Somente é permitido resolver NFe em Processamento!\rUtilize o botão enviar "
                                 "caso tenha NFe em Digitação."));
        resultado = false;
    }
    // Sending under a form other than 1 needs a contingency reason, and one made only of blanks
    // counts as missing.
    if (operacao == QLatin1String("E") && formaEmissaoNFe().codigo != 1 &&
        f->caixaModo.motivoContingencia().trimmed().isEmpty()) {
        avisar(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
        resultado = false;
    }
    return resultado;
}

// ---------------------------------------------------------------------------------------------
// Drivers and writers of the selection.

void TPaginaNFe::gerenciaExportacao(TQuery* selecao, const QString& pasta) {
    // Rewinds first, because the selection rules leave the query at its end and the loop would
    // otherwise export nothing.
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        exportarXmlNFe(edoc::textoSeHouver(selecao, "CHAVE_ACESSO"), pasta,
                       selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat());
}

// Same walk as for the NF-e, but the third argument is the row's ARQUIVO_CTE and not its id.
void TPaginaCTe::gerenciaExportacao(TQuery* selecao, const QString& pasta) {
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        exportarXmlCTe(edoc::textoSeHouver(selecao, "CHAVE_ACESSO"), pasta,
                       edoc::textoSeHouver(selecao, "ARQUIVO_CTE"));
}

void TPaginaNFe::gerenciaObservacoes(TQuery*) {}

namespace {
// Writes the key of every ticked row of a grid's data under CLAUSULA_IN key 1, in the grid's
// order: a row of a collapsed group is ticked all the same.
int gravarMarcados(TcxGridDBTableView* view, const QString& campoChave, const QString& campoReentrega) {
    // Only the redeliveries among the ticked rows are counted and returned, not the keys written.
    // Key 1 is not cleared here, so that is left to the caller.
    int reentregas = 0;
    TDataSet* dados = view->DataSet();
    if (!dados || !dados->Active())
        return 0;
    TcxGridDBColumn* sel = view->ColumnByFieldName(QStringLiteral("SEL"));
    TcxGridDBColumn* chave = view->ColumnByFieldName(campoChave);
    // An empty field name means that the grid has no redelivery mark to look at, and the result is
    // then 0.
    TcxGridDBColumn* reentrega = campoReentrega.isEmpty() ? nullptr : view->ColumnByFieldName(campoReentrega);
    // Without the tick or the key column nothing can be selected, so no key is written.
    if (!sel || !chave)
        return 0;
    for (const int registro : view->RecordsInOrder()) {
        // A row is ticked if either the shown text or the stored value is 1, so a tick that is
        // present in only one of the two still counts.
        if (view->RecordDisplayText(registro, sel) != QLatin1String("1") &&
            VarToStr(view->Value(registro, sel)) != QLatin1String("1"))
            continue;
        InsereClausulaIn(1, StrToFloat(VarToStr(view->Value(registro, chave))));
        if (reentrega && VarToStr(view->Value(registro, reentrega)) == QLatin1String("Sim"))
            ++reentregas;
    }
    return reentregas;
}
}  // namespace

void TPaginaNFe::selecionarNotasRomaneio() {
    // Set to zero beforehand, so that if writing the keys throws, the count of an earlier
    // selection does not remain.
    V_QtdeReentradaSelecionado = 0;
    V_QtdeReentradaSelecionado =
        gravarMarcados(DBTVRomaneio, QStringLiteral("ID_NOTA_FISCAL"), QStringLiteral("REENTREGA"));
}

void TPaginaNFe::selecionarNotasOrdemCompra() {
    // Purchase orders have no redelivery column to pass, so the count returned is of no use and is
    // dropped.
    gravarMarcados(DBTVOrdemCompra, QStringLiteral("ID_NOTA_FISCAL"), QString());
}

void TPaginaNFe::validarDataFaturamentoRomaneio() {
    // The billing date belongs to the load lists; with no load list open there is nothing
    // to check.
    if (vParametroDataFaturamento != 1 || !Q_Romaneio->Active())
        return;
    // Checks the whole load list and not just the ticked notes, though only those of issue form 1.
    // The walk leaves Q_Romaneio at its end.
    for (Q_Romaneio->First(); !Q_Romaneio->Eof(); Q_Romaneio->Next())
        if (Q_Romaneio->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1) {
            // A note without a departure date gives an empty text, which is no date.
            TField* saida = Q_Romaneio->FieldByName(QStringLiteral("DATA_SAIDA_ENTRADA"));
            validarDataFaturamento(
                vDataFaturamento,
                saida->IsNull() ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), saida->AsDateTime()),
                vCodigoEmpresa);
        }
}

// The note is tied to the occurrence through the order of its output note, so an occurrence on
// that order counts for the note. verificaSelecaoCancelamento asks this once for each row.
bool TPaginaNFe::VerificaBO(double id_nota_fiscal) {
    auto q = NovaConsulta({QStringLiteral("select count(*) QTDE"),
                           QStringLiteral("  from kevra_mat.nota_saida ns, kevra_ven.boletim_ocorrencia_dev_item b"),
                           QStringLiteral(" where ns.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
                           QStringLiteral("   and b.SEQUENCIAL_PEDIDO = ns.SEQUENCIAL_PEDIDO")});
    q->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsFloat(id_nota_fiscal);
    q->Open();
    return q->Fields().first()->AsInteger() > 0;
}

// Model 55, the NF-e, is the answer whenever none is recorded. The left join and the NVL cover a
// note without a model, and the test after the query covers an id with no note at all.
QString TPaginaNFe::modeloNotaFiscal(double id_nota) {
    auto q = NovaConsulta(
        {QStringLiteral("select nvl(m.CODIGO, '55') CODIGO"), QStringLiteral("  from kevra_nfe.nota_fiscal n"),
         QStringLiteral(
             "  left join kevra_fis.modelo_documento_efd m on m.ID_MODELO_DOCUMENTO_EFD = n.ID_MODELO_DOCUMENTO_EFD"),
         QStringLiteral(" where n.ID_NOTA_FISCAL = :ID_NOTA_FISCAL")});
    q->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsFloat(id_nota);
    q->Open();
    const QString codigo = q->IsEmpty() ? QString() : q->Fields().first()->AsString();
    return codigo.isEmpty() ? QStringLiteral("55") : codigo;
}

int TPaginaNFe::tipoDocumentoNota(double id_nota) {
    // A value that is not a number becomes 0 through toInt, so 0 can also mean that no type was
    // found.
    return BuscaValor(QStringLiteral("KEVRA_NFE.NOTA_FISCAL"), QStringLiteral("TIPO_DOCUMENTO"),
                      QStringLiteral("ID_NOTA_FISCAL"), QString(), id_nota)
        .toInt();
}

// ---------------------------------------------------------------------------------------------
// Operation buttons: each runs the operation of the page shown.

TPaginaDocumento* TF_eDocCentro::paginaDocumentoAtiva() {
    // The pages are asked in the order of the list and the first active one wins. Null means that
    // no document page is shown, which paginaMostrada turns into the NF-e page.
    for (TPaginaDocumento* pagina : paginas)
        if (pagina->ativa())
            return pagina;
    return nullptr;
}

TPaginaDocumento& TF_eDocCentro::paginaMostrada() {
    // Any page that is none of the document pages is served as an NF-e page.
    TPaginaDocumento* pagina = paginaDocumentoAtiva();
    return pagina ? *pagina : *paginaNFe;
}

// The buttons are enabled again by the destructor of the local object, so this happens on a normal
// return and on an exception alike; without it a failed operation would leave the form locked. An
// exception still goes on to the caller.
void TF_eDocCentro::comBotoesDesabilitados(const std::function<void()>& operacao) {
    habilitarBotoes(false, 0);
    struct Reabilita {
        TF_eDocCentro* f;
        ~Reabilita() { f->habilitarBotoes(true, 0); }
    } reabilita{this};
    operacao();
}

// The page's own check comes first and can stop everything with the buttons untouched. The sending
// then runs with them disabled, and aposEnvio follows once they are enabled again. If the sending
// throws, aposEnvio does not run.
void TF_eDocCentro::btnEnviaClick(TObject*) {
    if (!paginaMostrada().verificarAntesDaOperacao(
            QStringLiteral("Atenção! Operação não permitida. O envio de documento NFC-e deve ser feito pelo PDV!")))
        return;
    comBotoesDesabilitados([this] { enviarFacade(); });
    paginaMostrada().aposEnvio();
}

// The facades only pass the operation to the page shown. The check and the disabling of the
// buttons belong to the click handlers, so code that calls a facade directly gets neither.
void TF_eDocCentro::enviarFacade() {
    paginaMostrada().enviar();
}

// Same course as sending, but with no step after the operation.
void TF_eDocCentro::btnResolveClick(TObject*) {
    if (!paginaMostrada().verificarAntesDaOperacao(
            QStringLiteral("Atenção! Operação não permitida. Resolver documento NFC-e deve ser feito pelo PDV!")))
        return;
    comBotoesDesabilitados([this] { resolverFacade(); });
}

void TF_eDocCentro::resolverFacade() {
    paginaMostrada().resolver();
}

void TF_eDocCentro::exportarXmlFacade() {
    paginaMostrada().exportarXml();
}

void TF_eDocCentro::previewFacade() {
    // Among these facades only the preview stops the exception here, so its caller goes on as if
    // it had succeeded; the others let a failure through.
    try {
        paginaMostrada().visualizar();
    } catch (const Exception& e) {
        // A refusal is shown already; the log keeps its trace as for any failure.
        exibirLog(e.Message, clRed);
    }
}

void TF_eDocCentro::imprimeFacade() {
    paginaMostrada().imprimir();
}

void TF_eDocCentro::reenviarEmailFacade() {
    paginaMostrada().reenviarEmail();
}

void TF_eDocCentro::cancelarFacade() {
    paginaMostrada().cancelar();
}

void TF_eDocCentro::encerrarFacadeClick(TObject*) {
    // Goes straight to the MDF-e page, whichever page is shown, so the button must be offered only
    // where closing an MDF-e makes sense.
    paginaMDFe->encerrarFacade();
}
