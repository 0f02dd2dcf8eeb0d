#pragma once

// A date edit bound to a date field: the date in the session's short date format.

#include "platform/vcl/TDBEdit.h"

class TDBDateEdit : public TDBEdit {
public:
    explicit TDBDateEdit(TComponent* owner, QWidget* parent = nullptr) : TDBEdit(owner, parent) {}

    QString ClassName() const override { return QStringLiteral("TDBDateEdit"); }
};
