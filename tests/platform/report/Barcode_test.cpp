/*
 * Produces bar codes and reads them back with a decoder, so the check is that the symbol can be
 * scanned and not how it is drawn. The same three samples go through two routes, a report page
 * exported to PNG and a bitmap made directly from the symbol. Data that cannot be encoded must
 * raise.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/report/BarcodeSymbol.h"
#include "platform/rtl/Exception.h"
#include "PdfText.h"
#include "platform/report/ReportExport.h"
#include "platform/report/TppReport.h"

namespace {

// The width and height are used only on the report page; the direct bitmap takes its size from the
// symbol and a scale.
struct Case {
    report::BarcodeKind kind;
    const char* data;
    double width, height;  // mm
};
// A bank slip's bar code (44 digits), an access key (44 digits) and a PIX text.
const Case kCases[] = {
    {report::BarcodeKind::Interleaved2of5, "23791234500000123450000000000000000000000000", 103, 13},
    {report::BarcodeKind::Code128, "35261212345678000190580010000012341000012345", 110, 12},
    {report::BarcodeKind::QRCode, "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***63041D3D", 35, 35},
};

TEST(Barcode, PrintedOnAPageDecodesBack)
{
    QTemporaryDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.data);
        TppReport rep;
        // The paper holds every sample: the widest ends at 10 + 110 = 120 of 130, and the tallest
        // at 5 + 35 = 40 of 50.
        rep.SetCustomPaper(130, 50);
        auto* band = new TppDetailBand(&rep);
        band->Height = 30;
        auto* code = new TppBarCode(&rep);
        code->Name = "imgCodigoBarras3";
        code->SetParent(band);
        code->Kind = c.kind;
        code->Data = c.data;
        code->Left = 10;
        code->Top = 5;
        code->Width = c.width;
        code->Height = c.height;
        // The pages exist only after this call; the export below takes them from Prepared().
        rep.Prepare();
        const QString png = dir.filePath("page.png");
        report::ReportExport::writePng(rep.Prepared(), 0, png, 300);
        EXPECT_EQ(reporttest::decodeBarcodes(png), QStringList{c.data});
    }
}

TEST(Barcode, BitmapDecodesBackAndKeepsWholePixelModules)
{
    QTemporaryDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.data);
        const QImage image = report::BarcodeSymbol::image(c.kind, c.data, 3);
        ASSERT_FALSE(image.isNull());
        const QString png = dir.filePath("code.png");
        ASSERT_TRUE(image.save(png));
        EXPECT_EQ(reporttest::decodeBarcodes(png), QStringList{c.data});
        // Only pure black and white: no blurred module edges.
        for (int x = 0; x < image.width(); ++x) {
            // The middle row is enough, as it crosses the bars of the linear codes and the modules
            // of the QR code.
            const QRgb px = image.pixel(x, image.height() / 2);
            ASSERT_TRUE(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255)) << x;
        }
    }
}

TEST(Barcode, InvalidDataRaises)
{
    // The length is even, as this pairwise code requires, so the letter alone is the reason to
    // refuse.
    EXPECT_THROW(report::BarcodeSymbol::encode(report::BarcodeKind::Interleaved2of5, "12A4"), Exception);
    // The largest QR symbol holds 2953 bytes, so 8000 cannot fit at any size.
    EXPECT_THROW(report::BarcodeSymbol::encode(report::BarcodeKind::QRCode, QByteArray(8000, 'x')), Exception);
}

}  // namespace
