#pragma once

// The grid control of the grid suite: one table site showing the active view (the level's
// grid view), with band captions for a banded view and a footer for summaries.

#include <QFrame>

#include "platform/vcl/WidgetControl.h"

class TcxGridDBTableView;
class TcxGridFooter;
class TcxGridSite;

class TcxGrid : public vcl::WidgetControl<QFrame> {
public:
    explicit TcxGrid(TComponent* owner, QWidget* parent = nullptr);
    ~TcxGrid() override;

    QString ClassName() const override { return QStringLiteral("TcxGrid"); }

    TcxGridDBTableView* ActiveView() const { return view_; }
    void setActiveView(TcxGridDBTableView* view);
    TcxGridSite* Site() const { return site_; }

    // Called by the active view.
    void applyLayout();
    void summariesChanged();

private:
    void detachModel();
    TcxGridDBTableView* view_ = nullptr;
    TcxGridSite* site_;
    TcxGridFooter* footer_;
};
