#pragma once

// The table model of a grid over a TDataSet. It copies nothing: every cell it is asked for
// (only the painted ones) is read from the dataset's row buffer. Rows are either the dataset's
// records in their own order, or an order given by the grid (sorted, with group rows).
// In their own order the records are read as the view scrolls: a first batch at reset, then
// a batch at each fetchMore, so a large result shows its first screen without being read to
// the end. An order given by the grid has read every record already.
// Check-box cells and, unless read-only, text cells edit the record they belong to.

#include <functional>

#include <QAbstractTableModel>
#include <QColor>
#include <QImage>
#include <QList>
#include <QVector>

class TDataSet;
class TField;

namespace vcl {

class DataSetColumn;

class DataSetTableModel : public QAbstractTableModel {
public:
    // A display row: a record, or a group row (record -1) with its caption and group path.
    struct Row {
        int record = -1;
        int level = 0;
        QString caption;  // the grouping column's
        QString text;     // the group's value as shown
        QString path;
        bool expanded = false;
    };

    // A text cell's field edit mask, for the in-cell editor.
    static constexpr int EditMaskRole = Qt::UserRole + 40;
    // The field's type (TFieldType), for the in-cell editor.
    static constexpr int FieldTypeRole = Qt::UserRole + 41;
    // A cell's image (QImage), drawn by the grids' delegate at the cell's right edge.
    static constexpr int CellImageRole = Qt::UserRole + 42;

    explicit DataSetTableModel(QObject* parent = nullptr);

    TDataSet* dataSet() const { return dataSet_; }
    // Columns as shown: visible ones only, in display order.
    const QList<DataSetColumn*>& columns() const { return columns_; }
    DataSetColumn* column(int index) const { return columns_.value(index); }
    TField* field(int column) const;

    // Records read from the cursor per batch.
    static constexpr int kFetchBatch = 256;

    // Starts over with the dataset's records in their own order: those read so far, and at
    // least a first batch.
    void resetIdentity(TDataSet* dataSet, const QList<DataSetColumn*>& columns);
    // Starts over with rows in the given order.
    void resetOrdered(TDataSet* dataSet, const QList<DataSetColumn*>& columns, QVector<Row> rows);
    // Shows the records the dataset read beyond the model's rows (Next, Locate, RecordCount
    // read ahead of the grid).
    void includeFetched();
    // Reads every record and shows it, for walking all the rows.
    void fetchAll();

    int recordAt(int row) const;  // -1 for a group row or outside
    const Row* groupAt(int row) const;
    int rowOfRecord(int record) const;  // -1 when the record is not shown
    void refreshRecord(int record);

    bool readOnly = false;
    // Colours of a record's cell; invalid colours keep the grid's.
    std::function<void(int record, DataSetColumn* column, QColor& font, QColor& background)> cellColours;
    // The image drawn in a record's cell (CellImageRole); a null image draws none.
    std::function<QImage(int record, DataSetColumn* column)> cellImage;
    // After the user changed a cell's value (check box ticked, text typed).
    std::function<void(DataSetColumn* column)> valueChanged;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void bind(TDataSet* dataSet, const QList<DataSetColumn*>& columns);
    bool editable(int column) const;
    void writeCell(int record, int column, const QVariant& value, int role);

    TDataSet* dataSet_ = nullptr;
    QList<DataSetColumn*> columns_;
    QVector<int> fieldIndex_;
    bool identity_ = true;
    int identityCount_ = 0;  // records shown in their own order
    QVector<Row> rows_;
    QVector<int> rowOfRecord_;
};

}  // namespace vcl
