#include "platform/vcl/TDBMemo.h"

TDBMemo::TDBMemo(TComponent* owner, QWidget* parent)
    : TMemo(owner, parent),
      editor_(this, {[this] { return toPlainText(); }, [this](const QString& t) { setPlainText(t); },
                     [this](bool readOnly) { QPlainTextEdit::setReadOnly(readOnly); }}) {}

void TDBMemo::Change() {
    editor_.changed();
    TMemo::Change();
}

void TDBMemo::DoEnter() {
    TMemo::DoEnter();
    editor_.enter();
}

void TDBMemo::DoExit() {
    editor_.exit();
    TMemo::DoExit();
}

void TDBMemo::KeyPress(QChar& key) {
    TMemo::KeyPress(key);
    // Enter is a line break in a memo, so it changes the text like any other key.
    if (key == QLatin1Char('\r')) {
        QChar probe = QLatin1Char(' ');
        editor_.keyPress(probe);
        if (probe.isNull())
            key = QChar();
        return;
    }
    editor_.keyPress(key);
}
