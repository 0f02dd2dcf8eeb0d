/*
 * Routes a finished report to the preview window, a PDF file or a printer according to DeviceType,
 * matched without regard to case, and fills the layout from a stored template.
 */
#include "platform/report/TppReport.h"

#include "platform/rtl/Exception.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/TemplateReader.h"

TppReport::TppReport(TComponent* owner) : report::Report(owner) {}

bool TppReport::Print() {
    if (DeviceType.compare(QLatin1String("Screen"), Qt::CaseInsensitive) == 0) {
        ShowPreview();
        return true;
    }
    if (DeviceType.compare(QLatin1String("PDFFile"), Qt::CaseInsensitive) == 0) {
        // Checked before Prepare(), so a missing file name fails before the report is produced.
        if (TextFileName.isEmpty())
            throw Exception(QStringLiteral("Nome do arquivo PDF não informado"));
        // Prepare() has to run first, because writePdf takes its result through Prepared().
        Prepare();
        report::ReportExport::writePdf(Prepared(), TextFileName);
        return true;
    }
    if (DeviceType.compare(QLatin1String("Printer"), Qt::CaseInsensitive) == 0) {
        report::PrintOptions options;
        options.printerName = PrinterSetup.PrinterName;
        options.copies = PrinterSetup.Copies;
        options.documentName = PrinterSetup.DocumentName;
        options.formName = PrinterSetup.PaperName;
        // The only branch that can return false; the other devices return true or throw.
        return PrintToPrinter(options, ShowPrintDialog);
    }
    throw Exception(QStringLiteral("Dispositivo de impressão desconhecido: ") + DeviceType);
}

void TppReport::LoadTemplate(const QByteArray& json, const QList<report::Pipeline*>& pipelines) {
    report::TemplateReader reader(pipelines);
    reader.read(*this, json);
}
