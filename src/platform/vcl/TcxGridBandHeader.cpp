/*
 * Paints a header in two halves, with column captions below and one box for each visible band
 * above. The size hint doubles the usual height, paintSection moves each column into the lower
 * half, and paintEvent adds the bands once the base class has painted the columns. Band edges come
 * from the current section positions, so they follow scrolling and resizing.
 */
#include "platform/vcl/TcxGridBandHeader.h"

#include <algorithm>
#include <climits>

#include <QPainter>
#include <QStyleOptionHeader>

#include "platform/vcl/DataSetTableModel.h"
#include "platform/vcl/TcxGridDBBandedTableView.h"

TcxGridBandHeader::TcxGridBandHeader(TcxGridDBBandedTableView* view, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), view_(view) {
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize TcxGridBandHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    size.setHeight(size.height() * 2);
    return size;
}

void TcxGridBandHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect.adjusted(0, bandHeight(), 0, 0), logicalIndex);
}

void TcxGridBandHeader::paintEvent(QPaintEvent* event) {
    QHeaderView::paintEvent(event);
    QPainter painter(viewport());
    const vcl::DataSetTableModel* model = view_->model();
    for (int b = 0; b < view_->BandCount(); ++b) {
        const TcxGridBand* band = view_->Band(b);
        if (!band->Visible)
            continue;
        // Starts as an empty range and grows over the band's sections: sections at 0 and 80, 80
        // and 50 wide, give 0 to 130. A band without shown sections keeps left above right and is
        // skipped below.
        int left = INT_MAX, right = INT_MIN;
        for (int section = 0; section < count(); ++section) {
            const auto* column = static_cast<const TcxGridDBColumn*>(model->column(section));
            if (!column || column->BandIndex() != b || isSectionHidden(section))
                continue;
            const int x = sectionViewportPosition(section);
            left = std::min(left, x);
            right = std::max(right, x + sectionSize(section));
        }
        if (left >= right)
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(left, 0, right - left, bandHeight());
        option.text = band->Caption;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}
