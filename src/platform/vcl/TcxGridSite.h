#pragma once

// The focusable table inside a TcxGrid: it shows the grid's active view and takes the keys.

#include <QTableView>

#include "platform/vcl/WidgetControl.h"

class TcxGrid;

class TcxGridSite : public vcl::WidgetControl<QTableView> {
public:
    explicit TcxGridSite(TcxGrid* grid);

    QString ClassName() const override { return QStringLiteral("TcxGridSite"); }

    TcxGrid* Grid() const { return grid_; }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TcxGrid* grid_;
};
