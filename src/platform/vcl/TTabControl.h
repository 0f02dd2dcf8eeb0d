#pragma once

// A row of tabs without pages: the screen reacts to TabIndex in OnChange.

#include <QTabBar>

#include "platform/vcl/WidgetControl.h"

class TTabControl : public vcl::WidgetControl<QTabBar> {
public:
    explicit TTabControl(TComponent* owner, QWidget* parent = nullptr);

    QString ClassName() const override { return QStringLiteral("TTabControl"); }

    QStringList Tabs() const;
    void setTabs(const QStringList& tabs);
    int TabIndex() const { return currentIndex(); }
    void setTabIndex(int index) { setCurrentIndex(index); }

    TNotifyEvent OnChange;

private:
    bool filling_ = false;
};
