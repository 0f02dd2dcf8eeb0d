/*
 * Tests that a prepared report reaches paper: first as a PDF written through the print path, then
 * as a job on a private CUPS queue. A small report with one caption and a page counter is built
 * for each test, printed, and judged from outside by reading the PDF's text, its page size, its
 * ink or the job's attributes. Paper forms live in a registry shared by the process, so tests that
 * use them register them for their own duration. The queue tests share a fixture whose random
 * token names the job and lets its output be found again.
 */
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
#include "platform/os/PrinterForm.h"
#include "platform/os/PrinterSpool.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/TppReport.h"

namespace {

// The components are created with the report as owner and placed on the band by SetParent. The
// caption is 8 high and the counter starts at 10, so the two texts do not overlap within the
// band's 20.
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
    // %1 takes the page number and %2 the page count, so a report of one page shows "Página 1 de
    // 1".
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

// The size of a PDF's first page in points, as pdfinfo reads it.
QSizeF pdfPageSize(const QString& pdf)
{
    // A line such as "Page size: 684 x 396 pts" gives QSizeF(684, 396). When nothing matches, the
    // default QSizeF is -1 by -1, which is far from any expected page and fails the comparison.
    const QRegularExpressionMatch m =
        QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(reporttest::run("pdfinfo", {pdf}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Pre-printed forms the print screens register: a continuous form lying wide and a sheet.
class PaperForms {
public:
    // Registering in the constructor and removing in the destructor clears the forms even when a
    // failed ASSERT leaves the test early.
    PaperForms()
    {
        os::PrinterForm::add(os::PrinterForm("Formulário Contínuo", 241.3, 139.7));
        os::PrinterForm::add(os::PrinterForm("Folha A4", 210, 297));
    }
    ~PaperForms()
    {
        os::PrinterForm::remove("Formulário Contínuo");
        os::PrinterForm::remove("Folha A4");
    }
};

// The form decides the size of the page, while the report decides only whether it stands or lies.
// Sizes are in points: 241.3 mm / 25.4 * 72 = 684 and 139.7 mm gives 396.
TEST(ReportPrinting, OnAPaperFormPagesTakeTheFormsSizeTurnedToTheReportsWay)
{
    PaperForms forms;
    struct Case {
        const char* form;
        QSizeF reportPaper;  // mm; A4 when empty
        report::Orientation orientation;
        QSizeF page;         // points, as oriented
    };
    // The first case also finds the form by a name in other letter case. The second stands the
    // wide form up for an A4 portrait report. The last is marked Portrait, but its paper is wider
    // than tall, so the A4 form must lie down.
    const Case cases[] = {
        {"formulário contínuo", QSizeF(241.3, 139.7), report::Orientation::Portrait, QSizeF(684, 396)},
        {"Formulário Contínuo", QSizeF(), report::Orientation::Portrait, QSizeF(396, 684)},
        {"Folha A4", QSizeF(), report::Orientation::Landscape, QSizeF(841.9, 595.3)},
        {"Folha A4", QSizeF(241.3, 139.7), report::Orientation::Portrait, QSizeF(841.9, 595.3)},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        TppReport rep;
        buildReport(rep, "Nota em formulário");
        // A default QSizeF is not valid, so these cases leave the report's own paper untouched.
        if (c.reportPaper.isValid())
            rep.SetCustomPaper(c.reportPaper.width(), c.reportPaper.height());
        rep.PageOrientation = c.orientation;
        report::PrintOptions options;
        options.outputFileName = dir.filePath("formulario.pdf");
        options.formName = c.form;
        ASSERT_TRUE(report::ReportPrinter::print(rep.Prepare(), options));
        const QSizeF size = pdfPageSize(options.outputFileName);
        EXPECT_NEAR(size.width(), c.page.width(), 1) << c.form;
        EXPECT_NEAR(size.height(), c.page.height(), 1) << c.form;
        // value(0) yields an empty string when no page was read, so the check fails instead of
        // indexing past the end.
        EXPECT_TRUE(reporttest::pdfPages(options.outputFileName).value(0).contains("Nota em formulário"));
    }
}

// The form has to be looked up before the output is opened, otherwise an empty file would be left
// behind the exception.
TEST(ReportPrinting, AnUnknownFormIsAnErrorNamingItAndWritesNothing)
{
    QTemporaryDir dir;
    TppReport rep;
    buildReport(rep, "Nota");
    report::PrintOptions options;
    options.outputFileName = dir.filePath("bobina.pdf");
    options.formName = "Bobina 57mm";
    try {
        report::ReportPrinter::print(rep.Prepare(), options);
        ADD_FAILURE() << "printed on a form that does not exist";
    } catch (const EArgumentException& e) {
        EXPECT_EQ(e.Message, "Formulário não encontrado: Bobina 57mm");
    }
    EXPECT_FALSE(QFileInfo::exists(options.outputFileName));
}

// Gives each test its own scheduler object with one queue, "PDF", whose output lands as files in
// /root/PDF. Where the scheduler cannot run, the tests are skipped rather than failed.
class CupsPrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!cups.available())
            GTEST_SKIP() << "no private CUPS scheduler: " << cups.why().toStdString();
        ASSERT_TRUE(cups.addPdfQueue("PDF"));
        // The random number is padded to eight hex digits, so 255 becomes 000000ff, which gives
        // the job a name of fixed length that other runs are unlikely to share.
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
            // A file can appear while its job is still writing it, so it counts only once the
            // queue is empty too. After 30 seconds the result is an empty string, which the caller
            // must check.
            if (!found.isEmpty() && os::PrinterSpool::jobs("PDF").isEmpty())
                return "/root/PDF/" + found.first();
            QThread::msleep(100);
        }
        return QString();
    }
    // A report for the PDF queue, printed without a dialog under the test's token.
    void buildForQueue(TppReport& rep, const QString& caption)
    {
        buildReport(rep, caption);
        rep.DeviceType = "Printer";
        rep.ShowPrintDialog = false;
        rep.PrinterSetup.PrinterName = "PDF";
        rep.PrinterSetup.DocumentName = token;
    }
    // The box around the dark pixels of a page.
    static QRect inkBounds(const QImage& image)
    {
        // Starts as a null rectangle, which a union ignores, so a page without ink returns an
        // empty box. Dark pixels at (3, 4) and (10, 6) give a box from 3, 4 that is 8 wide and 3
        // high.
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
    buildForQueue(rep, "Relatório enviado à impressora");
    ASSERT_TRUE(rep.Print());
    ASSERT_TRUE(os::PrinterSpool::waitUntilEmpty("PDF", 30000)) << cups.log().toStdString();
    const QString pdf = landed();
    ASSERT_FALSE(pdf.isEmpty()) << cups.log().toStdString();
    // The queue's converter turns the fonts into drawings, so the page is compared as a
    // picture: one page whose ink lies where the report put it.
    EXPECT_EQ(reporttest::run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")), true);
    reporttest::run("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, dir.filePath("printed")});
    const QRect printed = inkBounds(QImage(dir.filePath("printed.png")));
    // Rendered at the same 50 dpi as the printed page, so that pixel positions in the two pictures
    // can be compared directly.
    const QRect expected = inkBounds(report::ReportExport::renderPage(rep.Prepared(), 0, 50));
    // Without this, two blank pages would agree with each other and pass.
    ASSERT_FALSE(expected.isEmpty());
    // The distance is the horizontal plus the vertical offset. At 50 dpi a pixel is about half a
    // millimetre, so 4 pixels allow roughly 2 mm.
    EXPECT_LE((printed.topLeft() - expected.topLeft()).manhattanLength(), 4) << printed.x() << "," << printed.y();
    EXPECT_LE((printed.bottomRight() - expected.bottomRight()).manhattanLength(), 6);
}

TEST_F(CupsPrintingTest, ReportOnAFormAsksTheQueueForTheFormsMedia)
{
    PaperForms forms;
    // Held jobs stay in the queue, so their attributes can be read after Print returns.
    ASSERT_TRUE(cups.lpadmin({"-p", "PDF", "-o", "job-hold-until-default=indefinite"}));
    // The queue lists no size of the continuous form: its custom size goes; a sheet of a size
    // the queue lists goes by the queue's own name for it.
    const std::pair<const char*, const char*> cases[] = {{"Formulário Contínuo", "Custom.241.3x139.7mm"},
                                                         {"Folha A4", "A4"}};
    QList<int> seen;
    for (const auto& [form, media] : cases) {
        TppReport rep;
        buildForQueue(rep, "Nota em formulário");
        rep.PrinterSetup.PaperName = form;
        ASSERT_TRUE(rep.Print());
        int id = 0;
        // The job of the earlier case is still held, so the new one is recognised as the id not
        // yet in seen. If none was sent, id stays 0 and the assertion below fails.
        for (const os::PrintJobInfo& job : os::PrinterSpool::jobs("PDF"))
            if (!seen.contains(job.id))
                id = job.id;
        ASSERT_GT(id, 0) << form;
        seen << id;
        EXPECT_EQ(printtest::CupsServer::jobAttribute(id, "media"), media) << form;
    }
}

TEST_F(CupsPrintingTest, CancelledDialogAndUnknownPrinterSendNothing)
{
    TppReport rep;
    buildReport(rep, "Não deve sair");
    rep.DeviceType = "Printer";
    rep.PrinterSetup.PrinterName = "PDF";
    rep.PrinterSetup.DocumentName = token;
    rep.ShowPrintDialog = true;
    // Stands in for a user who cancels: returning false must make Print return false and send no
    // job.
    report::Report::printDialogHandler() = [](QPrinter&) { return false; };
    EXPECT_FALSE(rep.Print());
    // The handler is shared by all reports, so it is cleared before anything else can print
    // through it. The check above is an EXPECT so that a failure still reaches this line.
    report::Report::printDialogHandler() = nullptr;
    EXPECT_TRUE(os::PrinterSpool::jobs("PDF").isEmpty());

    rep.ShowPrintDialog = false;
    rep.PrinterSetup.PrinterName = "Laser do Financeiro";
    EXPECT_THROW(rep.Print(), Exception);
}

}  // namespace
