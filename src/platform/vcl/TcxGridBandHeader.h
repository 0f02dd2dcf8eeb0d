#pragma once

// The column header of a banded view: band captions in the upper half, spanning their
// columns, and the column captions below them.

#include <QHeaderView>

class TcxGridDBBandedTableView;

class TcxGridBandHeader : public QHeaderView {
public:
    TcxGridBandHeader(TcxGridDBBandedTableView* view, QWidget* parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int bandHeight() const { return height() / 2; }

    TcxGridDBBandedTableView* view_;
};
