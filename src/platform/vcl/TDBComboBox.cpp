/*
 * Connects a combo box to a vcl::DataAwareEditor, which reads and sets the box's text through
 * callbacks and hears of changes, key presses and exit.
 */
#include "platform/vcl/TDBComboBox.h"

#include <QLineEdit>

TDBComboBox::TDBComboBox(TComponent* owner, QWidget* parent)
    : TComboBox(owner, parent),
      editor_(this, {[this] { return currentText(); }, [this](const QString& t) { TComboBox::setText(t); },
                     [this](bool readOnly) {
                         // Without an editable list there is no line edit to lock.
                         if (QLineEdit* edit = lineEdit())
                             edit->setReadOnly(readOnly);
                     }}) {}

void TDBComboBox::Change() {
    editor_.changed();
    // Text still being typed waits for DoExit().
    if (!isEditable() || !hasFocus())
        editor_.updateRecord();
    TComboBox::Change();
}

void TDBComboBox::DoExit() {
    editor_.exit();
    TComboBox::DoExit();
}

void TDBComboBox::KeyPress(QChar& key) {
    TComboBox::KeyPress(key);
    editor_.keyPress(key);
}
