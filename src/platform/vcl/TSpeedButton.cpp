/*
 * Dresses a QToolButton as a flat tool-bar button through a style sheet and runs Click by way of
 * Application. Whether the glyph stands above or beside the caption is held only in Qt's tool
 * button style, which both glyph setters write.
 */
#include "platform/vcl/TSpeedButton.h"

#include "platform/vcl/TApplication.h"

namespace {

const char* const kStyle =
    "QToolButton { color: #000080; font-weight: bold; background: transparent;"
    " border: 1px solid transparent; border-radius: 3px; padding: 1px 2px; }"
    "QToolButton:hover { background: #e6eefa; border-color: #8fb0dd; }"
    "QToolButton:pressed { background: #c8daf4; border-color: #5a86c5; }"
    "QToolButton:disabled { color: #9a9a9a; }";

}  // namespace

TSpeedButton::TSpeedButton(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(16, 16));
    // A click leaves the keyboard focus where it was, for instance in the field being edited.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QString::fromLatin1(kStyle));
    resize(23, 22);
    connect(this, &QToolButton::clicked, this, [this] { Application->Run(this, [this] { Click(); }); });
}

void TSpeedButton::setGlyph(const QIcon& glyph) {
    setIcon(glyph);
    // Without a glyph only the caption is shown. A beside setting survives a change of glyph, but
    // not a null one, after which the next glyph goes above the caption.
    setToolButtonStyle(glyph.isNull()                                      ? Qt::ToolButtonTextOnly
                       : toolButtonStyle() == Qt::ToolButtonTextBesideIcon ? Qt::ToolButtonTextBesideIcon
                                                                           : Qt::ToolButtonTextUnderIcon);
}

void TSpeedButton::setGlyphBeside(bool beside) {
    setToolButtonStyle(beside ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
}
