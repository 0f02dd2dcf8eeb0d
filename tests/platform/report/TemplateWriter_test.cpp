/*
 * Tests that a report written out as a JSON template can be read back without loss. One large
 * template is loaded, written, loaded into a second report and written again, and the two texts,
 * selected properties and the printed pages are compared. A second test builds a label in code and
 * checks that the writer takes its present position. The fixture supplies two data pipelines over
 * an in-memory database, which the templates refer to by name.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "MemoryDatabase.h"
#include "PdfText.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TQuery.h"
#include "platform/report/Label.h"
#include "platform/report/ReportExport.h"
#include "platform/report/TemplateWriter.h"
#include "platform/report/TppReport.h"

namespace {

// Encodes a 4 by 4 red picture in memory, so the image component has real PNG data without a file
// on disk. Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
QString pngBase64() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Every kind of component, a group with its bands, a sub-detail over a second pipeline, a
// region with a nested text and a sub-report, on a custom paper.
QByteArray fullTemplate() {
    // The order of bands and items matters: the round-trip test looks them up by index, so
    // something new in the middle shifts its checks. The %1 in the image's data is filled by the
    // single arg call at the end, and a further marker would stay in the text as it is.
    return QStringLiteral(R"({
  "format": "kevra-report", "version": 1, "title": "Notas por UF", "pipeline": "RBpp_NotaFiscal",
  "page": { "paper": "Custom", "width": 180, "height": 180, "orientation": "landscape", "units": "mm",
            "margins": { "left": 5, "top": 6, "right": 7, "bottom": 8 } },
  "options": { "printIfEmpty": false, "firstPageHeader": false, "lastPageFooter": true },
  "groups": [ { "name": "grpUF", "field": "UF", "newPage": true, "reprintHeader": true } ],
  "bands": [
    { "name": "Cabecalho", "kind": "pageHeader", "height": 20, "items": [
        { "type": "label", "name": "lbTitulo", "left": 1, "top": 2, "width": 80, "height": 6,
          "caption": "Notas Emitidas", "alignment": "center", "verticalAlignment": "bottom", "color": "#ffff00",
          "font": { "name": "Liberation Sans", "size": 13, "bold": true, "italic": true, "color": "#0000ff" } },
        { "type": "image", "name": "imgLogo", "left": 90, "top": 1, "width": 10, "height": 10,
          "data": "%1", "stretch": true, "proportional": true },
        { "type": "shape", "name": "shpMoldura", "shape": "roundRect", "left": 0, "top": 0, "width": 170,
          "height": 19, "penWidth": 1.5, "penColor": "#ff0000", "brushColor": "#eeeeee" },
        { "type": "line", "name": "lnBase", "left": 0, "top": 19, "width": 170, "height": 1 },
        { "type": "sysData", "name": "sdData", "kind": "date", "displayFormat": "dd/mm/yyyy",
          "left": 140, "top": 2, "width": 30, "height": 5, "alignment": "right" } ] },
    { "name": "CabUF", "kind": "groupHeader", "group": "grpUF", "height": 7, "items": [
        { "type": "dbText", "name": "dbUF", "pipeline": "RBpp_NotaFiscal", "field": "UF",
          "left": 0, "top": 1, "width": 20, "height": 5 } ] },
    { "name": "Detalhe", "kind": "detail", "height": 12, "autoStretch": true, "items": [
        { "type": "dbText", "name": "dbNumero", "pipeline": "RBpp_NotaFiscal", "field": "NUMERO",
          "displayFormat": "000000", "left": 0, "top": 0, "width": 25, "height": 5 },
        { "type": "dbMemo", "name": "dbObs", "pipeline": "RBpp_NotaFiscal", "field": "OBS",
          "left": 27, "top": 0, "width": 60, "height": 5, "autoStretch": true },
        { "type": "barcode", "name": "bcChave", "symbology": "code128", "pipeline": "RBpp_NotaFiscal",
          "field": "NUMERO", "showText": true, "left": 90, "top": 0, "width": 50, "height": 10 },
        { "type": "region", "name": "rgTotais", "left": 142, "top": 0, "width": 28, "height": 10,
          "penWidth": 0.5, "items": [
            { "type": "memo", "name": "mmAviso", "lines": ["Linha 1", "Linha 2"], "wordWrap": true,
              "left": 1, "top": 1, "width": 26, "height": 8, "visible": false } ] } ] },
    { "name": "Itens", "kind": "subDetail", "master": "Detalhe", "pipeline": "RBpp_ItemNota", "height": 5,
      "items": [
        { "type": "dbText", "name": "dbProduto", "pipeline": "RBpp_ItemNota", "field": "PRODUTO",
          "left": 5, "top": 0, "width": 60, "height": 5 },
        { "type": "richText", "name": "rtNota", "html": "<b>item</b>", "left": 70, "top": 0, "width": 30,
          "height": 5 } ] },
    { "name": "RodUF", "kind": "groupFooter", "group": "grpUF", "height": 7, "items": [
        { "type": "calc", "name": "clTotal", "kind": "sum", "pipeline": "RBpp_NotaFiscal", "field": "VALOR",
          "displayFormat": "#,##0.00", "resetGroup": "grpUF", "left": 0, "top": 1, "width": 40, "height": 5 } ] },
    { "name": "Resumo", "kind": "summary", "height": 12, "forceNewPage": true, "items": [
        { "type": "subReport", "name": "srResumo", "left": 0, "top": 0, "width": 170, "height": 10,
          "report": { "pipeline": "RBpp_ItemNota", "bands": [
            { "name": "SubDet", "kind": "detail", "height": 5, "items": [
              { "type": "dbText", "name": "dbSubProduto", "pipeline": "RBpp_ItemNota", "field": "PRODUTO",
                "left": 0, "top": 0, "width": 60, "height": 5 } ] } ] } } ] }
  ]
})")
        .arg(pngBase64())
        .toUtf8();
}

// Each pipeline is the end of a chain: a query feeds a data source, which feeds the pipeline the
// report reads. The chain for the notes drives the main bands, the one for the items the
// sub-detail and the sub-report.
class TemplateWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two notes in two states give the UF group a change from PR to SC, and the NULL note text
        // covers an empty memo. The item table has a single row, whose product name occurs nowhere
        // else in the data.
        mem.exec(
            "CREATE TABLE NOTA_W (NUMERO NUMBER, UF VARCHAR2(2), OBS VARCHAR2(200), VALOR NUMBER);"
            "INSERT INTO NOTA_W VALUES (101, 'PR', 'Entrega no período da manhã', 1500.5);"
            "INSERT INTO NOTA_W VALUES (102, 'SC', NULL, 320);"
            "CREATE TABLE ITEM_W (NUMERO NUMBER, PRODUTO VARCHAR2(40));"
            "INSERT INTO ITEM_W VALUES (101, 'PARAFUSO SEXTAVADO');");
        notas.DatabaseName = itens.DatabaseName = "Data_Base";
        // The group breaks on UF, so the rows must arrive with equal states next to each other.
        notas.SQL << "SELECT NUMERO, UF, OBS, VALOR FROM NOTA_W ORDER BY UF";
        itens.SQL << "SELECT NUMERO, PRODUTO FROM ITEM_W";
        dsNotas.SetDataSet(&notas);
        dsItens.SetDataSet(&itens);
        // Must equal the "pipeline" values in the template, since the bands and data components
        // name their source by this text.
        ppNotas.Name = "RBpp_NotaFiscal";
        ppNotas.DataSource = &dsNotas;
        ppItens.Name = "RBpp_ItemNota";
        ppItens.DataSource = &dsItens;
    }
    // Hands out pointers to fixture members. The reports are locals of the test bodies, so they
    // are gone before the pipelines are.
    QList<report::Pipeline*> pipelines() { return {&ppNotas, &ppItens}; }

    // Members are destroyed in reverse order, so the pipelines go before the data sources, these
    // before the queries, and the database last. Keep users declared after what they use.
    db::MemoryDatabase mem;
    TQuery notas, itens;
    TDataSource dsNotas, dsItens;
    TppDBPipeline ppNotas, ppItens;
    QTemporaryDir dir;
};

// Comparing the reports through their written text covers every property the writer puts out,
// without a comparison per component type.
TEST_F(TemplateWriterTest, WrittenTemplateReadsBackToTheSameReport) {
    TppReport first;
    first.LoadTemplate(fullTemplate(), pipelines());
    const QByteArray written = report::TemplateWriter().write(first);

    TppReport second;
    second.LoadTemplate(written, pipelines());
    // Read again over itself (as a designer's undo does) the report keeps no old components.
    const int componentes = second.ComponentCount();
    second.LoadTemplate(written, pipelines());
    EXPECT_EQ(second.ComponentCount(), componentes);
    // Written again, the re-read report gives the same text: nothing was lost or changed.
    EXPECT_EQ(report::TemplateWriter().write(second).toStdString(), written.toStdString());

    // What the source said is what the written template says.
    const auto j = nlohmann::ordered_json::parse(written.toStdString());
    // Comparing two written texts cannot show a property lost on the very first read, since both
    // would lack it. These checks therefore go back to values stated in the source template.
    EXPECT_EQ(j["page"]["paper"], "Custom");
    EXPECT_EQ(j["page"]["width"], 180);
    // The paper is square, 180 by 180, so its sizes say nothing about the orientation, which has
    // to be carried as a value of its own.
    EXPECT_EQ(j["page"]["orientation"], "landscape");
    EXPECT_EQ(j["options"]["printIfEmpty"], false);
    EXPECT_EQ(j["groups"][0]["newPage"], true);
    // Bands keep the template's order: 0 is the page header, 1 the group header, 2 the detail, 3
    // the sub-detail, 4 the group footer and 5 the summary.
    const auto& detalhe = j["bands"][2];
    EXPECT_EQ(detalhe["autoStretch"], true);
    EXPECT_EQ(detalhe["items"][0]["displayFormat"], "000000");
    // The source leaves wordWrap out for this memo, so the writer is expected to state the value
    // in force, not only what was given.
    EXPECT_EQ(detalhe["items"][1]["wordWrap"], true);
    // Item 3 of the detail is the region, and its own item 0 is the memo, so this follows a
    // component nested two levels deep.
    EXPECT_EQ(detalhe["items"][3]["items"][0]["lines"][1], "Linha 2");
    EXPECT_EQ(detalhe["items"][3]["items"][0]["visible"], false);
    // Master bands and reset groups are links to other objects, and they are written as the name
    // of the target.
    EXPECT_EQ(j["bands"][3]["master"], "Detalhe");
    EXPECT_EQ(j["bands"][4]["items"][0]["resetGroup"], "grpUF");
    // The sub-report is a whole report nested inside an item, so its pipeline must survive at that
    // depth too.
    EXPECT_EQ(j["bands"][5]["items"][0]["report"]["pipeline"], "RBpp_ItemNota");
    const auto& titulo = j["bands"][0]["items"][0];
    EXPECT_EQ(titulo["alignment"], "center");
    EXPECT_EQ(titulo["verticalAlignment"], "bottom");
    EXPECT_EQ(titulo["font"]["color"], "#0000ff");
    EXPECT_EQ(titulo["color"], "#ffff00");
    // Asks only that picture data is there, because the bytes need not match the source if the
    // image is encoded anew. That they stay stable from one write to the next is covered by the
    // text comparison above.
    EXPECT_FALSE(j["bands"][0]["items"][1]["data"].get<std::string>().empty());

    // And both print the same pages.
    const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf");
    report::ReportExport::writePdf(first.Prepare(), a);
    report::ReportExport::writePdf(second.Prepare(), b);
    const QStringList pages = reporttest::pdfPages(a);
    // Two empty lists would compare equal below, so it is first made certain that the first PDF
    // has pages.
    ASSERT_FALSE(pages.isEmpty());
    // This text comes from the item table, so finding it shows that rows of the second pipeline
    // reached the paper and not just fixed captions.
    EXPECT_TRUE(pages.join("\n").contains("PARAFUSO SEXTAVADO"));
    // Compares the extracted text page by page; shapes, colours and pictures are not part of it.
    EXPECT_EQ(reporttest::pdfPages(b), pages);
}

TEST_F(TemplateWriterTest, ComponentsPlacedInCodeAreWrittenWhereTheyStand) {
    // A template built by a designer rather than read: a label moved after creation.
    TppReport rep;
    rep.LoadTemplate(R"({"format": "kevra-report", "bands": [{"name": "Detalhe", "kind": "detail",
                     "height": 10}]})",
                     pipelines());
    // The constructor receives the report as owner, and the test does not delete the label itself.
    auto* label = new report::Label(&rep);
    label->Name = "lbNovo";
    label->Caption = "Texto";
    // Without a parent the label would belong to no band. The band is found by the name given in
    // the template, and the label becomes its first item.
    label->SetParent(rep.component<report::Band>("Detalhe"));
    // Set after the label is on its band, so the writer has to read the current values. 12.5 and
    // 4.5 are exact in binary, so no rounding of the numbers disturbs the comparison after the
    // trip through text.
    label->Left = 12.5;
    label->Top = 3;
    label->Width = 40;
    label->Height = 4.5;
    const auto j = nlohmann::ordered_json::parse(report::TemplateWriter().write(rep, 2).toStdString());
    const auto& item = j["bands"][0]["items"][0];
    EXPECT_EQ(item["type"], "label");
    EXPECT_EQ(item["name"], "lbNovo");
    EXPECT_DOUBLE_EQ(item["left"].get<double>(), 12.5);
    EXPECT_DOUBLE_EQ(item["height"].get<double>(), 4.5);
}

}  // namespace
