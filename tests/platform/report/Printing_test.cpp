#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "CupsServer.h"
#include "PdfText.h"
#include "PrinterSpool.h"
#include "ReportExport.h"
#include "ReportPrinter.h"
#include "TppReport.h"

namespace {

void buildReport(TppReport& rep, const QString& caption)
{
    rep.Title = caption;
    auto* band = new TppDetailBand(&rep);
    band->Height = 20;
    auto* label = new TppLabel(&rep);
    label->Name = "pplbTexto";
    label->SetParent(band);
    label->Caption = caption;
    label->Width = 150;
    label->Height = 8;
    auto* page = new TppSystemVariable(&rep);
    page->SetParent(band);
    page->Kind = report::SysDataKind::PageNofM;
    page->DisplayFormat = "Página %1 de %2";
    page->Top = 10;
    page->Width = 60;
    page->Height = 6;
}

TEST(ReportPrinting, ToAFileThroughThePrintPath)
{
    QTemporaryDir dir;
    TppReport rep;
    buildReport(rep, "Relatório impresso em arquivo");
    report::PrintOptions options;
    options.outputFileName = dir.filePath("saida.pdf");
    ASSERT_TRUE(report::ReportPrinter::print(rep.Prepare(), options));
    const QStringList pages = reporttest::pdfPages(options.outputFileName);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Relatório impresso em arquivo"));
    EXPECT_TRUE(pages[0].contains("Página 1 de 1"));
}

class CupsPrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cups.available())
            GTEST_SKIP() << "no private CUPS scheduler: " << cups.why().toStdString();
        ASSERT_TRUE(cups.addPdfQueue("PDF"));
        token = QString("kevra%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    }
    void TearDown() override
    {
        for (const QString& f : QDir("/root/PDF").entryList({"*" + token + "*"}, QDir::Files))
            QFile::remove("/root/PDF/" + f);
    }
    // The PDF the queue wrote for our job, waiting for it a bounded time.
    QString landed()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            const QStringList found = QDir("/root/PDF").entryList({"*" + token + "*.pdf"}, QDir::Files);
            if (!found.isEmpty() && os::PrinterSpool::jobs("PDF").isEmpty())
                return "/root/PDF/" + found.first();
            QThread::msleep(100);
        }
        return QString();
    }
    // The box around the dark pixels of a page.
    static QRect inkBounds(const QImage& image)
    {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    printtest::CupsServer cups;
    QTemporaryDir dir;
    QString token;
};

TEST_F(CupsPrintingTest, ReportPrintsOnTheNamedPrinterWithoutDialog)
{
    TppReport rep;
    buildReport(rep, "Relatório enviado à impressora");
    rep.DeviceType = "Printer";
    rep.ShowPrintDialog = false;
    rep.PrinterSetup.PrinterName = "PDF";
    rep.PrinterSetup.DocumentName = token;
    ASSERT_TRUE(rep.Print());
    ASSERT_TRUE(os::PrinterSpool::waitUntilEmpty("PDF", 30000)) << cups.log().toStdString();
    const QString pdf = landed();
    ASSERT_FALSE(pdf.isEmpty()) << cups.log().toStdString();
    // The queue's converter turns the fonts into drawings, so the page is compared as a
    // picture: one page whose ink lies where the report put it.
    EXPECT_EQ(reporttest::run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")), true);
    reporttest::run("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, dir.filePath("printed")});
    const QRect printed = inkBounds(QImage(dir.filePath("printed.png")));
    const QRect expected = inkBounds(report::ReportExport::renderPage(rep.Prepared(), 0, 50));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_LE((printed.topLeft() - expected.topLeft()).manhattanLength(), 4) << printed.x() << "," << printed.y();
    EXPECT_LE((printed.bottomRight() - expected.bottomRight()).manhattanLength(), 6);
}

TEST_F(CupsPrintingTest, CancelledDialogAndUnknownPrinterSendNothing)
{
    TppReport rep;
    buildReport(rep, "Não deve sair");
    rep.DeviceType = "Printer";
    rep.PrinterSetup.PrinterName = "PDF";
    rep.PrinterSetup.DocumentName = token;
    rep.ShowPrintDialog = true;
    report::Report::printDialogHandler() = [](QPrinter&) { return false; };
    EXPECT_FALSE(rep.Print());
    report::Report::printDialogHandler() = nullptr;
    EXPECT_TRUE(os::PrinterSpool::jobs("PDF").isEmpty());

    rep.ShowPrintDialog = false;
    rep.PrinterSetup.PrinterName = "Laser do Financeiro";
    EXPECT_THROW(rep.Print(), Exception);
}

}  // namespace
