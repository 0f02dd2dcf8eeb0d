#pragma once

// Lines of text, wrapped at the box's width; with AutoStretch the band grows to show them all.

#include <QStringList>

#include "platform/report/Label.h"

namespace report {

class Memo : public Label {
public:
    explicit Memo(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppMemo"); }

    QStringList Lines;

    QString text(const GenerateContext& ctx) const override;
};

}  // namespace report
