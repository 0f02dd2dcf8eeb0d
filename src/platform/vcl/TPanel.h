#pragma once

// A container with an optional centred caption and a raised, lowered or no bevel.

#include <QFrame>

#include "platform/vcl/WidgetControl.h"

class TPanel : public vcl::WidgetControl<QFrame> {
public:
    enum BevelKind { bvNone, bvLowered, bvRaised };

    explicit TPanel(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TPanel"); }

    QString Caption() const override { return caption_; }
    void setCaption(const QString& caption) override;
    void setBevelOuter(BevelKind bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};
