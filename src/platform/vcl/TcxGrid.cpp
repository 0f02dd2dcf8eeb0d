/*
 * Stacks a table site above a summary footer in one frame and connects both to whichever view is
 * active. Changing the view detaches the old one, releases its model, installs a fresh header and
 * the new model, then attaches the view and applies its layout. The view calls back when its rows
 * are rebuilt or its summaries change; header clicks and double clicks travel the other way, to
 * the view.
 */
#include "platform/vcl/TcxGrid.h"

#include <algorithm>

#include "platform/vcl/ScreenLook.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/vcl/DataSetTableModel.h"
#include "platform/vcl/TcxGridBandHeader.h"
#include "platform/vcl/TcxGridDBBandedTableView.h"
#include "platform/vcl/TcxGridFooter.h"
#include "platform/vcl/TcxGridSite.h"

TcxGrid::TcxGrid(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    setFrameShape(QFrame::StyledPanel);
    resize(250, 200);
    site_ = new TcxGridSite(this);
    site_->setFrameShape(QFrame::NoFrame);
    site_->setSelectionBehavior(QAbstractItemView::SelectRows);
    site_->verticalHeader()->hide();
    site_->verticalHeader()->setDefaultSectionSize(site_->fontMetrics().height() + 6);
    footer_ = new TcxGridFooter(this);
    footer_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(site_, 1);
    layout->addWidget(footer_);
    connect(site_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
    connect(site_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (view_)
            view_->rowDoubleClicked(index.row());
    });
}

// The view outlives this call, so its pointer to the grid is cleared first; the model is then
// released while the site still exists.
TcxGrid::~TcxGrid() {
    if (view_)
        view_->attach(nullptr);
    detachModel();
}

void TcxGrid::detachModel() {
    // While the site lets the model go, its scroll bar moves; that must not make it read more
    // rows of the model it is leaving.
    const QSignalBlocker blocker(site_->verticalScrollBar());
    site_->setModel(nullptr);
}

void TcxGrid::setActiveView(TcxGridDBTableView* view) {
    if (view_ == view)
        return;
    if (view_)
        view_->attach(nullptr);
    detachModel();
    view_ = view;
    if (!view_)
        return;
    auto* banded = dynamic_cast<TcxGridDBBandedTableView*>(view_);
    QHeaderView* header = banded ? new TcxGridBandHeader(banded, site_) : new QHeaderView(Qt::Horizontal, site_);
    header->setSectionsClickable(true);
    // The table deletes the header it replaces, and that header's connections go with it, so a
    // click is not handled twice after a change of view. The header is in place before the model,
    // which then gives it its sections.
    site_->setHorizontalHeader(header);
    site_->setModel(view_->model());
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (view_)
            view_->headerClicked(static_cast<TcxGridDBColumn*>(view_->model()->column(section)));
    });
    connect(header, &QHeaderView::sectionResized, footer_, [this] { footer_->update(); });
    view_->attach(this);
    applyLayout();
}

void TcxGrid::applyLayout() {
    if (!view_)
        return;
    const vcl::DataSetTableModel* model = view_->model();
    // A title wider than the declared width widens its column: the forms' widths were set for
    // narrower type.
    for (int c = 0; c < model->columnCount(); ++c)
        site_->setColumnWidth(
            c, std::max(model->column(c)->Width(),
                        vcl::columnTitleWidth(site_->horizontalHeader(),
                                              model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString())));
    // Spans belong to row positions, not to groups, so the old ones are dropped before the present
    // group rows are stretched over all columns. The lower bound of 1 keeps the span valid when no
    // column is shown.
    site_->clearSpans();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->groupAt(r))
            site_->setSpan(r, 0, 1, std::max(1, model->columnCount()));
    site_->setSelectionMode(view_->MultiSelect() ? QAbstractItemView::ExtendedSelection
                                                 : QAbstractItemView::SingleSelection);
    // Single cells can be selected only when both flags are set; CellMultiSelect alone still
    // selects whole rows.
    site_->setSelectionBehavior(view_->MultiSelect() && view_->CellMultiSelect() ? QAbstractItemView::SelectItems
                                                                                 : QAbstractItemView::SelectRows);
    // Double click is not among the edit triggers, since it goes to the view's rowDoubleClicked.
    site_->setEditTriggers(view_->ReadOnly() ? QAbstractItemView::NoEditTriggers
                                             : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    footer_->setVisible(view_->FooterVisible());
    footer_->update();
    site_->horizontalHeader()->viewport()->update();
}

void TcxGrid::summariesChanged() {
    footer_->update();
}
