/*
 * Draws an optional frame and then the contained items on top of it. prepare() measures the items,
 * and requiredHeight() relies on that result, so it has to run first.
 */
#include "platform/report/Region.h"

#include "platform/report/GenerateContext.h"

namespace report {

Region::Region(TComponent* owner) : Item(owner) {}

void Region::prepare(const GenerateContext& ctx) {
    contentHeight_ = layoutItems(ctx, true);
}

double Region::requiredHeight(const GenerateContext& ctx) const {
    // The designed height is the minimum; taller content extends it.
    return std::max(Height * ctx.unit, contentHeight_);
}

void Region::generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) {
    if (PenWidth > 0 || BrushColor.isValid()) {
        PageOp frame;
        frame.kind = PageOp::Rect;
        frame.rect = box;
        frame.pen = PenWidth > 0 ? QPen(PenColor, PenWidth) : QPen(Qt::NoPen);
        frame.brush = BrushColor.isValid() ? QBrush(BrushColor) : QBrush(Qt::NoBrush);
        out.append(frame);
    }
    emitItems(ctx, box.topLeft(), out);
}

}  // namespace report
