#pragma once

// A count or sum (minimum, maximum, average) of a field over the records printed since its
// reset group last began, or over the whole report when it has none. Placed on a group
// footer it shows the group's total; on the summary band the report's.

#include <QVariant>

#include "platform/report/Label.h"
#include "platform/report/ReportTypes.h"

namespace report {

class Group;
class Pipeline;

class CalcText : public Label {
public:
    explicit CalcText(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppDBCalc"); }

    CalcKind Kind = CalcKind::Sum;
    Pipeline* DataPipeline = nullptr;
    QString DataField;  // Count without a field counts records
    QString DisplayFormat;
    Group* ResetGroup = nullptr;

    // The value so far; 0 before any record (null for minimum, maximum and average).
    QVariant Value() const;

    void reset();
    void accumulate(const GenerateContext& ctx);

    QString text(const GenerateContext& ctx) const override;

private:
    double sum_ = 0, min_ = 0, max_ = 0;
    int count_ = 0;
};

}  // namespace report
