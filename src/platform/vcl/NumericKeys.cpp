/*
 * Decides which typed characters may enter a number field and applies that to plain line edits
 * through an event filter. The field type gives the number kind, and filterNumberKey judges one
 * character, clearing it to signal refusal. The event filter acts on the result: it swallows a
 * cleared key, inserts a changed one itself and lets the rest through.
 */
#include "platform/vcl/NumericKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/rtl/SysUtils.h"

namespace vcl {

NumberKind numberKindOf(TFieldType type) {
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: return NumberKind::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: return NumberKind::Decimal;
    default: return NumberKind::None;
    }
}

void filterNumberKey(QChar& key, NumberKind kind) {
    if (kind == NumberKind::None || key.isNull())
        return;
    const ushort c = key.unicode();
    // Backspace and Ctrl+A, C, V, X, Z.
    if (c == 8 || c == 1 || c == 3 || c == 22 || c == 24 || c == 26)
        return;
    if ((c >= '0' && c <= '9') || c == '-' || c == '+')
        return;
    // With "," as the separator, a typed "." becomes ","; for an integer both fall through to the
    // beep.
    if (kind == NumberKind::Decimal && (c == ',' || c == '.' || key == FormatSettings.DecimalSeparator)) {
        key = FormatSettings.DecimalSeparator;
        return;
    }
    // Enter, Escape and Tab keep their meaning for the control.
    if (c == '\r' || c == '\x1b' || c == '\t')
        return;
    QApplication::beep();
    key = QChar();
}

namespace {

class NumberKeyFilter : public QObject {
public:
    // The edit is the filter's parent, so the filter is deleted with it.
    NumberKeyFilter(QLineEdit* edit, NumberKind kind) : QObject(edit), kind_(kind) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* ke = static_cast<QKeyEvent*>(event);
        const QString text = ke->text();
        // Keys that produce no text, such as the arrows, go to the edit untouched.
        if (text.isEmpty())
            return false;
        QChar key = text.at(0);
        filterNumberKey(key, kind_);
        if (key.isNull())
            return true;
        // The event still carries the typed character, so the separator is inserted in its place
        // and the event stops here.
        if (key != text.at(0)) {
            static_cast<QLineEdit*>(watched)->insert(QString(key));
            return true;
        }
        return false;
    }

private:
    NumberKind kind_;
};

}  // namespace

void filterNumberKeys(QLineEdit* edit, NumberKind kind) {
    if (edit && kind != NumberKind::None)
        edit->installEventFilter(new NumberKeyFilter(edit, kind));
}

}  // namespace vcl
