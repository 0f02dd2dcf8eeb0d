#pragma once

// A band of a banded view: a caption over the columns placed in it.

#include <QString>

#include "platform/rtl/TComponent.h"

class TcxGridBand : public TComponent {
public:
    explicit TcxGridBand(TComponent* owner) : TComponent(owner) {}

    QString ClassName() const override { return QStringLiteral("TcxGridBand"); }

    QString Caption;
    bool Visible = true;
};
