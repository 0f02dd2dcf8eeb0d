#pragma once

// The VCL's data grid: a table over a data source. Without columns of its own it shows one
// column per field (the field's display label, visibility and display format), rebuilt at
// every open. Title clicks go to OnTitleClick; SelectedIndex is the focused column.

#include <functional>
#include <memory>

#include <QList>
#include <QTableView>

#include "platform/vcl/WidgetControl.h"

class TColumn;
class TDataSet;
class TDataSource;
class TField;

namespace vcl {
class DataSetColumn;
class DataSetGridBinding;
class DataSetTableModel;
}  // namespace vcl

class TDBGrid : public vcl::WidgetControl<QTableView> {
public:
    using TTitleClickEvent = std::function<void(TColumn* column)>;

    explicit TDBGrid(TComponent* owner, QWidget* parent = nullptr);
    ~TDBGrid() override;

    QString ClassName() const override { return QStringLiteral("TDBGrid"); }

    TDataSource* DataSource() const;
    void setDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    // Adds a column of the grid's own (the field columns give way to them).
    TColumn* AddColumn(const QString& fieldName, const QString& caption = QString());
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TColumn* Column(int index) const { return columns_.value(index); }
    const QList<TColumn*>& Columns() const { return columns_; }

    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly);
    // Index of the focused column among the visible ones.
    int SelectedIndex() const;
    void setSelectedIndex(int index);
    TField* SelectedField() const;

    TTitleClickEvent OnTitleClick;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void rebuild();
    void clearFieldColumns();
    QList<vcl::DataSetColumn*> visibleColumns() const;

    vcl::DataSetTableModel* model_;
    std::unique_ptr<vcl::DataSetGridBinding> binding_;
    QList<TColumn*> columns_;
    bool fieldColumns_ = true;
    bool readOnly_ = false;
};
