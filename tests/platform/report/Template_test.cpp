/*
 * Feeds JSON report templates to the report loader and checks the printed text, the refusal of
 * malformed templates and the limit on nesting depth. The fixture fills an in-memory table and
 * chains query, source and pipeline, and a test then passes the template to LoadTemplate along
 * with the pipelines it may refer to. The printing test goes the whole way: load, set the
 * BeforePrint handler, Prepare, write a PDF into a temporary directory and read its text back. The
 * refusal tests stop at LoadTemplate and compare the message of the Exception it raises.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "MemoryDatabase.h"
#include "PdfText.h"
#include "platform/report/ReportExport.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"

namespace {

// The inconsistency listing as a stored template: header texts set by the report's
// handler, a detail over a query, a count in the summary and a page footer.
const char* kTemplate = R"({
  "format": "kevra-report", "version": 1, "title": "Inconsistências Contábeis",
  "pipeline": "Q_Relatorio",
  "page": { "paper": "A4", "orientation": "portrait", "units": "mm",
            "margins": { "left": 6.35, "top": 6.35, "right": 6.35, "bottom": 19.05 } },
  "bands": [
    { "name": "ppHeaderBand1", "kind": "pageHeader", "height": 18, "items": [
        { "type": "label", "name": "pplbTitulo", "left": 0, "top": 0, "width": 197, "height": 7,
          "caption": "Inconsistências Contábeis", "alignment": "center", "font": { "size": 14, "bold": true } },
        { "type": "label", "name": "pplbEmpresa", "left": 0, "top": 8, "width": 120, "height": 5, "caption": "" },
        { "type": "label", "name": "pplbPeriodo", "left": 120, "top": 8, "width": 77, "height": 5, "caption": "",
          "alignment": "right" },
        { "type": "line", "name": "ppLine1", "left": 0, "top": 14, "width": 197, "height": 1 } ] },
    { "name": "ppDetailBand1", "kind": "detail", "height": 5, "autoStretch": true, "items": [
        { "type": "dbText", "name": "ppDBText1", "pipeline": "Q_Relatorio", "field": "DATA",
          "displayFormat": "dd/mm/yyyy", "left": 0, "top": 0, "width": 22, "height": 5 },
        { "type": "dbText", "name": "ppDBText2", "pipeline": "Q_Relatorio", "field": "DOCUMENTO",
          "left": 24, "top": 0, "width": 30, "height": 5 },
        { "type": "dbMemo", "name": "ppDBMemo1", "pipeline": "Q_Relatorio", "field": "DESCRICAO",
          "left": 56, "top": 0, "width": 141, "height": 5, "autoStretch": true } ] },
    { "name": "ppSummaryBand1", "kind": "summary", "height": 8, "items": [
        { "type": "calc", "name": "ppDBCalc1", "kind": "count", "displayFormat": "Total:,0",
          "left": 0, "top": 2, "width": 60, "height": 5 } ] },
    { "name": "ppFooterBand1", "kind": "pageFooter", "height": 8, "items": [
        { "type": "sysData", "name": "ppSystemVariable1", "kind": "pageNofM", "displayFormat": "Página %1 de %2",
          "left": 137, "top": 2, "width": 60, "height": 5, "alignment": "right" } ] }
  ]
})";

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second description is by far the longest, so it is the row that puts the autoStretch
        // memo of the detail band to work.
        mem.exec("CREATE TABLE INCONSISTENCIA (DATA DATE, DOCUMENTO VARCHAR2(20), DESCRICAO VARCHAR2(250));"
                 "INSERT INTO INCONSISTENCIA VALUES ('2026-12-01', 'NF 100', 'Conta contábil não informada');"
                 "INSERT INTO INCONSISTENCIA VALUES ('2026-12-02', 'NF 101', 'Histórico padrão inexistente para "
                 "o lançamento da nota fiscal de entrada, verifique o cadastro de históricos e a configuração da "
                 "operação fiscal antes de contabilizar novamente');"
                 "INSERT INTO INCONSISTENCIA VALUES ('2026-12-03', 'NF 102', 'Centro de custo bloqueado');");
        query.DatabaseName = "Data_Base";
        // The printing test expects the rows by ascending date, so the order is fixed here and not
        // left to the database.
        query.SQL << "SELECT DATA, DOCUMENTO, DESCRICAO FROM INCONSISTENCIA ORDER BY DATA";
        source.SetDataSet(&query);
        // The template refers to its data by this name, in the report's own "pipeline" and in the
        // data-bound items. With another name here LoadTemplate would refuse it with "pipeline não
        // encontrado".
        pipeline.Name = "Q_Relatorio";
        pipeline.DataSource = &source;
    }
    // Members are destroyed in reverse order, so the report goes first, then the pipeline, the
    // source, the query and last the database. Each object that was given a pointer to another is
    // gone before the one it points to.
    db::MemoryDatabase mem;
    TQuery query;
    TDataSource source;
    TppDBPipeline pipeline;
    TppReport rep;
    QTemporaryDir dir;
};

TEST_F(TemplateTest, LoadedLayoutPrintsItsTextInOrder)
{
    rep.LoadTemplate(kTemplate, {&pipeline});
    // Both captions are empty in the template, so their text can reach the PDF only through this
    // handler. It has to be set before Prepare is called.
    rep.BeforePrint = [](report::Report* sender) {
        sender->component<TppLabel>("pplbEmpresa")->Caption = "EMPRESA MODELO LTDA";
        sender->component<TppLabel>("pplbPeriodo")->Caption = "15/12/2026 a 15/12/2026";
    };
    EXPECT_NEAR(rep.LeftMargin, 6.35, 1e-9);
    EXPECT_NEAR(rep.BottomMargin, 19.05, 1e-9);
    const QString pdf = dir.filePath("inconsistencias.pdf");
    report::ReportExport::writePdf(rep.Prepare(), pdf);
    const QStringList pages = reporttest::pdfPages(pdf);
    // A fatal check, because pages[0] is read next.
    ASSERT_EQ(pages.size(), 1);
    // Runs of blanks and line breaks become one blank, which lets an expected piece span several
    // report items: "01/12/2026 NF 100 Conta contábil não informada" is two dbText items and a
    // memo.
    const QString text = pages[0].simplified();
    // The three rows counted through "Total:,0" give "Total:3", and the stored date 2026-12-01
    // printed through "dd/mm/yyyy" gives "01/12/2026".
    const QStringList inOrder = {"Inconsistências Contábeis", "EMPRESA MODELO LTDA", "15/12/2026 a 15/12/2026",
                                 "01/12/2026 NF 100 Conta contábil não informada", "02/12/2026 NF 101 Histórico padrão",
                                 "antes de contabilizar novamente", "03/12/2026 NF 102 Centro de custo bloqueado",
                                 "Total:3", "Página 1 de 1"};
    // Starting at -1 lets the first piece sit at index 0, while a piece that is not found also
    // yields -1 and so fails the strict comparison.
    int at = -1;
    for (const QString& piece : inOrder) {
        const int next = text.indexOf(piece);
        EXPECT_GT(next, at) << piece.toStdString() << "\n" << text.toStdString();
        // After a failure the furthest position is kept, so later pieces are still held to the
        // right order.
        at = std::max(at, next);
    }
}

TEST_F(TemplateTest, MalformedTemplatesAreRefusedWithTheirFault)
{
    // The fault is a UTF-8 fragment of the message, not the whole of it, so the wording around it
    // may change freely.
    struct Case {
        const char* json;
        const char* fault;
    };
    const Case cases[] = {
        {"{", "Modelo de relatório inválido"},
        {R"({"format": "outro"})", "não é um modelo de relatório"},
        {R"({"format": "kevra-report", "pipeline": "Q_Outro"})", "pipeline não encontrado: Q_Outro"},
        {R"({"format": "kevra-report", "bands": [{"kind": "rodape"}]})", "\"kind\" desconhecido: rodape"},
        {R"({"format": "kevra-report", "bands": [{"kind": "detail", "items": [{"type": "grafico"}]}]})",
         "tipo de componente desconhecido: grafico"},
        {R"({"format": "kevra-report", "bands": [{"kind": "groupHeader"}]})", "banda de grupo sem"},
        {R"({"format": "kevra-report", "bands": [{"kind": "detail", "height": "alta"}]})", "\"height\" deve ser um número"},
        {R"({"format": "kevra-report", "page": {"paper": "Custom"}})", "papel personalizado"},
    };
    for (const Case& c : cases) {
        try {
            // The same report object takes each template in turn, so a refused load must not keep
            // the next one from reporting its own fault.
            rep.LoadTemplate(c.json, {&pipeline});
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.fault))) << e.Message.toStdString();
        }
    }
}

// Regions inside regions, or sub-reports inside sub-reports, levels deep, with a label at
// the bottom.
QByteArray nested(const char* kind, int levels)
{
    const bool region = qstrcmp(kind, "region") == 0;
    // The opening text stops right after "items":, so the next level, or the label's array at the
    // bottom, follows directly. The closing text undoes it from the inside out; a sub-report needs
    // more brackets because its items sit in a band of a report of their own.
    const QByteArray open = region ? R"([{"type": "region", "width": 100, "height": 5, "items": )"
                                   : R"([{"type": "subReport", "width": 100, "height": 5, "report": )"
                                     R"({"bands": [{"kind": "detail", "height": 5, "items": )";
    const QByteArray close = region ? "}]" : "}]}}]";
    return R"({"format": "kevra-report", "bands": [{"kind": "detail", "height": 5, "items": )" + open.repeated(levels)
           + R"([{"type": "label", "name": "ppFundo", "caption": "Fundo", "width": 20, "height": 5}])"
           + close.repeated(levels) + "}]}";
}

TEST_F(TemplateTest, NestingIsBoundedSoADeepTemplateIsRefusedInsteadOfOverflowingTheStack)
{
    for (const char* kind : {"region", "subReport"}) {
        // With 31 containers the label is the 32nd component down, which is still accepted; with
        // 32 it is the 33rd, over the limit the message states.
        rep.LoadTemplate(nested(kind, 31), {});
        // The label is looked up from the outer report, even when it lies in the innermost
        // sub-report.
        EXPECT_NO_THROW(rep.component<TppLabel>("ppFundo")) << kind;
        EXPECT_EQ(rep.Prepare().pageCount(), 1) << kind;
        // One depth is just past the limit and the other far past it; both must end in the same
        // message, not in a crash.
        for (int levels : {32, 20000}) {
            try {
                rep.LoadTemplate(nested(kind, levels), {});
                ADD_FAILURE() << kind << " " << levels << " levels accepted";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message, "Modelo de relatório inválido: componentes aninhados em mais de 32 níveis");
            }
        }
    }
}

}  // namespace
