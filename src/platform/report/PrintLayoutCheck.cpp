#include "platform/report/PrintLayoutCheck.h"

#include <cmath>

#include <QFontMetricsF>
#include <QImage>
#include <QLineF>

#include "platform/report/TextLayout.h"

namespace report {

namespace {

// Where a text's ink lies: its laid-out box, less the line spacing above the capitals and
// below the descenders, which stays blank (two texts in rows just touching are not a fault).
QRectF inkOf(const PageOp& op) {
    QImage device(1, 1, QImage::Format_Mono);
    device.setDotsPerMeterX(std::lround(72 / 0.0254));
    device.setDotsPerMeterY(std::lround(72 / 0.0254));
    const QFontMetricsF metrics(TextLayout::deviceIndependent(op.font), &device);
    QString text = op.text;
    text.replace(kPageCountMarker, QStringLiteral("9"));
    QRectF r = metrics.boundingRect(op.rect, op.flags, text);
    const double trim = std::min(r.height() / 4, metrics.descent());
    r.adjust(0.5, trim, -0.5, -trim);
    return r;
}

QString quoted(const QString& text) {
    QString t = text.simplified();
    t.replace(kPageCountMarker, QStringLiteral("#"));
    if (t.size() > 40)
        t = t.left(37) + QStringLiteral("...");
    return QLatin1Char('"') + t + QLatin1Char('"');
}

bool crosses(const QLineF& line, const QRectF& r) {
    // Only rules along the page's axes are drawn on these documents.
    if (std::abs(line.dy()) < 0.01) {
        const double y = line.y1();
        return y > r.top() && y < r.bottom() && std::max(line.x1(), line.x2()) > r.left() &&
               std::min(line.x1(), line.x2()) < r.right();
    }
    if (std::abs(line.dx()) < 0.01) {
        const double x = line.x1();
        return x > r.left() && x < r.right() && std::max(line.y1(), line.y2()) > r.top() &&
               std::min(line.y1(), line.y2()) < r.bottom();
    }
    return false;
}

}  // namespace

QStringList printLayoutFaults(const PreparedReport& report) {
    QStringList faults;
    for (int p = 0; p < report.pageCount(); ++p) {
        const PreparedPage& page = report.pages.at(p);
        struct Ink {
            QRectF rect;
            const PageOp* op;
        };
        QList<Ink> texts;
        QList<const PageOp*> borders;
        for (const PageOp& op : page.ops) {
            if (op.kind == PageOp::Text && !op.text.trimmed().isEmpty())
                texts.append({inkOf(op), &op});
            else if ((op.kind == PageOp::Rect || op.kind == PageOp::RoundRect || op.kind == PageOp::Line) &&
                     op.pen.style() != Qt::NoPen)
                borders << &op;
        }
        const QString where = QStringLiteral("page %1: ").arg(p + 1);
        for (int i = 0; i < texts.size(); ++i) {
            // A text wrapped to more lines than its box holds spills over what lies above and below.
            const PageOp& op = *texts[i].op;
            // It is measured a little narrower than its box: a line that just fits in points may
            // wrap on a device of another resolution.
            if ((op.flags & Qt::TextWordWrap) &&
                TextLayout::measure(op.font, op.text, op.rect.width() * 0.98, op.flags).height() > op.rect.height() + 1)
                faults << where + quoted(op.text) + QStringLiteral(" does not fit its box");
            for (int j = i + 1; j < texts.size(); ++j)
                if (texts[i].rect.intersects(texts[j].rect))
                    faults << where + quoted(texts[i].op->text) + QStringLiteral(" runs into ") +
                                  quoted(texts[j].op->text);
            for (const PageOp* b : borders) {
                const QRectF& ink = texts[i].rect;
                bool hit = false;
                if (b->kind == PageOp::Line) {
                    hit = crosses(QLineF(b->rect.topLeft(), b->rect.bottomRight()), ink);
                } else {
                    const QRectF box = b->rect.normalized();
                    for (const QLineF& edge :
                         {QLineF(box.topLeft(), box.topRight()), QLineF(box.bottomLeft(), box.bottomRight()),
                          QLineF(box.topLeft(), box.bottomLeft()), QLineF(box.topRight(), box.bottomRight())})
                        hit = hit || crosses(edge, ink);
                }
                if (hit)
                    faults << where + quoted(texts[i].op->text) + QStringLiteral(" runs across a border");
            }
        }
    }
    return faults;
}

}  // namespace report
