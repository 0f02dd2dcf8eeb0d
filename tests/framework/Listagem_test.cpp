/*
 * Checks how a listing report is built from a grid and how the report bases preview and save
 * themselves. The fixture opens a small query behind a data source; the listing tests hand a grid
 * on that source to CriaRelatorio and inspect the header and detail bands it fills, where item i
 * of one band belongs to item i of the other. The logo test runs Prepare against a stored picture.
 * The last test drives the modal preview through a script whose answers must be queued before the
 * click that needs them.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "HostDb.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/ReportExport.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TDBGrid.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGridDBBandedTableView.h"
#include "framework/U_Listagem5.h"
#include "framework/U_Preview.h"
#include "framework/U_Relatorio_Default.h"

namespace {

// A query of three columns, the middle one numeric.
class ListagemTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("CREATE TABLE KEVRA.T_LISTA (NOME VARCHAR2(20), VALOR NUMBER(12,2), UF CHAR(2))");
        db.exec("INSERT INTO KEVRA.T_LISTA VALUES ('Alfa', 12.5, 'PR')");
        db.exec("INSERT INTO KEVRA.T_LISTA VALUES ('Beta', 1234.75, 'SC')");
        query.DatabaseName = "Data_Base";
        query.SQL << "select NOME, VALOR, UF from KEVRA.T_LISTA order by NOME";
        source.SetDataSet(&query);
        query.Open();
    }
    // Reads the header captions from left to right as the report holds them. The cast is
    // unchecked, so it relies on the column header band holding nothing but TQRLabel items.
    QStringList captions(TF_Listagem5& rel) {
        QStringList out;
        for (report::Item* item : rel.ColumnHeaderBand1->Items())
            out << static_cast<TQRLabel*>(item)->Caption;
        return out;
    }
    // Members are destroyed in reverse order, so the source and the query go before the database
    // they work on.
    hostsim::HostDb db;
    TQuery query{nullptr};
    TDataSource source;
};

TEST_F(ListagemTest, ADbGridGivesOneLabelledColumnPerGridColumnWithTheNumberRightAligned) {
    // No columns are added to this grid, so its columns come from the query's fields and the
    // captions are the field names.
    TDBGrid grid(nullptr);
    grid.setDataSource(&source);
    TF_Listagem5 rel;
    rel.CriaRelatorio(&grid);

    EXPECT_EQ(captions(rel), QStringList({"NOME", "VALOR", "UF"}));
    const auto& header = rel.ColumnHeaderBand1->Items();
    const auto& detail = rel.DetailBand1->Items();
    ASSERT_EQ(detail.size(), 3);
    // Only VALOR is numeric, so the middle column alone is right-aligned, in the header as well as
    // in the detail.
    const Qt::Alignment want[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft};
    for (int i = 0; i < 3; ++i) {
        auto* label = static_cast<TQRLabel*>(header[i]);
        auto* text = static_cast<TQRDBText*>(detail[i]);
        EXPECT_EQ(label->Alignment, want[i]) << i;
        EXPECT_EQ(text->Alignment, want[i]) << i;
        EXPECT_EQ(text->Left, label->Left);
        EXPECT_EQ(text->Width, grid.Column(i)->Width());
        EXPECT_TRUE(label->Font.bold());
        if (i > 0) {
            // Columns are laid side by side with a gap of 10: a column at 0 with width 100 would
            // put the next one at 110.
            EXPECT_EQ(label->Left, header[i - 1]->Left + header[i - 1]->Width + 10);
        }
    }
    EXPECT_EQ(static_cast<TQRDBText*>(detail[1])->DataField, "VALOR");
    EXPECT_EQ(rel.PageOrientation, report::Orientation::Portrait);

    QTemporaryDir dir;
    rel.ExportToPdf(dir.filePath("l.pdf"));
    QProcess text;
    text.start("pdftotext", {"-layout", dir.filePath("l.pdf"), "-"});
    text.waitForFinished();
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* shown : {"NOME", "Alfa", "Beta", "SC", "Página:", "KEVRA - Sistemas Corporativos"})
        EXPECT_TRUE(out.contains(shown)) << shown << "\n" << out.toStdString();
}

TEST_F(ListagemTest, AGridWiderThanThePageTurnsItOnceAndLeavesOutWhatStillDoesNotFit) {
    TDBGrid grid(nullptr);
    grid.setDataSource(&source);
    // Five columns of 300 with gaps of 10 start at 0, 310, 620, 930 and 1240 from the first. The
    // third ends at 920 and still fits the turned page; the fourth would end at 1230 and is left
    // out with the fifth. The added underscore shows that captions come from the grid column, not
    // from the field name.
    for (const char* field : {"NOME", "VALOR", "UF", "NOME", "VALOR"})
        grid.AddColumn(field, QString(field) + "_")->setWidth(300);
    TF_Listagem5 rel;
    // Both positions are taken before CriaRelatorio, which shifts these items when it turns the
    // page.
    const double footerLeft = rel.QRLabel5->Left;
    const double pageLeft = rel.QRSysData1->Left;
    rel.CriaRelatorio(&grid);

    EXPECT_EQ(rel.PageOrientation, report::Orientation::Landscape);
    EXPECT_EQ(captions(rel), QStringList({"NOME_", "VALOR_", "UF_"}));
    EXPECT_EQ(rel.DetailBand1->Items().size(), 3);
    for (const report::Item* item : rel.DetailBand1->Items())
        EXPECT_LE(item->Left + item->Width, rel.BandWidth());
    // More than one column overflows here, so a shift made for each of them would add 328 again,
    // giving 656 or more.
    EXPECT_EQ(rel.QRLabel5->Left, footerLeft + 328) << "moved once, not per column";
    EXPECT_EQ(rel.QRSysData1->Left, pageLeft + 328);
}

TEST_F(ListagemTest, ABandedViewListsOnlyItsVisibleColumns) {
    TcxGridDBBandedTableView view(nullptr);
    view.setDataSource(&source);
    view.AddBand("Documento");
    view.CreateColumn("NOME", "Nome");
    view.CreateColumn("VALOR", "Valor")->setVisible(false);
    view.CreateColumn("UF", "Estado");
    TF_Listagem5 rel;
    rel.CriaRelatorio(&view);
    EXPECT_EQ(captions(rel), QStringList({"Nome", "Estado"}));
    ASSERT_EQ(rel.DetailBand1->Items().size(), 2);
    // The hidden VALOR leaves no empty slot: UF is third in the view but second in the detail
    // band.
    EXPECT_EQ(static_cast<TQRDBText*>(rel.DetailBand1->Items()[1])->DataField, "UF");
}

TEST_F(ListagemTest, AGridWithoutDataBuildsNothing) {
    TDBGrid grid(nullptr);
    TF_Listagem5 rel;
    // The grid has no data source, so the call returns with the bands empty and the report without
    // a data set.
    rel.CriaRelatorio(&grid);
    EXPECT_TRUE(rel.ColumnHeaderBand1->Items().isEmpty());
    EXPECT_EQ(rel.DataSet(), nullptr);
}

TEST_F(ListagemTest, TheCompanyLogoIsLoadedOncePerReportAndNotIntoASwitchedOffImage) {
    // The unusual size of 40 by 20 identifies this picture when it comes back out of the report.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    TQuery set(nullptr);
    set.DatabaseName = "Data_Base";
    set.SQL << "BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;";
    set.ExecSQL();
    TQuery upd(nullptr);
    upd.DatabaseName = "Data_Base";
    upd.SQL << "update KEVRA_FIS.EMPRESA set LOGOTIPO = :logo where CODIGO_EMPRESA = 1";
    upd.ParamByName("logo")->SetValue(png);
    upd.ExecSQL();

    TF_Listagem5 rel;
    rel.Prepare();
    EXPECT_EQ(rel.QRImage1->Image.size(), QSize(40, 20));
    // Blanking the image makes a second load visible: if Prepare read the logo again, the size
    // would be 40 by 20 once more.
    rel.QRImage1->Image = QImage();
    rel.Prepare();
    EXPECT_TRUE(rel.QRImage1->Image.isNull()) << "read again on the second run";

    // A fresh report is needed because the first one has already done its single load, and the
    // image has to be switched off before Prepare runs.
    TF_Listagem5 semLogo;
    semLogo.QRImage1->Visible = false;
    semLogo.Prepare();
    EXPECT_TRUE(semLogo.QRImage1->Image.isNull());
}

// Returns the text of a PDF with its layout kept. If pdftotext cannot be started the result is
// empty, so a caller's search for a text fails.
QString pdfText(const QString& pdf) {
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished();
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The report's own preview opens maximized on the whole page; its save button asks for a
// PDF file, writes the report there, and reports a file it cannot write.
template <class Relatorio>
void ownPreviewOpensOnTheWholePageAndSavesAsPdf() {
    hostsim::HostDb db{hostsim::HostDb::Seed::None};
    Relatorio rel;
    EXPECT_TRUE(rel.PreviewZoomToFit);
    EXPECT_EQ(rel.PreviewDefaultSaveFormat, report::SaveFormat::Pdf);
    // This caption is the marker looked for in the saved PDF at the end.
    rel.QRLabel1->Caption = "Relação de Manifestos";
    QTemporaryDir dir;
    // The folder "falta" is never created, so writing to this path fails and brings up the error
    // message.
    const QString falta = dir.filePath("falta/rel.pdf");

    screen::ScreenScript script;
    // The handler captures the script itself, since it queues the answers for the dialogs opened
    // from within the running preview.
    script.expectModal<TF_Preview>([&](TF_Preview* f) {
        EXPECT_TRUE(f->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(f->AdrockComboBox1->Text(), "Página Inteira");
        EXPECT_EQ(f->ppViewer1->zoomMode(), report::PreviewWidget::ZoomMode::WholePage);
        auto* grava = dynamic_cast<TSpeedButton*>(f->FindComponent("B_Grava"));
        ASSERT_NE(grava, nullptr);
        // The chosen name has no extension; the file ends up as manifestos.pdf.
        script.expectChoice(vcl::DialogKind::SaveFile, mrOk, dir.filePath("manifestos"));
        screen::click(grava);
        // The failing save opens two dialogs in turn, the file choice and then the message box, so
        // both answers are queued before the click.
        script.expectChoice(vcl::DialogKind::SaveFile, mrOk, falta);
        script.expectChoice(vcl::DialogKind::MessageBox, IDOK);
        screen::click(grava);
        f->setModalResult(mrOk);
    });
    rel.Preview();
    EXPECT_TRUE(script.satisfied());

    const QList<vcl::DialogRequest>& seen = script.seen();
    // Two file choices and one message box were seen, in that order, so index 2 is the error
    // message. The preview itself is not among them.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].filter, "PDF (*.pdf)|*.pdf");
    EXPECT_EQ(seen[0].defaultExt, "pdf");
    EXPECT_TRUE(seen[2].text.startsWith("Não foi possível criar o arquivo " + falta)) << seen[2].text.toStdString();
    // Hidden entries are listed too, so the failed save may leave neither a partial file nor a new
    // folder behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"manifestos.pdf"}));
    EXPECT_TRUE(pdfText(dir.filePath("manifestos.pdf")).contains("Relação de Manifestos"));
    EXPECT_EQ(F_Preview, nullptr);
}

TEST(RelatorioDefault, TheOwnPreviewOfBothReportBasesOpensOnTheWholePageAndSavesAsPdf) {
    {
        // The trace names the base under test in any failure of the shared function, and the
        // braces end it before the next base runs.
        SCOPED_TRACE("TF_Relatorio_Default5");
        ownPreviewOpensOnTheWholePageAndSavesAsPdf<TF_Relatorio_Default5>();
    }
    {
        SCOPED_TRACE("TF_Relatorio_Default");
        ownPreviewOpensOnTheWholePageAndSavesAsPdf<TF_Relatorio_Default>();
    }
}

}  // namespace
