#pragma once

// The DANFCE, the consumer's receipt of an NFC-e, on an 80 mm roll: the emitter with its logo,
// the items, the totals and the payments, the address of the consultation by key with the key,
// the consumer, the number and the protocol, and the QR code of the note's infNFeSupl. One page
// as long as the note needs, built as a report of the report engine (PDF or printer).

#include <memory>

#include <QString>

#include "platform/report/PreparedPage.h"

namespace fiscal {

class DanfceLayout {
public:
    // xml: an NFC-e (NFe), its distribution document (nfeProc) or a batch (its first note).
    // Raises when it is none of them or has no QR code (infNFeSupl).
    explicit DanfceLayout(const QString& xml, const QString& logoFile = QString());
    ~DanfceLayout();
    DanfceLayout(const DanfceLayout&) = delete;
    DanfceLayout& operator=(const DanfceLayout&) = delete;

    QString accessKey() const;
    QString qrCode() const;

    void exportPdf(const QString& fileName) const;
    void print(const QString& printerName) const;
    // The pages as they print (for the check that no text runs into another or a box).
    report::PreparedReport prepared() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

}  // namespace fiscal
