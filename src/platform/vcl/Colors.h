#pragma once

// VCL colours as 0x00BBGGRR values; the system colours (clHighlight, clMenu, clWindow, ...)
// carry the high byte 0xFF and resolve to the application palette when painted.

#include <cstdint>

#include <QColor>
#include <QString>

using TColor = std::int32_t;

enum : TColor {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,
    clMoneyGreen = 0xC0DCC0,
    clSkyBlue = 0xF0CAA6,
    clCream = 0xF0FBFF,
    clMedGray = 0xA4A0A0,
    clNone = 0x1FFFFFFF,
    clDefault = 0x20000000,
};

// System colours: the low byte is the Windows colour index.
constexpr TColor kSystemColor = static_cast<TColor>(0xFF000000);
enum : TColor {
    clScrollBar = kSystemColor | 0,
    clBackground = kSystemColor | 1,
    clActiveCaption = kSystemColor | 2,
    clMenu = kSystemColor | 4,
    clWindow = kSystemColor | 5,
    clWindowFrame = kSystemColor | 6,
    clMenuText = kSystemColor | 7,
    clWindowText = kSystemColor | 8,
    clInactiveBorder = kSystemColor | 11,
    clBtnFace = kSystemColor | 15,
    clHighlight = kSystemColor | 13,
    clHighlightText = kSystemColor | 14,
    clBtnShadow = kSystemColor | 16,
    clGrayText = kSystemColor | 17,
    clBtnText = kSystemColor | 18,
    clInfoBk = kSystemColor | 24,
};

namespace vcl {

// The colour to paint for a VCL colour (system colours from the application palette).
QColor toQColor(TColor color);
TColor fromQColor(const QColor& color);

// "clRed", "clNavy", "$00FF8000" or a decimal number, as the VCL's StringToColor reads them;
// ok is false for a text that is none of these.
TColor stringToColor(const QString& text, bool* ok = nullptr);

}  // namespace vcl
