#pragma once

// A check box; OnClick follows every change of Checked, as in the VCL.

#include <QCheckBox>

#include "platform/vcl/WidgetControl.h"

class TCheckBox : public vcl::WidgetControl<QCheckBox> {
public:
    explicit TCheckBox(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TCheckBox"); }

    QString Caption() const override { return text(); }
    void setCaption(const QString& caption) override { setText(caption); }
    bool Checked() const { return isChecked(); }
    void setChecked(bool checked) { QCheckBox::setChecked(checked); }

protected:
    bool clicksOnMouseRelease() const override { return false; }
};
