#pragma once

// Formatted text (HTML: paragraphs, bold, italic, colours, tables), wrapped at the box's
// width, from the property or from a field of the current record.

#include <QFont>
#include <QString>

#include "platform/report/Item.h"

namespace report {

class Pipeline;

class RichText : public Item {
public:
    explicit RichText(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppRichText"); }

    QString Html;
    QFont Font;  // the default font of the text
    Pipeline* DataPipeline = nullptr;
    QString DataField;

    void prepare(const GenerateContext& ctx) override;
    double requiredHeight(const GenerateContext& ctx) const override;
    void generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) override;

private:
    QString html_;
};

}  // namespace report
