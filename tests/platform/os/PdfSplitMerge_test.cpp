/*
 * Merges small generated PDFs and identifies the pages of the result by their width, since each
 * input has its own page size. Qt draws the inputs and qpdf reads the merged file, so the check
 * does not go through the merger's own code. The merger is reached both directly and through the
 * component registry, by class and method name, and the error paths of both are covered.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "platform/os/ComponentRegistry.h"
#include "platform/rtl/Exception.h"
#include "platform/os/PdfSplitMerge.h"

namespace {

class PdfMerge : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // A PDF of the given number of pages, all of one page size.
    QString makePdf(const char* name, int pages, QPageSize::PageSizeId size)
    {
        const QString file = path(name);
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(size));
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            // The painter starts on a page that is already open, so a new one is asked for only
            // from the second page on.
            if (i > 0)
                writer.newPage();
            painter.drawText(100, 100, QStringLiteral("%1 page %2").arg(QString::fromUtf8(name)).arg(i + 1));
        }
        // Ending the painter completes the PDF; the file must not be read before this.
        painter.end();
        return file;
    }

    // The width in points of each page of the file, in page order.
    static std::vector<int> pageWidths(const QString& file)
    {
        QPDF pdf;
        pdf.processFile(file.toLocal8Bit().constData());
        std::vector<int> widths;
        // Item 2 of a media box is its right edge, which is the width when the box starts at 0.
        // Adding 0.5 before the cut to int rounds it: 419.53 points (148 mm) gives 420 and 595.28
        // (210 mm) gives 595.
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
            widths.push_back(int(page.getMediaBox().getArrayItem(2).getNumericValue() + 0.5));
        return widths;
    }
};

} // namespace

TEST_F(PdfMerge, PagesOfEveryInputInTheOrderGiven)
{
    const QString a4 = makePdf("a4.pdf", 2, QPageSize::A4);
    const QString a5 = makePdf("a5.pdf", 1, QPageSize::A5);
    const std::unique_ptr<os::AutomationObject> merger = os::ComponentRegistry::create(QStringLiteral("PDFSplitMerge"));
    merger->invoke(QStringLiteral("Merge"), {a5 + QLatin1Char('|') + a4, path("out.pdf")});
    EXPECT_EQ(pageWidths(path("out.pdf")), (std::vector<int>{420, 595, 595}));

    // Writes over the three-page result above, so the old pages must go, and names a4 twice, so
    // its two pages must appear twice.
    os::PdfSplitMerge().Merge(a4 + QLatin1Char('|') + a5 + QLatin1Char('|') + a4, path("out.pdf"));
    EXPECT_EQ(pageWidths(path("out.pdf")), (std::vector<int>{595, 595, 420, 595, 595}));
}

TEST_F(PdfMerge, MissingOrDamagedInputIsNamedAndNoOutputIsWritten)
{
    const QString good = makePdf("good.pdf", 1, QPageSize::A4);
    QFile damaged(path("damaged.pdf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("this is not a PDF at all");
    damaged.close();

    // The bad file stands second in one case and first in the other; the message has to name it
    // and not its good neighbour.
    struct Case { QString inputs; QString named; };
    const Case cases[] = {
        {good + QStringLiteral("|") + path("missing.pdf"), path("missing.pdf")},
        {path("damaged.pdf") + QStringLiteral("|") + good, path("damaged.pdf")},
    };
    for (const Case& c : cases) {
        try {
            os::PdfSplitMerge().Merge(c.inputs, path("out.pdf"));
            ADD_FAILURE() << "merged " << c.inputs.toStdString();
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message.contains(c.named)) << e.Message.toStdString();
        }
        // Holds even when the good input came first: nothing may be left at the output path by a
        // merge that fails midway.
        EXPECT_FALSE(QFile::exists(path("out.pdf")));
    }
}

TEST(ComponentRegistry, UnknownClassRaisesLikeAnUnregisteredComponent)
{
    EXPECT_THROW(os::ComponentRegistry::create(QStringLiteral("Excel.Application")), EOleException);
    // The class is found whatever the case of its name.
    EXPECT_TRUE(os::ComponentRegistry::isRegistered(QStringLiteral("pdfsplitmerge")));
    EXPECT_THROW(os::PdfSplitMerge().invoke(QStringLiteral("Split"), {}), EOleException);
}
