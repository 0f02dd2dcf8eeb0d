#pragma once

// Draws a produced page on any painter: scale is device pixels per point, origin the
// device position of the paper's top-left corner.

#include <QPageLayout>
#include <QPointF>

class QPainter;

namespace report {

struct PreparedPage;

class PagePainter {
public:
    static void paint(QPainter& painter, const PreparedPage& page, int pageCount, double scale,
                      QPointF origin = QPointF());
    // The page's paper as a printer or PDF takes it: upright size and orientation, no margins.
    static QPageLayout pageLayout(const PreparedPage& page);
};

}  // namespace report
