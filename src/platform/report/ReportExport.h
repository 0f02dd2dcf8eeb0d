#pragma once

// Produced pages to files: a PDF whose texts stay text (searchable, copyable), and pages
// as pictures.

#include <QImage>
#include <QString>

namespace report {

struct PreparedReport;

class ReportExport {
public:
    // Raises EFCreateError when the file cannot be written; the file is then left as it was.
    static void writePdf(const PreparedReport& report, const QString& fileName);
    // Page index from 0, on white, at dpi dots per inch.
    static QImage renderPage(const PreparedReport& report, int index, int dpi = 150);
    static void writePng(const PreparedReport& report, int index, const QString& fileName, int dpi = 150);
};

}  // namespace report
