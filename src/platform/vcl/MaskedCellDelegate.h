#pragma once

// The in-cell editor of the dataset grids: a cell whose field has an edit mask is typed under
// that mask (a cell of a numeric field refuses what a number cannot hold, vcl/NumericKeys.h),
// and the field receives the text with or without the mask's literals as the mask
// says; a text leaving a required position blank is refused and the cell keeps its value. It
// also draws a cell's image, and the buttons of a column that has them (DataSetColumn's cell
// button): a click on one runs the column's OnButtonClick for that row.

#include <QStyledItemDelegate>

#include "platform/vcl/DataSetColumn.h"

namespace vcl {

class MaskedCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A cell with an image (DataSetTableModel::CellImageRole) draws it at its right edge, 2
    // pixels in and 2 down, and its text from 8 pixels before the image; other cells as usual.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Where a cell of the column draws its button (an empty rectangle for a column without one).
    static QRect buttonRect(const QRect& cell, TCellButtonKind kind);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

}  // namespace vcl
