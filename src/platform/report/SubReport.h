#pragma once

// A report inside a band: after the band prints, the child report's bands print below it,
// at the sub-report's left offset, over the child's own pipeline (breaking pages as the
// parent does, with the parent's page header and footer).

#include "platform/report/Item.h"

namespace report {

class Report;

class SubReport : public Item {
public:
    explicit SubReport(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppSubReport"); }

    Report* ChildReport() const { return child_; }

    void generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) override;

private:
    Report* child_;
};

}  // namespace report
