#pragma once

// The single-line edit in which screens type numbers: digits, one decimal separator, the sign
// toggled by the minus key, the number of decimals kept, shown formatted (with thousands
// separators when asked) while the control has no focus, and a range checked on exit.

#include "platform/vcl/TEdit.h"

class TNumEdit : public TEdit {
public:
    explicit TNumEdit(TComponent* owner, QWidget* parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TNumEdit"); }

    TAlignment Alignment() const { return alignment_; }
    void setAlignment(TAlignment alignment);
    int Decimals() const { return decimals_; }
    void setDecimals(int decimals);
    double MaxValue = 0;
    double MinValue = 0;
    bool ShowSeparator() const { return showSeparator_; }
    void setShowSeparator(bool show);
    double Value() const;
    void setValue(double value);
    TNotifyEvent OnOutOfRange;

    // The text shown while the control has no focus.
    QString DisplayText() const;

    void DoEnter() override;
    void DoExit() override;
    void KeyPress(QChar& key) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool rangeOk() const;
    QString fixed(double value) const;

    TAlignment alignment_ = taRightJustify;
    int decimals_ = 2;
    bool showSeparator_ = true;
    // Qt gives the focus before it delivers the click that caused it.
    bool focadoPeloClique_ = false;
};
