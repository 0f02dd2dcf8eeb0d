#pragma once

// A rectangle, ellipse or line drawn in the component's box.

#include <QColor>

#include "platform/report/Item.h"
#include "platform/report/ReportTypes.h"

namespace report {

class Shape : public Item {
public:
    explicit Shape(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppShape"); }

    ShapeKind Kind = ShapeKind::Rectangle;
    double PenWidth = 0.75;  // points
    QColor PenColor = Qt::black;
    Qt::PenStyle PenStyle = Qt::SolidLine;
    QColor BrushColor;  // invalid: not filled

    void generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) override;
};

}  // namespace report
