#pragma once

// A scrolling container; its children sit on the scrolled client widget.

#include <QScrollArea>

#include "platform/vcl/WidgetControl.h"

class TScrollBox : public vcl::WidgetControl<QScrollArea> {
public:
    explicit TScrollBox(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TScrollBox"); }

    QWidget* clientWidget() const override { return client_; }
    // The size of the scrolled area (the extent of the children).
    void setClientSize(int width, int height) { client_->setMinimumSize(width, height); }

private:
    QWidget* client_;
};
