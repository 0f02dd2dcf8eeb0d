/*
 * Passes each text change through Application->Run to the virtual Change(), so an override runs
 * inside the same wrapper. The digits-only mode works on two levels, a key filter and a validator,
 * which setNumbersOnly switches together.
 */
#include "platform/vcl/TEdit.h"

#include <QApplication>
#include <QRegularExpressionValidator>

#include "platform/vcl/NumericKeys.h"
#include "platform/vcl/TApplication.h"

TEdit::TEdit(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    resize(121, 21);
    connect(this, &QLineEdit::textChanged, this, [this] { Application->Run(this, [this] { Change(); }); });
}

void TEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TEdit::KeyPress(QChar& key) {
    TControl::KeyPress(key);
    if (numbersOnly_) {
        // Neither sign nor separator: the digits alone.
        if (key == QLatin1Char('-') || key == QLatin1Char('+')) {
            QApplication::beep();
            key = QChar();
        }
        // The integer filter alone is not enough here, so signs are turned into a null key above.
        vcl::filterNumberKey(key, vcl::NumberKind::Integer);
    }
}

void TEdit::setNumbersOnly(bool numbersOnly) {
    // Returning early avoids making a second validator for the same state.
    if (numbersOnly == numbersOnly_)
        return;
    numbersOnly_ = numbersOnly;
    // The validator stops what the keys do not bring: a pasted or dropped text with other
    // characters than digits.
    setValidator(numbersOnly ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this)
                             : nullptr);
}

void TEdit::setAlignment(TAlignment alignment) {
    switch (alignment) {
    // Qt replaces both directions at once, so the vertical centring is repeated.
    case taLeftJustify: QLineEdit::setAlignment(Qt::AlignLeft | Qt::AlignVCenter); break;
    case taRightJustify: QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    case taCenter: QLineEdit::setAlignment(Qt::AlignCenter); break;
    }
}
