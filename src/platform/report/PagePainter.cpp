/*
 * Replays a page's operations on a painter in list order, so later ones cover earlier ones. Boxes,
 * pen widths and plain text fonts are converted from points to device pixels one by one, while
 * rich text is laid out in points and scaled through the painter's transform. The painter gets its
 * own state back at the end. Describing the paper for a printer or PDF is a separate step that
 * needs no painter.
 */
#include "platform/report/PagePainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>

#include "platform/report/PreparedPage.h"
#include "platform/report/TextLayout.h"

namespace report {

namespace {

// The font at the size that gives pt points at this scale on this device.
QFont deviceFont(const QFont& font, double scale, const QPaintDevice* device) {
    // The painter turns point sizes into pixels by the device's logical resolution, so that factor
    // is divided out here. A 10 point font at scale 2 needs 20 pixels; at 96 dots per inch it is
    // set to 15 points, which the painter turns back into 20 pixels. The font must be sized in
    // points, as pointSizeF gives -1 for one sized in pixels.
    QFont f = TextLayout::deviceIndependent(font);
    const double pixels = font.pointSizeF() * scale;
    f.setPointSizeF(pixels * 72.0 / device->logicalDpiY());
    return f;
}

}  // namespace

void PagePainter::paint(QPainter& painter, const PreparedPage& page, int pageCount, double scale, QPointF origin) {
    // At scale 2 with origin 10, a box at x 72 lands at 154.
    auto map = [&](const QRectF& r) {
        return QRectF(origin.x() + r.x() * scale, origin.y() + r.y() * scale, r.width() * scale, r.height() * scale);
    };
    const QString count = QString::number(pageCount);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const PageOp& op : page.ops) {
        const QRectF rect = map(op.rect);
        switch (op.kind) {
        case PageOp::Text: {
            if (op.background.isValid())
                painter.fillRect(rect, op.background);
            // The marker is replaced in a copy, so the page keeps it and can be painted again with
            // another count.
            QString text = op.text;
            text.replace(kPageCountMarker, count);
            painter.setFont(deviceFont(op.font, scale, painter.device()));
            painter.setPen(op.color);
            painter.drawText(rect, op.flags, text);
            break;
        }
        case PageOp::RichText: {
            QTextDocument doc;
            doc.setDefaultFont(TextLayout::deviceIndependent(op.font));
            doc.setDocumentMargin(0);
            doc.setHtml(op.text);
            // Laid out in points, as when it was measured, then scaled to the device.
            QImage pointDevice(1, 1, QImage::Format_ARGB32);
            // This gives 2835 dots per metre, about 72 per inch, so that one layout unit is one
            // point.
            pointDevice.setDotsPerMeterX(qRound(72.0 / 0.0254));
            pointDevice.setDotsPerMeterY(qRound(72.0 / 0.0254));
            doc.documentLayout()->setPaintDevice(&pointDevice);
            doc.setTextWidth(op.rect.width());
            painter.save();
            // Moves before scaling, because rect is already in device pixels; the other way round
            // the offset would be scaled twice.
            painter.translate(rect.topLeft());
            painter.scale(scale, scale);
            // The clip is in points, as the scale is already set. It cuts off content taller than
            // the box and ends with the restore below.
            painter.setClipRect(QRectF(0, 0, op.rect.width(), op.rect.height()));
            doc.drawContents(&painter);
            painter.restore();
            break;
        }
        case PageOp::Rect:
        case PageOp::RoundRect:
        case PageOp::Ellipse: {
            QPen pen = op.pen;
            pen.setWidthF(op.pen.widthF() * scale);
            painter.setPen(op.pen.style() == Qt::NoPen ? QPen(Qt::NoPen) : pen);
            painter.setBrush(op.brush);
            // Relative radii are percentages of half the width and height: a box of 200 by 80 gets
            // corners of 25 by 10.
            if (op.kind == PageOp::Rect)
                painter.drawRect(rect);
            else if (op.kind == PageOp::RoundRect)
                painter.drawRoundedRect(rect, 25, 25, Qt::RelativeSize);
            else
                painter.drawEllipse(rect);
            break;
        }
        case PageOp::Line: {
            QPen pen = op.pen;
            pen.setWidthF(op.pen.widthF() * scale);
            painter.setPen(pen);
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        }
        case PageOp::Image: {
            QRectF target = rect;
            if (op.keepAspect) {
                // An image of 200 by 100 in a square box of 100 becomes 100 by 50, with 25 left
                // free above and below.
                QSizeF size = QSizeF(op.image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                target = QRectF(QPointF(), size);
                target.moveCenter(rect.center());
            }
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(target, op.image);
            break;
        }
        case PageOp::Bars: {
            // Bars without antialiasing and on whole pixels keep their edges sharp on
            // raster devices; vector devices get them exact.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            const bool raster = painter.device()->devType() == QInternal::Image ||
                                painter.device()->devType() == QInternal::Widget ||
                                painter.device()->devType() == QInternal::Pixmap;
            for (const QRectF& bar : op.bars) {
                const QRectF mapped = map(bar);
                if (raster) {
                    // QRect includes its bottom-right pixel, hence the minus 1: a bar from 10.4 to
                    // 12.6 rounds to 10 and 13 and fills pixels 10 to 12. Rounding the edges
                    // instead of the width lets bars that share an edge meet without gap or
                    // overlap.
                    QRect snapped(QPoint(qRound(mapped.left()), qRound(mapped.top())),
                                  QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
                    painter.fillRect(snapped, Qt::black);
                } else {
                    painter.drawRect(mapped);
                }
            }
            painter.setBrush(Qt::NoBrush);
            // The operations that follow expect smooth edges again.
            painter.setRenderHint(QPainter::Antialiasing, true);
            break;
        }
        }
    }
    painter.restore();
}

QPageLayout PagePainter::pageLayout(const PreparedPage& page) {
    const bool landscape = page.size.width() > page.size.height();
    // QPageSize is matched upright, with the orientation given apart: 842 by 595 becomes 595 by
    // 842 in landscape. A square page counts as portrait.
    const QSizeF upright = landscape ? page.size.transposed() : page.size;
    // A standard size keeps its name (printers pick the paper by it); others stay exact.
    return QPageLayout(QPageSize(upright, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

}  // namespace report
