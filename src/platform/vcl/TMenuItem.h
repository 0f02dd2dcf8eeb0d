#pragma once

// A menu item: caption with its "&" letter, the shortcut as the VCL writes it ("Ctrl+Del",
// "Ins", "Alt+Enter", "Esc", "F3"), Enabled, Visible, OnClick, and sub-items.

#include <QAction>

#include "platform/vcl/Events.h"
#include "platform/rtl/TComponent.h"

class TMenuItem : public QAction, public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    QString ClassName() const override { return QStringLiteral("TMenuItem"); }

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return toolTip(); }
    void setHint(const QString& hint) { setToolTip(hint); }
    bool Enabled() const { return isEnabled(); }
    bool Visible() const { return isVisible(); }
    QString ShortCutText() const { return shortCutText_; }
    void setShortCutText(const QString& text);

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.value(index); }

    // Runs OnClick as choosing the item does.
    virtual void Click();

    TNotifyEvent OnClick;

private:
    QList<TMenuItem*> items_;
    TMenuItem* parentItem_ = nullptr;
    QString shortCutText_;
};

namespace vcl {

// "Ctrl+Del" -> Ctrl+Delete, "Enter" -> Return, "Ins" -> Insert.
QKeySequence keySequenceFromShortCutText(const QString& text);

}  // namespace vcl
