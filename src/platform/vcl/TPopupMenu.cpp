/*
 * Holds its items both in a QMenu and as actions of each attached widget, which is what makes
 * their shortcuts work there. Add and AttachTo may come in either order, as each catches up with
 * what the other has stored.
 */
#include "platform/vcl/TPopupMenu.h"

#include <QMenu>
#include <QWidget>

#include "platform/vcl/TControl.h"
#include "platform/vcl/TMenuItem.h"

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), menu_(std::make_unique<QMenu>()) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Add(TMenuItem* item) {
    // A pop-up menu's keys work where its controls are focused (a form's menu: in the whole form).
    item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    items_.append(item);
    menu_->addAction(item);
    // Drops a deleted item from the list. By then only its QObject part is left, so the pointer is
    // just compared.
    QObject::connect(item, &QObject::destroyed, menu_.get(), [this, item] { items_.removeOne(item); });
    // A QPointer turns null when its widget is deleted, so such entries are skipped.
    for (const QPointer<QWidget>& w : attached_)
        if (w)
            w->addAction(item);
}

void TPopupMenu::AttachTo(TControl* control) {
    QWidget* w = control->widget();
    attached_.append(w);
    for (TMenuItem* item : items_)
        w->addAction(item);
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, menu_.get(),
                     [this, w](const QPoint& pos) { menu_->popup(w->mapToGlobal(pos)); });
}

void TPopupMenu::Popup(int x, int y) {
    menu_->popup(QPoint(x, y));
}
