/*
 * Shows a dataset's rows in a table view and keeps its columns matched to the dataset. The binding
 * calls rebuild(), which remakes the field columns when needed, hands the visible ones to the
 * model and then sets widths and edit triggers. Columns are either generated from the fields or
 * added through AddColumn(), never both: the first added column ends the generated ones for good.
 * Section and model column numbers count visible columns only, so they can differ from
 * TColumn::Index.
 */
#include "platform/vcl/TDBGrid.h"

#include <algorithm>
#include <utility>

#include "platform/vcl/ScreenLook.h"

#include <algorithm>

#include <QHeaderView>

#include "platform/vcl/DataSetGridBinding.h"
#include "platform/vcl/DataSetTableModel.h"
#include "platform/vcl/MaskedCellDelegate.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBGridColumn.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

TDBGrid::TDBGrid(TComponent* owner, QWidget* parent)
    : WidgetControl(owner, parent), model_(new vcl::DataSetTableModel(this)),
      binding_(std::make_unique<vcl::DataSetGridBinding>(model_, this)) {
    resize(320, 120);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(12);
    setModel(model_);
    setItemDelegate(new vcl::MaskedCellDelegate(this));
    binding_->rebuild = [this] { rebuild(); };
    // The rows are on the viewport: its double click is the grid's.
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { Application->Run(this, [this] { DblClick(); }); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The section number indexes the visible columns; value() gives nullptr when it is out of
        // range.
        const QList<vcl::DataSetColumn*> shown = visibleColumns();
        auto* column = static_cast<TColumn*>(shown.value(section));
        if (column && OnTitleClick)
            Application->Run(this, [this, column] { OnTitleClick(column); });
    });
}

TDBGrid::~TDBGrid() {
    // Members are destroyed in reverse order, which would end columns_ before binding_; resetting
    // here keeps the list alive while the binding, whose callback uses it, goes away.
    binding_.reset();
}

TDataSource* TDBGrid::DataSource() const {
    return binding_->DataSource();
}
void TDBGrid::setDataSource(TDataSource* source) {
    binding_->setDataSource(source);
}
TDataSet* TDBGrid::DataSet() const {
    return binding_->DataSet();
}

// Deletes generated columns only; once fieldColumns_ is false the columns belong to the caller's
// layout and stay. Callers follow up with rebuild() or resetIdentity() so that the model gets the
// new list.
void TDBGrid::clearFieldColumns() {
    if (!fieldColumns_)
        return;
    qDeleteAll(columns_);
    columns_.clear();
}

TColumn* TDBGrid::AddColumn(const QString& fieldName, const QString& caption) {
    // Must run before the flag is cleared, or it would return early and leave the field columns
    // among the added ones.
    clearFieldColumns();
    fieldColumns_ = false;
    auto* column = new TColumn(this);
    column->FieldName = fieldName;
    column->Caption = caption;
    column->Index = static_cast<int>(columns_.size());
    column->layoutChanged = [this] { rebuild(); };
    columns_.append(column);
    rebuild();
    return column;
}

QList<vcl::DataSetColumn*> TDBGrid::visibleColumns() const {
    QList<vcl::DataSetColumn*> shown;
    for (TColumn* c : columns_)
        if (c->Visible())
            shown.append(c);
    return shown;
}

namespace {

void fitFieldColumnsToContent(const QFontMetrics& fm, const vcl::DataSetTableModel* model,
                              const QList<vcl::DataSetColumn*>& shown) {
    // Columns made from the fields take the width of what the rows read so far show (a CEP, a
    // CPF, a name), within a third of a wide screen.
    for (int c = 0; c < shown.size(); ++c) {
        int width = 0;
        for (int r = 0; r < model->rowCount(); ++r)
            width = std::max(width, fm.horizontalAdvance(model->index(r, c).data().toString()));
        auto* column = static_cast<TColumn*>(shown[c]);
        // The callback is taken off during setWidth(), since it would start another rebuild() from
        // inside the current one.
        const auto relayout = std::exchange(column->layoutChanged, nullptr);
        // Text 100 pixels wide in a column of 64 gives 112; text of 500 gives 512, cut to 420. A
        // column already wider than 420 is cut as well.
        column->setWidth(std::min(std::max(column->Width(), width + 12), 420));
        column->layoutChanged = relayout;
    }
}

}  // namespace

void TDBGrid::rebuild() {
    TDataSet* ds = DataSet();
    bool fieldsChanged = false;
    if (fieldColumns_) {
        // Generated columns are kept while the count and the names, in order, still match the
        // fields, so their widths and visibility survive a rebuild. A closed or absent dataset
        // counts as a change and leaves no columns.
        fieldsChanged = !ds || !ds->Active() || columns_.size() != ds->FieldCount();
        for (int i = 0; !fieldsChanged && i < columns_.size(); ++i)
            fieldsChanged = columns_[i]->FieldName != ds->Field(i)->FieldName;
        if (fieldsChanged) {
            clearFieldColumns();
            for (int i = 0; ds && ds->Active() && i < ds->FieldCount(); ++i) {
                const TField* f = ds->Field(i);
                auto* column = new TColumn(this);
                column->FieldName = f->FieldName;
                column->Index = i;
                column->setVisible(f->Visible);
                // A DisplayWidth of 10 with an average character of 7 pixels gives 74; zero keeps
                // the column's default width.
                if (f->DisplayWidth > 0)
                    column->setWidth(f->DisplayWidth * fontMetrics().averageCharWidth() + 4);
                // Set last, so that the visibility and width given above don't call back into
                // rebuild().
                column->layoutChanged = [this] { rebuild(); };
                columns_.append(column);
            }
        }
    }
    model_->readOnly = readOnly_;
    const QList<vcl::DataSetColumn*> shown = visibleColumns();
    model_->resetIdentity(ds, shown);
    // Fitting reads the cell texts through the model, so it has to follow resetIdentity(). It is
    // done only for newly made columns, leaving later width changes alone.
    if (fieldsChanged)
        fitFieldColumnsToContent(fontMetrics(), model_, shown);
    // No column is narrower than its title needs, whatever its own Width says.
    for (int c = 0; c < shown.size(); ++c)
        setColumnWidth(
            c, std::max(shown[c]->Width(),
                        vcl::columnTitleWidth(horizontalHeader(),
                                              model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())));
    // Editing starts from the keyboard only; a double click is left to DblClick().
    setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers
                              : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

void TDBGrid::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    rebuild();
    binding_->syncCurrent();
}

int TDBGrid::SelectedIndex() const {
    return binding_->currentColumn();
}

void TDBGrid::setSelectedIndex(int index) {
    if (index < 0 || index >= model_->columnCount())
        return;
    // With no current cell the row is -1, so the first row is used. NoUpdate moves the focus
    // without touching the selection.
    const int row = std::max(currentIndex().row(), 0);
    selectionModel()->setCurrentIndex(model_->index(row, index), QItemSelectionModel::NoUpdate);
}

TField* TDBGrid::SelectedField() const {
    return model_->field(SelectedIndex());
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // An invalid index, as when the current cell is cleared, has no row to pass on, so the binding
    // isn't called.
    if (current.isValid())
        binding_->currentRowChanged(current.row());
}
