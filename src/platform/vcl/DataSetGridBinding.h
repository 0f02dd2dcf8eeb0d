#pragma once

// Keeps a grid's table view, its model and its data source in step: the dataset's current
// record is the view's current row (either side may move it), a changed record repaints its
// row, and an opened, closed or refreshed dataset makes the grid rebuild its rows.

#include <functional>

#include "platform/vcl/DataAwareLink.h"

class QTableView;
class TDataSet;
class TDataSource;

namespace vcl {

class DataSetTableModel;

class DataSetGridBinding {
public:
    explicit DataSetGridBinding(DataSetTableModel* model, QTableView* view = nullptr);
    // The table view showing the model (none while the grid is not shown).
    void setView(QTableView* view) { view_ = view; }

    TDataSource* DataSource() const { return link_.DataSource(); }
    void setDataSource(TDataSource* source) { link_.SetDataSource(source); }
    TDataSet* DataSet() const { return link_.DataSet(); }
    bool Active() const { return link_.Active(); }

    // Called when the rows must be rebuilt (the grid then calls syncCurrent).
    std::function<void()> rebuild;
    // The column the current cell keeps when the record moves (default: the current one).
    std::function<int()> focusedColumn;
    // Called after any change of the data (footers recount).
    std::function<void()> dataChanged;

    // Makes the view's current row the dataset's current record.
    void syncCurrent();
    // The user moved to a row: the dataset follows when it is a record's row.
    void currentRowChanged(int row);
    int currentColumn() const;

private:
    QTableView* view_;
    DataSetTableModel* model_;
    DataAwareLink link_;
    bool syncing_ = false;
};

}  // namespace vcl
