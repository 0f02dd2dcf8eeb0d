#include "platform/vcl/MaskedCellDelegate.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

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

}  // namespace

void MaskedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QImage image = index.data(DataSetTableModel::CellImageRole).value<QImage>();
    if (image.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    const QRect r = option.rect;
    const int x = r.right() - image.width() - 2;
    painter->save();
    painter->setClipRect(r);
    painter->setFont(cell.font);
    painter->setPen(
        cell.palette.color((cell.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(x - 8, r.top() + 2, r.right() - (x - 8), r.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                      text);
    painter->drawImage(x, r.top() + 2, image);
    painter->restore();
}

QWidget* MaskedCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !editMaskOf(index).isEmpty())
        line->setInputMask(qtInputMask(editMaskOf(index)));
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && editMaskOf(index).isEmpty()) {
        const QVariant type = index.data(DataSetTableModel::FieldTypeRole);
        if (type.isValid())
            filterNumberKeys(line, numberKindOf(static_cast<TFieldType>(type.toInt())));
    }
    return editor;
}

void MaskedCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QString mask = editMaskOf(index);
    if (!line || mask.isEmpty()) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString shown = line->displayText();
    if (!Application->Run(nullptr, [&] { checkMaskedText(mask, shown); }))
        return;
    model->setData(index, MaskEditValue(mask, shown), Qt::EditRole);
}

}  // namespace vcl
