#pragma once

// A value of the report itself: page number, page count, "page N of M", the date and time
// the report was prepared, the record number, the title. Text comes before the value.
// DisplayFormat is a FormatDateTime mask for dates and times, and for "page N of M" a
// pattern where %1 is the page and %2 the count.

#include "platform/report/Label.h"
#include "platform/report/ReportTypes.h"

namespace report {

class SysData : public Label {
public:
    explicit SysData(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppSystemVariable"); }

    SysDataKind Kind = SysDataKind::PageNumber;
    QString Text;
    QString DisplayFormat;

    QString text(const GenerateContext& ctx) const override;
};

}  // namespace report
