#include "platform/vcl/TDBEdit.h"

#include "platform/rtl/MaskUtils.h"
#include "platform/db/TField.h"
#include "platform/vcl/TMaskEdit.h"

TDBEdit::TDBEdit(TComponent* owner, QWidget* parent)
    : TEdit(owner, parent), editor_(this, {[this] { return fieldText(); }, [this](const QString& t) { loadText(t); },
                                           [this](bool readOnly) { QLineEdit::setReadOnly(readOnly); }}) {
    editor_.bind = [this](TField* field) { bindMask(field); };
    editor_.validate = [this] { validateMask(); };
}

QString TDBEdit::fieldText() const {
    return editMask_.isEmpty() ? text() : MaskEditValue(editMask_, displayText());
}

void TDBEdit::loadText(const QString& t) {
    if (editMask_.isEmpty()) {
        QLineEdit::setText(t);
        return;
    }
    // The field's text and the masked text rarely compare equal, so the same value comes back
    // on every record notification; what the user sees then keeps its caret and selection.
    const QString shown = displayText();
    const int cursor = cursorPosition(), selStart = selectionStart(), selLength = selectedText().size();
    QLineEdit::setText(t);
    if (displayText() != shown)
        return;
    if (selStart >= 0)
        setSelection(selStart, selLength);
    else
        setCursorPosition(cursor);
}

void TDBEdit::bindMask(TField* field) {
    const QString mask = field ? field->EditMask() : QString();
    if (mask == editMask_)
        return;
    // The mask sets the edit's length; the length given to the edit returns with no mask.
    if (editMask_.isEmpty())
        unmaskedMaxLength_ = maxLength();
    editMask_ = mask;
    setInputMask(vcl::qtInputMask(mask));
    if (mask.isEmpty())
        QLineEdit::setMaxLength(unmaskedMaxLength_);
}

void TDBEdit::validateMask() const {
    if (!editMask_.isEmpty())
        vcl::checkMaskedText(editMask_, displayText());
}

void TDBEdit::Change() {
    editor_.changed();
    TEdit::Change();
}

void TDBEdit::DoEnter() {
    TEdit::DoEnter();
    editor_.enter();
    selectAll();
}

void TDBEdit::DoExit() {
    editor_.exit();
    TEdit::DoExit();
}

void TDBEdit::KeyPress(QChar& key) {
    TEdit::KeyPress(key);
    editor_.keyPress(key);
}
