/*
 * Encodes data with zint and returns it either as rectangles or as an image. Both routes configure
 * a symbol through makeSymbol and pass zint's result through check before reading any output.
 * encode copies the rectangles out in zint's own units, so the result outlives the zint symbol,
 * and barsIn scales them to a box when they are needed.
 */
#include "platform/report/BarcodeSymbol.h"

#include <memory>

#include <zint.h>

#include "platform/rtl/Exception.h"

namespace report {

namespace {

// Lets unique_ptr release the symbol through zint, also when check throws halfway through an
// encoding.
struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

SymbolPtr makeSymbol(BarcodeKind kind, const BarcodeSymbol::Options& options) {
    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol)
        throw Exception(QStringLiteral("Sem memória para o código de barras"));
    switch (kind) {
    case BarcodeKind::Code128: symbol->symbology = BARCODE_CODE128; break;
    case BarcodeKind::Interleaved2of5: symbol->symbology = BARCODE_C25INTER; break;
    case BarcodeKind::QRCode:
        symbol->symbology = BARCODE_QRCODE;
        // Levels outside the range are pulled to its ends, so 0 becomes 1 and 9 becomes 4.
        symbol->option_1 = std::clamp(options.qrEccLevel, 1, 4);
        break;
    }
    // The bytes are encoded as they come, without a character set conversion, so the caller's
    // choice between UTF-8 and Latin-1 reaches the symbol.
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    // Quiet zones count in the symbol's width, so the blank margins scale together with the bars
    // in barsIn.
    if (options.quietZones)
        symbol->output_options |= BARCODE_QUIET_ZONES;
    return symbol;
}

void check(int result, const zint_symbol* symbol) {
    // zint numbers its warnings below ZINT_ERROR, so a symbol made with a warning is still used.
    if (result >= ZINT_ERROR)
        throw Exception(QStringLiteral("Código de barras inválido: ") + QString::fromLatin1(symbol->errtxt));
}

}  // namespace

BarcodeSymbol BarcodeSymbol::encode(BarcodeKind kind, const QByteArray& data) {
    return encode(kind, data, Options());
}

BarcodeSymbol BarcodeSymbol::encode(BarcodeKind kind, const QByteArray& data, const Options& options) {
    SymbolPtr symbol = makeSymbol(kind, options);
    check(ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                            int(data.size()), 0),
          symbol.get());
    BarcodeSymbol result;
    result.size_ = QSizeF(symbol->vector->width, symbol->vector->height);
    for (auto* rect = symbol->vector->rectangles; rect; rect = rect->next) {
        // Colour 1-7 are inks; 8 is white (spaces drawn explicitly by some symbologies).
        if (rect->colour == 8)
            continue;
        result.bars_.append(QRectF(rect->x, rect->y, rect->width, rect->height));
    }
    return result;
}

QImage BarcodeSymbol::image(BarcodeKind kind, const QByteArray& data, int pixelsPerModule, const Options& options) {
    SymbolPtr symbol = makeSymbol(kind, options);
    // zint's raster draws two pixels per module at scale 1.
    symbol->scale = std::max(1, pixelsPerModule) / 2.0f;
    check(ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                     int(data.size()), 0),
          symbol.get());
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    // Rows are copied one at a time because QImage pads each to a multiple of four bytes while
    // zint packs them: 5 pixels take 15 bytes in zint and 16 in the image.
    for (int y = 0; y < symbol->bitmap_height; ++y)
        memcpy(image.scanLine(y), symbol->bitmap + size_t(y) * symbol->bitmap_width * 3,
               size_t(symbol->bitmap_width) * 3);
    return image;
}

QVector<QRectF> BarcodeSymbol::barsIn(const QRectF& box) const {
    QVector<QRectF> out;
    // A default-constructed symbol has no size, and returning here avoids dividing by it.
    if (size_.isEmpty())
        return out;
    // A symbol 100 units wide in a box 200 wide gives sx = 2, so a bar at 10 with width 3 lands 20
    // from the box's left edge and is 6 wide.
    const double sx = box.width() / size_.width();
    const double sy = box.height() / size_.height();
    out.reserve(bars_.size());
    for (const QRectF& bar : bars_)
        out.append(
            QRectF(box.left() + bar.left() * sx, box.top() + bar.top() * sy, bar.width() * sx, bar.height() * sy));
    return out;
}

}  // namespace report
