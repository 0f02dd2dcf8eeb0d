/*
 * Opens the preview window over a three-page report and checks how keys in its page edit and
 * choices in its zoom list drive the page viewer. Each test passes its checks to a helper that
 * scripts the modal window, opens the report, runs the checks while the window is up and then
 * closes it. The fixture's query supplies the records, and the band height fixes how many fit on a
 * page.
 */
#include <gtest/gtest.h>

#include "HostDb.h"
#include "platform/report/PreviewWidget.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TComboBox.h"
#include "platform/db/TDataSource.h"
#include "framework/NumEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/db/TQuery.h"
#include "framework/U_Preview.h"
#include "framework/U_Relatorio_Default5.h"

namespace {

// The user picks a zoom in the list.
void escolhe(TComboBox* combo, const QString& text) {
    // Qt sends activated only for a choice made by the user, so setting the text would not reach a
    // handler of that signal. It is emitted by hand.
    combo->setText(text);
    emit combo->activated(combo->currentIndex());
}

// A report of three pages: six records, two tall detail bands to a page.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        query.DatabaseName = "Data_Base";
        QStringList rows;
        for (int i = 1; i <= 6; ++i)
            rows << QStringLiteral("select %1 N from dual").arg(i);
        query.SQL << rows.join(" union all ");
        query.Open();
        rel.SetDataSet(&query);
        auto* detail = new TQRBand(&rel, rbDetail);
        // The page count asserted below depends on this height: two bands fill a page, so six
        // records give three pages.
        detail->Height = 420;
        auto* text = new TQRDBText(&rel);
        text->SetParent(detail);
        text->DataPipeline = rel.DataPipeline;
        text->DataField = "N";
        text->Width = 100;
        text->Height = 20;
    }
    // Shows the report; `act` runs while the window is open.
    void show(const std::function<void(TF_Preview*)>& act) {
        // The window is modal, so what happens in it has to be scripted before the call that opens
        // it.
        screen::ScreenScript script;
        script.expectModal<TF_Preview>([&](TF_Preview* f) {
            // A failed ASSERT inside act returns from act alone, so the line after it still closes
            // the window and the test cannot hang there.
            act(f);
            f->setModalResult(mrOk);
        });
        VisualizaRelatorio(rel);
        EXPECT_TRUE(script.satisfied());
    }
    // Members are destroyed in reverse order: the report goes before the query it reads, and the
    // query before the database.
    hostsim::HostDb db{hostsim::HostDb::Seed::None};
    TQuery query{nullptr};
    TF_Relatorio_Default5 rel;
};

TEST_F(PreviewTest, CtrlEndAndCtrlHomeGoToTheLastAndFirstPageAndTheEditFollows) {
    show([](TF_Preview* f) {
        ASSERT_EQ(f->ppViewer1->pageCount(), 3);
        EXPECT_EQ(f->ppViewer1->currentPage(), 1);
        screen::pressKey(f->NumEdit1, VK_END, ssCtrl);
        EXPECT_EQ(f->ppViewer1->currentPage(), 3);
        EXPECT_EQ(f->NumEdit1->Value(), 3);
        EXPECT_FALSE(f->L_Status->Caption().isEmpty());
        screen::pressKey(f->NumEdit1, VK_HOME, ssCtrl);
        EXPECT_EQ(f->ppViewer1->currentPage(), 1);
    });
}

TEST_F(PreviewTest, PageDownScrollsWithinThePageThenTurnsToTheTopOfTheNext) {
    show([](TF_Preview* f) {
        // The zoom makes the page taller than the window, without which Page Down would have
        // nothing to scroll. The assertion below checks that this holds.
        f->ppViewer1->setZoomPercent(150);
        f->ppViewer1->scrollToTop();
        ASSERT_FALSE(f->ppViewer1->atBottom()) << "the page must be taller than the window";
        screen::pressKey(f->NumEdit1, VK_NEXT);
        EXPECT_EQ(f->ppViewer1->currentPage(), 1);
        EXPECT_FALSE(f->ppViewer1->atTop());

        f->ppViewer1->scrollToBottom();
        screen::pressKey(f->NumEdit1, VK_NEXT);
        EXPECT_EQ(f->ppViewer1->currentPage(), 2);
        EXPECT_TRUE(f->ppViewer1->atTop());

        // Page Up mirrors Page Down: from the top of page 2 it lands at the bottom of page 1, so
        // reading backwards skips nothing.
        screen::pressKey(f->NumEdit1, VK_PRIOR);
        EXPECT_EQ(f->ppViewer1->currentPage(), 1);
        EXPECT_TRUE(f->ppViewer1->atBottom());
    });
}

TEST_F(PreviewTest, TheTypedPageIsShownOnEnter) {
    show([](TF_Preview* f) {
        f->NumEdit1->setValue(2);
        screen::pressKey(f->NumEdit1, VK_RETURN);
        EXPECT_EQ(f->ppViewer1->currentPage(), 2);
    });
}

TEST_F(PreviewTest, NormalSizeAndOneHundredPercentAreTheSameZoom) {
    show([](TF_Preview* f) {
        escolhe(f->AdrockComboBox1, "Tamanho Normal");
        const double normal = f->ppViewer1->zoom();
        // Going through 50% makes the next choice change the zoom; otherwise a "100%" entry that
        // did nothing would pass.
        escolhe(f->AdrockComboBox1, "50%");
        EXPECT_DOUBLE_EQ(f->ppViewer1->zoom(), 50);
        escolhe(f->AdrockComboBox1, "100%");
        EXPECT_DOUBLE_EQ(f->ppViewer1->zoom(), normal);
        EXPECT_DOUBLE_EQ(normal, 100);
    });
}

TEST_F(PreviewTest, PageWidthAndWholePageFollowTheZoomList) {
    show([](TF_Preview* f) {
        using Mode = report::PreviewWidget::ZoomMode;
        // Starting from the normal size makes the switch to the whole page a real change, whatever
        // mode the window opened in.
        escolhe(f->AdrockComboBox1, "Tamanho Normal");
        escolhe(f->AdrockComboBox1, "Página Inteira");
        EXPECT_EQ(f->ppViewer1->zoomMode(), Mode::WholePage);
        escolhe(f->AdrockComboBox1, "Largura da Página");
        EXPECT_EQ(f->ppViewer1->zoomMode(), Mode::PageWidth);
    });
}

}  // namespace
