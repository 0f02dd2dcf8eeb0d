/*
 * Serves the cells of a grid straight from the dataset, mapping view rows to record numbers in one
 * of two modes. In identity mode row and record are the same number and identityCount_ says how
 * many are shown; in ordered mode rows_ gives the record of each row and rowOfRecord_ the way
 * back. A reset picks the mode and binds the columns, and the reading, painting and editing
 * methods then go through recordAt and field. Edits pass from setData to writeCell, which works on
 * the dataset's current record.
 */
#include "platform/vcl/DataSetTableModel.h"

#include "platform/vcl/DataAwareText.h"
#include "platform/vcl/DataSetColumn.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

namespace vcl {

namespace {

Qt::Alignment toQt(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

DataSetTableModel::DataSetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Gives nullptr for a column out of range, a column without a field, or a closed dataset, so
// callers need only this one check.
TField* DataSetTableModel::field(int column) const {
    const int index = fieldIndex_.value(column, -1);
    return index >= 0 && dataSet_ && dataSet_->Active() ? dataSet_->Field(index) : nullptr;
}

// Keeps fieldIndex_ parallel to columns_: a column whose field is absent still takes a place, with
// -1, so later columns keep their positions.
void DataSetTableModel::bind(TDataSet* dataSet, const QList<DataSetColumn*>& columns) {
    dataSet_ = dataSet;
    columns_ = columns;
    fieldIndex_.clear();
    for (DataSetColumn* c : columns_) {
        const TField* f = c->FieldIn(dataSet);
        fieldIndex_.append(f ? f->Index() : -1);
    }
}

void DataSetTableModel::resetIdentity(TDataSet* dataSet, const QList<DataSetColumn*>& columns) {
    beginResetModel();
    bind(dataSet, columns);
    identity_ = true;
    rows_.clear();
    rowOfRecord_.clear();
    identityCount_ = 0;
    if (dataSet && dataSet->Active()) {
        const int fetched = dataSet->FetchedRowCount();
        // Tops up to one batch: with 100 records read it asks for 156 more, with 400 it asks for
        // none and shows all 400.
        if (fetched < kFetchBatch)
            dataSet->FetchMore(kFetchBatch - fetched);
        identityCount_ = dataSet->FetchedRowCount();
    }
    endResetModel();
}

void DataSetTableModel::resetOrdered(TDataSet* dataSet, const QList<DataSetColumn*>& columns, QVector<Row> rows) {
    beginResetModel();
    bind(dataSet, columns);
    identity_ = false;
    identityCount_ = 0;
    rows_ = std::move(rows);
    // Builds the inverse of rows_. With three records and the rows group, record 2, record 0, it
    // becomes 2, -1, 1: record 1 is not shown. Group rows have record -1 and are passed over.
    rowOfRecord_.fill(-1, dataSet && dataSet->Active() ? dataSet->RowCount() : 0);
    for (int r = 0; r < rows_.size(); ++r)
        if (rows_[r].record >= 0 && rows_[r].record < rowOfRecord_.size())
            rowOfRecord_[rows_[r].record] = r;
    endResetModel();
}

void DataSetTableModel::includeFetched() {
    if (!identity_ || !dataSet_ || !dataSet_->Active())
        return;
    const int fetched = dataSet_->FetchedRowCount();
    if (fetched <= identityCount_)
        return;
    // The range is inclusive: going from 256 to 300 rows announces 256 to 299. The count may
    // change only between the begin and end calls, or the view's rows would disagree with the
    // model's.
    beginInsertRows(QModelIndex(), identityCount_, fetched - 1);
    identityCount_ = fetched;
    endInsertRows();
}

void DataSetTableModel::fetchAll() {
    if (identity_ && dataSet_ && dataSet_->Active()) {
        // Called for its effect, not its result: counting makes the dataset read to the end, and
        // includeFetched then shows what was read.
        dataSet_->RowCount();
        includeFetched();
    }
}

bool DataSetTableModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || !identity_ || !dataSet_ || !dataSet_->Active())
        return false;
    // The second test covers records the dataset has already read on its own account, which can be
    // shown even when the cursor has no more.
    return dataSet_->CanFetchMore() || identityCount_ < dataSet_->FetchedRowCount();
}

void DataSetTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    // The view asks from its event loop; a failing read goes to the application's handler.
    Application->Run(nullptr, [this] {
        // Aims at one batch beyond the rows shown. With 256 shown and 300 read it asks for 212, to
        // reach 512; with 600 read it asks for nothing and includeFetched shows them all.
        const int fetched = dataSet_->FetchedRowCount();
        if (fetched < identityCount_ + kFetchBatch)
            dataSet_->FetchMore(identityCount_ + kFetchBatch - fetched);
    });
    includeFetched();
}

int DataSetTableModel::recordAt(int row) const {
    if (row < 0)
        return -1;
    if (identity_)
        return row < identityCount_ ? row : -1;
    return row < rows_.size() ? rows_[row].record : -1;
}

// The pointer leads into rows_, so it holds only until the next reset.
const DataSetTableModel::Row* DataSetTableModel::groupAt(int row) const {
    if (identity_ || row < 0 || row >= rows_.size() || rows_[row].record >= 0)
        return nullptr;
    return &rows_[row];
}

int DataSetTableModel::rowOfRecord(int record) const {
    if (identity_)
        return record >= 0 && record < identityCount_ ? record : -1;
    return rowOfRecord_.value(record, -1);
}

void DataSetTableModel::refreshRecord(int record) {
    const int row = rowOfRecord(record);
    if (row >= 0 && !columns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, columns_.size() - 1));
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return identity_ ? identityCount_ : static_cast<int>(rows_.size());
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataSet_ || !dataSet_->Active())
        return QVariant();
    const int record = recordAt(index.row());
    // A group row has text in its first column only, indented two spaces per level: an expanded
    // level 1 group reads "  - City : Rome".
    if (record < 0) {
        const Row* group = groupAt(index.row());
        if (group && index.column() == 0 && role == Qt::DisplayRole)
            return QString(group->level * 2, QLatin1Char(' ')) +
                   (group->expanded ? QStringLiteral("- ") : QStringLiteral("+ ")) + group->caption +
                   QStringLiteral(" : ") + group->text;
        return QVariant();
    }
    DataSetColumn* column = columns_.at(index.column());
    const TField* f = field(index.column());
    if (!f)
        return QVariant();
    const QVariant& value = dataSet_->RowValue(record, f->Index());
    switch (role) {
    case Qt::DisplayRole: return column->IsCheckBox() ? QVariant() : QVariant(column->displayText(f, value));
    // The editor starts from the text as displayed; writeCell hands the typed text to
    // setFieldText.
    case Qt::EditRole: return column->IsCheckBox() ? QVariant() : QVariant(column->displayText(f, value));
    case FieldTypeRole: return static_cast<int>(f->DataType());
    case EditMaskRole: return column->IsCheckBox() || f->EditMask().isEmpty() ? QVariant() : QVariant(f->EditMask());
    case Qt::CheckStateRole:
        if (!column->IsCheckBox())
            return QVariant();
        return column->isChecked(value) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: return QVariant::fromValue(toQt(column->alignmentFor(f)));
    case CellImageRole: {
        if (!cellImage)
            return QVariant();
        const QImage image = cellImage(record, column);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!cellColours)
            return QVariant();
        // Both colours start invalid, so one that cellColours leaves alone gives an empty answer
        // and the view keeps its own.
        QColor font, background;
        cellColours(record, column, font, background);
        const QColor& c = role == Qt::ForegroundRole ? font : background;
        return c.isValid() ? QVariant(c) : QVariant();
    }
    default: return QVariant();
    }
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_.at(section)->captionFor(field(section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(toQt(columns_.at(section)->HeaderAlignment));
    return QVariant();
}

// The single test for both flags and setData, so a cell that offers no editing also refuses a
// write.
bool DataSetTableModel::editable(int column) const {
    const TField* f = field(column);
    // A button column's cells are its buttons: nothing is typed there.
    return !readOnly && f && !f->ReadOnly && !columns_.at(column)->ReadOnly &&
           columns_.at(column)->CellButton() != cbButton;
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (recordAt(index.row()) < 0 || !editable(index.column()))
        return result;
    // A check box is checkable but not editable, so no text editor opens over it.
    if (columns_.at(index.column())->IsCheckBox())
        return result | Qt::ItemIsUserCheckable;
    return result | Qt::ItemIsEditable;
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int record = recordAt(index.row());
    if (record < 0 || !editable(index.column()))
        return false;
    const bool check = columns_.at(index.column())->IsCheckBox();
    // Each kind of cell takes one role only: a tick for a check box, text for the rest.
    if ((check && role != Qt::CheckStateRole) || (!check && role != Qt::EditRole))
        return false;
    return Application->Run(nullptr, [&] { writeCell(record, index.column(), value, role); });
}

void DataSetTableModel::writeCell(int record, int column, const QVariant& value, int role) {
    DataSetColumn* c = columns_.at(column);
    // The dataset edits its current record, so the move has to come before Edit. The state is
    // tested so that an edit or insert already under way on this record is continued.
    if (dataSet_->CurrentRow() != record)
        dataSet_->SetRecNo(record + 1);
    TField* f = field(column);
    if (dataSet_->State() != dsEdit && dataSet_->State() != dsInsert)
        dataSet_->Edit();
    if (role == Qt::CheckStateRole) {
        // Only Qt::Checked counts as ticked; any other state stores the unchecked value.
        const bool checked = value.toInt() == Qt::Checked;
        f->SetValue(checked ? c->ValueChecked() : c->ValueUnchecked());
        // A tick is stored at once, so the record never waits in edit state for it.
        dataSet_->Post();
    } else {
        // Typed text is not posted here, so the record stays in edit state afterwards.
        setFieldText(f, value.toString());
    }
    refreshRecord(record);
    if (valueChanged)
        valueChanged(c);
}

}  // namespace vcl
