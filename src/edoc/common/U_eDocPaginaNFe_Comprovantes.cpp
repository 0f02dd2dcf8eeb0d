// The receipts of the NF-e pages ("Comprovantes"): the choice of receipts for the selected
// notes and the reports it runs.

#include <functional>
#include <memory>

#include "edoc/common/U_eDocAbastecimento.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaNFe_Relatorios.h"
#include "edoc/dialogs/ItensRelatorio.h"
#include "edoc/dialogs/U_RRelacaoCanhotoMotorista.h"
#include "edoc/dialogs/U_eDoc_Impressao_Comprovantes.h"
#include "framework/U_Preview.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

namespace {

// Each statement passed here must take :ID_NOTA_FISCAL and alias its one result column as V. No
// row and a row with a null V give the same null variant, so a caller cannot tell the two apart;
// with toInt() both become 0.
QVariant valorDaNota(const char* sql, const QVariant& idNota) {
    auto q = NovaConsulta({QString::fromLatin1(sql)});
    q->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetValue(idNota);
    q->Open();
    return q->IsEmpty() ? QVariant() : q->FieldByName(QStringLiteral("V"))->Value();
}

// A report that cannot be made or printed ends the receipts: it is named with the reason and
// the reports after it are not run. False when it failed.
bool imprimirMostrandoFalha(const QString& relatorio, const std::function<void()>& imprimir) {
    try {
        imprimir();
        return true;
    } catch (const EAbort&) {
        // EAbort is the silent exception that Abort() raises. It has its own handler ahead of the
        // general one because it is itself an Exception: caught below, a plain cancel would be
        // shown to the user as a failed report.
        throw;
    } catch (const Exception& e) {
        MessageDlg(QStringLiteral("Não foi possível imprimir ") + relatorio + QStringLiteral(":\r") + e.Message,
                   mtError, mbOK);
        return false;
    }
}

// A null date falls back to today, so the callers get a day in text in either case: 5 March 2024
// gives 05/03/2024. The day and month are padded to two digits.
QString dataCurta(TField* data) {
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), data->IsNull() ? Date() : data->AsDateTime());
}

// The output NF-e under key 13 of the companies the user may use, one stub each.
const QStringList kSqlCanhotos{
    QStringLiteral("select n.ID_NOTA_FISCAL, n.NOME_DEST CLIENTE, n.SERIE, n.NUMERO_DOCUMENTO, n.DATA_EMISSAO,"),
    QStringLiteral(
        "       n.VALOR_TOTAL, r.PLACA_VEICULO, ns.SEQUENCIAL_ROMANEIO, n.SITUACAO, n.CHAVE_ACESSO CODBARRA,"),
    QStringLiteral("       e.RAZAO_SOCIAL EMPRESA, rep.NOME_FANTASIA REPRESENTANTE, p.NUMERO_PEDIDO,"),
    QStringLiteral("       ec.DESCRICAO ESPECIE_COBRANCA, 'SÉRIE : ' || n.SERIE TEXTO_SERIE,"),
    QStringLiteral("       'No. ' || n.NUMERO_DOCUMENTO TEXTO_NUMERO, USER USUARIO"),
    QStringLiteral("  from kevra_nfe.nota_fiscal n"),
    QStringLiteral("  join kevra_fis.empresa e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
    QStringLiteral("  left join kevra_mat.nota_saida ns on ns.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
    QStringLiteral("  left join kevra_ven.romaneio r on r.SEQUENCIAL_ROMANEIO = ns.SEQUENCIAL_ROMANEIO"),
    QStringLiteral("  left join kevra_ven.pedido p on p.SEQUENCIAL_PEDIDO = ns.SEQUENCIAL_PEDIDO"),
    QStringLiteral("  left join kevra_fin.representante rep on rep.CODIGO_REPRESENTANTE = p.CODIGO_REPRESENTANTE"),
    QStringLiteral("  left join kevra_fin.especie_cobranca ec on ec.ID_ESPECIE_COBRANCA = p.ID_ESPECIE_COBRANCA"),
    QStringLiteral(" where n.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c where c.CHAVE = 13)"),
    QStringLiteral("   and kevra.PERMISSAO_EMPRESA(n.CODIGO_EMPRESA) = 1"),
    QStringLiteral(" order by ns.SEQUENCIAL_ROMANEIO, n.NUMERO_DOCUMENTO")};

// One stub a note: the note's data, the receipt boxes and its access key in Code 128; a
// cancelled note says so.
TppReport* relatorioCanhotos(TComponent* dono, TppDBPipeline* pipeline) {
    // The report is owned by dono and the frame by the report, so the caller must not delete the
    // pointer it gets back. It stays valid only while dono lives.
    auto* r = new TppReport(dono);
    r->Name = QStringLiteral("ppCanhotos");
    r->Title = QStringLiteral("Relação de Canhotos");
    r->SetPaper(report::PaperSize::A4);
    // The margins are set before BandWidth() is read, since the frame and the user field take
    // their place from that width. A4 is 210 mm wide; two margins of 8 leave 194, which is also
    // where the rightmost field of the table below ends (154 + 40).
    r->LeftMargin = r->RightMargin = r->TopMargin = r->BottomMargin = 8;
    r->DataPipeline = pipeline;
    const double largura = r->BandWidth();
    auto* cabecalho = itensrelatorio::banda<TppHeaderBand>(r, "ppHeaderCanhotos", 12);
    itensrelatorio::texto(r, cabecalho, "ppLbTituloCanhotos", r->Title, 0, 0, 120, 14, true)->Height = 8;
    // Placed from the right edge: it starts 40 before the end of the band and is 40 wide, so it
    // ends flush with the edge whatever the margins are.
    itensrelatorio::campo(r, cabecalho, pipeline, "ppDbUsuario", "USUARIO", largura - 40, 0, 40, 7);
    // The band is 48 high and the frame inside it 44, which leaves a strip of 4 between one stub
    // and the next to cut along.
    auto* detalhe = itensrelatorio::banda<TppDetailBand>(r, "ppDetailCanhotos", 48);
    auto* moldura = new TppShape(r);
    moldura->Name = QStringLiteral("ppShapeCanhoto");
    moldura->SetParent(detalhe);
    moldura->Width = largura;
    moldura->Height = 44;
    // Each entry ties a component name to a column alias of kSqlCanhotos, so an alias renamed
    // there must be renamed here. In the bottom row, at top 35, each field starts 2 after the end
    // of the one before: 2 + 24 = 26, next at 28; 28 + 26 = 54, next at 56. Widening one means
    // moving those to its right.
    const struct {
        const char *nome, *campo;
        double left, top, width, size;
    } campos[] = {{"ppDbEmpresaCanhoto", "EMPRESA", 2, 1, 140, 7},
                  {"ppDbNumeroCanhoto", "TEXTO_NUMERO", 150, 6, 36, 8},
                  {"ppDbSerieCanhoto", "TEXTO_SERIE", 150, 11, 36, 8},
                  {"ppDbClienteCanhoto", "CLIENTE", 2, 15, 140, 7},
                  {"ppDbEmissaoCanhoto", "DATA_EMISSAO", 2, 35, 24, 7},
                  {"ppDbValorCanhoto", "VALOR_TOTAL", 28, 35, 26, 7},
                  {"ppDbPlacaCanhoto", "PLACA_VEICULO", 56, 35, 20, 7},
                  {"ppDbRomaneioCanhoto", "SEQUENCIAL_ROMANEIO", 78, 35, 18, 7},
                  {"ppDbPedidoCanhoto", "NUMERO_PEDIDO", 98, 35, 18, 7},
                  {"ppDbEspecieCanhoto", "ESPECIE_COBRANCA", 118, 35, 34, 7},
                  {"ppDbRepresentanteCanhoto", "REPRESENTANTE", 154, 35, 40, 7}};
    for (const auto& c : campos)
        itensrelatorio::campo(r, detalhe, pipeline, c.nome, c.campo, c.left, c.top, c.width, c.size);
    itensrelatorio::texto(r, detalhe, "ppLbRecebimentoCanhoto", QStringLiteral("DATA DE RECEBIMENTO"), 2, 8, 40, 6);
    itensrelatorio::texto(r, detalhe, "ppLbAssinaturaCanhoto",
                          QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), 50, 8, 80, 6);
    itensrelatorio::texto(r, detalhe, "ppLbNFeCanhoto", QStringLiteral("NF-e"), 150, 1, 20, 9, true);
    // CODBARRA is the alias the query gives to CHAVE_ACESSO, so the bars carry the note's access
    // key and not its number.
    itensrelatorio::codigoBarras(r, detalhe, pipeline, "ppDBBarCodeCanhoto", "CODBARRA", 2, 20, 110, 14);
    auto* cancelada = itensrelatorio::texto(r, detalhe, "ppLbCanceladaCanhoto", QStringLiteral("Nota Cancelada"), 120,
                                            22, 60, 14, true);
    cancelada->Height = 8;
    cancelada->TextColor = Qt::red;
    // The same label serves all the stubs, so it is switched both on and off for each band from
    // the row the pipeline stands on. If it were only switched on, the notes printed after a
    // cancelled one would carry the mark too. The lambda keeps plain pointers to the pipeline and
    // label, which dono must outlive.
    detalhe->BeforePrint = [pipeline, cancelada](report::Band*, bool&) {
        cancelada->Visible = pipeline->fieldValue(QStringLiteral("SITUACAO")).toString() == QLatin1String("C");
    };
    return r;
}

}  // namespace

// Goes from the note to its output record and from there to the order category. The result is 0
// when the note has no output record, when that record has no category, or when the setting is
// null. btnComprovanteClick refuses a note only on 0, so a note without a category gets no
// exemption.
int TPaginaNFe::geraDocumentoSemValidadeFiscal(const QVariant& idNotaFiscal) {
    return valorDaNota(
               "select nvl(cat.GERA_DOC_SEM_VALIDADE_FISCAL, 0) V from kevra_mat.nota_saida ns"
               "  join kevra_ven.categoria_pedido cat"
               "    on cat.SEQUENCIAL_CATEGORIA_PEDIDO = ns.SEQUENCIAL_CATEGORIA_PEDIDO"
               " where ns.ID_NOTA_FISCAL = :ID_NOTA_FISCAL",
               idNotaFiscal)
        .toInt();
}

// Works in three stages: the whole selection is checked, the user chooses, and the ticked receipts
// run in a fixed order. A bad selection leaves through Abort(), which raises; a cancelled choice
// or a failed report simply returns. The checks finish before the dialog opens, so a refused note
// never leaves half of the receipts printed.
void TF_eDocCentro::btnComprovanteClick(TObject* Sender) {
    TQuery* selecao = selecionarNFe();
    if (!selecao->Active() || selecao->IsEmpty()) {
        MessageDlg(QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"), mtWarning, mbOK);
        Abort();
    }
    // The romaneios of the selected notes go under key 12; a note neither authorised nor
    // cancelled, issued normally and of a category without documents of no fiscal value is refused.
    const bool doRomaneio = paginaNFe->transporte->comprovantesDoRomaneio();
    // Outside the romaneio mode key 12 is neither emptied nor filled, and the reports that depend
    // on the romaneio are not reached either. The same flag decides both, so the loading list
    // cannot run on a key this method did not prepare.
    if (doRomaneio)
        LimpaClausulaIn(12);
    QList<double> romaneios;
    // Filled during the whole walk and tested only after it, so that a single message names all
    // the refused notes.
    QStringList recusadas;
    // The stub control and the loading list are made for the note the walk ends on.
    int empresa = 0;
    int romaneioDaNota = 0;
    QString dia;
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        const QVariant id = selecao->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value();
        empresa = selecao->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
        dia = dataCurta(selecao->FieldByName(QStringLiteral("DATA_EMISSAO")));
        if (doRomaneio) {
            const QVariant romaneio = valorDaNota(
                "select SEQUENCIAL_ROMANEIO V from kevra_mat.nota_saida where ID_NOTA_FISCAL = :ID_NOTA_FISCAL", id);
            // A note without a romaneio counts as 0 for the stub control and adds nothing to key
            // 12.
            romaneioDaNota = romaneio.isNull() ? 0 : romaneio.toInt();
            // Several notes can share a romaneio, and each goes under the key once: notes of
            // romaneios 10, 10 and 11 insert 10 and 11.
            if (!romaneio.isNull() && !romaneios.contains(romaneio.toDouble())) {
                romaneios << romaneio.toDouble();
                InsereClausulaIn(12, romaneio);
            }
        }
        const QString situacao = selecao->FieldByName(QStringLiteral("SITUACAO"))->AsString();
        // The category lookup is a query of its own, so it stands last: it runs only for a note
        // that already fails on its situation and has FORMA_EMISSAO 1. A note with another
        // FORMA_EMISSAO passes without it.
        if (situacao != QLatin1String("A") && situacao != QLatin1String("C") &&
            selecao->FieldByName(QStringLiteral("FORMA_EMISSAO"))->AsInteger() == 1 &&
            paginaNFe->geraDocumentoSemValidadeFiscal(id) == 0)
            recusadas << selecao->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString();
    }
    if (!recusadas.isEmpty()) {
        // The choice is not offered while a note is refused: nothing is printed, so the line
        // about the other documents being printed is left out.
        MessageDlg(QStringLiteral("Os Documentos ") + recusadas.join(QStringLiteral(", ")) +
                       QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou "
                                      "Denegados!"),
                   mtWarning, mbOK);
        Abort();
    }
    // Key 13 is emptied before the choice, so the orders printed by the delivery receipt do not
    // join numbers left by an earlier run. This happens even if the user then cancels.
    LimpaClausulaIn(13);
    // The check boxes are read after ShowModal() has returned, so the dialog has to outlive it.
    // The unique_ptr frees it at whichever return ends the method.
    std::unique_ptr<TF_eDoc_Impressao_Comprovantes> escolha(new TF_eDoc_Impressao_Comprovantes(this));
    if (escolha->ShowModal() != mrOk)
        return;
    const bool visualiza = escolha->vVisualiza;
    // The box is tested first: an unticked receipt is skipped and the next one is tried, while a
    // ticked one that fails ends the method.
    if (escolha->cbxComprovanteEntrega->Checked() &&
        !imprimirMostrandoFalha(QStringLiteral("o Comprovante de Entrega"),
                                [&] { paginaNFe->imprimeComprovante(TRelatoriosNFe::kLinhasComprovante, visualiza); }))
        return;
    // This list empties key 13 and refills it with note ids, replacing the orders the delivery
    // receipt left there, so it must stay after that receipt.
    if (escolha->cbxRelacaoCanhotos->Checked() && !imprimirMostrandoFalha(QStringLiteral("a Relação de Canhotos"), [&] {
            paginaNFe->imprimirRelacaoCanhotos(visualiza);
        }))
        return;
    // The stub control and the loading list belong to the romaneio's receipts.
    if (!doRomaneio)
        return;
    if (escolha->cbxControleCanhoto->Checked() &&
        !imprimirMostrandoFalha(QStringLiteral("o Controle de Canhotos"), [&] {
            // The same day is given as start and end, which makes a period of one day.
            paginaNFe->imprimirControleCanhotos(Sender, empresa, romaneioDaNota, dia, dia);
        }))
        return;
    // Nothing follows this report, so its result is not tested; a failure has already been shown.
    if (escolha->cbxRomaneioExpedicao->Checked()) {
        // The loading list of the romaneios under key 12, for the note's company and day.
        imprimirMostrandoFalha(QStringLiteral("o Romaneio por Expedição"),
                               [&] { imprimirRomaneioCarregamento(this, empresa, dia, dia); });
    }
}

TRelatoriosNFe& TPaginaNFe::relatoriosNFe() {
    // The form keeps one set of reports, found again by its component name and made at the first
    // call. The cast gives null both when there is no such component and when it is of another
    // type. The new object is owned by the form, so the reference is good as long as the form
    // lives and must not be deleted.
    if (auto* r = dynamic_cast<TRelatoriosNFe*>(f->FindComponent(TRelatoriosNFe::kNome)))
        return *r;
    return *new TRelatoriosNFe(f);
}

// The delivery receipt of the selected notes (key 1): each page of a note with `linhas` of its
// items, in two copies, the totals on its last page; the orders printed go under key 13 and
// their slaughter traceability follows on a page of its own.
void TPaginaNFe::imprimeComprovante(int linhas, bool Visualiza) {
    TRelatoriosNFe& r = relatoriosNFe();
    // Values outside the range are pulled in rather than refused: 0 becomes 1, and anything above
    // kLinhasComprovante becomes that limit. The int() gives qBound the same type for its three
    // arguments.
    linhas = qBound(1, linhas, int(TRelatoriosNFe::kLinhasComprovante));
    // The reports object outlives this call, so the query may still hold the rows of the last
    // print. It is closed before the parameter changes and opened again to read the present
    // selection.
    r.Q_ComprovanteQuebra->Close();
    r.Q_ComprovanteQuebra->ParamByName(QStringLiteral("linhas"))->SetAsInteger(linhas);
    r.Q_ComprovanteQuebra->Open();
    // This is a normal return, not an exception, so imprimirMostrandoFalha counts it as success
    // and btnComprovanteClick goes on to the other ticked receipts.
    if (r.Q_ComprovanteQuebra->IsEmpty()) {
        MessageDlg(QStringLiteral("As notas selecionadas não possuem itens para o Comprovante de Entrega!"), mtWarning,
                   mbOK);
        return;
    }
    // The payment receipt under the totals: the company's sales setting, when the orders of the
    // selection have no traceability to show.
    auto recibo = NovaConsulta(
        {QStringLiteral("select nvl(max(p.IMPRIME_RECIBO_PGTO_ENTREGA), 0) RECIBO,"),
         QStringLiteral("       (select count(*) from kevra_ven.rastreabilidade_abate ra"),
         QStringLiteral("          join kevra_mat.nota_saida s on s.SEQUENCIAL_PEDIDO = ra.SEQUENCIAL_PEDIDO"),
         QStringLiteral("         where s.ID_NOTA_FISCAL in (select c.NUMERO from kevra.clausula_in c"),
         QStringLiteral("                                     where c.CHAVE = 1)) RASTROS"),
         QStringLiteral("  from kevra_ven.parametros p"),
         QStringLiteral(" where p.CODIGO_EMPRESA in (select n.CODIGO_EMPRESA from kevra_nfe.nota_fiscal n"),
         QStringLiteral("                             where n.ID_NOTA_FISCAL in (select c.NUMERO from"),
         QStringLiteral("                                   kevra.clausula_in c where c.CHAVE = 1))")});
    recibo->Open();
    // The statement is an aggregate without grouping, so it gives one row even when no company has
    // parameters, and the fields can be read without an empty test. With several companies the
    // highest setting wins: 0 and 1 give 1. One traceability row in the selection turns the
    // receipt off for all its notes. The flag is set at each call because the reports object keeps
    // it.
    r.imprimeRecibo = recibo->FieldByName(QStringLiteral("RECIBO"))->AsInteger() == 1 &&
                      recibo->FieldByName(QStringLiteral("RASTROS"))->AsInteger() == 0;
    InstalaVisualizacaoRelatorios();
    // Set at each call, since the kept report would otherwise go to the device of the previous
    // print.
    r.ppComprovante->DeviceType = Visualiza ? QStringLiteral("Screen") : QStringLiteral("Printer");
    r.ppComprovante->Print();
}

// Puts the selected notes under key 13 and lets kSqlCanhotos read them back from there, so the key
// must be filled before the query is opened. The walk leaves Q_NFeSelecionada at its end.
void TPaginaNFe::imprimirRelacaoCanhotos(bool Visualiza) {
    LimpaClausulaIn(13);
    for (Q_NFeSelecionada->First(); !Q_NFeSelecionada->Eof(); Q_NFeSelecionada->Next())
        InsereClausulaIn(13, Q_NFeSelecionada->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->Value());
    // The query, its pipeline and the report live for this one print.
    TComponent dono;
    auto* canhotos = NovaConsulta(&dono, QStringLiteral("Q_Canhotos"), kSqlCanhotos);
    canhotos->Open();
    // The query drops notes of companies the user has no permission for. If none is left, the
    // method returns without a message and the caller takes it as done.
    if (canhotos->IsEmpty())
        return;
    // The fields can be looked up by name only once the query is open. The format gives thousands
    // separators and two decimals.
    canhotos->FieldByName(QStringLiteral("VALOR_TOTAL"))->DisplayFormat = QStringLiteral("#,0.00");
    auto* fonte = new TDataSource(&dono);
    fonte->SetDataSet(canhotos);
    auto* pipeline = new TppDBPipeline(&dono);
    pipeline->Name = QStringLiteral("ppDBCanhotos");
    pipeline->DataSource = fonte;
    // The query was opened above, so the pipeline is told not to open the data source itself.
    pipeline->OpenDataSource = false;
    TppReport* ppCanhotos = relatorioCanhotos(&dono, pipeline);
    InstalaVisualizacaoRelatorios();
    ppCanhotos->DeviceType = Visualiza ? QStringLiteral("Screen") : QStringLiteral("Printer");
    // The query, pipeline and report are destroyed with dono when the method returns, so nothing
    // may hold on to the report after Print().
    ppCanhotos->Print();
}

void TPaginaNFe::imprimirControleCanhotos(TObject* Sender, int empresa, int romaneio, const QString& diaInicial,
                                          const QString& diaFinal) {
    // The form is made for this one call and freed at the end, also when printing raises; the
    // exception then travels on to the caller, which in btnComprovanteClick reports it.
    std::unique_ptr<TF_RRelacaoCanhotoMotorista> controle(new TF_RRelacaoCanhotoMotorista(f));
    // carregaFShow() comes first, so the form is loaded before it is asked to print.
    controle->carregaFShow();
    controle->VisualizaImprimeCanhoto(1, Sender, empresa, romaneio, diaInicial, diaFinal);
}
