/*
 * Formatted text whose source is chosen once per prepare and kept in html_, which both the
 * measuring and the output read; prepare therefore has to run first, or they would work on the
 * previous text.
 */
#include "platform/report/RichText.h"

#include "platform/report/GenerateContext.h"
#include "platform/report/TextLayout.h"

namespace report {

RichText::RichText(TComponent* owner) : Item(owner), Font(QStringLiteral("Arial"), 10) {}

void RichText::prepare(const GenerateContext& ctx) {
    html_ = (DataPipeline && !DataField.isEmpty()) ? ctx.fieldValue(DataPipeline, DataField).toString() : Html;
}

double RichText::requiredHeight(const GenerateContext& ctx) const {
    // The designed height is a minimum: longer text makes the box grow, shorter text does not
    // shrink it.
    return std::max(Height * ctx.unit, TextLayout::measureHtml(Font, html_, Width * ctx.unit));
}

void RichText::generate(const GenerateContext&, const QRectF& box, QList<PageOp>& out) {
    PageOp op;
    op.kind = PageOp::RichText;
    op.rect = box;
    op.text = html_;
    op.font = Font;
    out.append(op);
}

}  // namespace report
