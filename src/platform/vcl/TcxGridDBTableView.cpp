/*
 * Turns a dataset's records into the rows a grid shows, sorted and grouped by the column settings,
 * and computes the footer summaries. Column changes, view settings, expanding and collapsing all
 * lead to rebuildRows, which refills the model, marks the summaries stale and has the attached
 * grid apply its layout. Summaries are worked out at the next request for one. Open groups are
 * remembered by path rather than by row, so they stay open across rebuilds.
 */
#include "platform/vcl/TcxGridDBTableView.h"

#include <algorithm>

#include <QDateTime>
#include <QItemSelectionModel>
#include <QTableView>

#include "platform/vcl/DataSetGridBinding.h"
#include "platform/vcl/DataSetTableModel.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridSite.h"
#include "platform/db/ValueConvert.h"

namespace {

// Decides by the stored type alone, so a string of digits is compared as text.
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

// Null first, numbers and dates by value, text by the locale's collation.
int compareValues(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // Both sides must be numbers: an int 5 and a double 5.5 compare by value, while a number
    // against a string falls through to the text comparison.
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::localeAwareCompare(a.toString(), b.toString());
}

// Put before each group text in a path, so that the groups "A", "BC" and "AB", "C" get different
// keys in expanded_.
const QChar kPathSeparator(0x1f);

}  // namespace

TcxGridDBTableView::TcxGridDBTableView(TComponent* owner)
    : TComponent(owner), model_(new vcl::DataSetTableModel),
      binding_(std::make_unique<vcl::DataSetGridBinding>(model_)) {
    binding_->rebuild = [this] { rebuildRows(); };
    // The focused column may be absent from the model, for instance when its band is hidden;
    // indexOf then gives -1, which becomes column 0.
    binding_->focusedColumn = [this] {
        return std::max(0, static_cast<int>(model_->columns().indexOf(FocusedColumn())));
    };
    // Changed values drop the summaries but do not re-sort or regroup the rows here.
    binding_->dataChanged = [this] {
        invalidateSummaries();
        if (grid_)
            grid_->summariesChanged();
    };
    // A colour that is still clDefault after the handler leaves the caller's colour as it was. The
    // selected flag is worked out only for a record that has a row in the model.
    model_->cellColours = [this](int record, vcl::DataSetColumn* column, QColor& font, QColor& background) {
        if (!OnCustomDrawCell)
            return;
        QTableView* view = table();
        const int row = model_->rowOfRecord(record);
        const bool selected =
            view && view->selectionModel() && row >= 0 && view->selectionModel()->isRowSelected(row, QModelIndex());
        TcxCellStyle style;
        Application->Run(
            this, [&] { OnCustomDrawCell(this, record, static_cast<TcxGridDBColumn*>(column), selected, style); });
        if (style.FontColor != clDefault)
            font = vcl::toQColor(style.FontColor);
        if (style.Color != clDefault)
            background = vcl::toQColor(style.Color);
    };
    // Runs the same handler a second time, just for the image: the colours it sets are ignored and
    // selected is passed as false, so an image cannot depend on the selection.
    model_->cellImage = [this](int record, vcl::DataSetColumn* column) {
        if (!OnCustomDrawCell)
            return QImage();
        TcxCellStyle style;
        Application->Run(this,
                         [&] { OnCustomDrawCell(this, record, static_cast<TcxGridDBColumn*>(column), false, style); });
        return style.Image;
    };
    model_->valueChanged = [this](vcl::DataSetColumn* column) {
        auto* c = static_cast<TcxGridDBColumn*>(column);
        if (c->OnEditValueChanged)
            c->OnEditValueChanged(c);
    };
}

// setActiveView calls back into attach and takes the model off the site, so binding and model must
// both still exist at that point. The binding then goes before the model it was built on.
TcxGridDBTableView::~TcxGridDBTableView() {
    if (grid_)
        grid_->setActiveView(nullptr);
    binding_.reset();
    delete model_;
}

TDataSource* TcxGridDBTableView::DataSource() const {
    return binding_->DataSource();
}
void TcxGridDBTableView::setDataSource(TDataSource* source) {
    binding_->setDataSource(source);
}
TDataSet* TcxGridDBTableView::DataSet() const {
    return binding_->DataSet();
}

TcxGridDBColumn* TcxGridDBTableView::CreateColumn(const QString& fieldName, const QString& caption) {
    auto* column = new TcxGridDBColumn(this);
    column->FieldName = fieldName;
    column->Caption = caption;
    // Installed after the name and caption are set, so creating a column rebuilds the rows once,
    // at the end; later changes arrive through this hook.
    column->layoutChanged = [this] { layoutChanged(); };
    columns_.append(column);
    layoutChanged();
    return column;
}

// Letter case is ignored, and if several columns show the same field the first in column order is
// returned.
TcxGridDBColumn* TcxGridDBTableView::ColumnByFieldName(const QString& fieldName) const {
    for (TcxGridDBColumn* c : columns_)
        if (c->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

void TcxGridDBTableView::setColumnIndex(TcxGridDBColumn* column, int index) {
    const int from = columns_.indexOf(column);
    if (from < 0)
        return;
    // The index is limited to the list: with 5 columns, 9 becomes 4 and -2 becomes 0. The column
    // was found, so the list is not empty and the upper limit is at least 0.
    columns_.move(from, std::clamp(index, 0, static_cast<int>(columns_.size()) - 1));
    layoutChanged();
}

QList<TcxGridDBColumn*> TcxGridDBTableView::VisibleColumns() const {
    QList<TcxGridDBColumn*> visible;
    for (TcxGridDBColumn* c : columns_)
        if (c->Visible())
            visible.append(c);
    return visible;
}

// The model holds its own copy of the flag, and the layout pass sets the site's edit triggers from
// it, so both must be updated.
void TcxGridDBTableView::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    model_->readOnly = readOnly;
    layoutChanged();
}

void TcxGridDBTableView::setFooterVisible(bool visible) {
    footer_ = visible;
    layoutChanged();
}

void TcxGridDBTableView::setMultiSelect(bool multiSelect) {
    multiSelect_ = multiSelect;
    layoutChanged();
}

void TcxGridDBTableView::setCellMultiSelect(bool cellMultiSelect) {
    cellMultiSelect_ = cellMultiSelect;
    layoutChanged();
}

QTableView* TcxGridDBTableView::table() const {
    return grid_ ? grid_->Site() : nullptr;
}

TcxGridDBColumn* TcxGridDBTableView::columnAt(int modelColumn) const {
    return static_cast<TcxGridDBColumn*>(model_->column(modelColumn));
}

// A focused column that is hidden is passed over but not forgotten; it counts again as soon as it
// is shown.
TcxGridDBColumn* TcxGridDBTableView::FocusedColumn() const {
    if (focused_ && focused_->Visible())
        return focused_;
    const QList<TcxGridDBColumn*> visible = VisibleColumns();
    return visible.isEmpty() ? nullptr : visible.first();
}

void TcxGridDBTableView::setFocusedColumn(TcxGridDBColumn* column) {
    focused_ = column;
    QTableView* view = table();
    const int modelColumn = static_cast<int>(model_->columns().indexOf(column));
    if (view && modelColumn >= 0) {
        // Without a current cell the row is -1, which becomes row 0. NoUpdate moves the current
        // cell and leaves the selection alone.
        const int row = std::max(view->currentIndex().row(), 0);
        view->selectionModel()->setCurrentIndex(model_->index(row, modelColumn), QItemSelectionModel::NoUpdate);
    }
}

void TcxGridDBTableView::layoutChanged() {
    rebuildRows();
}

void TcxGridDBTableView::rebuildRows() {
    TDataSet* ds = DataSet();
    QList<vcl::DataSetColumn*> shown;
    for (TcxGridDBColumn* c : VisibleColumns())
        shown.append(c);
    QList<TcxGridDBColumn*> groups, sorts;
    orderColumns(groups, sorts);

    // With nothing to group or sort by, no row list is built and no record is read for ordering.
    if (!ds || !ds->Active() || (groups.isEmpty() && sorts.isEmpty())) {
        model_->resetIdentity(ds, shown);
    } else {
        // Group columns come first among the keys, so records of the same group are adjacent and
        // one pass can detect where groups begin.
        const QVector<int> records = sortedRecords(groups + sorts);
        QVector<vcl::DataSetTableModel::Row> rows;
        QStringList previous;
        for (int record : records) {
            QStringList values;
            for (TcxGridDBColumn* g : groups)
                values.append(RecordDisplayText(record, g));
            // Finds the outermost group that differs from the previous record's. After ("Oslo",
            // "A"), a record ("Oslo", "B") gives level 1 and needs only a new inner group row; the
            // first record gives 0 and starts every level.
            int level = 0;
            while (level < previous.size() && level < values.size() && previous[level] == values[level])
                ++level;
            // Turns false beneath the first closed group. If "Oslo" is closed, its own row is
            // added, but its inner groups and records get none.
            bool visible = true;
            QString path;
            for (int l = 0; l < values.size(); ++l) {
                path += kPathSeparator + values[l];
                // The path is recorded before the test below, so a full expand takes effect in
                // this same pass, for nested groups too.
                if (expandAll_)
                    expanded_.insert(path);
                const bool open = expanded_.contains(path);
                if (l >= level && visible) {
                    vcl::DataSetTableModel::Row group;
                    group.level = l;
                    group.caption = groups[l]->captionFor(groups[l]->FieldIn(ds));
                    group.text = values[l];
                    group.path = path;
                    group.expanded = open;
                    rows.append(group);
                }
                visible = visible && open;
            }
            if (visible) {
                vcl::DataSetTableModel::Row data;
                data.record = record;
                data.level = static_cast<int>(groups.size());
                rows.append(data);
            }
            // Hidden records must count as well; otherwise each further record of a closed group
            // would look like a new group and repeat its row.
            previous = values;
        }
        model_->resetOrdered(ds, shown, std::move(rows));
    }
    // The request lasts for one rebuild: groups that first appear later start closed.
    expandAll_ = false;
    invalidateSummaries();
    if (grid_)
        grid_->applyLayout();
    // Comes last, when the model has its new rows and the grid its layout.
    binding_->syncCurrent();
}

// A grouped column is left out of sorts, though its SortOrder still sets the direction of its
// groups. Groups are ordered by GroupIndex, with ties in column order; sort keys follow column
// order, not the order in which they were set.
void TcxGridDBTableView::orderColumns(QList<TcxGridDBColumn*>& groups, QList<TcxGridDBColumn*>& sorts) const {
    for (TcxGridDBColumn* c : columns_) {
        if (c->GroupIndex() >= 0)
            groups.append(c);
        else if (c->SortOrder() != soNone)
            sorts.append(c);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const TcxGridDBColumn* a, const TcxGridDBColumn* b) {
        return a->GroupIndex() < b->GroupIndex();
    });
}

// Returns record indexes, not rows: 0 to RowCount - 1 rearranged, or an empty list while the
// dataset is closed.
QVector<int> TcxGridDBTableView::sortedRecords(const QList<TcxGridDBColumn*>& keys) const {
    TDataSet* ds = DataSet();
    const int count = ds && ds->Active() ? ds->RowCount() : 0;
    QVector<int> records(count);
    for (int i = 0; i < count; ++i)
        records[i] = i;
    if (keys.isEmpty())
        return records;
    // Fields are looked up once here rather than in every comparison. A key whose field is not
    // found gets -1 and is skipped.
    QVector<int> fieldOf;
    for (TcxGridDBColumn* c : keys) {
        const TField* f = c->FieldIn(ds);
        fieldOf.append(f ? f->Index() : -1);
    }
    // Stable, so records equal in all keys keep their dataset order. Descending reverses the whole
    // comparison, nulls included: ascending null, 2, 7 becomes 7, 2, null. A grouped column with
    // soNone sorts ascending.
    std::stable_sort(records.begin(), records.end(), [&](int a, int b) {
        for (int k = 0; k < keys.size(); ++k) {
            if (fieldOf[k] < 0)
                continue;
            int c = compareValues(ds->RowValue(a, fieldOf[k]), ds->RowValue(b, fieldOf[k]));
            if (keys[k]->SortOrder() == soDescending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    return records;
}

// Includes records inside closed groups, unlike the view rows.
QList<int> TcxGridDBTableView::RecordsInOrder() const {
    QList<TcxGridDBColumn*> groups, sorts;
    orderColumns(groups, sorts);
    const QVector<int> records = sortedRecords(groups + sorts);
    return QList<int>(records.begin(), records.end());
}

int TcxGridDBTableView::ViewRowCount() const {
    // Walking the rows means all of them, not the part the grid has scrolled through.
    model_->fetchAll();
    return model_->rowCount();
}

// Group rows have a negative RecordIndex and IsData false. A data row's level is the number of
// grouped columns, so 2 under two groupings, which matches the level rebuildRows gives it.
TcxGridViewRow TcxGridDBTableView::ViewRow(int index) const {
    TcxGridViewRow row;
    row.RecordIndex = model_->recordAt(index);
    row.IsData = row.RecordIndex >= 0;
    if (const auto* group = model_->groupAt(index)) {
        row.Level = group->level;
        row.Expanded = group->expanded;
    } else if (row.IsData) {
        int groups = 0;
        for (TcxGridDBColumn* c : columns_)
            groups += c->GroupIndex() >= 0 ? 1 : 0;
        row.Level = groups;
    }
    return row;
}

// A group row gives its group text whatever column is asked for.
QString TcxGridDBTableView::DisplayText(int viewRow, TcxGridDBColumn* column) const {
    if (const auto* group = model_->groupAt(viewRow))
        return group->text;
    const int record = model_->recordAt(viewRow);
    return record >= 0 ? RecordDisplayText(record, column) : QString();
}

QVariant TcxGridDBTableView::Value(int record, TcxGridDBColumn* column) const {
    TDataSet* ds = DataSet();
    const TField* f = column ? column->FieldIn(ds) : nullptr;
    return f ? ds->RowValue(record, f->Index()) : QVariant();
}

QString TcxGridDBTableView::RecordDisplayText(int record, TcxGridDBColumn* column) const {
    TDataSet* ds = DataSet();
    const TField* f = column ? column->FieldIn(ds) : nullptr;
    return f ? column->displayText(f, ds->RowValue(record, f->Index())) : QString();
}

// The paths are known only while the rows are being built, so this sets a flag and lets
// rebuildRows collect them.
void TcxGridDBTableView::FullExpand() {
    expandAll_ = true;
    rebuildRows();
}

void TcxGridDBTableView::FullCollapse() {
    expanded_.clear();
    rebuildRows();
}

void TcxGridDBTableView::setGroupExpanded(int viewRow, bool expanded) {
    const auto* group = model_->groupAt(viewRow);
    if (!group)
        return;
    // The path is read from the group before rebuildRows replaces the model's rows; group must not
    // be used after that.
    if (expanded)
        expanded_.insert(group->path);
    else
        expanded_.remove(group->path);
    rebuildRows();
}

// Asks for index 0, 1 and so on until -1 comes back, so it follows the same rules as
// SelectedRecordIndex.
int TcxGridDBTableView::SelectedRecordCount() const {
    int count = 0;
    for (int i = 0; SelectedRecordIndex(i) >= 0; ++i)
        ++count;
    return count;
}

int TcxGridDBTableView::SelectedRecordIndex(int index) const {
    QTableView* view = table();
    // Without a grid there is no selection, and the dataset's current row stands as the only
    // selected record.
    if (!view || !view->selectionModel()) {
        TDataSet* ds = DataSet();
        return index == 0 && ds && ds->Active() && !ds->IsEmpty() ? ds->CurrentRow() : -1;
    }
    QList<int> rows;
    const bool cells = multiSelect_ && cellMultiSelect_;
    // Group rows are left out, and several selected cells of one row count once.
    for (const QModelIndex& i :
         cells ? view->selectionModel()->selectedIndexes() : view->selectionModel()->selectedRows())
        if (model_->recordAt(i.row()) >= 0 && !rows.contains(i.row()))
            rows.append(i.row());
    // Indexes follow the order on screen, not the order of selecting: with rows 7 and 2 selected,
    // index 0 is the record in row 2.
    std::sort(rows.begin(), rows.end());
    return index >= 0 && index < rows.size() ? model_->recordAt(rows[index]) : -1;
}

void TcxGridDBTableView::computeSummaries() const {
    summaries_.clear();
    TDataSet* ds = DataSet();
    // A count or a sum of a plain column over rows not read yet comes from the engine; the
    // rest reads every row (once, for all the columns).
    int count = -1;
    // The row count is asked for only when a column needs it and is then kept for the columns that
    // follow.
    auto rowCount = [&] {
        if (count < 0)
            count = ds && ds->Active() ? ds->RowCount() : 0;
        return count;
    };
    for (const TcxGridDBColumn* c : columns_) {
        if (c->FooterKind == skNone)
            continue;
        const TField* f = c->FieldIn(ds);
        QVariant engine;
        // A count needs no field, a sum does. When EngineSummary returns false, the column goes on
        // to be worked out from the rows.
        if ((c->FooterKind == skCount || (c->FooterKind == skSum && f)) && ds &&
            ds->EngineSummary(c->FooterKind == skCount, f, &engine)) {
            summaries_.insert(c, c->FooterKind == skCount ? QVariant(engine.toInt()) : engine);
            continue;
        }
        if (c->FooterKind == skCount) {
            summaries_.insert(c, rowCount());
            continue;
        }
        // Nulls are skipped and not counted: 4, null, 10 gives total 14, low 4, high 10 and
        // average 7. While values is 0 the next number sets both low and high, so their starting
        // zeros never enter the result.
        double total = 0, low = 0, high = 0;
        int values = 0;
        for (int r = 0, n = f ? rowCount() : 0; r < n; ++r) {
            const QVariant& v = ds->RowValue(r, f->Index());
            if (v.isNull())
                continue;
            const double x = db::variantToFloat(v);
            low = values ? std::min(low, x) : x;
            high = values ? std::max(high, x) : x;
            total += x;
            ++values;
        }
        QVariant result;
        // With no values a sum is 0, while minimum, maximum and average are null and so leave the
        // footer blank.
        switch (c->FooterKind) {
        case skSum: result = total; break;
        case skMin: result = values ? QVariant(low) : QVariant(); break;
        case skMax: result = values ? QVariant(high) : QVariant(); break;
        case skAverage: result = values ? QVariant(total / values) : QVariant(); break;
        default: break;
        }
        summaries_.insert(c, result);
    }
    summariesValid_ = true;
}

// The first request after a change computes all columns at once; the others read the stored
// results. A column without a summary has no entry and gives an invalid value.
QVariant TcxGridDBTableView::SummaryValue(TcxGridDBColumn* column) const {
    if (!summariesValid_)
        computeSummaries();
    return summaries_.value(column);
}

QString TcxGridDBTableView::FooterText(TcxGridDBColumn* column) const {
    const QVariant value = SummaryValue(column);
    if (column->FooterKind == skNone || value.isNull())
        return QString();
    if (column->FooterFormat.isEmpty())
        return column->FooterKind == skCount ? IntToStr(value.toLongLong()) : FloatToStr(value.toDouble());
    return FormatFloat(column->FooterFormat, value.toDouble());
}

// Called by the grid's setActiveView and destructor. It sets only the link and the binding's
// table; giving the site its model is the grid's part.
void TcxGridDBTableView::attach(TcxGrid* grid) {
    grid_ = grid;
    binding_->setView(grid ? grid->Site() : nullptr);
}

void TcxGridDBTableView::headerClicked(TcxGridDBColumn* column) {
    if (!column)
        return;
    setFocusedColumn(column);
    // The handler runs after the focus has moved and before any sorting; a false result from Run
    // ends the click here.
    if (OnColumnHeaderClick && !Application->Run(this, [&] { OnColumnHeaderClick(this, column); }))
        return;
    if (!ColumnSorting)
        return;
    // Sorting reads every row: a failing read is the user's error to see, not Qt's.
    Application->Run(this, [&] {
        // An unsorted or descending column becomes ascending, an ascending one descending. Other
        // sorted columns are reset, leaving one sort key, but grouped columns keep their
        // direction.
        const TcxDataSortOrder next = column->SortOrder() == soAscending ? soDescending : soAscending;
        for (TcxGridDBColumn* c : columns_)
            if (c != column && c->GroupIndex() < 0 && c->SortOrder() != soNone)
                c->setSortOrder(soNone);
        column->setSortOrder(next);
    });
}

void TcxGridDBTableView::rowDoubleClicked(int viewRow) {
    // On a group row a double click opens or closes the group, and OnDblClick is not raised.
    if (const auto* group = model_->groupAt(viewRow)) {
        setGroupExpanded(viewRow, !group->expanded);
        return;
    }
    if (OnDblClick)
        Application->Run(this, [this] { OnDblClick(this); });
}

void TcxGridDBTableView::currentCellChanged(int viewRow, int modelColumn) {
    // Set before the binding is told, so that its focusedColumn hook already sees the new column.
    // An index without a column leaves the focus as it was.
    if (TcxGridDBColumn* c = columnAt(modelColumn))
        focused_ = c;
    binding_->currentRowChanged(viewRow);
}
