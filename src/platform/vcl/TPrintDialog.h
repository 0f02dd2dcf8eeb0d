#pragma once

// The print dialog: page range, the printer and the number of copies chosen.

#include "platform/rtl/TComponent.h"

class TPrintDialog : public TComponent {
public:
    explicit TPrintDialog(TComponent* owner) : TComponent(owner) {}

    QString ClassName() const override { return QStringLiteral("TPrintDialog"); }

    int FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
    QString PrinterName;
    int Copies = 1;

    bool Execute();
};
