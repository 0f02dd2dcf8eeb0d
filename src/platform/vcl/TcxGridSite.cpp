#include "platform/vcl/TcxGridSite.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/vcl/MaskedCellDelegate.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBTableView.h"

namespace {

// Enter in an open cell editor stores the typed value in the cell and closes the editor first;
// only then is it the grid's key, so the grid's OnKeyDown reads the row as the user left it.
class SiteCellDelegate : public vcl::MaskedCellDelegate {
public:
    explicit SiteCellDelegate(TcxGridSite* site) : MaskedCellDelegate(site), site_(site) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QWidget*>(object);
        // A multi-line editor keeps Enter for its new lines.
        if (editor && event->type() == QEvent::KeyPress && !editor->inherits("QTextEdit") &&
            !editor->inherits("QPlainTextEdit")) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                QCoreApplication::sendEvent(site_, event);
                return true;
            }
        }
        return MaskedCellDelegate::eventFilter(object, event);
    }

private:
    TcxGridSite* site_;
};

}  // namespace

TcxGridSite::TcxGridSite(TcxGrid* grid) : WidgetControl(grid, grid), grid_(grid) {
    setItemDelegate(new SiteCellDelegate(this));
}

void TcxGridSite::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (TcxGridDBTableView* view = grid_->ActiveView(); view && current.isValid())
        view->currentCellChanged(current.row(), current.column());
}
