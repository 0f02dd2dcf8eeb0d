/*
 * Prints one text in one font. prepare stores the text in printed_, and measuring, placement and
 * drawing all read it from there, so prepare has to run before them for each record.
 */
#include "platform/report/Label.h"

#include "platform/report/GenerateContext.h"
#include "platform/report/TextLayout.h"

namespace report {

Label::Label(TComponent* owner) : Item(owner), Font(QStringLiteral("Arial"), 10) {}

QString Label::text(const GenerateContext&) const {
    return Caption;
}

void Label::prepare(const GenerateContext& ctx) {
    // OnPrint edits this copy, so Caption stays intact for the next record.
    printed_ = text(ctx);
    if (OnPrint)
        OnPrint(this, printed_);
}

int Label::textFlags() const {
    int flags = int(Alignment & Qt::AlignHorizontal_Mask);
    // Without a vertical flag the text goes to the top.
    flags |= (Alignment & Qt::AlignVertical_Mask) ? int(Alignment & Qt::AlignVertical_Mask) : int(Qt::AlignTop);
    if (WordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

QRectF Label::placement(const GenerateContext& ctx, double heightPt) const {
    QRectF box = Item::placement(ctx, heightPt);
    if (AutoSize && !WordWrap) {
        const double width = TextLayout::measure(Font, printed_, 0, textFlags()).width();
        // The aligned edge stays put: for a box from 0 to 100 and a text 40 wide, right gives 60
        // to 100, centre 30 to 70, left 0 to 40.
        if (Alignment & Qt::AlignRight)
            box.setLeft(box.right() - width);
        else if (Alignment & Qt::AlignHCenter)
            box.adjust((box.width() - width) / 2, 0, -(box.width() - width) / 2, 0);
        else
            box.setWidth(width);
    }
    // Comes after AutoSize because it needs the final width: a box of 100 centred on a band of 540
    // starts at 220.
    if (AlignToBand) {
        if (Alignment & Qt::AlignRight)
            box.moveRight(ctx.bandWidth);
        else if (Alignment & Qt::AlignHCenter)
            box.moveLeft((ctx.bandWidth - box.width()) / 2);
        else
            box.moveLeft(0);
    }
    return box;
}

double Label::requiredHeight(const GenerateContext& ctx) const {
    const double own = Height * ctx.unit;
    if (!WordWrap)
        return own;
    const double needed = TextLayout::measure(Font, printed_, Width * ctx.unit, textFlags()).height();
    return std::max(own, needed);
}

void Label::generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) {
    PageOp op;
    op.kind = PageOp::Text;
    op.rect = box;
    op.text = printed_;
    op.font = Font;
    op.color = TextColor;
    op.background = Color;
    op.flags = textFlags();
    out.append(op);
}

}  // namespace report
