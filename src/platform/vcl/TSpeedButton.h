#pragma once

// The tool-bar button of the module's screens: flat, the glyph above a bold navy caption,
// the caption's "&" letter as its Alt shortcut, the hint as tool tip.

#include <QToolButton>

#include "platform/vcl/WidgetControl.h"

class TSpeedButton : public vcl::WidgetControl<QToolButton> {
public:
    explicit TSpeedButton(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TSpeedButton"); }

    QString Caption() const override { return text(); }
    void setCaption(const QString& caption) override { setText(caption); }

    void setGlyph(const QIcon& glyph);
    bool Flat() const { return autoRaise(); }
    void setFlat(bool flat) { setAutoRaise(flat); }
    // The glyph left of the caption instead of above it.
    void setGlyphBeside(bool beside);

protected:
    bool clicksOnMouseRelease() const override { return false; }
};
