#pragma once

// A single-line edit. OnChange follows every change of the text, typed or assigned, as in
// the VCL; data-aware edits override Change() and the focus hooks of TControl.

#include <QLineEdit>

#include "platform/vcl/WidgetControl.h"

class TEdit : public vcl::WidgetControl<QLineEdit> {
public:
    explicit TEdit(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TEdit"); }

    QString Text() const { return text(); }
    void setText(const QString& text) { QLineEdit::setText(text); }
    bool ReadOnly() const { return isReadOnly(); }
    void setReadOnly(bool readOnly) { QLineEdit::setReadOnly(readOnly); }
    int MaxLength() const { return maxLength() == 32767 ? 0 : maxLength(); }
    void setMaxLength(int length) { QLineEdit::setMaxLength(length > 0 ? length : 32767); }
    void SelectAll() { selectAll(); }
    void setAlignment(TAlignment alignment);
    // Digits only: any other typed key is refused with a beep, and a pasted text that is not
    // all digits is not taken (vcl/NumericKeys.h).
    bool NumbersOnly() const { return numbersOnly_; }
    void setNumbersOnly(bool numbersOnly);

    TNotifyEvent OnChange;
    virtual void Change();
    void KeyPress(QChar& key) override;

protected:
    bool clicksOnMouseRelease() const override { return true; }

private:
    bool numbersOnly_ = false;
};
