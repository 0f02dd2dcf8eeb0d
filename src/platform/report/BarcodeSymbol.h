#pragma once

// A bar code or QR code encoded by zint: bars as rectangles in module units (for painting
// at any size without blur) or a bitmap with whole pixels per module. Encoding failures
// (a letter in Interleaved 2 of 5, an odd digit count that cannot be padded, too much data)
// raise Exception with zint's message.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QVector>

#include "platform/report/ReportTypes.h"

namespace report {

struct BarcodeOptions {
    int qrEccLevel = 2;  // 1 (L) to 4 (H)
    bool quietZones = true;
};

class BarcodeSymbol {
public:
    using Options = BarcodeOptions;

    static BarcodeSymbol encode(BarcodeKind kind, const QByteArray& data);
    static BarcodeSymbol encode(BarcodeKind kind, const QByteArray& data, const Options& options);
    // A bitmap, black on white, with pixelsPerModule pixels for the narrowest bar.
    static QImage image(BarcodeKind kind, const QByteArray& data, int pixelsPerModule,
                        const Options& options = Options());

    QSizeF size() const { return size_; }
    const QVector<QRectF>& bars() const { return bars_; }
    // The bars scaled into box (stretched to fill it).
    QVector<QRectF> barsIn(const QRectF& box) const;

private:
    QSizeF size_;
    QVector<QRectF> bars_;
};

}  // namespace report
