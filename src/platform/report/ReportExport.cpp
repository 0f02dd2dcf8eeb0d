#include "platform/report/ReportExport.h"

#include <cerrno>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "platform/rtl/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PreparedPage.h"

namespace report {

// The pages go to a temporary file beside the target, which takes the target's name only
// when everything was written: a failure leaves the target as it was and no part file.
void ReportExport::writePdf(const PreparedReport& report, const QString& fileName) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(
            QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(fileName, file.errorString()));
    {
        QPdfWriter writer(&file);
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
    // A failed last flush does not make commit fail, so it is checked first.
    if (!file.flush() || !file.commit())
        throw EFCreateError(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, qt_error_string(errno)));
}

QImage ReportExport::renderPage(const PreparedReport& report, int index, int dpi) {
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

void ReportExport::writePng(const PreparedReport& report, int index, const QString& fileName, int dpi) {
    if (!renderPage(report, index, dpi).save(fileName, "PNG"))
        throw EFCreateError(QStringLiteral("Não foi possível criar o arquivo ") + fileName);
}

}  // namespace report
