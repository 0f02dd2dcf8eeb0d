#pragma once

// The DAMDFE, the printed companion of an MDF-e, in the layout of the authority's public
// model: the emitter with its logo, the access key with its Code 128 bar code and the QR
// code, the road modal (vehicles, drivers, toll vouchers), the documents per unloading
// municipality, the totals, the observations and the authorisation protocol. Built as a
// report of the report engine, so it prints like every other report: to a PDF or a printer.

#include <memory>

#include <QString>

#include "platform/report/PreparedPage.h"

namespace fiscal {

class DamdfeLayout {
public:
    // xml: a manifest (MDFe) or its distribution document (mdfeProc, with the protocol).
    // Raises when it is neither.
    explicit DamdfeLayout(const QString& xml, const QString& logoFile = QString());
    ~DamdfeLayout();
    DamdfeLayout(const DamdfeLayout&) = delete;
    DamdfeLayout& operator=(const DamdfeLayout&) = delete;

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
