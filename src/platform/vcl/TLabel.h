#pragma once

// A text label; the caption's "&" is not shown (no focus control is attached to it).

#include <QLabel>

#include "platform/vcl/WidgetControl.h"

class TLabel : public vcl::WidgetControl<QLabel> {
public:
    explicit TLabel(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TLabel"); }

    QString Caption() const override { return caption_; }
    void setCaption(const QString& caption) override;
    void setAlignment(TAlignment alignment);
    bool AutoSize = true;

private:
    QString caption_;
};
