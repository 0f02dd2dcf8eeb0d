#include <gtest/gtest.h>

#include "Exception.h"
#include "PreviewWidget.h"

namespace {

// Five A4 pages, each with its number as text.
report::PreparedReport fivePages()
{
    report::PreparedReport rep;
    for (int i = 1; i <= 5; ++i) {
        report::PreparedPage page;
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
    EXPECT_EQ(status, QStringList({"Página 1 de 5", "Página 5 de 5", "Página 4 de 5", "Página 2 de 5", "Página 1 de 5"}));
    EXPECT_EQ(pageChanges, 5);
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
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 40), QColor(Qt::white));
}

}  // namespace
