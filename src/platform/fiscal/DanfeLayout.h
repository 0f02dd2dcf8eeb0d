#pragma once

// The DANFE, the printed companion of an NF-e, in the portrait layout of the authority's model:
// the receipt stub, the emitter with its logo, the DANFE box (entry or exit, number, series),
// the access key with its Code 128 bar code, the protocol, the recipient, the bills, the tax
// totals, the carrier and volumes, the products and the additional information. Built as a
// report of the report engine, so it prints like every other report: to a PDF or a printer.

#include <memory>

#include <QString>

#include "platform/report/PreparedPage.h"

namespace fiscal {

class DanfeLayout {
public:
    // xml: a note (NFe), its distribution document (nfeProc, with the protocol) or a batch
    // (enviNFe, its first note). Raises when it is none of them.
    explicit DanfeLayout(const QString& xml, const QString& logoFile = QString());
    ~DanfeLayout();
    DanfeLayout(const DanfeLayout&) = delete;
    DanfeLayout& operator=(const DanfeLayout&) = delete;

    QString accessKey() const;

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
