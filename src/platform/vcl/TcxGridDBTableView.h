#pragma once

// A table view of the grid suite over a data source: columns bound to fields, local sorting
// and grouping (group rows, expand and collapse), footer summaries, the focused column, row
// selection, per-cell colours and header clicks. A TcxGrid shows it; the rows in display
// order (ViewRow...) can be walked whether or not the grid is on screen.

#include <functional>
#include <memory>

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include "platform/vcl/Colors.h"
#include "platform/vcl/Events.h"
#include "platform/rtl/TComponent.h"
#include "platform/vcl/TcxGridDBColumn.h"

class TcxGrid;
class TDataSet;
class TDataSource;
class TField;

class QTableView;

namespace vcl {
class DataSetGridBinding;
class DataSetTableModel;
}  // namespace vcl

// One row as the view shows it.
struct TcxGridViewRow {
    bool IsData = false;    // false: a group row
    int RecordIndex = -1;   // 0-based record of the dataset (data rows)
    int Level = 0;          // grouping level
    bool Expanded = false;  // group rows
};

// Colours a cell is painted with, and an image drawn in it; handlers change them. An image
// stands at the cell's right edge (2 pixels in, 2 down) and the cell's text then starts 8 pixels
// before it.
struct TcxCellStyle {
    TColor FontColor = clDefault;
    TColor Color = clDefault;
    QImage Image;
};

class TcxGridDBTableView : public TComponent {
public:
    using THeaderClickEvent = std::function<void(TcxGridDBTableView* sender, TcxGridDBColumn* column)>;
    // `record` is the record's 0-based index; read its values with Value(record, column).
    using TCustomDrawCellEvent = std::function<void(TcxGridDBTableView* sender, int record, TcxGridDBColumn* column,
                                                    bool selected, TcxCellStyle& style)>;

    explicit TcxGridDBTableView(TComponent* owner);
    ~TcxGridDBTableView() override;

    QString ClassName() const override { return QStringLiteral("TcxGridDBTableView"); }

    // The data controller's source.
    TDataSource* DataSource() const;
    void setDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    TcxGridDBColumn* CreateColumn(const QString& fieldName = QString(), const QString& caption = QString());
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TcxGridDBColumn* Column(int index) const { return columns_.value(index); }
    TcxGridDBColumn* ColumnByFieldName(const QString& fieldName) const;
    // Moves a column to another position among the view's columns.
    void setColumnIndex(TcxGridDBColumn* column, int index);
    // The visible columns in the order the grid shows them.
    virtual QList<TcxGridDBColumn*> VisibleColumns() const;

    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    bool FooterVisible() const { return footer_; }
    void setFooterVisible(bool visible);
    bool MultiSelect() const { return multiSelect_; }
    void setMultiSelect(bool multiSelect);
    // With MultiSelect, cells are selected rather than whole rows; the selected records are
    // those with a selected cell.
    bool CellMultiSelect() const { return cellMultiSelect_; }
    void setCellMultiSelect(bool cellMultiSelect);
    // Header clicks change the clicked column's sort order (after OnColumnHeaderClick).
    bool ColumnSorting = true;

    TcxGridDBColumn* FocusedColumn() const;
    void setFocusedColumn(TcxGridDBColumn* column);

    // Rows in display order; counting them reads every record (the grid itself reads them
    // as it scrolls).
    int ViewRowCount() const;
    TcxGridViewRow ViewRow(int index) const;
    // A data row's text in the column; a group row's value.
    QString DisplayText(int viewRow, TcxGridDBColumn* column) const;
    QVariant Value(int record, TcxGridDBColumn* column) const;
    QString RecordDisplayText(int record, TcxGridDBColumn* column) const;
    void FullExpand();
    void FullCollapse();
    void setGroupExpanded(int viewRow, bool expanded);
    // Every record (0-based record indexes) in the order the view shows its data rows, those
    // of a collapsed group included.
    QList<int> RecordsInOrder() const;

    // Selected records (0-based record indexes) in display order.
    int SelectedRecordCount() const;
    int SelectedRecordIndex(int index) const;

    // The footer summary of a column: its value and its formatted text.
    QVariant SummaryValue(TcxGridDBColumn* column) const;
    QString FooterText(TcxGridDBColumn* column) const;

    THeaderClickEvent OnColumnHeaderClick;
    TCustomDrawCellEvent OnCustomDrawCell;
    TNotifyEvent OnDblClick;

    TcxGrid* Control() const { return grid_; }

    // For the grid that shows the view.
    vcl::DataSetTableModel* model() const { return model_; }
    void attach(TcxGrid* grid);
    void headerClicked(TcxGridDBColumn* column);
    void rowDoubleClicked(int viewRow);
    void currentCellChanged(int viewRow, int modelColumn);

protected:
    void layoutChanged();

private:
    void rebuildRows();
    // The grouping columns by level, then the sorting ones.
    void orderColumns(QList<TcxGridDBColumn*>& groups, QList<TcxGridDBColumn*>& sorts) const;
    // The records sorted by the given columns (a stable sort of the data set's order).
    QVector<int> sortedRecords(const QList<TcxGridDBColumn*>& keys) const;
    void invalidateSummaries() { summariesValid_ = false; }
    void computeSummaries() const;
    TcxGridDBColumn* columnAt(int modelColumn) const;
    QTableView* table() const;

    QList<TcxGridDBColumn*> columns_;
    vcl::DataSetTableModel* model_;
    std::unique_ptr<vcl::DataSetGridBinding> binding_;
    TcxGrid* grid_ = nullptr;
    TcxGridDBColumn* focused_ = nullptr;
    bool readOnly_ = false;
    bool footer_ = false;
    bool multiSelect_ = false;
    bool cellMultiSelect_ = false;
    bool expandAll_ = false;
    QSet<QString> expanded_;
    mutable bool summariesValid_ = false;
    mutable QHash<const TcxGridDBColumn*, QVariant> summaries_;
};
