/*
 * Gives QProgressBar the VCL's property names and keeps no state of its own.
 */
#pragma once

// A progress bar: Min, Max, Position.

#include <QProgressBar>

#include "platform/vcl/WidgetControl.h"

class TProgressBar : public vcl::WidgetControl<QProgressBar> {
public:
    explicit TProgressBar(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TProgressBar"); }

    int Position() const { return value(); }
    void setPosition(int position) { setValue(position); }
    void setMin(int min) { setMinimum(min); }
    void setMax(int max) { setMaximum(max); }
    // QProgressBar ignores a value outside its range: at 95 of 100, StepBy(10) leaves 95.
    void StepBy(int delta) { setValue(value() + delta); }
};
