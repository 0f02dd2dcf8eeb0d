#pragma once

// Produced pages to a printer (by name; the default printer when none is given) or, with
// an output file, to a PDF through the same print path.

#include <functional>

#include <QString>

class QPrinter;

namespace report {

struct PreparedReport;

struct PrintOptions {
    QString printerName;
    int copies = 1;
    int fromPage = 0, toPage = 0;  // from 1; 0 prints all
    QString outputFileName;
    QString documentName;  // the job's title; the report's title when empty
    // A paper form (os::PrinterForm) by name: the pages print on its size and the job asks
    // the printer for its media. The report's own page size when empty.
    QString formName;
    // Shown before printing when set (a print dialog); false cancels.
    std::function<bool(QPrinter& printer)> dialog;
};

class ReportPrinter {
public:
    // False when the dialog was cancelled. Raises when the printer or the form does not
    // exist or the job cannot start.
    static bool print(const PreparedReport& report, const PrintOptions& options);
};

}  // namespace report
