#pragma once

// A sunken line or frame that separates areas of a screen.

#include <QFrame>

#include "platform/vcl/WidgetControl.h"

class TBevel : public vcl::WidgetControl<QFrame> {
public:
    enum BevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };

    explicit TBevel(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TBevel"); }

    void setShape(BevelShape shape);
};
