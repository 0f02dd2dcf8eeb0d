/*
 * Turns a value into drawing operations in two steps: prepare picks the value and keeps it in
 * current_, then generate encodes it and appends the bars, with the text as a separate operation.
 * prepare has to run again for each record, or generate repeats the earlier value.
 */
#include "platform/report/BarCode.h"

#include "platform/report/BarcodeSymbol.h"
#include "platform/report/GenerateContext.h"
#include "platform/report/TextLayout.h"

namespace report {

BarCode::BarCode(TComponent* owner) : Item(owner), Font(QStringLiteral("Arial"), 8) {}

void BarCode::prepare(const GenerateContext& ctx) {
    // A binding with only the pipeline or only the field name set falls back to Data.
    current_ = (DataPipeline && !DataField.isEmpty()) ? ctx.displayText(DataPipeline, DataField) : Data;
}

void BarCode::generate(const GenerateContext&, const QRectF& box, QList<PageOp>& out) {
    if (current_.isEmpty())
        return;
    BarcodeSymbol::Options options;
    options.qrEccLevel = QrEccLevel;
    const QByteArray data = TextEncoding == Encoding::Latin1 ? current_.toLatin1() : current_.toUtf8();
    const BarcodeSymbol symbol = BarcodeSymbol::encode(Kind, data, options);
    QRectF barBox = box;
    if (ShowText) {
        const double textHeight = TextLayout::measure(Font, current_, 0, Qt::AlignLeft).height();
        // The text takes its height from the bottom of the box: with a box 60 high and text 10
        // high, the bars get the upper 50.
        barBox.setBottom(box.bottom() - textHeight);
        PageOp text;
        text.kind = PageOp::Text;
        text.rect = QRectF(box.left(), barBox.bottom(), box.width(), textHeight);
        text.text = current_;
        text.font = Font;
        text.flags = Qt::AlignHCenter | Qt::AlignTop;
        out.append(text);
    }
    if (Kind == BarcodeKind::QRCode) {
        // Modules stay square: the symbol takes the largest square that fits, centred.
        const double side = std::min(barBox.width(), barBox.height());
        // In an area 100 wide and 60 high the square has side 60 and starts 20 from the left.
        QRectF square(0, 0, side, side);
        square.moveCenter(barBox.center());
        barBox = square;
    }
    PageOp bars;
    bars.kind = PageOp::Bars;
    bars.rect = barBox;
    bars.bars = symbol.barsIn(barBox);
    out.append(bars);
}

}  // namespace report
