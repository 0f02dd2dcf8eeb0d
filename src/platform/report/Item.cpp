/*
 * Keeps items and their container linked from both sides and turns the items into page operations.
 * layoutItems comes first: it lets each visible item take its content, which emitItems then sizes
 * and draws. The order of the list is the drawing order.
 */
#include "platform/report/Item.h"

#include "platform/report/GenerateContext.h"
#include "platform/report/ItemContainer.h"

namespace report {

ItemContainer::~ItemContainer() {
    // Items can outlive their container; with a cleared parent their destructors don't touch the
    // destroyed list.
    for (Item* item : items_)
        item->parent_ = nullptr;
}

double ItemContainer::layoutItems(const GenerateContext& ctx, bool runHandlers) {
    double needed = 0;
    // Walks a copy, because a handler may reorder or move items and so change items_.
    for (Item* item : QList<Item*>(items_)) {
        if (runHandlers && item->BeforeGenerate)
            item->BeforeGenerate(item);
        if (runHandlers && item->BeforePrint)
            item->BeforePrint(item);
        // Tested after the handlers, so they can show or hide the item for this record.
        if (!item->Visible)
            continue;
        item->prepare(ctx);
        // With a unit of 72 points, Top 2 and a required 30 points give 174.
        if (item->AutoStretch)
            needed = std::max(needed, item->Top * ctx.unit + item->requiredHeight(ctx));
    }
    return needed;
}

void ItemContainer::emitItems(const GenerateContext& ctx, QPointF origin, QList<PageOp>& out) {
    for (Item* item : items_) {
        if (!item->Visible)
            continue;
        const double height = item->AutoStretch ? item->requiredHeight(ctx) : item->Height * ctx.unit;
        QList<PageOp> ops;
        item->generate(ctx, item->placement(ctx, height), ops);
        for (PageOp& op : ops) {
            // Items draw relative to the band; bars hold coordinates of their own and must move
            // along with the box.
            op.rect.translate(origin);
            for (QRectF& bar : op.bars)
                bar.translate(origin);
        }
        out += ops;
    }
}

Item::Item(TComponent* owner) : TComponent(owner) {
    if (auto* container = dynamic_cast<ItemContainer*>(owner))
        SetParent(container);
}

Item::~Item() {
    SetParent(nullptr);
}

void Item::SetParent(ItemContainer* parent) {
    if (parent_ == parent)
        return;
    if (parent_)
        parent_->items_.removeOne(this);
    parent_ = parent;
    if (parent_)
        parent_->items_.append(this);
}

void Item::BringToFront() {
    if (!parent_)
        return;
    parent_->items_.removeOne(this);
    parent_->items_.append(this);
}

void Item::SendToBack() {
    if (!parent_)
        return;
    parent_->items_.removeOne(this);
    parent_->items_.prepend(this);
}

void Item::prepare(const GenerateContext&) {}

QRectF Item::placement(const GenerateContext& ctx, double heightPt) const {
    return QRectF(Left * ctx.unit, Top * ctx.unit, Width * ctx.unit, heightPt);
}

double Item::requiredHeight(const GenerateContext& ctx) const {
    return Height * ctx.unit;
}

}  // namespace report
