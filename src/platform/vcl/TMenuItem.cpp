/*
 * Makes a menu item out of a QAction: a trigger passes through Application->Run to Click and
 * OnClick. Sub-items live in a QMenu made on the first Add, with links kept both ways between
 * parent and child. One shared event filter settles shortcuts that several items claim.
 */
#include "platform/vcl/TMenuItem.h"

#include <QApplication>
#include <QMenu>
#include <QShortcutEvent>
#include <QWidget>

#include "platform/vcl/TApplication.h"

namespace {

// Two items share the key (a control's pop-up menu and the form's, say): as in the VCL the item
// of the focused control's nearest menu wins; each of the items sees the same event.
class AmbiguousKeys : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Shortcut || !static_cast<QShortcutEvent*>(e)->isAmbiguous())
            return false;
        auto* self = static_cast<QAction*>(watched);
        const QKeySequence key = static_cast<QShortcutEvent*>(e)->key();
        // Climbs from the focused widget to its window; the first enabled action with the key
        // wins, and only the item that finds itself there triggers.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            for (QAction* a : w->actions()) {
                if (a->isEnabled() && a->shortcuts().contains(key)) {
                    if (a == self)
                        self->activate(QAction::Trigger);
                    return true;
                }
            }
        }
        // Consumed even without a winner, so QAction does not handle the ambiguous event itself.
        return true;
    }
};

QObject* ambiguousKeys() {
    static AmbiguousKeys filter;
    return &filter;
}

}  // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
    setShortcutContext(Qt::WindowShortcut);
    installEventFilter(ambiguousKeys());
    QObject::connect(this, &QAction::triggered, [this] { Application->Run(this, [this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
    if (parentItem_)
        parentItem_->items_.removeOne(this);
    // The children are not deleted here; clearing their link keeps their destructors from reaching
    // this item.
    for (TMenuItem* item : items_)
        item->parentItem_ = nullptr;
    // The menu was made without a parent, so it is deleted here.
    if (QMenu* sub = menu()) {
        setMenu(nullptr);
        delete sub;
    }
}

void TMenuItem::setShortCutText(const QString& text) {
    shortCutText_ = text;
    setShortcut(vcl::keySequenceFromShortCutText(text));
}

void TMenuItem::Add(TMenuItem* item) {
    items_.append(item);
    item->parentItem_ = this;
    if (!menu())
        setMenu(new QMenu());
    menu()->addAction(item);
}

void TMenuItem::Click() {
    if (OnClick)
        OnClick(this);
}

namespace vcl {

QKeySequence keySequenceFromShortCutText(const QString& text) {
    QStringList parts = text.split(QLatin1Char('+'));
    if (parts.isEmpty() || text.isEmpty())
        return QKeySequence();
    // A reference, so the new name lands in the list joined below: "Ctrl+Enter" becomes
    // "Ctrl+Return", since Qt's Enter is the keypad key.
    QString& key = parts.last();
    if (key.compare(QLatin1String("Enter"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("Return");
    else if (key.compare(QLatin1String("Ins"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("Insert");
    else if (key.compare(QLatin1String("Del"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("Delete");
    return QKeySequence::fromString(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
}

}  // namespace vcl
