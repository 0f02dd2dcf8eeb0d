#pragma once

// A pop-up menu. Attached to a control (or a form) it opens on the control's context click,
// and its items' shortcuts work while the focus is inside that control's window.

#include <memory>

#include <QList>
#include <QPointer>

#include "platform/rtl/TComponent.h"

class QMenu;
class QWidget;
class TControl;
class TMenuItem;

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    QString ClassName() const override { return QStringLiteral("TPopupMenu"); }

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.value(index); }

    void AttachTo(TControl* control);
    void Popup(int x, int y);
    QMenu* menu() const { return menu_.get(); }

private:
    std::unique_ptr<QMenu> menu_;
    QList<TMenuItem*> items_;
    QList<QPointer<QWidget>> attached_;
};
