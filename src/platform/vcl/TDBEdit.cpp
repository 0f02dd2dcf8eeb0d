#include "TDBEdit.h"

TDBEdit::TDBEdit(TComponent* owner, QWidget* parent)
    : TEdit(owner, parent),
      editor_(this, {[this] { return text(); }, [this](const QString& t) { QLineEdit::setText(t); },
                     [this](bool readOnly) { QLineEdit::setReadOnly(readOnly); }}) {}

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
