/*
 * Keeps running figures over the records: accumulate adds the current one, Value picks the result
 * for Kind, and reset starts again. Sum, limits and count are updated together, so Value only has
 * to choose among them.
 */
#include "platform/report/CalcText.h"

#include "platform/report/FormatValue.h"
#include "platform/report/GenerateContext.h"

namespace report {

CalcText::CalcText(TComponent* owner) : Label(owner) {}

void CalcText::reset() {
    sum_ = min_ = max_ = 0;
    count_ = 0;
}

void CalcText::accumulate(const GenerateContext& ctx) {
    if (!DataPipeline || DataField.isEmpty()) {
        if (Kind == CalcKind::Count)
            ++count_;
        return;
    }
    const QVariant value = ctx.fieldValue(DataPipeline, DataField);
    // Nulls leave the count alone too, so 10, null and 20 average to 15.
    if (value.isNull())
        return;
    const double number = value.toDouble();
    // The first value seeds both limits; starting from 0 would give a minimum of 0 for 5 and 8.
    min_ = count_ == 0 ? number : std::min(min_, number);
    max_ = count_ == 0 ? number : std::max(max_, number);
    sum_ += number;
    ++count_;
}

QVariant CalcText::Value() const {
    switch (Kind) {
    case CalcKind::Sum: return sum_;
    case CalcKind::Count: return count_;
    case CalcKind::Minimum: return count_ ? QVariant(min_) : QVariant();
    case CalcKind::Maximum: return count_ ? QVariant(max_) : QVariant();
    case CalcKind::Average: return count_ ? QVariant(sum_ / count_) : QVariant();
    }
    return QVariant();
}

QString CalcText::text(const GenerateContext&) const {
    return formatValue(Value(), DisplayFormat);
}

}  // namespace report
