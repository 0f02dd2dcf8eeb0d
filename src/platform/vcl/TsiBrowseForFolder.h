#pragma once

// The folder dialog: the folder chosen is in Directory when Execute returns true.

#include "platform/rtl/TComponent.h"

class TsiBrowseForFolder : public TComponent {
public:
    explicit TsiBrowseForFolder(TComponent* owner) : TComponent(owner) {}

    QString ClassName() const override { return QStringLiteral("TsiBrowseForFolder"); }

    QString Title;
    QString Directory;
    bool ShowEditBox = true;

    bool Execute();
};
