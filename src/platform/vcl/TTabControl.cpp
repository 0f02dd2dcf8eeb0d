/*
 * Passes each change of the current tab to OnChange through Application, whether it comes from the
 * user or from setTabIndex.
 */
#include "platform/vcl/TTabControl.h"

#include "platform/vcl/TApplication.h"

TTabControl::TTabControl(TComponent* owner, QWidget* parent) : WidgetControl(owner, parent) {
    connect(this, &QTabBar::currentChanged, this, [this] {
        if (filling_ || !OnChange)
            return;
        Application->Run(this, [this] { OnChange(this); });
    });
}

QStringList TTabControl::Tabs() const {
    QStringList tabs;
    for (int i = 0; i < count(); ++i)
        tabs.append(tabText(i));
    return tabs;
}

void TTabControl::setTabs(const QStringList& tabs) {
    // QTabBar changes its current tab while being emptied and filled; the flag keeps OnChange from
    // running for that.
    filling_ = true;
    while (count() > 0)
        removeTab(0);
    for (const QString& t : tabs)
        addTab(t);
    filling_ = false;
}
