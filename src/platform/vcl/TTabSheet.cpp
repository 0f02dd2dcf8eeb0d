/*
 * A page adds itself to its page control when built and takes itself out when deleted. Caption and
 * tab visibility are stored here, and the control reads them when it rebuilds its tabs.
 */
#include "platform/vcl/TTabSheet.h"

#include "platform/vcl/TPageControl.h"

TTabSheet::TTabSheet(TComponent* owner, TPageControl* pageControl)
    : WidgetControl(owner, nullptr), pageControl_(pageControl) {
    if (pageControl_)
        pageControl_->addPage(this);
}

TTabSheet::~TTabSheet() {
    // Null when there was no control or it was destroyed first.
    if (pageControl_)
        pageControl_->removePage(this);
}

void TTabSheet::setCaption(const QString& caption) {
    caption_ = caption;
    if (pageControl_)
        pageControl_->rebuildTabs();
}

void TTabSheet::setTabVisible(bool visible) {
    tabVisible_ = visible;
    if (pageControl_)
        pageControl_->rebuildTabs();
}

int TTabSheet::PageIndex() const {
    // Counts pages with hidden tabs too, so it can differ from the tab's position.
    return pageControl_ ? static_cast<int>(pageControl_->pages_.indexOf(const_cast<TTabSheet*>(this))) : -1;
}
