#pragma once

// A picture from a file, from a BLOB field of the current record, or set in Picture.
// Stretch scales it to the box (Proportional keeps its shape), Center centres it;
// otherwise it keeps its size at the box's top-left corner. A picture that cannot be read
// prints nothing.

#include <QImage>
#include <QString>

#include "platform/report/Item.h"

namespace report {

class Pipeline;

class Picture : public Item {
public:
    explicit Picture(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppImage"); }

    QImage Image;
    QString FileName;
    Pipeline* DataPipeline = nullptr;
    QString DataField;
    bool Stretch = false;
    bool Proportional = false;
    bool Center = false;

    // Reads an image file into Image; false when it cannot be read.
    bool LoadFromFile(const QString& fileName);

    void prepare(const GenerateContext& ctx) override;
    void generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) override;

private:
    QImage current_;
};

}  // namespace report
