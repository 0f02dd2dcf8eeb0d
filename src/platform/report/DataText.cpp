/*
 * Gives the text of a bound field: nothing when the binding is incomplete, the pipeline's display
 * text without a format, and otherwise the raw value passed through formatValue.
 */
#include "platform/report/DataText.h"

#include "platform/report/FormatValue.h"
#include "platform/report/GenerateContext.h"

namespace report {

DataText::DataText(TComponent* owner) : Label(owner) {}

QString DataText::text(const GenerateContext& ctx) const {
    if (!DataPipeline || DataField.isEmpty())
        return QString();
    if (DisplayFormat.isEmpty())
        return ctx.displayText(DataPipeline, DataField);
    return formatValue(ctx.fieldValue(DataPipeline, DataField), DisplayFormat);
}

}  // namespace report
