#pragma once

// A produced report: pages of drawing operations in points from the paper's top-left corner,
// independent of the device that will show them. Texts holding the page count carry a
// placeholder that painting replaces, so the count is known only once all pages exist.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

namespace report {

// Stands for the number of pages inside a text.
inline constexpr QChar kPageCountMarker = QChar(0xE000);

struct PageOp {
    enum Kind { Text, RichText, Rect, RoundRect, Ellipse, Line, Image, Bars };
    Kind kind = Text;
    QRectF rect;   // the component's box; for Line, from topLeft to bottomRight
    QString text;  // Text: plain text; RichText: HTML
    QFont font;    // point size in points
    QColor color = Qt::black;
    int flags = 0;      // Qt::AlignmentFlag | Qt::TextWordWrap
    QColor background;  // invalid: transparent
    QPen pen;           // width in points
    QBrush brush;
    QImage image;
    bool keepAspect = false;
    QVector<QRectF> bars;  // Bars: filled rectangles in points
};

struct PreparedPage {
    QSizeF size;  // points, as oriented
    QList<PageOp> ops;
};

struct PreparedReport {
    QString title;
    QList<PreparedPage> pages;
    int pageCount() const { return static_cast<int>(pages.size()); }
};

}  // namespace report
