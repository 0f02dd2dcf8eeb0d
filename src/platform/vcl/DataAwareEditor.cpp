/*
 * Moves text between a control and a dataset field. Link callbacks lead to reload, which shows the
 * field; typing passes through keyPress and changed, which start the edit and mark the text
 * modified; exit and the link's update request lead to updateRecord, which stores it. While
 * loading_ is set, changed ignores the editor's own writes to the control; while writing_ is set,
 * record notices from its own store cause no reload.
 */
#include "platform/vcl/DataAwareEditor.h"

#include "platform/vcl/DataAwareText.h"
#include "platform/vcl/NumericKeys.h"
#include "platform/vcl/TControl.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"

namespace vcl {

DataAwareEditor::DataAwareEditor(TControl* control, Access access) : control_(control), access_(std::move(access)) {
    link_.onActiveChanged = [this] { reload(); };
    // A null field means that the whole record may have changed, so it reloads as well.
    link_.onRecordChanged = [this](TField* field) {
        if (!writing_ && (!field || field == Field()))
            reload();
    };
    link_.onEditingChanged = [this] { updateReadOnly(); };
    link_.onUpdateData = [this] { updateRecord(); };
}

void DataAwareEditor::setDataField(const QString& name) {
    dataField_ = name;
    reload();
}

TField* DataAwareEditor::Field() const {
    return link_.FindField(dataField_);
}

void DataAwareEditor::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    updateReadOnly();
}

bool DataAwareEditor::CanModify() const {
    const TField* field = Field();
    if (readOnly_ || !field || field->ReadOnly || !link_.Active())
        return false;
    return link_.Editing() || link_.DataSource()->AutoEdit;
}

void DataAwareEditor::updateReadOnly() {
    if (access_.setReadOnly)
        access_.setReadOnly(!CanModify());
}

void DataAwareEditor::bindField(TField* field) {
    if (!bind)
        return;
    loading_ = true;
    bind(field);
    loading_ = false;
}

void DataAwareEditor::reload() {
    TField* field = Field();
    bindField(field);
    const QString text = !field                ? QString()
                         : control_->Focused() ? editText(field)
                                               : displayText(field, field->Value());
    // The same text is left alone, so the user's selection and caret survive an Edit.
    if (text != access_.text()) {
        loading_ = true;
        access_.setText(text);
        loading_ = false;
    }
    // Whatever was typed but not stored is given up here.
    modified_ = false;
    updateReadOnly();
}

void DataAwareEditor::keyPress(QChar& key) {
    // Enter, Escape and Tab pass unchanged and must not put the dataset into edit state.
    if (key.isNull() || key == QLatin1Char('\r') || key == QLatin1Char('\x1b') || key == QLatin1Char('\t'))
        return;
    // A numeric field takes what a number may hold, as every number field does.
    if (const TField* field = Field())
        vcl::filterNumberKey(key, vcl::numberKindOf(field->DataType()));
    if (key.isNull())
        return;
    // A key that would change the text is refused when the record cannot go into edit state.
    if (!CanModify() || !link_.Edit())
        key = QChar();
}

void DataAwareEditor::changed() {
    if (loading_)
        return;
    // Catches a text change that did not start an edit through keyPress; if no edit can start,
    // reload puts the field's text back.
    if (!link_.Editing() && !(CanModify() && link_.Edit())) {
        reload();
        return;
    }
    modified_ = true;
}

void DataAwareEditor::enter() {
    TField* field = Field();
    // A pending text, such as one whose store has just failed, is not overwritten when the focus
    // returns.
    if (field && !modified_) {
        bindField(field);
        loading_ = true;
        access_.setText(editText(field));
        loading_ = false;
    }
}

void DataAwareEditor::exit() {
    try {
        updateRecord();
    } catch (...) {
        // modified_ is still set after a failed store, so the user's text survives and can be
        // corrected.
        control_->SetFocus();
        throw;
    }
    if (!modified_)
        reload();
}

void DataAwareEditor::updateRecord() {
    TField* field = Field();
    if (!modified_ || !field)
        return;
    if (validate)
        validate();
    // Set only after validate, which may raise; both ways out of the store reset it, or later
    // record changes would be ignored.
    writing_ = true;
    try {
        setFieldText(field, access_.text());
    } catch (...) {
        writing_ = false;
        throw;
    }
    writing_ = false;
    modified_ = false;
}

}  // namespace vcl
