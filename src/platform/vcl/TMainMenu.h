#pragma once

// A form's menu bar: top-level items with their sub-items.

#include <QList>

#include "platform/rtl/TComponent.h"

class QMenuBar;
class TForm;
class TMenuItem;

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);

    QString ClassName() const override { return QStringLiteral("TMainMenu"); }

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.value(index); }

    // Puts the menu bar at the top of the form.
    void AttachTo(TForm* form);

private:
    QList<TMenuItem*> items_;
    QMenuBar* bar_ = nullptr;
};
