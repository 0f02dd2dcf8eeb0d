/*
 * Paints grid cells with their column's button or image, turns a mouse release on a button into
 * the column's click handler, and edits text under the field's mask. Column, mask, image and field
 * type are read from the cell's index each time, so the delegate stores nothing per cell. Painting
 * and hit testing share buttonRect, which keeps the clickable area equal to the drawn one. An edit
 * starts in createEditor, which sets the mask, and ends in setModelData, which checks the text
 * against the same mask before the model receives it.
 */
#include "platform/vcl/MaskedCellDelegate.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>

#include "platform/vcl/DataSetTableModel.h"
#include "platform/vcl/NumericKeys.h"
#include "platform/rtl/MaskUtils.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TMaskEdit.h"

namespace vcl {

namespace {

QString editMaskOf(const QModelIndex& index) {
    return index.data(DataSetTableModel::EditMaskRole).toString();
}

// Gives null for a model that is not itself a DataSetTableModel and for a row that stands for no
// record, so callers treat such cells as having no button.
DataSetColumn* columnOf(const QModelIndex& index) {
    const auto* model = dynamic_cast<const DataSetTableModel*>(index.model());
    return model && model->recordAt(index.row()) >= 0 ? model->column(index.column()) : nullptr;
}

// The cell draws its column's button: always, or on the current row only.
bool buttonShown(const DataSetColumn* column, const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!column || column->CellButton() == cbNone)
        return false;
    // A cbButton column shows its button on every record row, whatever ButtonAlwaysShown says.
    if (column->ButtonAlwaysShown() || column->CellButton() == cbButton)
        return true;
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    return view && view->currentIndex().row() == index.row();
}

void drawButton(QPainter* painter, const QStyleOptionViewItem& option, const DataSetColumn* column, const QRect& r) {
    QStyleOptionButton button;
    button.rect = r;
    button.state = QStyle::State_Raised | (column->ButtonEnabled() ? QStyle::State_Enabled : QStyle::State_None);
    button.palette = option.palette;
    button.fontMetrics = option.fontMetrics;
    // An ellipsis column shows its dots even when a glyph is set; another kind without a glyph
    // gets a blank button.
    if (column->CellButton() == cbEllipsis || column->ButtonGlyph().isNull()) {
        if (column->CellButton() == cbEllipsis)
            button.text = QStringLiteral("...");
    } else {
        button.icon = QIcon(QPixmap::fromImage(column->ButtonGlyph()));
        // The glyph leaves 4 pixels of the button free in each direction and is only ever limited,
        // not enlarged: 16x16 on an 18x20 button is given 14x16.
        button.iconSize = column->ButtonGlyph().size().boundedTo(r.size() - QSize(4, 4));
    }
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

}  // namespace

QRect MaskedCellDelegate::buttonRect(const QRect& cell, TCellButtonKind kind) {
    if (kind == cbNone)
        return {};
    if (kind == cbButton)
        return cell.adjusted(1, 1, -1, -1);
    // As wide as the cell is high, but at least 18 pixels and never wider than the cell. A cell
    // 100 wide and 20 high starting at x 0 gives width 20 and left edge 80; the adjustment then
    // leaves x 80 to 98.
    const int width = std::min(cell.width(), std::max(18, cell.height()));
    return QRect(cell.right() - width + 1, cell.top(), width, cell.height()).adjusted(0, 1, -1, -1);
}

void MaskedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const DataSetColumn* column = columnOf(index);
    if (buttonShown(column, option, index)) {
        const QRect button = buttonRect(option.rect, column->CellButton());
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
        if (column->CellButton() == cbButton) {
            // The button is the cell: its text is not shown.
            cell.text.clear();
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        } else {
            // The item ends one pixel before the button, so its text is laid out in the space that
            // remains instead of running underneath.
            cell.rect.setRight(button.left() - 1);
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
        }
        drawButton(painter, option, column, button);
        return;
    }
    const QImage image = index.data(DataSetTableModel::CellImageRole).value<QImage>();
    if (image.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // The text is taken out so that the style draws the rest of the item, such as background and
    // selection; the text is then drawn by hand at its place beside the image.
    const QString text = cell.text;
    cell.text.clear();
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    const QRect r = option.rect;
    // With the cell's right edge at 99 and an image 16 wide, x is 81 and the text starts at 73.
    const int x = r.right() - image.width() - 2;
    painter->save();
    // Keeps a long text or an oversized image out of the neighbouring cells; restore() below
    // undoes the clip, font and pen for the next cell.
    painter->setClipRect(r);
    painter->setFont(cell.font);
    painter->setPen(
        cell.palette.color((cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(x - 8, r.top() + 2, r.right() - (x - 8), r.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                      text);
    painter->drawImage(x, r.top() + 2, image);
    painter->restore();
}

bool MaskedCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    DataSetColumn* column = columnOf(index);
    const QEvent::Type type = event->type();
    // The press goes on to the view, which makes the row current (and the dataset follows); the
    // release on the button is the click, and it starts no editing.
    if (column && column->CellButton() != cbNone &&
        (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The second press of a double click arrives as MouseButtonDblClick: it is consumed
        // without running the handler, and the release after it runs the handler again. A disabled
        // button, or one without a handler, still consumes the event, so no editing starts there.
        if (mouse->button() == Qt::LeftButton &&
            buttonRect(option.rect, column->CellButton()).contains(mouse->position().toPoint())) {
            if (type == QEvent::MouseButtonRelease && column->ButtonEnabled() && column->OnButtonClick)
                Application->Run(column, [column] { column->OnButtonClick(column); });
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* MaskedCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The cast gives null for a missing editor or one that is not a line edit, and the editor then
    // goes back unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !editMaskOf(index).isEmpty())
        line->setInputMask(qtInputMask(editMaskOf(index)));
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && editMaskOf(index).isEmpty()) {
        const QVariant type = index.data(DataSetTableModel::FieldTypeRole);
        if (type.isValid())
            filterNumberKeys(line, numberKindOf(static_cast<TFieldType>(type.toInt())));
    }
    return editor;
}

// Without a mask the base class stores the value. With one, the text is checked first, and a
// refused text returns before the model is touched.
void MaskedCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QString mask = editMaskOf(index);
    if (!line || mask.isEmpty()) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // displayText keeps the mask's literals and blank positions, which the check needs to find a
    // required position left empty; text() would drop the blanks.
    const QString shown = line->displayText();
    if (!Application->Run(nullptr, [&] { checkMaskedText(mask, shown); }))
        return;
    model->setData(index, MaskEditValue(mask, shown), Qt::EditRole);
}

}  // namespace vcl
