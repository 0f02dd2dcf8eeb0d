#pragma once

// The memo editor of the grid suite, bound to a text or memo field.

#include "platform/vcl/TDBMemo.h"

class TcxDBMemo : public TDBMemo {
public:
    explicit TcxDBMemo(TComponent* owner, QWidget* parent = nullptr) : TDBMemo(owner, parent) {}

    QString ClassName() const override { return QStringLiteral("TcxDBMemo"); }
};
