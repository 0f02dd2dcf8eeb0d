#pragma once

// What a component reads while a report is produced: data, page and record numbers, the
// moment of printing. Group footers and the summary read the record the group ended with.

#include <QString>
#include <QVariant>

#include "platform/rtl/TDateTime.h"

namespace report {

class Pipeline;

class GenerateContext {
public:
    virtual ~GenerateContext() = default;

    virtual QVariant fieldValue(Pipeline* pipeline, const QString& field) const = 0;
    virtual QString displayText(Pipeline* pipeline, const QString& field) const = 0;
    virtual int pageNumber() const = 0;
    virtual int recordNumber() const = 0;
    virtual int recordCount() const = 0;
    virtual TDateTime printDateTime() const = 0;
    virtual QString reportTitle() const = 0;

    // Points per unit of the report's geometry.
    double unit = 1.0;
    // Width of the band being produced, in points.
    double bandWidth = 0.0;
};

}  // namespace report
