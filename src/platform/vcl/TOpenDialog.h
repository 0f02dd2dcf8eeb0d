#pragma once

// The file choice dialogs and the print and folder dialogs as components; Execute asks the
// user through the application object and returns true when the user confirmed.

#include <QStringList>

#include "platform/rtl/TComponent.h"

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

    QString ClassName() const override { return QStringLiteral("TOpenDialog"); }

    QString FileName;
    QStringList Files;
    QString Filter;  // "Text|*.txt|All|*.*"
    QString DefaultExt;
    QString InitialDir;
    QString Title;
    bool AllowMultiSelect = false;

    virtual bool Execute();

protected:
    bool execute(bool save);
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    QString ClassName() const override { return QStringLiteral("TSaveDialog"); }
    bool Execute() override { return execute(true); }
};
