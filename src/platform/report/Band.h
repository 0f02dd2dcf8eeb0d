#pragma once

// A horizontal strip of a report printed at the moments its kind gives. A band never breaks
// across pages: one that does not fit on the rest of the page moves to the next. Handlers:
// BeforeGenerate, then BeforePrint (clearing printBand, or Visible, skips the band this
// time), then the components' handlers; AfterPrint once it is on the page.

#include <functional>

#include "platform/report/ItemContainer.h"
#include "platform/report/ReportTypes.h"
#include "platform/rtl/TComponent.h"

namespace report {

class Group;
class Pipeline;
class Report;

class Band : public TComponent, public ItemContainer {
public:
    // When the owner is a report the band belongs to it.
    explicit Band(TComponent* owner = nullptr, BandKind kind = BandKind::Detail);
    ~Band() override;
    QString ClassName() const override { return QStringLiteral("TQRBand"); }

    BandKind Kind;
    double Height = 0;  // the report's units
    bool Visible = true;
    bool AutoStretch = false;
    // Starts a new page before the band unless the page is still empty.
    bool ForceNewPage = false;
    // Group header and footer bands: their group.
    Group* BandGroup = nullptr;
    // Sub-detail bands: printed after this band, once per record of DataPipeline (once when
    // it has none).
    Band* Master = nullptr;
    Pipeline* DataPipeline = nullptr;

    std::function<void(Band* sender)> BeforeGenerate;
    std::function<void(Band* sender, bool& printBand)> BeforePrint;
    std::function<void(Band* sender)> AfterPrint;

    Report* ParentReport() const { return report_; }
    void SetParentReport(Report* report);

    // Runs the handlers; false when the band is not to print. Then takes the components'
    // content and returns the band's height in points.
    bool begin();
    double layout(const GenerateContext& ctx, bool runHandlers);
    void draw(const GenerateContext& ctx, QPointF origin, QList<PageOp>& out) { emitItems(ctx, origin, out); }

private:
    friend class Report;
    Report* report_ = nullptr;
};

}  // namespace report
