/*
 * Paints a strip of summary cells that line up with the columns of the table above. Each repaint
 * takes the cell positions from the site's header and the texts from the active view; nothing is
 * cached here, so the widget must be repainted whenever columns move, resize or scroll.
 */
#include "platform/vcl/TcxGridFooter.h"

#include <QHeaderView>
#include <QPainter>

#include "platform/vcl/DataSetTableModel.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TcxGridSite.h"

TcxGridFooter::TcxGridFooter(TcxGrid* grid) : QWidget(grid), grid_(grid) {}

QSize TcxGridFooter::sizeHint() const {
    return QSize(100, fontMetrics().height() + 8);
}

void TcxGridFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width(), 0);
    TcxGridDBTableView* view = grid_->ActiveView();
    if (!view)
        return;
    TcxGridSite* site = grid_->Site();
    const QHeaderView* header = site->horizontalHeader();
    // Sections are placed relative to the site's viewport; the footer sits under the site.
    const int origin = site->x() + site->viewport()->x() - x();
    const vcl::DataSetTableModel* model = view->model();
    // Sections are walked by logical index; the header supplies each position, so a moved column
    // still gets its summary underneath.
    for (int section = 0; section < header->count(); ++section) {
        auto* column = static_cast<TcxGridDBColumn*>(model->column(section));
        if (!column || column->FooterKind == skNone || header->isSectionHidden(section))
            continue;
        // One pixel is left free on each side: a section at 100 that is 80 wide gives a cell at
        // 101 that is 78 wide.
        const QRect cell(origin + header->sectionViewportPosition(section) + 1, 2, header->sectionSize(section) - 2,
                         height() - 4);
        painter.setPen(palette().color(QPalette::Mid));
        // The outline extends one pixel past the rectangle's width and height, hence the -1.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::WindowText));
        Qt::Alignment alignment = Qt::AlignVCenter;
        const TAlignment own = column->alignmentFor(model->field(section));
        alignment |= own == taRightJustify ? Qt::AlignRight : own == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(cell.adjusted(3, 0, -3, 0), alignment, view->FooterText(column));
    }
}
