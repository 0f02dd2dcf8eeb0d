#pragma once

// The calculator editor of the grid suite: a right-aligned number bound to a numeric field.

#include "platform/vcl/TDBEdit.h"

class TcxDBCalcEdit : public TDBEdit {
public:
    explicit TcxDBCalcEdit(TComponent* owner, QWidget* parent = nullptr) : TDBEdit(owner, parent) {
        setAlignment(taRightJustify);
    }

    QString ClassName() const override { return QStringLiteral("TcxDBCalcEdit"); }
};
