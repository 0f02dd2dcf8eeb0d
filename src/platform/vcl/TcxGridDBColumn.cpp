/*
 * Keeps a column's sort, group and band settings and calls layoutChanged whenever one is set,
 * which CreateColumn wires to the view's row rebuild. Index searches the view's columns and gives
 * -1 if this one is not among them.
 */
#include "platform/vcl/TcxGridDBColumn.h"

#include "platform/vcl/TcxGridDBTableView.h"

TcxGridDBColumn::TcxGridDBColumn(TcxGridDBTableView* view) : DataSetColumn(view), view_(view) {}

int TcxGridDBColumn::Index() const {
    for (int i = 0; i < view_->ColumnCount(); ++i)
        if (view_->Column(i) == this)
            return i;
    return -1;
}

void TcxGridDBColumn::setSortOrder(TcxDataSortOrder order) {
    sortOrder_ = order;
    if (layoutChanged)
        layoutChanged();
}

void TcxGridDBColumn::setGroupIndex(int index) {
    groupIndex_ = index;
    if (layoutChanged)
        layoutChanged();
}

void TcxGridDBColumn::setBandIndex(int index) {
    bandIndex_ = index;
    if (layoutChanged)
        layoutChanged();
}
