/*
 * Keeps a check box in step with one field of the current record. Notifications from link_ pull
 * the field's value into the box, and a user's click pushes the new state into the field at once.
 * When the click can't be stored, the box is read back from the field.
 */
#include "platform/vcl/TDBCheckBox.h"

#include "platform/vcl/TApplication.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"

TDBCheckBox::TDBCheckBox(TComponent* owner, QWidget* parent) : TCheckBox(owner, parent) {
    link_.onActiveChanged = [this] { reload(); };
    link_.onRecordChanged = [this](TField* field) {
        if (!field || field == Field())
            reload();
    };
    // clicked() comes from the user only, never from setChecked.
    connect(this, &QAbstractButton::clicked, this,
            [this](bool checked) { Application->Run(this, [this, checked] { userToggled(checked); }); });
}

void TDBCheckBox::setDataField(const QString& name) {
    dataField_ = name;
    reload();
}

TField* TDBCheckBox::Field() const {
    return link_.FindField(dataField_);
}

void TDBCheckBox::reload() {
    const TField* field = Field();
    loading_ = true;
    setChecked(field && !field->IsNull() && field->AsString().compare(ValueChecked, Qt::CaseInsensitive) == 0);
    loading_ = false;
}

void TDBCheckBox::userToggled(bool checked) {
    TField* field = Field();
    // A dataset not yet in edit mode is enough only if AutoEdit lets link_.Edit() start the edit.
    const bool canModify =
        field && !ReadOnly && !field->ReadOnly && link_.Active() && (link_.Editing() || link_.DataSource()->AutoEdit);
    if (!canModify || !link_.Edit()) {
        // The box has already flipped by the time clicked() arrives, so a refused click is undone
        // here.
        reload();
        return;
    }
    try {
        field->SetAsString(checked ? ValueChecked : ValueUnchecked);
    } catch (...) {
        reload();
        throw;
    }
}
