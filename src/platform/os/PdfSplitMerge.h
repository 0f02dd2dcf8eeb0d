#pragma once

// The PDF split/merge component (qpdf): one PDF from the pages of several, in order.

#include "platform/os/AutomationObject.h"

namespace os {

class PdfSplitMerge : public AutomationObject {
public:
    static inline const QString kClassName = QStringLiteral("PDFSplitMerge");

    QString className() const override { return kClassName; }
    // "Merge"(inputs, output).
    QVariant invoke(const QString& method, const QVariantList& arguments) override;

    // inputs: file paths separated by "|". Every page of every input, in the order given,
    // goes into output, which is replaced only when the whole merge succeeded. A missing,
    // unreadable or damaged input raises EInOutError naming that file.
    void Merge(const QString& inputs, const QString& output);
};

}  // namespace os
