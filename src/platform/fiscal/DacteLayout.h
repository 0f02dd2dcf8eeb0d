#pragma once

// The DACTE, the printed companion of a CT-e: the emitter with its logo, the document's
// identification, the access key with its Code 128 bar code and the QR code, the protocol,
// the parties, the service value with its components, the ICMS, the cargo, the documents
// carried and the observations. Built as a report of the report engine, so it prints like
// every other report: to a PDF or a printer.

#include <memory>

#include <QString>

#include "platform/report/PreparedPage.h"

namespace fiscal {

class DacteLayout {
public:
    // xml: a CT-e (CTe) or its distribution document (cteProc, with the protocol). Raises
    // when it is neither.
    explicit DacteLayout(const QString& xml, const QString& logoFile = QString());
    ~DacteLayout();
    DacteLayout(const DacteLayout&) = delete;
    DacteLayout& operator=(const DacteLayout&) = delete;

    // Raise EFCreateError when the file cannot be written, and when the printer does not
    // exist or the job cannot start.
    void exportPdf(const QString& fileName) const;
    void print(const QString& printerName) const;
    // The pages as they print (for the check that no text runs into another or a box).
    report::PreparedReport prepared() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

}  // namespace fiscal
