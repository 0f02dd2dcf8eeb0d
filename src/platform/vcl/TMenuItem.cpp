#include "TMenuItem.h"

#include <QMenu>

#include "TApplication.h"

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
    setShortcutContext(Qt::WindowShortcut);
    QObject::connect(this, &QAction::triggered, [this] { Application->Run(this, [this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
    if (parentItem_)
        parentItem_->items_.removeOne(this);
    for (TMenuItem* item : items_)
        item->parentItem_ = nullptr;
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
    QString& key = parts.last();
    if (key.compare(QLatin1String("Enter"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("Return");
    else if (key.compare(QLatin1String("Ins"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("Insert");
    else if (key.compare(QLatin1String("Del"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral("Delete");
    return QKeySequence::fromString(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
}

} // namespace vcl
