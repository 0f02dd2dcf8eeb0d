// What the CT-e pages show besides the DACTE: the conference report of the CT-e that are not yet
// valid documents (key 5, or key 25 for the paper ones), and the manifests of a romaneio or a trip,
// which the manifest page lists instead of the handed-over ones.

#include "edoc/common/EdocApoio.h"
#include "edoc/common/U_eDocCentro.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/common/U_eDocPaginaNFe_Relatorios.h"
#include "edoc/dialogs/ItensRelatorio.h"
#include "framework/FormParts.h"
#include "framework/RelatorioItens.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/report/Picture.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "shared/U_KEVRA.h"

using relatorio::novo;

namespace {

// The ids are not passed in: they are read from KEVRA.CLAUSULA_IN, so the rows must be there under
// the right key before the query opens, or the report has nothing to print. With :manual at 1 the
// DECODE picks key 25; any other value, null included, falls to key 5. The aliases are the field
// names used by the report's texts and by AfterOpen, so a renamed one has to change there too.
QStringList sqlDacteConferencia() {
    return {
        QStringLiteral("select C.ID_CTE, C.SERIE, C.NUMERO_DOCUMENTO, C.DATA_EMISSAO, C.CHAVE_ACESSO,"),
        QStringLiteral("       C.EMITENTE_RAZAO_SOCIAL, C.REMETENTE_RAZAO_SOCIAL, C.DESTINATARIO_RAZAO_SOCIAL,"),
        QStringLiteral("       C.TOMADOR_RAZAO_SOCIAL, C.PRODUTO_PREDOMINANTE, C.CFOP, C.NATUREZA_OPERACAO,"),
        QStringLiteral("       C.ICMS_BASE_CALCULO, C.ICMS_ALIQUOTA, C.ICMS_REDUCAO_BASE ICMS_ALIQUOTA_REDUCAO,"),
        QStringLiteral(
            "       C.ICMS_VALOR, C.VALOR_TOTAL_CARGA, C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_PREST_SERVICO_TOTAL,"),
        // The amount to receive is the service's total unless the CT-e has its own.
        QStringLiteral("       NVL(C.VALOR_PRESTACAO_SERVICO_RECEBER, C.VALOR_PRESTACAO_SERVICO_TOTAL) "
                       "VALOR_PRESTACAO_SERV_RECEBER,"),
        QStringLiteral("       C.CTESUB_VALOR CTESUB_VALOR_DOCUMENTO,"),
        QStringLiteral("       SUBSTR(KEVRA_FIS.PKG_CTE.DESCRICAO_SITUACAO(C.SITUACAO), 1, 100) DESCRICAO_SITUACAO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE in (select K.NUMERO from KEVRA.CLAUSULA_IN K"),
        QStringLiteral("                     where K.CHAVE = DECODE(:manual, 1, 25, 5))"),
        QStringLiteral(" order by C.NUMERO_DOCUMENTO"),
    };
}

// The CT-e's documents: an NF-e by its key and the number the key carries, another by series
// and number, with what it is and the CNPJ of the place the cargo is picked up.
QStringList sqlDocDacte() {
    // DECODE treats a null key as equal to NULL, which is how documents without an NF-e are told
    // apart. In a key, positions 26 to 34 hold the invoice number, and TO_NUMBER drops its zeros:
    // 000001234 prints as NF 1234. Without a key, model 01, series 1, number 57 gives the
    // DESCRICAO "NF 1/57". The outer join keeps the documents of a CT-e that has no pickup entity.
    return {
        QStringLiteral("select DECODE(D.NFE_CHAVE_ACESSO, NULL, D.SERIE || '/' || D.NUMERO,"),
        QStringLiteral("              'CHAVE: ' || D.NFE_CHAVE_ACESSO || ' NF ' || "
                       "TO_NUMBER(SUBSTR(D.NFE_CHAVE_ACESSO, 26, 9))) DOCUMENTO,"),
        QStringLiteral("       D.NFE_CHAVE_ACESSO,"),
        QStringLiteral("       DECODE(D.MODELO, '01', 'NF', '04', 'NF PRODUTOR', NVL(D.DESCRICAO_OUTROS, 'OUTROS')) || "
                       "' ' || D.SERIE || '/' || D.NUMERO DESCRICAO,"),
        QStringLiteral("       KEVRA.SO_NUMERO(R.CPF_CNPJ) CNPJ_RETIRADA,"),
        QStringLiteral("       D.ID_CTE_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE_DOCUMENTO D, KEVRA_FIS.CTE C, KEVRA_VEN.ENTIDADE R"),
        QStringLiteral(" where D.ID_CTE = :ID_CTE and C.ID_CTE = D.ID_CTE"),
        QStringLiteral("   and R.ID_ENTIDADE(+) = C.RETIRADA_ID_ENTIDADE"),
        QStringLiteral(" order by D.ID_CTE_DOCUMENTO"),
    };
}

// The service components with their values, then the cargo quantities.
QStringList sqlServicoDacte() {
    // The column names come from the first select, so a cargo's TIPO_MEDIDA arrives as DESCRICAO
    // and its QUANTIDADE as VALOR. The constant ORDEM keeps cargo below the components, whatever
    // the descriptions sort to. It has to be "union all": a plain union would merge two components
    // with equal description and value into one line.
    return {
        QStringLiteral("select 1 ORDEM, M.DESCRICAO, S.VALOR"),
        QStringLiteral("  from KEVRA_FIS.CTE_SERVICO_COMPONENTE S, KEVRA_MAT.MATERIAL M"),
        QStringLiteral(" where M.CODIGO_MATERIAL = S.CODIGO_MATERIAL and S.ID_CTE = :ID_CTE"),
        QStringLiteral("union all"),
        QStringLiteral("select 2 ORDEM, G.TIPO_MEDIDA, G.QUANTIDADE"),
        QStringLiteral("  from KEVRA_FIS.CTE_CARGA G"),
        QStringLiteral(" where G.ID_CTE = :ID_CTE"),
        QStringLiteral(" order by 1, 2"),
    };
}

// The CT-e's vehicles: kind, wheel type, plate, state and the owner's RNTRC (the carrier's for
// its own vehicles).
QStringList sqlDacteTransportador() {
    // A vehicle with no wheel type, or with 00, counts as a trailer (REBOQUE); any other wheel
    // type makes it a TRAÇÃO. Only OUTRO_PROPRIETARIO = 1 takes the owner's RNTRC; null or any
    // other value takes the one stored on the CT-e. The outer join keeps vehicles that have no
    // owner record.
    return {
        QStringLiteral("select DECODE(NVL(Q.TIPO_RODADO, '00'), '00', 'REBOQUE', 'TRAÇÃO') TIPO_VEICULO,"),
        QStringLiteral("       Q.TIPO_RODADO, Q.NUMERO_PLACA, Q.UF,"),
        QStringLiteral("       DECODE(Q.OUTRO_PROPRIETARIO, 1, P.RNTRC, C.MRODO_RNTRC) RNTRC"),
        QStringLiteral(
            "  from KEVRA_FIS.CTE_VEICULO V, KEVRA_FRO.EQUIPAMENTO Q, KEVRA_FRO.PROPRIETARIO P, KEVRA_FIS.CTE C"),
        QStringLiteral(
            " where Q.CODIGO_EQUIPAMENTO = V.CODIGO_EQUIPAMENTO and P.ID_PROPRIETARIO(+) = Q.ID_PROPRIETARIO"),
        QStringLiteral("   and C.ID_CTE = V.ID_CTE and V.ID_CTE = :ID_CTE"),
        QStringLiteral(" order by V.ID_CTE_VEICULO"),
    };
}

TppDBPipeline* pipelineDacte(TComponent* dono, const QString& nome, TQuery* consulta) {
    auto* p = new TppDBPipeline(dono);
    p->Name = nome;
    p->DataSource = framework::fonte(dono, QStringLiteral("DS_") + consulta->Name, consulta);
    // The pipeline must not open the query by itself: ppDetailBand4BeforePrint does that, once it
    // has the id of the CT-e being printed.
    p->OpenDataSource = false;
    return p;
}

// A romaneio's manifests (romaneio 0: none) and those that carry a CT-e of the trip.
// The released manifests of a load (of its master load when it has one) or of a trip.
const char* const kRomaneioOuViagem =
    " where m.SITUACAO_FECHAMENTO = 'F'"
    "   and ((:sequencial_romaneio <> 0 and m.SEQUENCIAL_ROMANEIO = NVL((select r.SEQUENCIAL_ROMANEIO_MESTRE"
    "          from kevra_ven.romaneio r where r.SEQUENCIAL_ROMANEIO = :sequencial_romaneio), :sequencial_romaneio))"
    "    or m.ID_MDFE in (select d.ID_MDFE from kevra_fis.mdfe_documento d, kevra_fis.cte_viagem_pedido vp"
    "                      where vp.ID_CTE = d.ID_CTE and vp.ID_CTE_VIAGEM = :id_cte_viagem))";

}  // namespace

// The page label counts the headers printed since the preview began.
void TPaginaCTe::ppHeaderBand1BeforePrint(report::Label* pagina) {
    // The company logo goes into the image once (its tag marks it loaded).
    TRelatoriosNFe::carregarLogotipo(ppImageDacte);
    // Both reports' header bands call this method, so they add to the same counter. It only counts
    // up here; a new preview has to start with it back at zero. The 1 in the caption is fixed: the
    // third header printed shows "1/3".
    ++paginasDacte;
    if (pagina)
        pagina->Caption = QStringLiteral("1/%1").arg(paginasDacte);
}

// Runs for each document line and reads the row Q_DocDacte stands on. The key text lies over the
// other two columns, starting at the same left edge, so the two sets must never be visible
// together. All three are set on every line, because the same items are used again for the next
// document.
void TPaginaCTe::ppDetailBand6BeforePrint(report::Item* descricao, report::Item* retirada, report::Item* chave) {
    const bool semChave = Q_DocDacte->FieldByName(QStringLiteral("NFE_CHAVE_ACESSO"))->IsNull();
    descricao->Visible = semChave;
    retirada->Visible = semChave;
    chave->Visible = !semChave;
}

// The paper report has an image of its own. Its header band goes through ppHeaderBand1BeforePrint,
// which fills only ppImageDacte, so without this step the paper report's header would not get its
// logo.
void TPaginaCTe::ppRCTBeforePrint() {
    TRelatoriosNFe::carregarLogotipo(ppImage4);
}

// Ties the three lists to the CT-e about to print. The queries have no link to Q_DacteConferencia
// other than this, so without it the sub-reports would not follow from one CT-e to the next. Both
// reports share these queries.
void TPaginaCTe::ppDetailBand4BeforePrint() {
    const QVariant id = Q_DacteConferencia->FieldByName(QStringLiteral("ID_CTE"))->Value();
    for (TQuery* q : {Q_DocDacte, Q_ServicoDacte, Q_DacteTransportador}) {
        // The rows of the previous CT-e are let go before the new id is bound, and the query then
        // runs again for that id.
        q->Close();
        q->ParamByName(QStringLiteral("ID_CTE"))->SetValue(id);
        q->Open();
    }
}

namespace {

// The names of one of the two conference reports (the CT-e's, the paper CT's).
struct NomesConferenciaCTe {
    // The fields are filled by position in criarConferenciaCTe, so their order here must match the
    // lists there.
    const char* relatorio;
    // The report's own title; the text printed in the header is cabecalhoTexto.
    const char* titulo;
    const char* cabecalhoTexto;
    const char* cabecalho;
    const char* imagem;
    const char* pagina;
    const char* detalhe;
    // Names the detail band of the documents list only; the other lists build theirs from the list
    // name and the suffix.
    const char* detalheDocumentos;
    // Added to the names of the parts that both reports have, as they share one form as owner. It
    // is empty for the first report and RCT for the second: ppLabelDacte1 and ppLabelDacteRCT1.
    const char* sufixo;
};

// One conference report over Q_DacteConferencia: the header with the company logo, the title
// and the page label, and per CT-e its data, documents, service components with cargo, and
// vehicles (the detail band reopens them).
TppReport* montarConferenciaCTe(TF_eDocCentro* form, TPaginaCTe* p, const NomesConferenciaCTe& n,
                                report::Picture*& imagem, report::Label*& pagina) {
    // The queries and the main pipeline in p must exist by now, since their pointers are copied
    // into the report's parts while it is built.
    auto* r = new TppReport(form);
    r->Name = QLatin1String(n.relatorio);
    r->Title = QString::fromUtf8(n.titulo);
    r->SetPaper(report::PaperSize::A4);
    // Both reports read the same pipeline. Which CT-e come out depends on the value of :manual
    // when the query was opened, not on the report chosen.
    r->DataPipeline = p->ppDBDacteConferencia;
    auto* cabecalho = new TppHeaderBand(r);
    cabecalho->Name = QLatin1String(n.cabecalho);
    cabecalho->Height = 14;
    // This sets the caller's pointer, as imagem is a reference; the print events later find the
    // image through the page's member.
    imagem = novo<TppImage>(form, cabecalho, n.imagem, 0, 0, 24, 12);
    imagem->Stretch = true;
    imagem->Proportional = true;
    pagina = novo<TppLabel>(form, cabecalho, n.pagina, 170, 0, 20, 5);
    pagina->Alignment = Qt::AlignRight;
    // The event needs a copy of the pointer. pagina is a reference, and for the paper report it
    // refers to a local variable of criarConferenciaCTe, which is gone by the time anything
    // prints.
    report::Label* rotuloPagina = pagina;
    cabecalho->BeforePrint = [p, rotuloPagina](report::Band*, bool&) { p->ppHeaderBand1BeforePrint(rotuloPagina); };
    // Fills the space between the logo, which ends at 24, and the page label, which starts at 170
    // (25 + 145).
    auto* titulo = novo<TppLabel>(form, cabecalho, "", 25, 0, 145, 7);
    titulo->Name = QStringLiteral("ppLabelTitulo") + QLatin1String(n.sufixo);
    titulo->Caption = QString::fromUtf8(n.cabecalhoTexto);
    titulo->Font.setPointSize(11);
    titulo->Font.setBold(true);
    titulo->Alignment = Qt::AlignHCenter;
    auto* detalhe = new TppDetailBand(r);
    detalhe->Name = QLatin1String(n.detalhe);
    detalhe->Height = 38;
    struct Campo {
        const char* rotulo;
        const char* campo;
        double left, top, width;
    };
    // Rows are 6 apart: the value starts 2.5 below its label and is 3.5 high, so it ends where the
    // next row begins. The last row, at 30, ends at 36, right on the separating line; another row
    // would mean moving the line, the lists and the band height.
    const Campo campos[] = {
        {"CT-e", "NUMERO_DOCUMENTO", 0, 0, 30},
        {"Série", "SERIE", 45, 0, 15},
        {"Emissão", "DATA_EMISSAO", 75, 0, 40},
        {"Situação", "DESCRICAO_SITUACAO", 130, 0, 60},
        {"Chave", "CHAVE_ACESSO", 0, 6, 120},
        {"Emitente", "EMITENTE_RAZAO_SOCIAL", 0, 12, 95},
        {"Tomador", "TOMADOR_RAZAO_SOCIAL", 95, 12, 95},
        {"Remetente", "REMETENTE_RAZAO_SOCIAL", 0, 18, 95},
        {"Destinatário", "DESTINATARIO_RAZAO_SOCIAL", 95, 18, 95},
        {"Produto", "PRODUTO_PREDOMINANTE", 0, 24, 95},
        {"Valor Carga", "VALOR_TOTAL_CARGA", 95, 24, 45},
        {"Valor Serviço", "VALOR_PREST_SERVICO_TOTAL", 145, 24, 45},
        {"Base ICMS", "ICMS_BASE_CALCULO", 0, 30, 45},
        {"Alíquota", "ICMS_ALIQUOTA", 50, 30, 30},
        {"Valor ICMS", "ICMS_VALOR", 95, 30, 45},
    };
    int k = 0;
    for (const Campo& c : campos) {
        // Numbering starts at 1 and follows the order of the table above, so inserting a field
        // renames the items after it.
        ++k;
        auto* l = novo<TppLabel>(form, detalhe, "", c.left, c.top, 22, 3);
        l->Name = QStringLiteral("ppLabelDacte%1%2").arg(QLatin1String(n.sufixo)).arg(k);
        l->Caption = QString::fromUtf8(c.rotulo);
        l->Font.setPointSize(6);
        auto* t = novo<TppDBText>(form, detalhe, "", c.left, c.top + 2.5, c.width, 3.5);
        t->Name = QStringLiteral("ppDBTextDacte%1%2").arg(QLatin1String(n.sufixo)).arg(k);
        t->DataPipeline = p->ppDBDacteConferencia;
        t->DataField = QString::fromLatin1(c.campo);
        t->Font.setPointSize(8);
    }
    // The lists sit inside this band, so their queries have to be reopened before the band prints.
    detalhe->BeforePrint = [p](report::Band*, bool&) { p->ppDetailBand4BeforePrint(); };
    using namespace itensrelatorio;
    struct Coluna {
        const char* titulo;
        const char* campo;
        double left, width;
    };
    // The query pointer also serves as the mark of the documents list, which is compared with
    // Q_DocDacte further down for its band name and its key text.
    const struct {
        const char* nome;
        const char* titulo;
        TQuery* consulta;
        QList<Coluna> colunas;
    } listas[] = {
        {"DocDacte",
         "Documentos",
         p->Q_DocDacte,
         {{"Documento", "DESCRICAO", 0, 110}, {"CNPJ Retirada", "CNPJ_RETIRADA", 110, 40}}},
        {"ServicoDacte",
         "Componentes do serviço e carga",
         p->Q_ServicoDacte,
         {{"Descrição", "DESCRICAO", 0, 80}, {"Valor / Quantidade", "VALOR", 80, 40}}},
        {"Transportador",
         "Veículos",
         p->Q_DacteTransportador,
         {{"Tipo", "TIPO_VEICULO", 0, 30},
          {"Rodado", "TIPO_RODADO", 30, 20},
          {"Placa", "NUMERO_PLACA", 50, 30},
          {"UF", "UF", 80, 15},
          {"RNTRC", "RNTRC", 95, 30}}},
    };
    // Just below the separating line, which starts at 36 and is 1 high. All three lists are given
    // this same top.
    const double topo = 37;
    for (const auto& l : listas) {
        const QString nome = QLatin1String(l.nome) + QLatin1String(n.sufixo);
        // Each report gets its own pipelines over the shared queries, told apart by the suffix:
        // ppDocDacte and ppDocDacteRCT.
        TppDBPipeline* pipeline = pipelineDacte(form, QStringLiteral("pp") + nome, l.consulta);
        report::Report* sub = subRelatorio(r, detalhe, "", pipeline, topo, 190);
        sub->Name = QStringLiteral("ppSubReport") + nome;
        auto* cab = banda<TppTitleBand>(sub, "", 8);
        cab->Name = QStringLiteral("ppTitleBand") + nome;
        auto* linha = banda<TppDetailBand>(sub, "", 4);
        linha->Name =
            l.consulta == p->Q_DocDacte ? QLatin1String(n.detalheDocumentos) : QStringLiteral("ppDetailBand") + nome;
        texto(r, cab, "", QString::fromUtf8(l.titulo), 0, 0, 190, 7, true)->Name = QStringLiteral("ppLabel") + nome;
        int i = 0;
        QList<report::Item*> campos;
        for (const Coluna& c : l.colunas) {
            texto(r, cab, "", QString::fromUtf8(c.titulo), c.left, 3.5, c.width, 6, true)->Name =
                QStringLiteral("ppLabel%1%2").arg(nome).arg(i);
            // Kept in column order, as the documents list picks its items by index below.
            campos << campo(r, linha, pipeline, "", c.campo, c.left, 0, c.width, 7);
            campos.last()->Name = QStringLiteral("ppDBText%1%2").arg(nome).arg(i);
            ++i;
        }
        // A document with an NF-e key shows the key alone in place of the other columns.
        if (l.consulta == p->Q_DocDacte) {
            // The indexes rely on DESCRICAO and CNPJ_RETIRADA being the first two columns of the
            // documents list. A third column there would stay visible under the key unless it is
            // hidden as well.
            report::Item* descricao = campos.at(0);
            report::Item* retirada = campos.at(1);
            report::Item* chave = campo(r, linha, pipeline, "", "DOCUMENTO", 0, 0, 190, 7);
            chave->Name = QStringLiteral("ppDBTextChave") + nome;
            linha->BeforePrint = [p, descricao, retirada, chave](report::Band*, bool&) {
                p->ppDetailBand6BeforePrint(descricao, retirada, chave);
            };
        }
    }
    novo<TppLine>(form, detalhe, "", 0, 36, 190, 1)->Name = QStringLiteral("ppLineDacte") + QLatin1String(n.sufixo);
    return r;
}

}  // namespace

// The order matters: the queries and the main pipeline come first, then the two reports that point
// to them. The manifest page must already exist with the SQL of its Q_MDFe filled in, because the
// last query is built from it.
void criarConferenciaCTe(TF_eDocCentro* form, TPaginaCTe* p) {
    p->Q_DacteConferencia = NovaConsulta(form, QStringLiteral("Q_DacteConferencia"), sqlDacteConferencia());
    p->Q_DacteConferencia->AfterOpen = [](TDataSet* d) {
        // A column missing from the result is skipped without an error, so a renamed alias would
        // show only as an unformatted number. With this format 1234.5 prints with a thousands
        // separator and two decimals.
        for (const char* campo :
             {"ICMS_BASE_CALCULO", "ICMS_ALIQUOTA", "ICMS_ALIQUOTA_REDUCAO", "ICMS_VALOR", "VALOR_TOTAL_CARGA",
              "CTESUB_VALOR_DOCUMENTO", "VALOR_PRESTACAO_SERV_RECEBER", "VALOR_PREST_SERVICO_TOTAL"})
            if (TField* f = d->FindField(QString::fromLatin1(campo)))
                f->DisplayFormat = QStringLiteral("#,0.00");
    };
    p->DS_DacteConferencia = framework::fonte(form, QStringLiteral("DS_DacteConferencia"), p->Q_DacteConferencia);
    p->ppDBDacteConferencia = new TppDBPipeline(form);
    p->ppDBDacteConferencia->Name = QStringLiteral("ppDBDacteConferencia");
    p->ppDBDacteConferencia->DataSource = p->DS_DacteConferencia;
    // The query has to be opened from outside the pipeline, after :manual is set.
    p->ppDBDacteConferencia->OpenDataSource = false;
    // The CT-e's documents, its service components and cargo, and its vehicles, below its data.
    p->Q_DocDacte = NovaConsulta(form, QStringLiteral("Q_DocDacte"), sqlDocDacte());
    p->Q_ServicoDacte = NovaConsulta(form, QStringLiteral("Q_ServicoDacte"), sqlServicoDacte());
    p->Q_ServicoDacte->AfterOpen = [](TDataSet* d) {
        // Cargo quantities share this column with the component values, so they print with two
        // decimals too.
        if (TField* f = d->FindField(QStringLiteral("VALOR")))
            f->DisplayFormat = QStringLiteral("#,0.00");
    };
    p->Q_DacteTransportador = NovaConsulta(form, QStringLiteral("Q_DacteTransportador"), sqlDacteTransportador());
    p->DacteConferencia =
        montarConferenciaCTe(form, p,
                             {"DacteConferencia", "DACTE - Documento para Conferência",
                              "DACTE - Documento sem valor fiscal, somente para Conferência", "ppHeaderBand1",
                              "ppImageDacte", "ppLabelPagina", "ppDetailBand4", "ppDetailBand6", ""},
                             p->ppImageDacte, p->ppLabelPagina);
    // The paper CT, handed over under key 25, in a report of its own.
    report::Label* paginaRCT = nullptr;
    p->ppRCT = montarConferenciaCTe(
        form, p,
        {"ppRCT", "CT - Documento para Conferência", "CT - Conhecimento de Transporte, somente para Conferência",
         "ppHeaderBand7", "ppImage4", "ppLabelPaginaRCT", "ppDetailBand15", "ppDetailBand16", "RCT"},
        p->ppImage4, paginaRCT);
    p->ppRCT->BeforePrint = [p](report::Report*) { p->ppRCTBeforePrint(); };

    // The condition needs the table under the alias m. Load 120 with master 100 finds the
    // manifests of load 100; without a master it finds its own. A romaneio of 0 turns that half
    // off and leaves only the trip's. If both parameters are given, manifests matching either one
    // come back, and the closing status F applies to both halves.
    p->Q_VerificaFatVia_MDFe = NovaConsulta(
        form, QStringLiteral("Q_VerificaFatVia_MDFe"),
        {QStringLiteral("select m.ID_MDFE from kevra_fis.mdfe m"), QString::fromLatin1(kRomaneioOuViagem)});
    // The manifest list's own columns, over the romaneio's or the trip's manifests.
    QStringList sql;
    // Copies the list's select up to and including its from line, leaving out the conditions and
    // order that follow. That from must begin a line of its own and give the view the alias m, or
    // the where and order added below would not fit. Joins placed on later lines would be lost.
    for (const QString& linha : form->paginaMDFe->Q_MDFe->SQL) {
        sql << linha;
        if (linha.trimmed().startsWith(QLatin1String("from kevra_fis.v_mdfe"), Qt::CaseInsensitive))
            break;
    }
    sql << QString::fromLatin1(kRomaneioOuViagem) << QStringLiteral(" order by m.NUMERO_MDFE");
    p->Q_MDFeRomaneioViagem = NovaConsulta(form, QStringLiteral("Q_MDFeRomaneioViagem"), sql);
}
