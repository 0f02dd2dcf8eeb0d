/*
 * Links a group to the report that lists it, on both sides, and looks up its two bands by scanning
 * that report on each call.
 */
#include "platform/report/Group.h"

#include "platform/report/Band.h"
#include "platform/report/Report.h"

namespace report {

Group::Group(TComponent* owner) : TComponent(owner) {
    if (auto* report = dynamic_cast<Report*>(owner))
        SetParentReport(report);
}

Group::~Group() {
    // Leaves the report's list, which would otherwise keep a dangling pointer.
    SetParentReport(nullptr);
}

void Group::SetParentReport(Report* report) {
    if (report_ == report)
        return;
    if (report_)
        report_->groups_.removeOne(this);
    report_ = report;
    if (report_)
        report_->groups_.append(this);
}

// The first match wins; null without a report or a matching band.
Band* Group::HeaderBand() const {
    if (report_)
        for (Band* band : report_->Bands())
            if (band->BandGroup == this && band->Kind == BandKind::GroupHeader)
                return band;
    return nullptr;
}

Band* Group::FooterBand() const {
    if (report_)
        for (Band* band : report_->Bands())
            if (band->BandGroup == this && band->Kind == BandKind::GroupFooter)
                return band;
    return nullptr;
}

}  // namespace report
