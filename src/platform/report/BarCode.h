#pragma once

// A bar code (Interleaved 2 of 5, Code 128) or QR code of Data or of a field of the current
// record, drawn as bars stretched to the box; ShowText prints the data under the bars.

#include <QFont>
#include <QString>

#include "platform/report/Item.h"
#include "platform/report/ReportTypes.h"

namespace report {

class Pipeline;

class BarCode : public Item {
public:
    enum class Encoding { Utf8, Latin1 };

    explicit BarCode(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppBarCode"); }

    BarcodeKind Kind = BarcodeKind::Code128;
    QString Data;
    Pipeline* DataPipeline = nullptr;
    QString DataField;
    Encoding TextEncoding = Encoding::Utf8;
    int QrEccLevel = 2;
    bool ShowText = false;
    QFont Font;

    void prepare(const GenerateContext& ctx) override;
    void generate(const GenerateContext& ctx, const QRectF& box, QList<PageOp>& out) override;

private:
    QString current_;
};

}  // namespace report
