#pragma once

// Pages with tabs. A page's tab can be hidden while the page stays the active one (screens
// show one page of several without its siblings' tabs), so the tab bar and the shown page are
// kept apart.

#include <QList>
#include <QWidget>

#include "platform/vcl/WidgetControl.h"

class QStackedWidget;
class QTabBar;
class TTabSheet;

class TPageControl : public vcl::WidgetControl<QWidget> {
public:
    explicit TPageControl(TComponent* owner, QWidget* parent = nullptr);
    ~TPageControl() override;

    QString ClassName() const override { return QStringLiteral("TPageControl"); }

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const { return pages_.value(index); }
    TTabSheet* ActivePage() const { return active_; }
    void setActivePage(TTabSheet* page);
    int ActivePageIndex() const { return static_cast<int>(pages_.indexOf(active_)); }
    void setActivePageIndex(int index) { setActivePage(Pages(index)); }

    // The tabs shown, in page order (for tests and the page tests of screens).
    QStringList VisibleTabs() const;

    TNotifyEvent OnChange;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TTabSheet;
    void addPage(TTabSheet* page);
    void removePage(TTabSheet* page);
    void rebuildTabs();

    QTabBar* bar_;
    QStackedWidget* stack_;
    QList<TTabSheet*> pages_;
    TTabSheet* active_ = nullptr;
    bool rebuilding_ = false;
};
