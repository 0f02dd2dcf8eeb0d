/*
 * Maps the VCL's caption and checked state onto QRadioButton, which holds both.
 */
#pragma once

// A radio button; OnClick runs when it becomes checked.

#include <QRadioButton>

#include "platform/vcl/WidgetControl.h"

class TRadioButton : public vcl::WidgetControl<QRadioButton> {
public:
    explicit TRadioButton(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TRadioButton"); }

    QString Caption() const override { return text(); }
    void setCaption(const QString& caption) override { setText(caption); }
    bool Checked() const { return isChecked(); }
    void setChecked(bool checked) { QRadioButton::setChecked(checked); }

protected:
    // Click is run from the toggled signal connected in the constructor, which covers mouse,
    // keyboard and setChecked alike.
    bool clicksOnMouseRelease() const override { return false; }
};
