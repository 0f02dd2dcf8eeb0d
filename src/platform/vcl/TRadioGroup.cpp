/*
 * Makes one radio button per item string and gives it the item's index as its group id, so
 * ItemIndex is simply the checked id. The buttons are laid out in a grid, again after each
 * setItems and each resize. Click runs when a button becomes checked, also when setItemIndex
 * checks it.
 */
#include "platform/vcl/TRadioGroup.h"

#include <QRadioButton>
#include <QResizeEvent>

#include "platform/vcl/TApplication.h"

TRadioGroup::TRadioGroup(TComponent* owner, QWidget* parent)
    : TGroupBox(owner, parent), group_(new QButtonGroup(this)) {
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            Application->Run(this, [this] { Click(); });
    });
}

void TRadioGroup::setItems(const QStringList& items) {
    // buttons() returns a list of its own, so removing buttons from the group does not disturb the
    // loop.
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    items_ = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), this);
        group_->addButton(b, i);
        b->show();
    }
    arrange();
}

void TRadioGroup::arrange() {
    const QList<QAbstractButton*> buttons = group_->buttons();
    if (buttons.isEmpty())
        return;
    // Columns is a plain field: a new value shows at the next arrange, and values below 1 count as
    // 1.
    const int columns = qMax(1, Columns);
    // Rounds up: 5 buttons in 2 columns need (5 + 2 - 1) / 2 = 3 rows.
    const int rows = (static_cast<int>(buttons.size()) + columns - 1) / columns;
    const QRect r = contentsRect().adjusted(6, 0, -4, -2);
    const int w = r.width() / columns;
    const int h = qMax(18, r.height() / qMax(1, rows));
    // Fills column by column: with 3 rows, button 3 goes to column 1, row 0. Height beyond 20
    // becomes space between the rows.
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setGeometry(r.left() + (i / rows) * w, r.top() + (i % rows) * h, w, qMin(h, 20));
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    TGroupBox::resizeEvent(event);
    arrange();
}

int TRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void TRadioGroup::setItemIndex(int index) {
    if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted while
    // an index without a button, such as -1, clears the choice.
    group_->setExclusive(false);
    for (QAbstractButton* b : group_->buttons())
        b->setChecked(false);
    group_->setExclusive(true);
}
