#pragma once

// The date editor of the grid suite, bound to a date field.

#include "platform/vcl/TDBDateEdit.h"

class TcxDBDateEdit : public TDBDateEdit {
public:
    explicit TcxDBDateEdit(TComponent* owner, QWidget* parent = nullptr) : TDBDateEdit(owner, parent) {}

    QString ClassName() const override { return QStringLiteral("TcxDBDateEdit"); }
};
