/*
 * Measures plain and rich text in points against a fixed 72 dpi device, so that the result does
 * not depend on the resolution of the screen or printer in use.
 */
#include "platform/report/TextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QTextDocument>

namespace report {

namespace {
// A device of 72 dots per inch, so that one pixel is one point.
QImage& pointDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 72 / 0.0254 is about 2834.6 and rounds to 2835 dots per metre, which Qt turns back into
        // 72 dpi.
        image.setDotsPerMeterX(qRound(72.0 / 0.0254));
        image.setDotsPerMeterY(qRound(72.0 / 0.0254));
        return image;
    }();
    return device;
}
}  // namespace

QFont TextLayout::deviceIndependent(const QFont& font) {
    QFont f(font);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    return f;
}

QSizeF TextLayout::measure(const QFont& font, const QString& text, double widthPt, int flags) {
    QFontMetricsF metrics(deviceIndependent(font), &pointDevice());
    // Without a width, a million points keeps ordinary lines from wrapping.
    const double width = widthPt > 0 ? widthPt : 1e6;
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text).size();
}

double TextLayout::measureHtml(const QFont& font, const QString& html, double widthPt) {
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&pointDevice());
    doc.setDefaultFont(deviceIndependent(font));
    // QTextDocument has a margin of 4 by default, which would add 8 to the height.
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(widthPt);
    return doc.size().height();
}

}  // namespace report
