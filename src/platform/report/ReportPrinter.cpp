/*
 * Prints prepared pages through Qt: it picks the paper, picks the output, settles the page range,
 * then paints page after page with one QPainter. The form, the printer name and the dialog are
 * settled before painting begins, so an unknown printer or a cancelled dialog sends nothing out.
 * Each printed page sets its own layout, so one job can mix sizes and directions.
 */
#include "platform/report/ReportPrinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/rtl/Exception.h"
#include "platform/report/PagePainter.h"
#include "platform/report/PreparedPage.h"
#include "platform/os/PrinterForm.h"

namespace report {

namespace {
// A page on a paper form: the form's size (which Qt's CUPS support sends as the job's media),
// turned when the page and the form lie different ways.
QPageLayout formLayout(const os::PrinterForm& form, const PreparedPage& page) {
    // A 210 x 297 mm page on a 220 x 140 mm form gives false and true here, so the form is turned
    // to 140 x 220.
    const bool pageWide = page.size.width() > page.size.height();
    const bool formWide = form.sizeMm().width() > form.sizeMm().height();
    return QPageLayout(form.pageSize(), pageWide != formWide ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF());
}
}  // namespace

bool ReportPrinter::print(const PreparedReport& report, const PrintOptions& options) {
    std::optional<os::PrinterForm> form;
    if (!options.formName.isEmpty())
        form = os::PrinterForm::require(options.formName);
    auto layoutOf = [&](const PreparedPage& page) {
        return form ? formLayout(*form, page) : PagePainter::pageLayout(page);
    };
    QPrinter printer(QPrinter::HighResolution);
    if (!options.outputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(options.outputFileName);
    } else {
        const QString name = options.printerName.isEmpty() ? QPrinterInfo::defaultPrinterName() : options.printerName;
        if (name.isEmpty() || !QPrinterInfo::availablePrinterNames().contains(name))
            throw Exception(QStringLiteral("Impressora não encontrada: ") + name);
        printer.setPrinterName(name);
    }
    printer.setDocName(options.documentName.isEmpty() ? report.title : options.documentName);
    printer.setFullPage(true);
    printer.setCopyCount(std::max(1, options.copies));
    if (report.pageCount() > 0)
        printer.setPageLayout(layoutOf(report.pages.first()));
    if (options.fromPage > 0)
        printer.setFromTo(options.fromPage, options.toPage > 0 ? options.toPage : report.pageCount());
    if (options.dialog && !options.dialog(printer))
        return false;

    // Read back from the printer because the dialog may have changed the range; 0 means none was
    // set. With 5 pages, 4 to 9 becomes 4 to 5, while 7 to 9 leaves from above to and prints
    // nothing, as does an empty report.
    int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    int to = printer.toPage() > 0 ? std::min(printer.toPage(), report.pageCount()) : report.pageCount();
    if (from > to)
        return true;
    // The layout must be in place before begin, which opens the first page; later pages set theirs
    // before newPage for the same reason.
    printer.setPageLayout(layoutOf(report.pages[from - 1]));
    QPainter painter;
    if (!painter.begin(&printer))
        throw EInOutError(QStringLiteral("Não foi possível iniciar a impressão em ") + printer.printerName());
    const double scale = printer.resolution() / 72.0;
    for (int i = from - 1; i < to; ++i) {
        if (i > from - 1) {
            printer.setPageLayout(layoutOf(report.pages[i]));
            printer.newPage();
        }
        PagePainter::paint(painter, report.pages[i], report.pageCount(), scale);
    }
    painter.end();
    return true;
}

}  // namespace report
