// What the NF-e pages do with notes already issued: their observations, the e-mail of their
// DANFE and XML, the documents that go with an invoiced load (duplicatas and bank slips), the
// pending slips, the sanitary certificates and the commitment term of the loads.

#include <memory>

#include "billing/forms/GeracaoBoleto.h"
#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe_Relatorios.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/dialogs/U_ImprimeDocumento.h"
#include "edoc/dialogs/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

using framework::avisar;
using framework::confirmar;

namespace {

// Keys 7, 8 and 9 hold one run's notes: cleared however the run ends.
struct LimpaChavesDocumentos {
    // A destructor that lets an exception out ends the program, and this one may run while another
    // exception is already on its way, so whatever is raised is dropped. A failure on one key
    // leaves the keys after it uncleared.
    ~LimpaChavesDocumentos() {
        try {
            for (int chave : {7, 8, 9})
                LimpaClausulaIn(chave);
        } catch (...) {
        }
    }
};

// btnDocumentosNFeClick trims and upper-cases the configured name before looking it up here, so an
// entry must be in upper case without outer spaces to be found. Being listed only passes the
// check; the branch on PADRAO then decides what is printed.
const QStringList kLayoutsDuplicata{QStringLiteral("PADRAO"), QStringLiteral("EX_EDOC_IMPRESSAO_DUPLICATA_ZELMARONTE"),
                                    QStringLiteral("EX_EDOC_IMPRESSAO_DUPLICATA_TIRVONELA"),
                                    QStringLiteral("EX_IMPRESSAO_DUPLICATA_ZELMARONTE")};

// The notes of the selection's titles still without a slip.
int boletosPendentes() {
    // Reads the selection from key 1, which must be filled beforehand. The count is of note and
    // title pairs, so one note with two titles that lack a slip counts 2; the caller only asks
    // whether it is 0.
    auto q = NovaConsulta(
        {QStringLiteral("select count(*) from kevra_mat.nota_saida ns"),
         QStringLiteral("  join kevra_nfe.nota_fiscal n on n.ID_NOTA_FISCAL = ns.ID_NOTA_FISCAL"),
         QStringLiteral("  join kevra_fin.relacionamento_titulo_receber rt on rt.SEQUENCIAL_NOTA_SAIDA = "
                        "ns.SEQUENCIAL_NOTA_SAIDA"),
         QStringLiteral(
             "  join kevra_fin.titulo_receber t on t.SEQUENCIAL_TITULO_RECEBER = rt.SEQUENCIAL_TITULO_RECEBER"),
         QStringLiteral("  join kevra_fin.especie_cobranca e on e.ID_ESPECIE_COBRANCA = t.ID_ESPECIE_COBRANCA"),
         QStringLiteral(" where ns.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 1)"),
         QStringLiteral("   and n.SITUACAO not in ('C', 'G') and e.TIPO = 'CO'"),
         QStringLiteral("   and not exists (select 1 from kevra_fin.titulo_receber_boleto b"),
         QStringLiteral("                    where b.SEQUENCIAL_TITULO_RECEBER = t.SEQUENCIAL_TITULO_RECEBER)")});
    q->Open();
    // count(*) gives one row even when nothing matches, so the first field can be read without an
    // empty test.
    return q->Fields().first()->AsInteger();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Observations.

void TPaginaNFe::observacoes() {
    // Only the first selected note has its observations shown, even if several are selected; the
    // check runs on the selection before that row is read.
    TQuery* selecao = f->selecionarNFe();
    verificaSelecaoObservacoes(selecao);
    selecao->First();
    f->Q_Observacoes->Close();
    f->Q_Observacoes->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))
        ->SetValue(selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    // The query also has parameters for the other two document kinds. They are set to null so that
    // a value from an earlier use does not bring in observations of another document.
    f->Q_Observacoes->ParamByName(QStringLiteral("ID_CTE"))->SetValue(QVariant());
    f->Q_Observacoes->ParamByName(QStringLiteral("ID_MDFE"))->SetValue(QVariant());
    f->Q_Observacoes->Open();
    // The type comes from the first observation; a note with none passes an empty string, so the
    // empty query is not read.
    f->mostrarObservacoes(edoc::textoSeHouver(selecao, "SITUACAO"),
                          f->Q_Observacoes->IsEmpty() ? QString() : edoc::textoSeHouver(f->Q_Observacoes, "TIPO"));
}

// Publishes the dialog in F_eDocObservacao while it is open and hands it its data before
// ShowModal(), which does not return until the user closes it. The query behind DS_Observacoes
// must be positioned by the caller, as observacoes() does.
void TF_eDocCentro::mostrarObservacoes(const QString& situacao, const QString& tipo) {
    std::unique_ptr<TF_eDocObservacao> dialogo(new TF_eDocObservacao(this));
    F_eDocObservacao = dialogo.get();
    // Declared after the dialog, so it is destroyed before it: the global pointer is null by the
    // time the dialog is freed, also when a setter or ShowModal() raises.
    struct Solta {
        ~Solta() { F_eDocObservacao = nullptr; }
    } solta;
    dialogo->prc_set_situacaoDocumento(situacao);
    dialogo->prc_set_tipoObservacao(tipo);
    dialogo->prc_set_database(Q_Observacoes->DatabaseName);
    dialogo->prc_set_dsObservacoes(DS_Observacoes);
    dialogo->prc_set_telaEdoc(this);
    dialogo->ShowModal();
}

// ---------------------------------------------------------------------------------------------
// E-mail of the notes.

void TPaginaNFe::reenviarEmailNFeFacade() {
    // The two questions are independent: a user who declines to resend the notes is still asked
    // about the slips, if the company sends them by e-mail. Each accepted answer clears the
    // progress text and runs with the buttons disabled.
    TQuery* selecao = f->selecionarNFe();
    selecao->First();
    verificaSelecaoReenviarEmail(selecao, false);
    if (confirmar(QStringLiteral("Deseja reenviar o email da nota Fiscal eletrônica?"))) {
        f->RichProgresso->Clear();
        f->comBotoesDesabilitados([&] { gerenciaReenvioemails(selecao, false); });
    }
    // Parameters that are closed or empty count as the setting being off, and the method ends
    // without the second question. Both tests come before the field is read.
    if (!f->Q_Parametros->Active() || f->Q_Parametros->IsEmpty() ||
        f->Q_Parametros->FieldByName(QStringLiteral("ENVIAR_EMAIL_BOLETO"))->AsInteger() != 1)
        return;
    if (confirmar(QStringLiteral("Deseja reenviar o email dos boletos das nota Fiscal eletrônica?"))) {
        f->RichProgresso->Clear();
        f->comBotoesDesabilitados([&] { gerarBoletosAutorizadas(selecao, opReenviar); });
    }
}

// The flag changes two things. After an authorisation, notes in a situation other than A are
// skipped and the log flag goes out as false; on a resend by the user, the whole selection is sent
// and the log flag is true.
void TPaginaNFe::gerenciaReenvioemails(TQuery* selecao, bool pEnviandoAposAutorizacao) {
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        if (pEnviandoAposAutorizacao && edoc::textoSeHouver(selecao, "SITUACAO") != QLatin1String("A"))
            continue;
        enviarEmailNFe(edoc::textoSeHouver(selecao, "CHAVE_ACESSO"), edoc::numeroSeHouver(selecao, "ID_ENTIDADE_DEST"),
                       edoc::textoSeHouver(selecao, "NUMERO_DOCUMENTO"), edoc::textoSeHouver(selecao, "NOME_DEST"),
                       edoc::numeroSeHouver(selecao, "CODIGO_EMPRESA"),
                       QStringList{edoc::textoSeHouver(selecao, "ARQUIVO_NFE")}, !pEnviandoAposAutorizacao);
    }
}

void TPaginaNFe::enviarEmailNFe(const QString& chave_acesso, double id_entidade, const QString& numero,
                                const QString& nome, double codigo_empresa, const QStringList& xml,
                                bool exibirLogEmail) {
    // Builds the texts of one note's e-mail and leaves the sending to enviarEmailDocumento, which
    // gets the transport's steps through passosEmail. The recipient's name and the note number go
    // into the text for a missing address, so that the user can tell which note it concerns.
    TEmailDocumento email{
        .chave_acesso = chave_acesso,
        .numero = numero,
        .xml = xml,
        .assunto = QStringLiteral("NOTA FISCAL ELETRÔNICA : ") + numero,
        .mensagem = QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica"),
        .semEndereco = QStringLiteral("Não  existe email cadastrado para destinatário: ") + nome +
                       QStringLiteral(", nota :") + numero,
        .exibirLogEmail = exibirLogEmail,
    };
    const QString enviado = QStringLiteral("! Nota: ") + numero + QStringLiteral(" ! Destinatário :") + nome;
    // The lambdas capture the local text and the parameters by reference, so they may run only
    // until this method returns. Steps kept for later would need copies.
    enviarEmailDocumento(
        email, [&](TQuery*) { return enviado; },
        passosEmail(
            transporte, &TTransporteNFe::quadroEmailNFe, &TTransporteNFe::prepararEmailNFe,
            [&] { return transporte->enderecosEmailNFe(id_entidade, codigo_empresa); },
            &TTransporteNFe::requisitarEmailNFe, &TTransporteNFe::lerRespostaEmailNFe));
}

// ---------------------------------------------------------------------------------------------
// Bank slips of the notes.

bool TTransporteNFe::gerarBoletos(const boletos::PedidoGeracaoBoleto& pedido) {
    return boletos::GerarBoletos(pedido);
}

bool TPaginaNFe::boletosLiberados() {
    return TSeguimentosNFe::boletosLiberados();
}

// Has two kinds of empty result. A null QString means that the romaneio query is not there, is
// closed or empty, or does not hold the note; an empty but non-null string means that the note was
// found without an order number. isNull() tells them apart, isEmpty() does not.
QString TPaginaNFe::numeroPedidoRomaneio(double id_nota) {
    if (!Q_Romaneio || !Q_Romaneio->Active() || Q_Romaneio->IsEmpty())
        return QString();
    const QVariant numero =
        Q_Romaneio->Lookup(QStringLiteral("ID_NOTA_FISCAL"), id_nota, QStringLiteral("NUMERO_PEDIDO"));
    // Validity is tested first because an invalid QVariant also answers true to isNull(); in the
    // other order a note that was not found would pass as one without a number.
    if (!numero.isValid())
        return QString();
    return numero.isNull() ? QStringLiteral("") : VarToStr(numero);
}

void TPaginaNFe::gerarBoletosAutorizadas(TQuery* selecao, int operacao) {
    // The cast checks nothing, so the caller must pass a value of TOperacaoBoleto, as
    // reenviarEmailNFeFacade does with opReenviar.
    TSeguimentosNFe(contextoSeguimentos()).gerarBoletosAutorizadas(selecao, static_cast<TOperacaoBoleto>(operacao));
}

// Acts only on the romaneio and note tabs. The checks come first and leave through Abort(); from
// there on the selection is restored at the end, and errors go to the log instead of the caller.
void TF_eDocCentro::btnGerarBoletoClick(TObject*) {
    if (!paginaAtiva(paginaNFe->TabSheetRomaneio) && !paginaAtiva(paginaNFe->TabSheetNFe))
        return;
    TQuery* selecao = selecionarNFe();
    // The ids are copied out now, so that the notes can be ticked again whatever the slip
    // processing does to the selection.
    const QList<QVariant> notas = TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_NOTA_FISCAL"));
    selecao->First();
    TPaginaDocumento::verificaSelecaoAutorizada(selecao);
    // One title without a slip is enough to go on. This stop comes before the restoring object
    // exists, so the selection is left as it is.
    if (boletosPendentes() == 0) {
        avisar(QStringLiteral("Operação permitida somente para notas que possuem Boletos Pendentes!"));
        Abort();
    }
    exibirLog(QString(), clBlack);
    // The same notes are ticked again however the slip road ends.
    struct Remarca {
        TF_eDocCentro* f;
        // Only a reference to the list, so this object must be declared after the list: it is then
        // destroyed first, while the ids still exist. Its destructor drops exceptions, because it
        // may run while EAbort is passing through.
        const QList<QVariant>& notas;
        ~Remarca() {
            try {
                f->reselecionarDocumentos(notas);
            } catch (...) {
            }
        }
    } remarca{this, notas};
    try {
        // The company's remittance kind decides: the host's slips, the slip platform or none.
        TSeguimentosNFe(paginaNFe->contextoSeguimentos()).processarBoletos(selecao);
    } catch (const EAbort&) {
        // A cancel passes on silently; other failures become a red line in the log, and the click
        // then ends normally.
        throw;
    } catch (const Exception& e) {
        exibirLog(QStringLiteral("Erro Geração de Boleto: ") + e.Message, clRed);
    }
}

// ---------------------------------------------------------------------------------------------
// "Documentos": duplicatas and slips of the selected notes.

void TF_eDocCentro::btnDocumentosNFeClick() {
    // The work sits in a lambda so that both ways of disabling the buttons, at the end of the
    // method, run the same steps.
    const auto documentos = [this] {
        // Declared first, so the keys are cleared on the early returns and on Abort() as well.
        LimpaChavesDocumentos limpa;
        TQuery* selecao = selecionarNFe();
        // The slip road of the company's account: the bank-slip platform has the titles of the
        // selection registered and prints their slips; a road of neither kind does nothing.
        {
            TSeguimentosNFe seguimentos(paginaNFe->contextoSeguimentos());
            const QString tipo = seguimentos.tipoRemessaBoleto();
            if (tipo == QLatin1String("PM") || tipo == QLatin1String("PA") || tipo == QLatin1String("PG")) {
                seguimentos.processarBoletosPlugBoleto();
                return;
            }
            // Only SM continues. This return and the one above also skip the duplicatas, the
            // vouchers and the pending receipts further down, not just the slips.
            if (tipo != QLatin1String("SM"))
                return;
        }
        // The keys are emptied at the start too, as the clearing at the end of a run drops its own
        // failures and could have left ids behind.
        LimpaClausulaIn(7);
        // The transport decides note by note; those it turns down stay out of key 7.
        for (selecao->First(); !selecao->Eof(); selecao->Next())
            if (paginaNFe->transporte->incluirNotaBoletos(edoc::numeroSeHouver(selecao, "ID_NOTA_FISCAL"),
                                                          edoc::numeroSeHouver(selecao, "CODIGO_EMPRESA")))
                InsereClausulaIn(7, edoc::numeroSeHouver(selecao, "ID_NOTA_FISCAL"));
        LimpaClausulaIn(8);
        LimpaClausulaIn(9);
        // Each list mirrors a key: duplicatas holds what goes under key 8, boletos what goes under
        // key 9. A row counts as a duplicata only when the column is exactly S; all others are
        // slips. Output notes 501 with S and 502 with N give 501 under key 8 and 502 under key 9.
        QList<double> duplicatas, boletos;
        auto financeiros = TSeguimentosNFe::documentosFinanceiros();
        for (; !financeiros->Eof(); financeiros->Next()) {
            const double notaSaida = edoc::numeroSeHouver(financeiros.get(), "SEQUENCIAL_NOTA_SAIDA");
            if (edoc::textoSeHouver(financeiros.get(), "DUPLICATA") == QLatin1String("S")) {
                InsereClausulaIn(8, notaSaida);
                duplicatas << notaSaida;
            } else {
                InsereClausulaIn(9, notaSaida);
                boletos << notaSaida;
            }
        }
        // One slip form for the run, of the company of the last financial row (the lowest output
        // note); that row also decides whether the slips are a return's.
        double empresa = 0;
        bool devolucao = false;
        // Without financial rows the company stays 0 and the return flag false; both lists are
        // then empty as well, so neither value is used for printing.
        if (!financeiros->IsEmpty()) {
            // The loop above ran to the end of the data, so the cursor is put back on the last row
            // before its fields are read.
            financeiros->Last();
            empresa = edoc::numeroSeHouver(financeiros.get(), "CODIGO_EMPRESA");
            devolucao = paginaNFe->transporte->boletoNotaDevolucao(
                edoc::numeroSeHouver(financeiros.get(), "ID_NOTA_FISCAL"), empresa);
        }
        // The duplicatas first, with the layout of the installation.
        const QString layout = VarToStr(BuscaConfiguracao(QStringLiteral("IMPRIME_DUPLICATA"))).trimmed().toUpper();
        // A missing or blank setting means that this installation prints no duplicatas: they are
        // passed over without a message and the slips go on.
        if (!duplicatas.isEmpty() && !layout.isEmpty()) {
            if (!kLayoutsDuplicata.contains(layout)) {
                avisar(QStringLiteral("Layout de Duplicata (") + layout +
                       QStringLiteral(") não homologado para o eDoc! Verifique os parametros de configuração do "
                                      "sistema."));
                // Ends the whole run, so the slips, vouchers and receipts are not printed either.
                // It is reached only when there are duplicatas to print.
                Abort();
            }
            if (layout == QLatin1String("PADRAO")) {
                // The trade bills in the preview, through the slip form's own report.
                boletos::ImprimirDuplicatas(duplicatas, empresa);
            } else {
                // The customers' layouts are routines this module does not export.
                MessageDlg(QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!"), mtError, mbOK);
            }
        }
        // The check gives no result and can stop the run only by raising. Standing here, it covers
        // the slips and what follows, but not the duplicatas already printed above.
        TPaginaDocumento::verificaSelecaoAutorizada(selecionarNFe());
        paginaNFe->imprimirBoletosDocumentos(boletos, empresa, devolucao);
        // The return vouchers of the current note.
        paginaNFe->imprimirVoucher();
        // The receipts still pending and the pallet voucher: a failure of either is passed over.
        try {
            // Each step has its own try, so a failure here does not keep the pallet voucher from
            // printing. Only Exception is caught, which takes in EAbort: a cancel ends just this
            // step.
            paginaNFe->relatoriosNFe().imprimirCanhotosPendentes();
        } catch (const Exception&) {
        }
        try {
            paginaNFe->imprimirValePallet();
        } catch (const Exception&) {
        }
    };
    // Where the company's country is 5860 the print panel's own enabler holds the buttons.
    if (VarToStr(BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"))) != QLatin1String("5860")) {
        // The lambda captures this and runs inside the call, with the buttons held for its
        // duration.
        comBotoesDesabilitados(documentos);
        return;
    }
    paginaNFe->habilitaControlesImpressao(false, false);
    // Gives the controls back however the run ends, also when Abort() passes through. It is
    // declared after they were disabled, so it only undoes a step that was carried out.
    struct Reabilita {
        TPaginaNFe* pagina;
        ~Reabilita() { pagina->habilitaControlesImpressao(true, false); }
    } reabilita{paginaNFe};
    // The keys are cleared when the lambda ends, before the controls are enabled again.
    documentos();
}

void TPaginaNFe::imprimirBoletosDocumentos(const QList<double>& notas, double empresa, bool devolucao) {
    // With no notes the method ends before the first check, so the user sees no message or
    // question about slips when only duplicatas were due.
    if (notas.isEmpty())
        return;
    // Key 9 is rebuilt from the list even if the caller has filled it, so that the key and
    // pedido.notas hold the same notes. It is left filled on return; btnDocumentosNFeClick clears
    // it.
    LimpaClausulaIn(9);
    for (double n : notas)
        InsereClausulaIn(9, n);
    if (titulosReceberBaixados()) {
        avisar(
            QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito "
                           "direto no programa de Títulos a Receber."));
        return;
    }
    // Yes is the default for when the question is not asked, so somenteGerado is then false.
    // perguntarBoletosPendentes takes the variable by reference and may change it; a No makes
    // somenteGerado true. A false result from it ends the method before anything is requested.
    int resposta = mrYes;
    if (transporte->perguntaBoletosPendentes() && !perguntarBoletosPendentes(resposta))
        return;
    if (!boletosLiberados())
        return;
    boletos::PedidoGeracaoBoleto pedido;
    pedido.operacao = opVisualizar;
    pedido.empresa = empresa;
    pedido.enviaBoletoApenasSeNaoExistir = 0;
    pedido.notas = notas;
    pedido.enviar = true;
    pedido.somenteGerado = resposta == mrNo;
    pedido.notaDevolucao = devolucao ? 1 : 0;
    // The document-manager centre lets a failure of its slips reach the caller.
    if (!transporte->perguntaBoletosPendentes()) {
        transporte->gerarBoletos(pedido);
        return;
    }
    // Here a failure is logged and the method returns normally, so btnDocumentosNFeClick goes on
    // to the vouchers and pending receipts. In the branch above, the same failure would end that
    // run.
    try {
        transporte->gerarBoletos(pedido);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        f->exibirLog(QStringLiteral("Erro Geração de Boleto: ") + e.Message, clRed);
    }
}

// ---------------------------------------------------------------------------------------------
// Certificates and the commitment term.

void TF_eDocCentro::BtnCertificadosClick(TObject*) {
    TQuery* selecao = selecionarNFe();
    selecao->First();
    TPaginaDocumento::verificaSelecaoAutorizada(selecao);
    for (paginaNFe->Q_NFeSelecionada->First(); !paginaNFe->Q_NFeSelecionada->Eof();
         paginaNFe->Q_NFeSelecionada->Next()) {
        // The form gets the query itself, not an id, so it works on the row the walk has reached.
        // Next() then continues from wherever the query stands when the form closes, so the form
        // must leave the cursor in place. One form is shown per note, each freed before the next
        // is made.
        std::unique_ptr<TF_Rel_Nota_Avulsa_Certificado_Inspecao> form(
            new TF_Rel_Nota_Avulsa_Certificado_Inspecao(this, paginaNFe->Q_NFeSelecionada));
        F_Rel_Nota_Avulsa_Certificado_Inspecao = form.get();
        // Being declared after the form, it is destroyed first, and the global pointer never
        // outlasts the form it points to.
        struct Solta {
            ~Solta() { F_Rel_Nota_Avulsa_Certificado_Inspecao = nullptr; }
        } solta;
        form->ShowModal();
    }
}

// Takes the company from the sales parameters, makes sure a document is set for the term, and only
// then selects the notes and prints.
void TF_eDocCentro::btnTermoCompromissoClick(TObject*) {
    // The query is opened just once and stays open. The company used further down is therefore the
    // one in its row, not one read again from the list.
    if (!Q_ParametrosVendas->Active()) {
        Q_ParametrosVendas->ParamByName(QStringLiteral("CODIGO_EMPRESA"))->SetValue(empresaListaAtiva());
        Q_ParametrosVendas->Open();
    }
    const QVariant modelo =
        Q_ParametrosVendas->IsEmpty()
            ? QVariant()
            : BuscaValor(QStringLiteral("KEVRA_VEN.PARAMETROS"), QStringLiteral("ID_DOCUMENTO_TERMO_COMPROMISSO"),
                         QStringLiteral("CODIGO_EMPRESA"), QString(),
                         Q_ParametrosVendas->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->Value());
    // isNull() is also true for the invalid variant given when there are no parameters, so one
    // test covers a missing row and an unset document; the trim catches a value of blanks only.
    if (modelo.isNull() || VarToStr(modelo).trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("É necessário parametrizar o documento referente ao Termo de Compromisso nos "
                                  "Parâmetros Comerciais aba Faturamento. Verifique!"),
                   mtWarning, mbOK);
        Abort();
    }
    // Done after the check, so a missing document leaves key 1 as it was. It precedes the
    // selection so that ids from an earlier one do not stay among the notes of the romaneios.
    LimpaClausulaIn(1);
    paginaNFe->selecionarNotasRomaneio();
    ImprimeTermoCompromisso(Q_ParametrosVendas->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
}
