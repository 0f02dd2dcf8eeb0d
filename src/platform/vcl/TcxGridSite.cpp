#include "platform/vcl/TcxGridSite.h"

#include "platform/vcl/MaskedCellDelegate.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBTableView.h"

TcxGridSite::TcxGridSite(TcxGrid* grid) : WidgetControl(grid, grid), grid_(grid) {
    setItemDelegate(new vcl::MaskedCellDelegate(this));
}

void TcxGridSite::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (TcxGridDBTableView* view = grid_->ActiveView(); view && current.isValid())
        view->currentCellChanged(current.row(), current.column());
}
