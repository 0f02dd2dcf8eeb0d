#include <gtest/gtest.h>

#include "platform/report/TQuickRep.h"

namespace {

// Texts of a page in the order they were laid out, with their boxes.
QList<report::PageOp> texts(const report::PreparedPage& page)
{
    QList<report::PageOp> out;
    for (const report::PageOp& op : page.ops)
        if (op.kind == report::PageOp::Text)
            out << op;
    return out;
}

const report::PageOp* find(const report::PreparedPage& page, const QString& text)
{
    for (const report::PageOp& op : page.ops)
        if (op.kind == report::PageOp::Text && op.text == text)
            return &op;
    return nullptr;
}

TQRBand* band(TQuickRep& rep, report::BandKind kind, double height, const char* caption, const char* name)
{
    auto* b = new TQRBand(&rep, kind);
    b->Name = name;
    b->Height = height;
    auto* l = new TQRLabel(&rep);
    l->SetParent(b);
    l->Caption = caption;
    l->Width = 300;
    l->Height = 20;
    return b;
}

// A slip laid out in screen pixels: a title band and regions printed once after it, then
// the summary; regions that do not fit move to the next page.
TEST(QuickRep, RegionsPrintOnceInOrderAndMoveWhenTheyDoNotFit)
{
    TQuickRep rep;
    rep.TopMargin = 5;
    rep.BottomMargin = 0;
    auto* title = band(rep, rbTitle, 187, "Comprovante de Entrega", "QRBandComprovanteEntrega");
    auto* receipt = band(rep, rbSubDetail, 367, "Recibo do Pagador", "QRSubDetail1");
    receipt->Master = title;
    auto* form = band(rep, rbSubDetail, 339, "Ficha de Registro", "QRFichaRegistro");
    form->Master = title;
    band(rep, rbSummary, 378, "Ficha de Compensação", "bandDetalhe");

    rep.Prepare();
    ASSERT_EQ(rep.PageCount(), 2);  // 187 + 367 + 339 + 378 pixels exceed an A4 page
    QStringList first, second;
    for (const auto& op : texts(rep.Prepared().pages[0]))
        first << op.text;
    for (const auto& op : texts(rep.Prepared().pages[1]))
        second << op.text;
    EXPECT_EQ(first, QStringList({"Comprovante de Entrega", "Recibo do Pagador", "Ficha de Registro"}));
    EXPECT_EQ(second, QStringList({"Ficha de Compensação"}));
    // 5 mm top margin, then the title band's 187 pixels (0.75 pt each).
    EXPECT_NEAR(find(rep.Prepared().pages[0], "Recibo do Pagador")->rect.top(), 5 * 72 / 25.4 + 187 * 0.75, 0.01);

    // Without the delivery receipt and the registration form everything fits on one page.
    title->BeforePrint = [](TQRCustomBand*, bool& print) { print = false; };
    rep.component<TQRBand>("QRFichaRegistro")->Visible = false;
    rep.Prepare();
    ASSERT_EQ(rep.PageCount(), 1);
    EXPECT_TRUE(find(rep.Prepared().pages[0], "Ficha de Compensação"));
    // A sub-detail prints with its master only.
    EXPECT_FALSE(find(rep.Prepared().pages[0], "Recibo do Pagador"));
}

TEST(QuickRep, LabelsAlignToTheBandAndFollowTheOrientation)
{
    TQuickRep rep;
    auto* header = new TQRBand(&rep, rbPageHeader);
    header->Height = 40;
    auto* title = new TQRLabel(&rep);
    title->Name = "QRLabel1";
    title->SetParent(header);
    title->Caption = "Título do Relatório";
    title->Width = 200;
    title->Height = 20;
    title->Alignment = Qt::AlignRight;
    title->AlignToBand = true;
    auto* page = new TQRSysData(&rep);
    page->SetParent(header);
    page->Kind = qrsPageNumber;
    page->Text = "Página: ";
    page->Left = 10;
    page->Width = 100;
    page->Height = 20;
    page->AutoSize = true;

    const double left = 10 * 72 / 25.4;
    for (auto orientation : {report::Orientation::Portrait, report::Orientation::Landscape}) {
        rep.PageOrientation = orientation;
        rep.Prepare();
        const auto& p = rep.Prepared().pages[0];
        const double width = p.size.width() - 2 * left;
        ASSERT_TRUE(find(p, "Título do Relatório"));
        EXPECT_NEAR(find(p, "Título do Relatório")->rect.right(), left + width, 0.01);
        const auto* number = find(p, "Página: 1");
        ASSERT_TRUE(number);
        EXPECT_NEAR(number->rect.left(), left + 10 * 0.75, 0.01);
        EXPECT_LT(number->rect.width(), 100 * 0.75);  // sized to its text
    }
    EXPECT_NEAR(rep.BandWidth(), (297 - 20) / 25.4 * 96, 0.01);
}

}  // namespace
