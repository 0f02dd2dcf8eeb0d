/*
 * Maps the VCL caption straight onto the group box's title, so no second copy of the text has to
 * be kept in step.
 */
#pragma once

// A captioned frame around other controls.

#include <QGroupBox>

#include "platform/vcl/WidgetControl.h"

class TGroupBox : public vcl::WidgetControl<QGroupBox> {
public:
    explicit TGroupBox(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TGroupBox"); }

    QString Caption() const override { return title(); }
    void setCaption(const QString& caption) override { setTitle(caption); }
};
