/*
 * Converts between TColor values, Qt colours and colour texts. toQColor sorts out system colours
 * first, resolving them against the application palette at the time of the call, then the two
 * values that have no colour, then plain ones. fromQColor gives plain values only, so a system
 * colour does not come back as itself after a round trip.
 */
#include "platform/vcl/Colors.h"

#include <QApplication>
#include <QPalette>

namespace vcl {

namespace {

struct NamedColor {
    const char* name;
    TColor color;
};

// stringToColor knows a name only if it is listed here, so a constant added to the header needs a
// row too.
const NamedColor kNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clNone", clNone},
    {"clDefault", clDefault},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clInactiveBorder", clInactiveBorder},
    {"clBtnFace", clBtnFace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInfoBk", clInfoBk},
};

// The index is the low byte of a system colour; one without a case, such as 15 for clBtnFace, gets
// the button colour.
QColor systemColor(int index) {
    const QPalette pal = QApplication::palette();
    switch (index) {
    case 4: return QColor(0xF0, 0xF0, 0xF0);  // menus keep the classic light grey
    case 5: return pal.color(QPalette::Base);
    case 6: return pal.color(QPalette::Shadow);
    case 7:
    case 8: return pal.color(QPalette::WindowText);
    case 11: return QColor(0xF4, 0xF7, 0xFC);  // the classic inactive window border
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 16: return pal.color(QPalette::Dark);
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 24: return pal.color(QPalette::ToolTipBase);
    default: return pal.color(QPalette::Button);
    }
}

}  // namespace

QColor toQColor(TColor color) {
    // The whole high byte must match: clNone (0x1F...) and clDefault (0x20...) also have bits set
    // there but are not system colours.
    if ((color & kSystemColor) == kSystemColor)
        return systemColor(color & 0xFF);
    // The result is an invalid QColor, which callers can tell from black with isValid().
    if (color == clNone || color == clDefault)
        return QColor();
    // Red is the low byte: clSkyBlue, 0xF0CAA6, gives red A6, green CA and blue F0.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Alpha is dropped, and an invalid QColor comes back as clBlack.
TColor fromQColor(const QColor& color) {
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

TColor stringToColor(const QString& text, bool* ok) {
    const QString t = text.trimmed();
    for (const NamedColor& n : kNames)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            if (ok)
                *ok = true;
            return n.color;
        }
    bool good = false;
    qint64 value = 0;
    // The 64-bit read leaves room for values above the signed 32-bit range: "$FF000005" parses and
    // the cast below turns it into clWindow.
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&good, 16);
    else
        value = t.toLongLong(&good, 10);
    if (ok)
        *ok = good;
    // Unreadable text also gives clBlack, so only ok tells it from a real black.
    return good ? static_cast<TColor>(value) : clBlack;
}

}  // namespace vcl
