/*
 * Holds a page's caption, tab visibility and a plain pointer to its page control, which as a
 * friend can change all three directly.
 */
#pragma once

// A page of a TPageControl; its caption is the tab's text.

#include <QWidget>

#include "platform/vcl/WidgetControl.h"

class TPageControl;

class TTabSheet : public vcl::WidgetControl<QWidget> {
public:
    TTabSheet(TComponent* owner, TPageControl* pageControl);
    ~TTabSheet() override;

    QString ClassName() const override { return QStringLiteral("TTabSheet"); }

    QString Caption() const override { return caption_; }
    void setCaption(const QString& caption) override;
    bool TabVisible() const { return tabVisible_; }
    void setTabVisible(bool visible);
    TPageControl* PageControl() const { return pageControl_; }
    int PageIndex() const;

private:
    friend class TPageControl;
    TPageControl* pageControl_;
    QString caption_;
    // A new sheet starts with its tab marked visible.
    bool tabVisible_ = true;
};
