#include "TDBLookupComboBox.h"

#include "DataAwareText.h"
#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"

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
    loading_ = true;
    clear();
    TDataSet* list = listLink_.DataSet();
    const TField* key = list && list->Active() ? list->FindField(keyField_) : nullptr;
    const TField* shown = list && list->Active() ? list->FindField(listField_) : nullptr;
    if (key && shown) {
        const int rows = list->RowCount();
        for (int row = 0; row < rows; ++row)
            addItem(vcl::displayText(shown, list->RowValue(row, shown->Index())), list->RowValue(row, key->Index()));
    }
    loading_ = false;
    reload();
}

void TDBLookupComboBox::reload() {
    const TField* field = Field();
    loading_ = true;
    setKeyValue(field ? field->Value() : QVariant());
    loading_ = false;
}

QVariant TDBLookupComboBox::KeyValue() const {
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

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
    if (!loading_) {
        // Read before Edit: the record's change event shows the stored key again.
        const QVariant key = KeyValue();
        TField* field = Field();
        const bool canModify = field && !ReadOnly && !field->ReadOnly && link_.Active() &&
                               (link_.Editing() || link_.DataSource()->AutoEdit);
        if (!canModify || !link_.Edit()) {
            reload();
            return;
        }
        field->SetValue(key);
    }
    TComboBox::Change();
}
