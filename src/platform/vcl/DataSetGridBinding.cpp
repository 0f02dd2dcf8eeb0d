/*
 * Listens to the data source through link_ and moves the view's current row or repaints rows to
 * match. In the other direction, a row chosen in the view goes to currentRowChanged, which moves
 * the dataset. Both directions share syncing_, which keeps a move made by one from being answered
 * by the other.
 */
#include "platform/vcl/DataSetGridBinding.h"

#include <QItemSelectionModel>
#include <QTableView>

#include "platform/vcl/DataSetTableModel.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TDataSet.h"

namespace vcl {

DataSetGridBinding::DataSetGridBinding(DataSetTableModel* model, QTableView* view) : view_(view), model_(model) {
    // The rebuild comes first because syncCurrent looks the record up in the model's rows;
    // dataChanged runs last, once rows and position agree.
    auto changedAll = [this] {
        if (rebuild)
            rebuild();
        syncCurrent();
        if (dataChanged)
            dataChanged();
    };
    link_.onActiveChanged = changedAll;
    link_.onDataSetChanged = changedAll;
    link_.onRecordChanged = [this](TField*) {
        if (TDataSet* ds = DataSet(); ds && ds->Active())
            model_->refreshRecord(ds->CurrentRow());
        if (dataChanged)
            dataChanged();
    };
    link_.onScrolled = [this](int) { syncCurrent(); };
    link_.onEditingChanged = [this] {
        if (TDataSet* ds = DataSet(); ds && ds->Active())
            model_->refreshRecord(ds->CurrentRow());
    };
}

int DataSetGridBinding::currentColumn() const {
    const int column = view_ ? view_->currentIndex().column() : 0;
    return column < 0 ? 0 : column;
}

void DataSetGridBinding::syncCurrent() {
    TDataSet* ds = DataSet();
    if (syncing_ || !ds || !ds->Active())
        return;
    // The dataset may stand on a record the model does not show yet: at record 300 with 256 rows,
    // the lookup below would give -1.
    model_->includeFetched();
    if (!view_ || !view_->selectionModel())
        return;
    const int row = model_->rowOfRecord(ds->CurrentRow());
    if (row < 0 || row == view_->currentIndex().row())
        return;
    syncing_ = true;
    // A view that selects cells selects the current cell alone.
    const QItemSelectionModel::SelectionFlags selecao =
        view_->selectionBehavior() == QAbstractItemView::SelectItems
            ? QItemSelectionModel::ClearAndSelect
            : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    view_->selectionModel()->setCurrentIndex(model_->index(row, focusedColumn ? focusedColumn() : currentColumn()),
                                             selecao);
    syncing_ = false;
}

void DataSetGridBinding::currentRowChanged(int row) {
    TDataSet* ds = DataSet();
    const int record = model_->recordAt(row);
    if (syncing_ || !ds || !ds->Active() || record < 0 || record == ds->CurrentRow())
        return;
    syncing_ = true;
    // CurrentRow counts from 0 and SetRecNo from 1, so record 4 is reached with SetRecNo(5).
    Application->Run(nullptr, [ds, record] { ds->SetRecNo(record + 1); });
    syncing_ = false;
}

}  // namespace vcl
