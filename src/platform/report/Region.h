#pragma once

// A box holding components placed relative to it: hiding the region hides them all. With
// AutoStretch it grows with its stretching components.

#include <QColor>

#include "platform/report/Item.h"
#include "platform/report/ItemContainer.h"

namespace report {

class Region : public Item, public ItemContainer {
public:
    explicit Region(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppRegion"); }

    double PenWidth = 0;  // points; 0 draws no frame
    QColor PenColor = Qt::black;
    QColor BrushColor;

    void prepare(const GenerateContext& ctx) override;
    double requiredHeight(const GenerateContext& ctx) const override;
    void generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) override;

private:
    double contentHeight_ = 0;
};

}  // namespace report
