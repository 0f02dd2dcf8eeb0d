/*
 * Keeps a band and its report linked from both sides, and does the two steps that precede drawing.
 * begin runs first, since its handlers may change what layout then measures.
 */
#include "platform/report/Band.h"

#include "platform/report/GenerateContext.h"
#include "platform/report/Report.h"

namespace report {

Band::Band(TComponent* owner, BandKind kind) : TComponent(owner), Kind(kind) {
    if (auto* report = dynamic_cast<Report*>(owner))
        SetParentReport(report);
}

Band::~Band() {
    SetParentReport(nullptr);
}

void Band::SetParentReport(Report* report) {
    if (report_ == report)
        return;
    if (report_)
        report_->bands_.removeOne(this);
    report_ = report;
    if (report_)
        report_->bands_.append(this);
}

bool Band::begin() {
    if (!Visible)
        return false;
    if (BeforeGenerate)
        BeforeGenerate(this);
    bool print = true;
    if (BeforePrint)
        BeforePrint(this, print);
    // Visible is read again because either handler may have cleared it.
    return print && Visible;
}

double Band::layout(const GenerateContext& ctx, bool runHandlers) {
    const double needed = layoutItems(ctx, runHandlers);
    const double own = Height * ctx.unit;
    // With Height 10 and unit 2.5, own is 25: stretching gives 40 when the items need 40, but
    // stays at 25 when they need 20.
    return AutoStretch ? std::max(own, needed) : own;
}

}  // namespace report
