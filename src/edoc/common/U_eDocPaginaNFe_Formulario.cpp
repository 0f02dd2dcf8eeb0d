/*
 * Prints selected notes one by one on the pre-printed form and cancels notes already printed. A
 * print run checks the selection, asks for confirmation with the first note's number and then, for
 * each note, rebuilds the report, its data sources and pipelines, loads the layout of the note's
 * category, prints, and sets situation A. The queries and the current report live in one
 * TFormularioNFe, made on first use and shared by these steps, so the steps must keep their order.
 * Cancelling starts from that same situation A, read again from the database.
 */
#include "edoc/common/U_eDocPaginaNFe_Formulario.h"
#include "edoc/dialogs/ModeloRelatorio.h"

#include <memory>

#include "edoc/common/EscritoresNFe.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/dialogs/ConsultasNotaFiscal.h"
#include "edoc/dialogs/U_LayoutNotaFiscal.h"
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"
#include "framework/FormParts.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/os/CurrentPrinter.h"
#include "platform/os/PrinterForm.h"
#include "platform/report/TppDBPipeline.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variants.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

namespace {

const QString kFormulario = QStringLiteral("Custom");
// Order matters: positions 0 and 1 are the data sources of the note and its items, 2 and 3 the
// pipelines reading them. criarPipelinesNota makes them from the front and removerPipelinesNota
// deletes them from the back.
const QString kComponentesNota[] = {QStringLiteral("DS_NotaFiscal"), QStringLiteral("DS_ItemNota"),
                                    QStringLiteral("RBpp_NotaFiscal"), QStringLiteral("RBpp_ItemNota")};

// The shared invoice texts inside a query of the form's own, with the columns its layouts add.
QStringList envolver(const QStringList& sql, const QString& colunas, const QString& juncao = QString()) {
    // The shared text becomes the derived table q, so added columns and joins refer to q and the
    // id_nota_fiscal parameter inside stays settable. colunas must not be empty, since a comma
    // precedes it; juncao may be.
    return QStringList{QStringLiteral("select q.*, ") + colunas, QStringLiteral("  from (")} + sql +
           QStringList{QStringLiteral(") q") + juncao};
}

QStringList sqlNotaFiscal() {
    return envolver(consultas_nota_fiscal::NotaFiscal().sql,
                    QStringLiteral("cp.DESCRICAO DESC_CATEGORIA, KEVRA.EXTENSO(q.VALOR_TOTAL) VALOR_EXTENSO"),
                    QStringLiteral(" left join KEVRA_VEN.CATEGORIA_PEDIDO cp on cp.SEQUENCIAL_CATEGORIA_PEDIDO = "
                                   "q.SEQUENCIAL_CATEGORIA_PEDIDO"));
}

QStringList sqlItemNota() {
    // Both %1 marks take the same rate. An item of 200.00 at rate 5 gives 0, 200.00 and 0 in the
    // three columns; a null rate counts as 0, and a rate such as 7 gives 0 in all three.
    auto taxa = [](int aliquota) {
        return QStringLiteral("case when nvl(q.ALIQUOTA_ICMS, 0) = %1 then q.VALOR_TOTAL else 0 end TOTAL_ALIQUOTA_%1")
            .arg(aliquota);
    };
    return envolver(consultas_nota_fiscal::ItemNota().sql,
                    taxa(0) + QStringLiteral(", ") + taxa(5) + QStringLiteral(", ") + taxa(10));
}

// Makes the print data on first use and keeps it in paginaNFe, so later calls share the same
// queries and report.
TFormularioNFe* formularioDe(TF_eDocCentro* f) {
    if (!f->paginaNFe->formulario)
        f->paginaNFe->formulario = new TFormularioNFe(f);
    return f->paginaNFe->formulario;
}

// The person's printer for the centre's prints: the printing-preference row the centre opened
// when shown, else the row kept for the staff record of the database user (0 without one) in
// KEVRA.USUARIO_PREFERENCIAS; blank when none.
QString impressoraPreferida(TF_eDocCentro* f) {
    TQuery* preferencia = f->preferenciaImpressao->Q_UsuarioPreferencias;
    // An open preference row wins even when its printer is blank; the table is asked only when
    // that query is missing or closed.
    if (preferencia && preferencia->Active())
        return preferencia->FieldByName(QStringLiteral("IMPRESSORA"))->AsString().trimmed();
    // max gives one row even when nothing matches, so the field can be read without testing for an
    // empty result.
    auto q =
        NovaConsulta({QStringLiteral("select max(IMPRESSORA) IMPRESSORA from KEVRA.USUARIO_PREFERENCIAS"),
                      QStringLiteral(" where ID_USUARIO_PREFERENCIAS is not null"),
                      QStringLiteral("   and ID_ENTIDADE = nvl((select max(ID_ENTIDADE) from KEVRA_RH.FUNCIONARIO"),
                      QStringLiteral("                          where upper(USERNAME) = TRIM(USER)), 0)")});
    q->Open();
    return q->FieldByName(QStringLiteral("IMPRESSORA"))->AsString().trimmed();
}

}  // namespace

TFormularioNFe::TFormularioNFe(TF_eDocCentro* form) : TComponent(form) {
    Name = QStringLiteral("FormularioNFe");
    Q_NotaFiscal = NovaConsulta(this, QStringLiteral("Q_NotaFiscal"), sqlNotaFiscal());
    // Each move of the note query reopens the items through the centre's handler, which keeps them
    // on the note being printed.
    Q_NotaFiscal->AfterScroll = [form](TDataSet* d) { form->Q_NotaFiscalAfterScroll(d); };
    Q_ItemNota = NovaConsulta(this, QStringLiteral("Q_ItemNota"), sqlItemNota());
    ppQ_Reports = NovaConsulta(
        this, QStringLiteral("ppQ_Reports"),
        {QStringLiteral("select l.ID_LAYOUT_NOTA_FISCAL, l.DESCRICAO, l.LAYOUT from KEVRA_FIS.LAYOUT_NOTA_FISCAL l"),
         QStringLiteral(" where l.ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL")});
}

TDataSource* TFormularioNFe::fonte(const QString& name) const {
    return dynamic_cast<TDataSource*>(FindComponent(name));
}

TppDBPipeline* TFormularioNFe::pipeline(const QString& name) const {
    return dynamic_cast<TppDBPipeline*>(FindComponent(name));
}

void criarPainelImpressao(TF_eDocCentro* form, TPaginaNFe* pagina) {
    using framework::botao;
    using framework::rotulo;
    TPanel* pi = pagina->Pnl_Impressao;
    rotulo(form, pi, QStringLiteral("lblOperacoesPy"), QStringLiteral("Operações"), 14, 2, 120, 16);
    rotulo(form, pi, QStringLiteral("lblCancelamentoPy"), QStringLiteral("Cancelamento"), 100, 2, 120, 16);
    rotulo(form, pi, QStringLiteral("lblExtrasPy"), QStringLiteral("Extras"), 270, 2, 120, 16);
    pagina->lblInfoDataCertificado =
        rotulo(form, pi, QStringLiteral("lblInfoDataCertificado"), QString(), 500, 24, 300, 16);
    pagina->btnImprimeNota =
        botao(form, pi, QStringLiteral("btnImprimeNota"), QStringLiteral("Imprime"), 11, 20, 75, 40);
    pagina->BtnCancelaIntegral =
        botao(form, pi, QStringLiteral("BtnCancelaIntegral"), QStringLiteral("Integral"), 100, 20, 75, 40);
    pagina->BtnCancelaFormulario =
        botao(form, pi, QStringLiteral("BtnCancelaFormulario"), QStringLiteral("Formulário"), 179, 20, 75, 40);
    pagina->btnComprovantePy =
        botao(form, pi, QStringLiteral("btnComprovantePy"), QStringLiteral("Comprovante"), 270, 20, 90, 40);
    pagina->btnDocumentosPy =
        botao(form, pi, QStringLiteral("btnDocumentosPy"), QStringLiteral("Documentos"), 364, 20, 75, 40);
    pagina->btnImprimeNota->OnClick = [form](TObject* s) { form->btnImprimeNotaClick(s); };
    pagina->BtnCancelaIntegral->OnClick = [form](TObject* s) { form->BtnCancelaIntegralClick(s); };
    pagina->BtnCancelaFormulario->OnClick = [form](TObject* s) { form->BtnCancelaFormularioClick(s); };
}

// ---------------------------------------------------------------------------------------------
// Printing.

void TF_eDocCentro::btnImprimeNotaClick(TObject*) {
    // The selection is made first, as the argument, so it is ready when imprimirNotaFormulario
    // validates it.
    paginaNFe->imprimirNotaFormulario(selecionarNFe());
}

// The count comes from Q_NFeSelecionada, but the situation is asked of the database for the ids
// under key 1, so a note changed since the list was read is caught. A run of 50 notes goes on, one
// of 51 is refused.
bool TPaginaNFe::validarSelecaoImpressao() {
    bool valido = true;
    const int notas = Q_NFeSelecionada->Active() ? Q_NFeSelecionada->RecordCount() : 0;
    if (notas == 0) {
        MessageDlg(QStringLiteral("Atenção! Selecione uma nota para prosseguir! "), mtWarning, mbOK);
        valido = false;
    }
    if (notas > 50) {
        MessageDlg(QStringLiteral("Atenção! Envio não permitido, selecione no máximo 50 Notas"), mtWarning, mbOK);
        return false;
    }
    // nvl turns a missing situation into a blank, which differs from D; a plain comparison with
    // null would leave that note out of the count and let it through.
    auto outras = NovaConsulta({QStringLiteral("select count(*) QTDE from KEVRA_NFE.NOTA_FISCAL n"),
                                QStringLiteral(" where n.ID_NOTA_FISCAL in (select c.NUMERO from KEVRA.CLAUSULA_IN c "
                                               "where c.CHAVE = 1)"),
                                QStringLiteral("   and nvl(n.SITUACAO, ' ') <> 'D'")});
    outras->Open();
    if (outras->FieldByName(QStringLiteral("QTDE"))->AsInteger() > 0) {
        MessageDlg(QStringLiteral("Atenção! Somente é permitido imprimir Notas em Digitação!"), mtWarning, mbOK);
        return false;
    }
    return valido;
}

void TPaginaNFe::AtribuiPropriedadesImpressora() {
    std::unique_ptr<TF_LayoutNotaFiscal> layouts(new TF_LayoutNotaFiscal(f));
    layouts->SetCustomForm(kFormulario, 18, 18);
}

// Replaces the report for each note, so nothing an earlier template loaded stays behind. It must
// run before removerPipelinesNota, because the old report reads the old pipelines. On the first
// note CurrentReport is null and the delete does nothing.
void TPaginaNFe::CriaNovoReport() {
    TFormularioNFe* dados = formularioDe(f);
    delete dados->CurrentReport;
    dados->CurrentReport = new TppReport(dados);
    dados->CurrentReport->Name = QStringLiteral("CurrentReport");
    dados->CurrentReport->DeviceType = QStringLiteral("Printer");
    dados->CurrentReport->ShowPrintDialog = false;
    const QString impressora = impressoraPreferida(f);
    dados->CurrentReport->PrinterSetup.PrinterName = impressora.isEmpty() ? os::CurrentPrinter::name() : impressora;
}

// On the first note the lookups give null and the deletes do nothing. Without this step the next
// criarPipelinesNota would add a second set of components under the same names.
void TPaginaNFe::removerPipelinesNota() {
    TFormularioNFe* dados = formularioDe(f);
    // Pipelines first: they read the data sources.
    for (int i = 3; i >= 0; --i)
        delete dados->FindComponent(kComponentesNota[i]);
}

void TPaginaNFe::criarPipelinesNota(double id_nota_fiscal) {
    TFormularioNFe* dados = formularioDe(f);
    dados->Q_ItemNota->Close();
    dados->Q_ItemNota->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(id_nota_fiscal);
    dados->Q_NotaFiscal->Close();
    dados->Q_NotaFiscal->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsFloat(id_nota_fiscal);
    dados->Q_NotaFiscal->Open();
    // Opening the note raises the scroll event, which opens the items itself; this line covers an
    // open that did not raise it.
    if (!dados->Q_ItemNota->Active())
        dados->Q_ItemNota->Open();
    TDataSource* nota = framework::fonte(dados, kComponentesNota[0], dados->Q_NotaFiscal);
    TDataSource* itens = framework::fonte(dados, kComponentesNota[1], dados->Q_ItemNota);
    // Owned by dados under a fixed name, by which TFormularioNFe::pipeline finds it when the
    // template is loaded and removerPipelinesNota when the next note comes.
    auto pipeline = [dados](const QString& name, TDataSource* fonte) {
        auto* p = new TppDBPipeline(dados);
        p->Name = name;
        p->UserName = name;
        p->DataSource = fonte;
        p->OpenDataSource = true;
    };
    pipeline(kComponentesNota[2], nota);
    pipeline(kComponentesNota[3], itens);
}

void TF_eDocCentro::Q_NotaFiscalAfterScroll(TDataSet*) {
    TFormularioNFe* f = formularioDe(this);
    f->Q_ItemNota->Close();
    f->Q_ItemNota->ParamByName(QStringLiteral("id_nota_fiscal"))
        ->SetValue(f->Q_NotaFiscal->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    f->Q_ItemNota->Open();
}

// Joins a transaction already running and leaves its end to whoever started it; only a transaction
// started here is committed or rolled back here.
void TPaginaNFe::setarSituacaoNotaImpressa(double id_nota_fiscal) {
    auto q = NovaConsulta({QStringLiteral("begin"),
                           QStringLiteral("  update KEVRA_NFE.NOTA_FISCAL set SITUACAO = 'A' where "
                                          "ID_NOTA_FISCAL = :ID_NOTA_FISCAL;"),
                           QStringLiteral("end;")});
    TDatabase* db = q->Database();
    const bool propria = !db->InTransaction();
    try {
        if (propria)
            db->StartTransaction();
        q->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsFloat(id_nota_fiscal);
        q->ExecSQL();
        if (propria)
            db->Commit();
    } catch (const Exception& e) {
        if (propria && db->InTransaction())
            db->Rollback();
        throw Exception(QStringLiteral("Problemas ao setar a situação da Nota para Impressa! \r") + e.Message);
    }
}

// Prints in selection order and stops at the first note that fails, has no layout or whose Print
// returns false; the notes before it keep situation A and the later ones are untouched. An EAbort
// goes on to the caller without a message.
void TPaginaNFe::imprimirNotaFormulario(TQuery* selecao) {
    if (!validarSelecaoImpressao())
        return;
    // The list comes back with the notes ticked, whatever became of the run.
    struct Restaura {
        TF_eDocCentro* f;
        // A copy of the ids, because the destructor runs at each way out, exceptions included,
        // when the selection query may stand elsewhere.
        QList<QVariant> notas;
        ~Restaura() { f->reselecionarDocumentos(notas); }
    } restaura{f, TPaginaDocumento::idsDaSelecao(selecao, QStringLiteral("ID_NOTA_FISCAL"))};
    AtribuiPropriedadesImpressora();
    selecao->First();
    std::unique_ptr<TF_eDocValidaNumeroNota> confirmacao(new TF_eDocValidaNumeroNota(f));
    confirmacao->v_numero_nota = selecao->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsFloat();
    if (confirmacao->ShowModal() != mrOk)
        return;
    confirmacao.reset();
    struct Nota {
        double id;
        QString numero;
    };
    // Ids and numbers are copied first, so the printing loop does not depend on the selection's
    // cursor while situations change.
    QList<Nota> notas;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        notas << Nota{selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsFloat(),
                      selecao->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString()};
    TFormularioNFe* dados = formularioDe(f);
    for (const Nota& nota : notas) {
        try {
            CriaNovoReport();
            removerPipelinesNota();
            criarPipelinesNota(nota.id);
            // criarPipelinesNota has left Q_NotaFiscal open on this note, so the layout key can be
            // read here; zero or less means the category has none.
            const int layout = dados->Q_NotaFiscal->FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))->AsInteger();
            if (layout <= 0) {
                MessageDlg(QStringLiteral("Layout não cadastrado na Categoria ") +
                               dados->Q_NotaFiscal->FieldByName(QStringLiteral("DESC_CATEGORIA"))->AsString() +
                               QStringLiteral("! Por favor, verifique!"),
                           mtError, mbOK);
                return;
            }
            dados->ppQ_Reports->Close();
            dados->ppQ_Reports->ParamByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))->SetAsInteger(layout);
            dados->ppQ_Reports->Open();
            // The layout row of the category's own key: descriptions are not unique.
            if (dados->ppQ_Reports->IsEmpty() || dados->ppQ_Reports->FieldByName(QStringLiteral("LAYOUT"))->IsNull())
                throw Exception(
                    QStringLiteral("O layout %1 (%2) não possui modelo de impressão.")
                        .arg(layout)
                        .arg(dados->ppQ_Reports->IsEmpty()
                                 ? QStringLiteral("não encontrado")
                                 : dados->ppQ_Reports->FieldByName(QStringLiteral("DESCRICAO"))->AsString()));
            TppReport* report = dados->CurrentReport;
            report->Title = dados->ppQ_Reports->FieldByName(QStringLiteral("DESCRICAO"))->AsString().trimmed();
            carregarModeloRelatorio(
                report, dados->ppQ_Reports->FieldByName(QStringLiteral("LAYOUT"))->Value().toByteArray(),
                {dados->pipeline(kComponentesNota[2]), dados->pipeline(kComponentesNota[3])}, report->Title);
            // Set again after the load, so these values hold whatever the stored template carries.
            report->DeviceType = QStringLiteral("Printer");
            report->ShowPrintDialog = false;
            report->PrinterSetup.DocumentName = QStringLiteral("Nota ") + nota.numero;
            // The paper is named only when the system knows the form; otherwise the report keeps
            // the paper it has.
            if (os::PrinterForm::find(kFormulario))
                report->PrinterSetup.PaperName = kFormulario;
            // A false from Print ends the run before the situation is changed, so the note stays
            // in D.
            if (!report->Print())
                return;
            setarSituacaoNotaImpressa(nota.id);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // The note stays in typing; the ones before it are printed.
            MessageDlg(QStringLiteral("A Nota ") + nota.numero + QStringLiteral(" não foi impressa.\r") + e.Message,
                       mtError, mbOK);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Cancellation of printed notes.

void TF_eDocCentro::BtnCancelaIntegralClick(TObject*) {
    // 0 stands for the integral cancellation and 1, in the next handler, for the one by form; the
    // value goes unchanged to cancelarNFeComDialogo.
    paginaNFe->cancelarImpressao(0);
}

void TF_eDocCentro::BtnCancelaFormularioClick(TObject*) {
    paginaNFe->cancelarImpressao(1);
}

// The form button also needs the Romaneio tab. The second flag keeps the last two buttons alive on
// its own: (false, true) leaves just Documentos and Comprovante enabled.
void TPaginaNFe::habilitaControlesImpressao(bool habilitar, bool habilitarCasoException) {
    BtnCancelaIntegral->setEnabled(habilitar);
    BtnCancelaFormulario->setEnabled(habilitar && f->paginaAtiva(TabSheetRomaneio));
    btnDocumentosPy->setEnabled(habilitar || habilitarCasoException);
    btnComprovantePy->setEnabled(habilitar || habilitarCasoException);
}

// The guard volta enables the buttons again at each way out, including a refusal at the question
// or an exception from the checks or the cancellation.
void TPaginaNFe::cancelarImpressao(int pImprime) {
    struct Volta {
        TF_eDocCentro* f;
        ~Volta() { f->paginaNFe->habilitaControlesImpressao(true, false); }
    } volta{f};
    TQuery* selecao = f->selecionarNFe();
    selecao->First();
    verificaSelecaoCancelamento(selecao);
    if (!framework::confirmar(QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?")))
        return;
    habilitaControlesImpressao(false, false);
    if (cancelarNFeComDialogo(selecao, pImprime, false) && f->paginaAtiva(TabSheetNFe))
        GroupCancelamento->setHeight(50);
}

// The row is read afresh, so the test on situation A uses the database's present state; a note
// that is not found gets the same message as one in another situation.
void TPaginaNFe::cancelarNotaImpressa(double id_nota_fiscal) {
    Q_cancelamento->Close();
    // A note without a cancellation date gets the database's current time, already as text in the
    // form handed to cancelarNotaFiscalBanco.
    Q_cancelamento->SQL =
        QStringList{QStringLiteral("select n.ID_NOTA_FISCAL, n.SITUACAO, n.JUSTIFICATIVA_CANCELAMENTO,"),
                    QStringLiteral("       to_char(nvl(n.DATA_CANCELAMENTO, SYSDATE), 'dd/mm/yyyy hh24:mi:ss') "
                                   "DATA_CANCELAMENTO_NFE"),
                    QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n where n.ID_NOTA_FISCAL = :ID_NOTA_FISCAL")};
    Q_cancelamento->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsFloat(id_nota_fiscal);
    Q_cancelamento->Open();
    if (Q_cancelamento->IsEmpty() ||
        Q_cancelamento->FieldByName(QStringLiteral("SITUACAO"))->AsString() != QLatin1String("A")) {
        MessageDlg(QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                  "\"Impressa\"!"),
                   mtWarning, mbOK);
        return;
    }
    if (!f->respostasCancelamento().confirmado)
        return;
    TDatabase* db = Q_cancelamento->Database();
    const bool propria = !db->InTransaction();
    try {
        if (propria)
            db->StartTransaction();
        cancelarNotaFiscalBanco(id_nota_fiscal,
                                Q_cancelamento->FieldByName(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO"))->AsString(),
                                Q_cancelamento->FieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE"))->AsString());
        // InTransaction is asked again in case the transaction was already ended during the call;
        // committing or rolling back then would have nothing to act on.
        if (propria && db->InTransaction())
            db->Commit();
    } catch (const EAbort&) {
        if (propria && db->InTransaction())
            db->Rollback();
        throw;
    } catch (const Exception& e) {
        if (VarToStr(BuscaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"))) == QLatin1String("5860"))
            MessageDlg(QStringLiteral("Ocorreu um erro durante o cancelamento da Nota.\rVerifique a mensagem destacada "
                                      "em vermelho no campo \"\"Progresso\"\" !"),
                       mtError, mbOK);
        if (propria && db->InTransaction())
            db->Rollback();
        throw Exception(e.Message);
    }
}
