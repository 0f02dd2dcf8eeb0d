#pragma once

// A component of a report: a box in the report's units on a band or region, printed when
// Visible. Handlers may change any property in BeforeGenerate (before its size is taken,
// so a stretching text can grow) and BeforePrint (just before it is put on the page).

#include <functional>

#include <QList>
#include <QRectF>

#include "platform/report/PreparedPage.h"
#include "platform/rtl/TComponent.h"

namespace report {

class GenerateContext;
class ItemContainer;

class Item : public TComponent {
public:
    // When the owner is a band or a region the item is placed on it.
    explicit Item(TComponent* owner = nullptr);
    ~Item() override;

    double Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    // The band grows so that a stretching item shows all of its content.
    bool AutoStretch = false;

    std::function<void(Item* sender)> BeforeGenerate;
    std::function<void(Item* sender)> BeforePrint;

    ItemContainer* Parent() const { return parent_; }
    void SetParent(ItemContainer* parent);
    // The drawing order on the band: in front of (drawn after) or behind every other item.
    void BringToFront();
    void SendToBack();

    // Takes the content for the current record (after the handlers ran).
    virtual void prepare(const GenerateContext& ctx);
    // The box on the band in points, given the height the content needs.
    virtual QRectF placement(const GenerateContext& ctx, double heightPt) const;
    // The height in points the content needs at the item's width (stretching items).
    virtual double requiredHeight(const GenerateContext& ctx) const;
    virtual void generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) = 0;

private:
    friend class ItemContainer;
    ItemContainer* parent_ = nullptr;
};

}  // namespace report
