/*
 * Exercises the on-screen preview of a report and saving from it. The first fixture gives the
 * viewer five ready-made pages and records its page and status callbacks while tests move, zoom
 * and scroll. The second one prepares a small real report and replaces the save dialog with a
 * handler that returns a chosen path, so that the tests can look at the folder afterwards. That
 * handler is shared by all reports, so it is set before each test and removed after it.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "PdfText.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/TQuickRep.h"

namespace {

// Five A4 pages, each with its number as text.
report::PreparedReport fivePages()
{
    report::PreparedReport rep;
    for (int i = 1; i <= 5; ++i) {
        report::PreparedPage page;
        // A4 in points: 210 by 297 mm at 72 points per inch.
        page.size = QSizeF(595.3, 841.9);
        report::PageOp op;
        op.rect = QRectF(50, 50, 200, 20);
        op.text = QString("Página %1").arg(i);
        op.font = QFont("DejaVu Sans", 10);
        page.ops.append(op);
        rep.pages.append(page);
    }
    return rep;
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewer.resize(800, 600);
        // Set before the report is loaded, so that showing page 1 already counts as the first
        // change.
        viewer.OnPageChange = [this] { ++pageChanges; };
        viewer.OnStatusChange = [this] { status << viewer.statusText(); };
        viewer.setReport(fivePages());
    }
    report::PreviewWidget viewer;
    int pageChanges = 0;
    QStringList status;
};

TEST_F(PreviewTest, NavigatesPagesAndReportsStatus)
{
    EXPECT_EQ(viewer.currentPage(), 1);
    EXPECT_EQ(viewer.statusText(), "Página 1 de 5");
    viewer.lastPage();
    EXPECT_EQ(viewer.currentPage(), 5);
    viewer.nextPage();  // stays on the last page
    EXPECT_EQ(viewer.currentPage(), 5);
    viewer.priorPage();
    EXPECT_EQ(viewer.currentPage(), 4);
    viewer.gotoPage(2);
    viewer.firstPage();
    EXPECT_EQ(viewer.currentPage(), 1);
    // Loading gives the first entry, and the nextPage call on the last page adds none, so five
    // entries remain: 1, 5, 4, 2, 1. The count of page changes matches them.
    EXPECT_EQ(status, QStringList({"Página 1 de 5", "Página 5 de 5", "Página 4 de 5", "Página 2 de 5", "Página 1 de 5"}));
    EXPECT_EQ(pageChanges, 5);
    // A page outside 1 to 5 raises and leaves the current page as it was.
    EXPECT_THROW(viewer.gotoPage(0), Exception);
    EXPECT_THROW(viewer.gotoPage(6), Exception);
    EXPECT_EQ(viewer.currentPage(), 1);
}

TEST_F(PreviewTest, ZoomModes)
{
    viewer.setDeadSpace(30);
    viewer.setZoomMode(report::PreviewWidget::ZoomMode::PageWidth);
    const double width = viewer.zoom();
    viewer.setZoomMode(report::PreviewWidget::ZoomMode::WholePage);
    const double whole = viewer.zoom();
    EXPECT_LT(whole, width);  // a portrait page in a landscape window
    viewer.setZoomPercent(100);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 100);
    viewer.setZoomPercent(25);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 25);
    // At whole page nothing scrolls; at page width the page is taller than the window.
    viewer.setZoomMode(report::PreviewWidget::ZoomMode::WholePage);
    EXPECT_TRUE(viewer.atTop() && viewer.atBottom());
    viewer.setZoomMode(report::PreviewWidget::ZoomMode::PageWidth);
    EXPECT_FALSE(viewer.atBottom());
}

TEST_F(PreviewTest, ScrollsInIncrementsWithinThePage)
{
    // Large enough to make the page taller than the 600 pixel window; otherwise top and bottom
    // would both be in view and the scrolling could not be seen.
    viewer.setZoomPercent(150);
    EXPECT_TRUE(viewer.atTop());
    viewer.scrollVertical(10);
    EXPECT_FALSE(viewer.atTop());
    viewer.scrollToBottom();
    EXPECT_TRUE(viewer.atBottom());
    viewer.nextPage();
    viewer.scrollToTop();
    EXPECT_TRUE(viewer.atTop());
    EXPECT_EQ(viewer.currentPage(), 2);
    // The page paints: the viewport shows dark space and white paper.
    const QImage shot = viewer.viewport()->grab().toImage();
    // Halfway across and 40 pixels down lies bare paper, as the page's only text starts near its
    // left edge.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 40), QColor(Qt::white));
}

// A one-page report with its title in the page header; the save dialog is the test's,
// answering `answer` and keeping what it was asked.
class PreviewSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* header = new TQRBand(&rep, rbPageHeader);
        header->Height = 40;
        auto* title = new TQRLabel(&rep);
        title->SetParent(header);
        title->Caption = "Relatório de Cargas";
        title->Width = 300;
        title->Height = 20;
        // Runs once each time the report is produced, so the counter tells whether a save laid the
        // pages out again.
        rep.BeforePrint = [this](report::Report*) { ++produced; };
        report::Report::saveDialogHandler() = [this](const report::SaveDialogRequest& request) {
            asked << request;
            return answer;
        };
    }
    // The handler holds a pointer to this fixture and must not outlive it.
    void TearDown() override { report::Report::saveDialogHandler() = nullptr; }
    // Hidden entries are listed too, so a temporary file left by a save would show up.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    TQuickRep rep;
    QTemporaryDir dir;
    QString answer;
    QList<report::SaveDialogRequest> asked;
    int produced = 0;
};

TEST_F(PreviewSaveTest, SavesTheShownPagesAsPdfByDefault)
{
    EXPECT_EQ(rep.PreviewDefaultSaveFormat, report::SaveFormat::Pdf);
    // Produces the pages once; the save must reuse them and leave the counter at 1.
    rep.Prepare();
    answer = dir.filePath("cargas.pdf");
    EXPECT_TRUE(rep.SaveFromPreview());

    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].filter, "PDF (*.pdf)|*.pdf");
    EXPECT_EQ(asked[0].defaultExt, "pdf");
    EXPECT_EQ(produced, 1) << "the pages already shown are written, not produced again";
    const QStringList pages = reporttest::pdfPages(answer);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Relatório de Cargas")) << pages[0].toStdString();
    EXPECT_EQ(files(), QStringList({"cargas.pdf"}));
}

TEST_F(PreviewSaveTest, CancellingTheDialogWritesNothing)
{
    // An empty path is how the handler reports a cancelled dialog. The dialog is still asked once.
    answer.clear();
    EXPECT_FALSE(rep.SaveFromPreview());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(PreviewSaveTest, AFailedWriteRaisesNamingTheFileAndLeavesNothingBehind)
{
    QDir(dir.path()).mkdir("pasta");
    QFile plain(dir.filePath("texto.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("x");
    plain.close();
    // The folder as the test arranged it, pasta and texto.txt; each failed save must leave just
    // these.
    const QStringList before = files();
    // A folder in the file's place (the finished file cannot take its name), a folder that
    // does not exist, and a plain file in the place of a folder.
    for (const QString& target : {dir.filePath("pasta"), dir.filePath("falta/cargas.pdf"), dir.filePath("texto.txt/cargas.pdf")}) {
        answer = target;
        try {
            rep.SaveFromPreview();
            // Reached only when the save raised nothing, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no error for " << target.toStdString();
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(e.Message.contains(target)) << e.Message.toStdString();
        }
        EXPECT_EQ(files(), before) << target.toStdString();
    }
    // The folder named as a target must still be a folder, with nothing written into it.
    EXPECT_TRUE(QFileInfo(dir.filePath("pasta")).isDir());
    EXPECT_TRUE(QDir(dir.filePath("pasta")).isEmpty());
}

// The disk gives out after a few bytes (a file size limit): the file saved before stays as
// it was, and no part of the new one is left.
TEST_F(PreviewSaveTest, AWriteThatFailsHalfWayKeepsThePreviousFile)
{
    answer = dir.filePath("cargas.pdf");
    QFile previous(answer);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("anterior");
    previous.close();

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard one again.
    rlimit small = saved;
    small.rlim_cur = 512;
    // Going over the limit sends SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    QString error;
    try {
        rep.SaveFromPreview();
    } catch (const EFCreateError& e) {
        error = e.Message;
    }
    // The limit holds for the whole process, so it is lifted before the checks, which may
    // themselves write output to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(error.contains(answer)) << "the failure is reported: " << error.toStdString();
    // The old 8 bytes must be intact, and the listing below must show no second file beside them.
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), "anterior");
    EXPECT_EQ(files(), QStringList({"cargas.pdf"}));
}

TEST_F(PreviewSaveTest, WithoutASaveDialogTheSaveRaises)
{
    // Takes away the handler set in SetUp. With nobody to ask for a path the save raises, unlike a
    // cancelled dialog, which returns false.
    report::Report::saveDialogHandler() = nullptr;
    EXPECT_THROW(rep.SaveFromPreview(), Exception);
}

}  // namespace
