/*
 * Fills a drop-down list from one dataset and ties the chosen item's key to a field of another.
 * listLink_ notifications rebuild the items and link_ notifications select the item matching the
 * field, while Change() carries a choice back to the field. loading_ is raised around the code's
 * own updates so that Change() doesn't store them. With no data source or data field, the box
 * simply keeps the chosen key across list refreshes.
 */
#include "platform/vcl/TDBLookupComboBox.h"

#include <QListView>
#include <QSet>
#include <QStandardItemModel>

#include "platform/vcl/DataAwareText.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner, QWidget* parent) : TComboBox(owner, parent) {
    setStyle(csDropDownList);
    link_.onActiveChanged = [this] { reload(); };
    link_.onRecordChanged = [this](TField* field) {
        if (!field || field == Field())
            reload();
    };
    listLink_.onActiveChanged = [this] { reloadList(); };
    listLink_.onDataSetChanged = [this] { reloadList(); };
    listLink_.onRecordChanged = [this](TField*) { reloadList(); };
    // Items come from all the rows by number, so moving the list's cursor needs no reload.
    listLink_.onScrolled = [](int) {};
}

void TDBLookupComboBox::setDataField(const QString& name) {
    dataField_ = name;
    reload();
}

void TDBLookupComboBox::setKeyField(const QString& name) {
    keyField_ = name;
    reloadList();
}

void TDBLookupComboBox::setListField(const QString& name) {
    listField_ = name;
    reloadList();
}

TField* TDBLookupComboBox::Field() const {
    return link_.FindField(dataField_);
}

void TDBLookupComboBox::reloadList() {
    // Without a data field the box holds the user's choice itself: a refreshed list keeps it.
    // (kept on the widget while the list is closed and empty).
    static const char* const kChosen = "kevraChosenKey";
    // Read before clear(), which drops the items and their keys.
    QVariant chosen;
    if (!(link_.DataSource() && !dataField_.isEmpty()))
        chosen = currentIndex() >= 0 ? KeyValue() : property(kChosen);
    // QComboBox selects the first item added to an empty box, and that must not be stored as the
    // user's choice.
    loading_ = true;
    clear();
    TDataSet* list = listLink_.DataSet();
    const TField* key = list && list->Active() ? list->FindField(keyField_) : nullptr;
    const TField* shown = list && list->Active() ? list->FindField(listField_) : nullptr;
    if (key && shown) {
        const int rows = list->RowCount();
        QSet<QString> texts;
        for (int row = 0; row < rows; ++row) {
            const QString text = vcl::displayText(shown, list->RowValue(row, shown->Index()));
            addItem(text, list->RowValue(row, key->Index()));
            // Two keys under one text are one choice to the user: the later is not offered
            // again, though a record holding it still shows its text.
            if (texts.contains(text)) {
                // Hiding takes the row out of the popup, and disabling keeps the arrow keys from
                // landing on it. With keys 3 and 7 both shown as "Smith", only 3 can be picked.
                if (auto* items = qobject_cast<QStandardItemModel*>(model()))
                    items->item(count() - 1)->setEnabled(false);
                if (auto* listView = qobject_cast<QListView*>(view()))
                    listView->setRowHidden(count() - 1, true);
            }
            texts.insert(text);
        }
    }
    loading_ = false;
    if ((link_.DataSource() && !dataField_.isEmpty())) {
        reload();
    } else {
        loading_ = true;
        setKeyValue(chosen);
        loading_ = false;
        // If key 7 is chosen and the list closes, 7 is parked here and picked up by the next
        // refresh. Once there are items the parked key is dropped, even if none of them matched
        // it.
        setProperty(kChosen, count() == 0 ? chosen : QVariant());
    }
}

void TDBLookupComboBox::reload() {
    if (!(link_.DataSource() && !dataField_.isEmpty()))
        return;
    const TField* field = Field();
    loading_ = true;
    setKeyValue(field ? field->Value() : QVariant());
    loading_ = false;
}

QVariant TDBLookupComboBox::KeyValue() const {
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

// Keys are compared as text, so a number 5 matches "5", and the first match wins. A null or
// unknown key leaves no item selected.
void TDBLookupComboBox::setKeyValue(const QVariant& key) {
    int found = -1;
    if (!key.isNull()) {
        const QString wanted = key.toString();
        for (int i = 0; i < count() && found < 0; ++i)
            if (itemData(i).toString() == wanted)
                found = i;
    }
    setCurrentIndex(found);
}

void TDBLookupComboBox::Change() {
    // Loading and unbound boxes skip the store and go straight to TComboBox::Change().
    if (!loading_ && (link_.DataSource() && !dataField_.isEmpty())) {
        // Read before Edit: the record's change event shows the stored key again.
        const QVariant key = KeyValue();
        TField* field = Field();
        const bool canModify = field && !ReadOnly && !field->ReadOnly && link_.Active() &&
                               (link_.Editing() || link_.DataSource()->AutoEdit);
        if (!canModify || !link_.Edit()) {
            // Shows the stored key again; the return keeps the refused choice from reaching
            // TComboBox::Change().
            reload();
            return;
        }
        field->SetValue(key);
    }
    TComboBox::Change();
}
