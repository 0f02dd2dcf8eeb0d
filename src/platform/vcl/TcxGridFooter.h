#pragma once

// The footer row of a grid: each column's summary text under the column.

#include <QWidget>

class TcxGrid;

class TcxGridFooter : public QWidget {
public:
    explicit TcxGridFooter(TcxGrid* grid);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TcxGrid* grid_;
};
