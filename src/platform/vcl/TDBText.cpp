/*
 * Shows a field's formatted value in a label, reloading when the link reports a change or the
 * field name is set.
 */
#include "platform/vcl/TDBText.h"

#include "platform/vcl/DataAwareText.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"

TDBText::TDBText(TComponent* owner, QWidget* parent) : TLabel(owner, parent) {
    AutoSize = false;
    link_.onActiveChanged = [this] { reload(); };
    // A null field counts as a change of the whole record.
    link_.onRecordChanged = [this](TField* field) {
        if (!field || field == Field())
            reload();
    };
}

void TDBText::setDataField(const QString& name) {
    dataField_ = name;
    reload();
}

TField* TDBText::Field() const {
    return link_.FindField(dataField_);
}

void TDBText::reload() {
    const TField* field = Field();
    // Without a field the label is emptied.
    setText(field ? vcl::displayText(field, field->Value()) : QString());
}
