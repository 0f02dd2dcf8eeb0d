// The trips' fuelling orders report of both centres, and the small checks of the receivable
// titles that the cancellation, documents and bank-slip roads ask.

#include <memory>

#include <QPixmap>

#include "edoc/common/U_eDocAbastecimento.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/dialogs/U_Rel_Expedicao.h"
#include "edoc/dialogs/U_eDoc_MensagemBoleto.h"
#include "framework/FormParts.h"
#include "framework/RelatorioItens.h"
#include "framework/U_Preview.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/Band.h"
#include "platform/report/TppDBPipeline.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

using framework::avisar;
using relatorio::novo;

namespace {

// The orders, one row each however many CT-e of the selection share their trip; the first
// driver of the trip is the one entered first.
QStringList sqlAbastecimento() {
    // The inner select joins the order to its trip, the trip to its CT-e and those to the
    // selection under key 5, so distinct folds the repeats of an order whose trip carries several
    // selected CT-e. The row number is taken outside it, because a number per joined row would
    // make every row different and defeat the distinct. Cancelled orders, orders already tied to
    // an entry note and CT-e of a manual category drop out; a CT-e without category counts as not
    // manual through the NVL. Supplier, vehicle, fuel, driver and manager are left joins, so an
    // order lacking one still prints with that field blank.
    return {
        QStringLiteral("select O.*, MOD(ROW_NUMBER() OVER (ORDER BY O.CODIGO_ORDEM_ABASTECIMENTO), 2) PAG_PAR_IMPAR"),
        QStringLiteral("  from (select distinct EM.NOME NOME_EMITENTE, EM.CPF_CNPJ CNPJ_EMITENTE,"),
        QStringLiteral("               EM.INSCRICAO_ESTADUAL IE_EMITENTE, EM.ENDERECO ENDERECO_EMITENTE,"),
        QStringLiteral("               EM.ENDERECO_NUMERO NUMERO_EMITENTE, EM.BAIRRO BAIRRO_EMITENTE,"),
        QStringLiteral("               EM.MUNICIPIO CIDADE_EMITENTE, EM.UF UF_EMITENTE, EM.FONE FONE_EMITENTE,"),
        QStringLiteral("               EM.TIPO_ENTIDADE TIPO_ENTIDADE_EMITENTE,"),
        QStringLiteral("               'CNPJ: ' || KEVRA.FORMATA_CNPJ(EM.CPF_CNPJ) || ' ' || 'Insc. Estadual: ' ||"),
        QStringLiteral("               EM.INSCRICAO_ESTADUAL P_CNPJ_INSCRICAO_EMITENTE,"),
        QStringLiteral(
            "               EM.ENDERECO || DECODE(EM.ENDERECO_NUMERO, NULL, '', ', ' || EM.ENDERECO_NUMERO) ||"),
        QStringLiteral("               ', ' || EM.BAIRRO || ', ' || EM.MUNICIPIO || ' - ' || EM.UF || '.' "
                       "P_ENDERECO_EMITENTE,"),
        QStringLiteral("               'Fone: ' || EM.FONE P_FONE_EMITENTE,"),
        QStringLiteral("               F.NOME NOME_FORNECEDOR, F.MUNICIPIO CIDADE_FORNECEDOR, F.UF UF_FORNECEDOR,"),
        QStringLiteral("               F.MUNICIPIO || ' - ' || F.UF CIDADE_UF_FORNECEDOR,"),
        QStringLiteral("               EQ.NUMERO_PLACA PLACA, MAT.DESCRICAO COMBUSTIVEL,"),
        QStringLiteral(
            "               MO.NOME DESC_NOME_MOTORISTA, KEVRA.FORMATA_CPF(MO.CPF_CNPJ) DESC_CPF_MOTORISTA,"),
        QStringLiteral("               A.CODIGO_ORDEM_ABASTECIMENTO,"),
        QStringLiteral("               DECODE(A.COMPLETAR_TANQUE, 1, 'COMPLETAR O TANQUE',"),
        QStringLiteral("                      TO_CHAR(A.QUANTIDADE) || ' LITROS') QUANTIDADE,"),
        QStringLiteral("               GE.NOME NOME_GERENTE, TO_CHAR(SYSDATE, 'DD/MM/YYYY') DATA"),
        QStringLiteral("          from KEVRA_FIS.CTE_VIAGEM_ABASTECIMENTO A"),
        QStringLiteral("          join KEVRA_FIS.CTE_VIAGEM V on V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM"),
        QStringLiteral("          join KEVRA_FIS.CTE_VIAGEM_PEDIDO VP on VP.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM"),
        QStringLiteral("          join KEVRA_FIS.CTE C on C.ID_CTE = VP.ID_CTE"),
        QStringLiteral("          left join KEVRA_FIS.CATEGORIA_CTE CC on CC.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE"),
        QStringLiteral("          left join KEVRA_VEN.ENTIDADE EM on EM.ID_ENTIDADE = C.EMITENTE_ID_ENTIDADE"),
        QStringLiteral("          left join KEVRA_MAT.FORNECEDOR F on F.CODIGO_FORNECEDOR = A.CODIGO_FORNECEDOR"),
        QStringLiteral("          left join KEVRA_FRO.EQUIPAMENTO EQ on EQ.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO"),
        QStringLiteral("          left join KEVRA_MAT.MATERIAL MAT on MAT.CODIGO_MATERIAL = "
                       "EQ.CODIGO_MATERIAL_COMBUSTIVEL"),
        QStringLiteral("          left join KEVRA_FIS.CTE_VIAGEM_MOTORISTA VM on VM.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM"),
        QStringLiteral("                and VM.ID_CTE_VIAGEM_MOTORISTA = (select MIN(M2.ID_CTE_VIAGEM_MOTORISTA)"),
        QStringLiteral("                      from KEVRA_FIS.CTE_VIAGEM_MOTORISTA M2"),
        QStringLiteral("                     where M2.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM)"),
        QStringLiteral("          left join KEVRA_RH.FUNCIONARIO MO on MO.CODIGO_FUNCIONARIO = VM.CODIGO_MOTORISTA"),
        QStringLiteral("          left join KEVRA_RH.FUNCIONARIO GE on GE.CODIGO_FUNCIONARIO = A.CODIGO_GERENTE"),
        QStringLiteral("         where A.DATA_CANCELAMENTO is null and A.USUARIO_CANCELAMENTO is null"),
        QStringLiteral("           and A.SEQUENCIAL_NOTA_ENTRADA is null"),
        QStringLiteral("           and NVL(CC.DOCUMENTO_MANUAL, 0) = 0"),
        QStringLiteral("           and C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 5)) O"),
        QStringLiteral(" order by O.CODIGO_ORDEM_ABASTECIMENTO"),
    };
}

// The constructor gives the component this name and relatorioAbastecimento() searches for it; the
// two must stay the same or a new report would be built at each call.
const QString kNomeRelatorio = QStringLiteral("relatorioAbastecimento");

}  // namespace

// The report is laid out in code, once for each form. The form is passed as owner to the query,
// the source, the pipeline, the report and the fields, so none of them is deleted here.
TRelatorioAbastecimento::TRelatorioAbastecimento(TF_eDocCentro* form) : TComponent(form) {
    Name = kNomeRelatorio;
    // Rows travel from this query through the data source and the pipeline to the report's fields,
    // so each link is made before the next one that refers to it.
    Q_CTE_Viagem_Abastecimento = NovaConsulta(form, QStringLiteral("Q_CTE_Viagem_Abastecimento"), sqlAbastecimento());
    DS_CTE_Viagem_Abastecimento =
        framework::fonte(form, QStringLiteral("DS_CTE_Viagem_Abastecimento"), Q_CTE_Viagem_Abastecimento);
    ppDBViagemAbastecimento = new TppDBPipeline(form);
    ppDBViagemAbastecimento->Name = QStringLiteral("ppDBViagemAbastecimento");
    ppDBViagemAbastecimento->DataSource = DS_CTE_Viagem_Abastecimento;
    // Printing goes through this member, so whoever replaces it changes what
    // previewAbastecimentoViagem does with a report ready for the printer.
    enviarImpressora = [](TppReport& r) { r.Print(); };

    auto* r = new TppReport(form);
    ppRViagemAbastecimento = r;
    r->Name = QStringLiteral("ppRViagemAbastecimento");
    r->Title = QStringLiteral("Ordem de Abastecimento");
    // The page is half an upright A4 sheet, 297 / 2 = 148.5 mm high. The side margins leave 210 -
    // 16 = 194 mm of width, which is the right edge of the layout below, and the top and bottom
    // ones leave 148.5 - 12 = 136.5 mm of height.
    r->SetCustomPaper(210, 148.5);
    r->LeftMargin = r->RightMargin = 8;
    r->TopMargin = r->BottomMargin = 6;
    r->DataPipeline = ppDBViagemAbastecimento;
    // An empty query prints no page; previewAbastecimentoViagem also tests for that earlier, to be
    // able to tell the user.
    r->PrintIfEmpty = false;
    // The handlers hold a bare pointer to this component, so it has to live as long as the report;
    // both belong to the same form.
    r->BeforePrint = [this](report::Report*) { ppRViagemAbastecimentoBeforePrint(); };

    auto* banda = new TppDetailBand(r);
    banda->Name = QStringLiteral("ppDetailBand12");
    // The band takes 135.8 of the 136.5 mm available, so one order fills one page. Making it
    // higher than the printable area would break that fit.
    banda->Height = 135.8;
    banda->BeforePrint = [this](report::Band*, bool&) { ppDetailBand12BeforePrint(); };

    // Places a database field 5 mm high, and names it after its column. The control is returned so
    // that a caller can change its height or, for a column placed twice, its name.
    auto campo = [&](const char* nome, double left, double top, double width, int tamanho = 9, bool negrito = false) {
        auto* t = novo<TppDBText>(form, banda, "", left, top, width, 5);
        t->Name = QStringLiteral("ppDB") + QString::fromLatin1(nome);
        t->DataPipeline = ppDBViagemAbastecimento;
        t->DataField = QString::fromLatin1(nome);
        t->Font.setPointSize(tamanho);
        t->Font.setBold(negrito);
        return t;
    };
    // The counter is shared with the lambda by reference and gives the labels running names,
    // ppLabelAbastecimento1, ppLabelAbastecimento2 and so on. Adding a label in the middle
    // therefore renames those after it.
    int rotulos = 0;
    auto rotulo = [&](const QString& texto, double left, double top, double width, int tamanho = 9,
                      bool negrito = true) {
        auto* l = novo<TppLabel>(form, banda, "", left, top, width, 5);
        l->Name = QStringLiteral("ppLabelAbastecimento%1").arg(++rotulos);
        l->Caption = texto;
        l->Font.setPointSize(tamanho);
        l->Font.setBold(negrito);
        return l;
    };

    // The issuer's block beside the logo.
    ppImage1 = novo<TppImage>(form, banda, "ppImage1", 0, 0, 36, 18);
    // The logo is fitted to the 36 by 18 mm box whatever its own size, so it cannot run into the
    // issuer's text that starts at 40 mm.
    ppImage1->Stretch = true;
    campo("NOME_EMITENTE", 40, 0, 154, 11, true);
    campo("P_CNPJ_INSCRICAO_EMITENTE", 40, 6, 154, 8);
    campo("P_ENDERECO_EMITENTE", 40, 11, 154, 8);
    campo("P_FONE_EMITENTE", 40, 16, 154, 8);

    auto* titulo = rotulo(QStringLiteral("ORDEM DE ABASTECIMENTO"), 0, 26, 140, 13);
    titulo->Height = 7;
    rotulo(QStringLiteral("Nº"), 150, 26, 10, 13);
    campo("CODIGO_ORDEM_ABASTECIMENTO", 160, 26, 34, 13, true)->Height = 7;

    // Left edge of the values. The labels are x - 2 = 38 mm wide, which keeps a gap of 2 mm, and
    // the values are 154 mm wide and end at 194, the printable edge.
    const double x = 40;
    // Each line pairs a caption with the column of the query that fills it, and the order here is
    // the order on paper. The captions are read as UTF-8 because of their accents, the column
    // names as Latin-1.
    const struct {
        const char* texto;
        const char* campo;
    } linhas[] = {
        {"DATA:", "DATA"},
        {"POSTO:", "NOME_FORNECEDOR"},
        {"LOCAL:", "CIDADE_UF_FORNECEDOR"},
        {"PLACAS:", "PLACA"},
        {"MOTORISTA:", "DESC_NOME_MOTORISTA"},
        {"CPF:", "DESC_CPF_MOTORISTA"},
        {"QUANTIDADE:", "QUANTIDADE"},
        {"COMBUSTÍVEL:", "COMBUSTIVEL"},
    };
    // The height runs down the page from here: eight lines of 7.5 mm bring it from 38 to 98, where
    // the observation label goes, and the 20 mm added after it put the signatures at 118. A
    // further line in the table pushes all of these down, and the divider at 134 stays where it
    // is.
    double y = 38;
    for (const auto& l : linhas) {
        rotulo(QString::fromUtf8(l.texto), 0, y, x - 2);
        campo(l.campo, x, y, 154);
        y += 7.5;
    }
    rotulo(QStringLiteral("Observação:"), 0, y, x - 2);
    // No field is bound to the observation, so these 20 mm stay blank on the paper.
    y += 20;

    // The driver's and the manager's signatures.
    auto* assinaturaMotorista = novo<TppLine>(form, banda, "ppLinhaMotorista", 4, y, 84, 1);
    assinaturaMotorista->Kind = report::ShapeKind::TopLine;
    auto* assinaturaGerente = novo<TppLine>(form, banda, "ppLinhaGerente", 106, y, 84, 1);
    assinaturaGerente->Kind = report::ShapeKind::TopLine;
    // The driver's name and CPF are already placed in the table above. The second copies get names
    // of their own, since campo() would leave two controls with the same one.
    campo("DESC_NOME_MOTORISTA", 4, y + 1, 84, 8)->Name = QStringLiteral("ppDBAssinaturaMotorista");
    // Starts at 123.5 mm and ends at 128.5, still clear of the divider at 134.
    campo("DESC_CPF_MOTORISTA", 4, y + 5.5, 84, 8)->Name = QStringLiteral("ppDBAssinaturaCpf");
    campo("NOME_GERENTE", 106, y + 1, 84, 8);

    // The divider sits at a fixed height near the foot of the band, not below the running y.
    // ppDetailBand12BeforePrint decides for each order whether it shows.
    ppLinhaDivisoria = novo<TppLine>(form, banda, "ppLinhaDivisoria", 0, 134, 194, 1);
    ppLinhaDivisoria->Kind = report::ShapeKind::TopLine;
}

// Loads the logo at the first print and keeps it for later ones, with the image's Tag as the mark
// that loading was tried. A hidden image is left alone and its Tag stays 0, so the logo can still
// be loaded once the image is made visible.
void TRelatorioAbastecimento::ppRViagemAbastecimentoBeforePrint() {
    if (!ppImage1->Visible || ppImage1->Tag != 0)
        return;
    // The mark is set before the attempt, so a logo that fails to load is not tried again at every
    // print of this report.
    ppImage1->Tag = 1;
    try {
        // The pixmap handed back belongs to this method and is freed on leaving; the image keeps
        // its own copy through toImage(). A null result leaves the image empty.
        std::unique_ptr<QPixmap> logo(LogotipoEmpresa());
        if (logo)
            ppImage1->Image = logo->toImage();
    } catch (const Exception&) {
        // The report prints without the logo.
    }
}

// Shows the divider on odd rows only. With three orders PAG_PAR_IMPAR is 1, 0, 1, so the first and
// third carry the line and the second does not. If the column is not found the line is hidden.
void TRelatorioAbastecimento::ppDetailBand12BeforePrint() {
    TField* f = Q_CTE_Viagem_Abastecimento->FindField(QStringLiteral("PAG_PAR_IMPAR"));
    ppLinhaDivisoria->Visible = f && f->AsInteger() == 1;
}

// Hands out the form's single report, built at the first request. The cast also covers the search
// that finds nothing, as a null pointer gives null again.
TRelatorioAbastecimento& TPaginaCTe::relatorioAbastecimento() {
    if (auto* r = dynamic_cast<TRelatorioAbastecimento*>(f->FindComponent(kNomeRelatorio)))
        return *r;
    // The reference is not to be deleted by the caller, because the new component belongs to the
    // form.
    return *new TRelatorioAbastecimento(f);
}

// Writes the selected CT-e under key 5, runs the orders' query on them, and prints directly or
// shows the preview as p_imprimir asks.
void TPaginaCTe::previewAbastecimentoViagem(bool p_imprimir) {
    // Key 5 is emptied first, or the orders of an earlier selection would come out with these.
    LimpaClausulaIn(5);
    try {
        TQuery* selecao = f->selecionarCTe();
        for (selecao->First(); !selecao->Eof(); selecao->Next())
            InsereClausulaIn(5, selecao->FieldByName(QStringLiteral("ID_CTE"))->AsFloat());
    } catch (const EAbort&) {
        // An abort has to leave the method, so it is caught ahead of the general handler, which
        // would swallow it and go on to the report.
        throw;
    } catch (const Exception&) {
        // The report lists what was collected.
    }
    TRelatorioAbastecimento& r = relatorioAbastecimento();
    // The report is kept between calls and its query may still be open with the rows of the last
    // run; closing it makes Open read the new key 5.
    r.Q_CTE_Viagem_Abastecimento->Close();
    r.Q_CTE_Viagem_Abastecimento->Open();
    // Reached also when no CT-e was collected, since an empty key 5 matches no order.
    if (r.Q_CTE_Viagem_Abastecimento->IsEmpty()) {
        avisar(QStringLiteral("Não foi Encontrado Dados para a Impressão!"));
        return;
    }
    TppReport* relatorio = r.ppRViagemAbastecimento;
    if (p_imprimir) {
        // The device is set in both branches because the same report object serves both, and would
        // otherwise keep the choice of the call before.
        relatorio->DeviceType = QStringLiteral("Printer");
        relatorio->ShowPrintDialog = false;
        r.enviarImpressora(*relatorio);
        return;
    }
    relatorio->DeviceType = QStringLiteral("Screen");
    // The preview runs with the form's buttons disabled, and they are enabled again when it
    // returns or throws.
    f->comBotoesDesabilitados([&] { VisualizaRelatorio(*relatorio); });
}

// Works the dispatch list by calling its handlers in the order a user would: load, search by
// company and period, select, preview. Each step builds on the one before, so the order matters.
// The form is destroyed on return, also when one of the steps throws.
void imprimirRomaneioCarregamento(TComponent* owner, int empresa, const QString& de, const QString& ate) {
    std::unique_ptr<TF_Rel_Expedicao> lista(new TF_Rel_Expedicao(owner));
    lista->carregaFShow(nullptr);
    lista->executaPesquisa(nullptr, empresa, de, ate);
    lista->b_selecionaClick(nullptr);
    lista->B_Visualiza->Click();
}

// ---------------------------------------------------------------------------------------------
// Checks of the receivable titles.

bool TPaginaCTe::existeTituloCTeRecebido(double id_cte) {
    // One title of the CT-e with any amount received is enough for true; a CT-e without titles
    // gives false.
    auto q = NovaConsulta({
        QStringLiteral("select count(*) from KEVRA_FIS.CTE_TITULO_RECEBER T"),
        QStringLiteral(" where T.ID_CTE = :id_cte"),
        QStringLiteral("   and KEVRA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(T.SEQUENCIAL_TITULO_RECEBER) > 0"),
    });
    q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
    q->Open();
    // A count without grouping returns one row even when nothing matches, so the first field can
    // be read without testing for an empty query.
    return q->Fields().first()->AsInteger() > 0;
}

namespace {

// The receivable titles of the output notes under key 9 that meet the condition.
int titulosNotasChave9(const QString& condicao) {
    // The caller must have filled key 9 before this runs. The condition is pasted into the
    // statement as it is, not bound, so it has to be fixed SQL text that uses the alias T. A title
    // related to two of the notes is counted twice, which does no harm while the callers only
    // compare the result with zero.
    auto q = NovaConsulta({
        QStringLiteral("select count(*) from KEVRA_FIN.TITULO_RECEBER T"),
        QStringLiteral("  join KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER R"),
        QStringLiteral("    on R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral(
            " where R.SEQUENCIAL_NOTA_SAIDA in (select K.NUMERO from KEVRA.CLAUSULA_IN K where K.CHAVE = 9)"),
        QStringLiteral("   and ") + condicao,
    });
    q->Open();
    return q->Fields().first()->AsInteger();
}

}  // namespace

// Looks for titles still without a settlement date and answers true when there are none. Notes
// that have no title at all therefore also give true.
bool TPaginaNFe::titulosReceberBaixados() {
    return titulosNotasChave9(QStringLiteral("T.DATA_BAIXA is null")) == 0;
}

// True as soon as one title has no row in the slip table. Notes without titles give false, and
// then perguntarBoletosPendentes asks nothing.
bool TPaginaNFe::existemTitulosSemBoleto() {
    return titulosNotasChave9(QStringLiteral("not exists (select 1 from KEVRA_FIN.TITULO_RECEBER_BOLETO B where "
                                             "B.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER)")) > 0;
}

// The result tells whether to go on and resposta tells how, so the caller needs both: Yes and No
// both return true, and only Cancel returns false. With no slip missing, the answer is Yes and no
// dialog appears.
bool TPaginaNFe::perguntarBoletosPendentes(int& resposta) {
    resposta = mrYes;
    if (!existemTitulosSemBoleto())
        return true;
    // A question that cannot be shown makes no slip: its failure goes to the caller.
    std::unique_ptr<TF_eDoc_MensagemBoleto> pergunta(new TF_eDoc_MensagemBoleto(f));
    pergunta->ShowModal();
    // A dialog left without one of its buttons makes nothing, as its Cancel.
    resposta = pergunta->RespostaTela == mrNo ? mrNo : pergunta->RespostaTela == mrYes ? mrYes : mrCancel;
    return resposta != mrCancel;
}
