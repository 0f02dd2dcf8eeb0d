#include "ReportExport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "Exception.h"
#include "PagePainter.h"
#include "PreparedPage.h"

namespace report {

void ReportExport::writePdf(const PreparedReport& report, const QString& fileName)
{
    QPdfWriter writer(fileName);
    writer.setResolution(1200);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("KEVRA"));
    if (!report.pages.isEmpty())
        writer.setPageLayout(PagePainter::pageLayout(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo ") + fileName);
    const double scale = writer.resolution() / 72.0;
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0) {
            writer.setPageLayout(PagePainter::pageLayout(report.pages[i]));
            writer.newPage();
        }
        PagePainter::paint(painter, report.pages[i], report.pageCount(), scale);
    }
    painter.end();
}

QImage ReportExport::renderPage(const PreparedReport& report, int index, int dpi)
{
    const PreparedPage& page = report.pages.at(index);
    const double scale = dpi / 72.0;
    QImage image(qRound(page.size.width() * scale), qRound(page.size.height() * scale), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    PagePainter::paint(painter, page, report.pageCount(), scale);
    return image;
}

void ReportExport::writePng(const PreparedReport& report, int index, const QString& fileName, int dpi)
{
    if (!renderPage(report, index, dpi).save(fileName, "PNG"))
        throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo ") + fileName);
}

}  // namespace report
