/*
 * Maps the VCL's list operations onto a QListWidget, which holds the texts and the selection
 * itself.
 */
#include "platform/vcl/TListBox.h"

TListBox::TListBox(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    resize(121, 97);
}

QStringList TListBox::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items.append(item(i)->text());
    return items;
}

void TListBox::setItems(const QStringList& items) {
    clear();
    addItems(items);
}

void TListBox::setMultiSelect(bool multi) {
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const {
    // Qt returns null for an index outside the list, which counts as not selected.
    const QListWidgetItem* it = item(index);
    return it && it->isSelected();
}
