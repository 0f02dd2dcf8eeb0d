/*
 * Keeps a page list, a stack of page widgets and a tab bar in step. The list is the source: the
 * tab bar is emptied and refilled from it whenever a page, caption or tab visibility changes. A
 * tab picked in the bar goes through setActivePage and then OnChange, while a direct setActivePage
 * call runs no OnChange. Pages enter and leave through addPage and removePage, which TTabSheet
 * calls itself.
 */
#include "platform/vcl/TPageControl.h"

#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>

#include "platform/vcl/TApplication.h"
#include "platform/vcl/TTabSheet.h"

TPageControl::TPageControl(TComponent* owner, QWidget* parent)
    : WidgetControl(owner, parent), bar_(new QTabBar(this)), stack_(new QStackedWidget(this)) {
    bar_->setDrawBase(true);
    bar_->setExpanding(false);
    stack_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    resize(289, 193);
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        if (rebuilding_ || index < 0)
            return;
        // Tab numbers skip hidden pages: with the second of three hidden, tab 1 is page 2. The
        // page is therefore read from the tab's data.
        auto* page = static_cast<TTabSheet*>(bar_->tabData(index).value<void*>());
        if (page == active_)
            return;
        setActivePage(page);
        Application->Run(this, [this] {
            if (OnChange)
                OnChange(this);
        });
    });
}

TPageControl::~TPageControl() {
    // Pages still here are deleted with the Qt children; they must not call back.
    for (TTabSheet* p : pages_)
        p->pageControl_ = nullptr;
}

void TPageControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = bar_->count() > 0 ? bar_->sizeHint().height() : 0;
    bar_->setGeometry(0, 0, width(), h);
    bar_->setVisible(h > 0);
    // The pane starts one pixel up, over the bar's lower edge: a bar 24 high in a control 193 high
    // gives a pane at 23, 170 high.
    stack_->setGeometry(0, h > 0 ? h - 1 : 0, width(), height() - (h > 0 ? h - 1 : 0));
}

void TPageControl::setActivePage(TTabSheet* page) {
    // A page of another control is ignored. Null passes and clears active_; setActivePageIndex
    // sends null for an index out of range.
    if (page && !pages_.contains(page))
        return;
    active_ = page;
    if (page)
        stack_->setCurrentWidget(page);
    rebuildTabs();
}

QStringList TPageControl::VisibleTabs() const {
    QStringList tabs;
    for (int i = 0; i < bar_->count(); ++i)
        tabs.append(bar_->tabText(i));
    return tabs;
}

void TPageControl::addPage(TTabSheet* page) {
    pages_.append(page);
    stack_->addWidget(page);
    if (!active_)
        setActivePage(page);
    else
        rebuildTabs();
}

void TPageControl::removePage(TTabSheet* page) {
    pages_.removeOne(page);
    stack_->removeWidget(page);
    // value(0) gives null once the list is empty, so the next page added becomes active again.
    if (active_ == page)
        active_ = pages_.value(0);
    rebuildTabs();
}

void TPageControl::rebuildTabs() {
    // Removing and adding tabs makes QTabBar emit currentChanged; without the flag, the handler
    // would take these passing selections for the user's choice and change active_.
    rebuilding_ = true;
    while (bar_->count() > 0)
        bar_->removeTab(0);
    for (TTabSheet* p : pages_) {
        if (!p->tabVisible_)
            continue;
        const int i = bar_->addTab(p->caption_);
        bar_->setTabData(i, QVariant::fromValue(static_cast<void*>(p)));
        if (p == active_)
            bar_->setCurrentIndex(i);
    }
    rebuilding_ = false;
    // The bar's height may have changed while the control's size has not, so Qt sends no resize
    // event and the layout is run by hand.
    QResizeEvent e(size(), size());
    resizeEvent(&e);
}
