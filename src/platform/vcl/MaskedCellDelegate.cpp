#include "platform/vcl/MaskedCellDelegate.h"

#include <QLineEdit>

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
