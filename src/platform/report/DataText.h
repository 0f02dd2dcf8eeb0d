#pragma once

// The value of a field of the current record. With a DisplayFormat the value is formatted
// by it, otherwise the field shows its own display text.

#include "platform/report/Label.h"

namespace report {

class Pipeline;

class DataText : public Label {
public:
    explicit DataText(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppDBText"); }

    Pipeline* DataPipeline = nullptr;
    QString DataField;
    QString DisplayFormat;

    QString text(const GenerateContext& ctx) const override;
};

}  // namespace report
