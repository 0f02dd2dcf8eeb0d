#pragma once

// A button with a glyph beside its caption.

#include <QIcon>

#include "platform/vcl/TButton.h"

class TBitBtn : public TButton {
public:
    using TButton::TButton;

    QString ClassName() const override { return QStringLiteral("TBitBtn"); }

    void setGlyph(const QIcon& glyph) { setIcon(glyph); }
};
