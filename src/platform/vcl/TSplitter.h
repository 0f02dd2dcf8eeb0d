#pragma once

// A bar that resizes the aligned control before it when dragged.

#include <QFrame>

#include "platform/vcl/WidgetControl.h"

class TSplitter : public vcl::WidgetControl<QFrame> {
public:
    explicit TSplitter(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TSplitter"); }

    int MinSize = 30;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* neighbour() const;

    QPoint pressAt_;
    QSize startSize_;
};
