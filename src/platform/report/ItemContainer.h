#pragma once

// Holds the components placed on a band or a region, in the order they were placed, and
// runs them when the band prints: their handlers, their content for the current record,
// their size and their drawing.

#include <QList>
#include <QPointF>

#include "platform/report/PreparedPage.h"

namespace report {

class GenerateContext;
class Item;

class ItemContainer {
public:
    virtual ~ItemContainer();
    const QList<Item*>& Items() const { return items_; }

protected:
    // Runs the handlers of the visible items and takes their content; returns the height in
    // points their stretching items need (0 when none stretches).
    double layoutItems(const GenerateContext& ctx, bool runHandlers);
    // Draws the visible items with origin at the container's top-left corner.
    void emitItems(const GenerateContext& ctx, QPointF origin, QList<PageOp>& out);

private:
    friend class Item;
    QList<Item*> items_;
};

}  // namespace report
