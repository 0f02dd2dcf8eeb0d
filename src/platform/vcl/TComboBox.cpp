#include "platform/vcl/TComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/vcl/ScreenLook.h"
#include "platform/vcl/TApplication.h"

namespace {

// Paints the items through the owner's OnDrawItem when one is set.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(TComboBox* combo) : QStyledItemDelegate(combo), combo_(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!combo_->OnDrawItem) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        if (selected)
            painter->fillRect(option.rect, option.palette.highlight());
        Application->Run(combo_, [&] { combo_->OnDrawItem(combo_, index.row(), painter, option.rect, selected); });
        painter->restore();
    }

private:
    TComboBox* combo_;
};

}  // namespace

TComboBox::TComboBox(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    setStyle(csDropDown);
    setItemDelegate(new OwnerDrawDelegate(this));
    resize(145, 21);
    // The drop-down list is as wide as its widest item, so that no item is cut (a box narrower
    // than its texts still shows them whole when opened).
    const auto fitList = [this] { view()->setMinimumWidth(vcl::comboListWidthFor(this)); };
    connect(model(), &QAbstractItemModel::rowsInserted, this, fitList);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, fitList);
    connect(model(), &QAbstractItemModel::modelReset, this, fitList);
    connect(model(), &QAbstractItemModel::dataChanged, this, fitList);
    // The VCL's OnChange is the user's choice or typing, not an assignment from code.
    connect(this, &QComboBox::activated, this, [this] {
        Application->Run(this, [this] {
            if (OnSelect)
                OnSelect(this);
            Change();
        });
    });
}

void TComboBox::hidePopup() {
    QComboBox::hidePopup();
    // The list closes before the clicked item becomes the current one: the handler runs once the
    // click is done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Application->Run(this, [this] {
                if (OnCloseUp)
                    OnCloseUp(this);
            });
        },
        Qt::QueuedConnection);
}

void TComboBox::setStyle(ComboStyle style) {
    setEditable(style == csDropDown);
    if (QLineEdit* edit = lineEdit())
        connect(edit, &QLineEdit::textEdited, this, [this] { Application->Run(this, [this] { Change(); }); });
}

QStringList TComboBox::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    return items;
}

void TComboBox::setItems(const QStringList& items) {
    clear();
    addItems(items);
    setCurrentIndex(-1);
}

void TComboBox::AddItem(const QString& text, const QVariant& object) {
    addItem(text, object);
}

void TComboBox::setText(const QString& text) {
    const int index = findText(text);
    if (isEditable()) {
        setCurrentIndex(index);
        setEditText(text);
    } else {
        setCurrentIndex(index);
    }
}

void TComboBox::Change() {
    if (OnChange)
        OnChange(this);
}
