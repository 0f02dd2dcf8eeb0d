#pragma once

// A column of a table or banded view: the dataset column it shows plus the view's own
// settings (sort order, grouping, band, footer summary).

#include "platform/vcl/DataSetColumn.h"
#include "platform/vcl/Events.h"

class TcxGridDBTableView;

enum TcxDataSortOrder { soNone, soAscending, soDescending };
enum TcxSummaryKind { skNone, skSum, skMin, skMax, skCount, skAverage };

class TcxGridDBColumn : public vcl::DataSetColumn {
public:
    explicit TcxGridDBColumn(TcxGridDBTableView* view);

    QString ClassName() const override { return QStringLiteral("TcxGridDBColumn"); }

    TcxGridDBTableView* GridView() const { return view_; }
    // Position among the view's columns.
    int Index() const;

    TcxDataSortOrder SortOrder() const { return sortOrder_; }
    void setSortOrder(TcxDataSortOrder order);
    // 0, 1, ...: the column groups the rows at that level; -1: not grouped.
    int GroupIndex() const { return groupIndex_; }
    void setGroupIndex(int index);
    // The band of a banded view.
    int BandIndex() const { return bandIndex_; }
    void setBandIndex(int index);

    // Footer summary: kind and FormatFloat mask ("Total:,0", "#,0.00").
    TcxSummaryKind FooterKind = skNone;
    QString FooterFormat;

    // After the user changed a value of this column in the grid (a tick, a typed text).
    TNotifyEvent OnEditValueChanged;

private:
    TcxGridDBTableView* view_;
    TcxDataSortOrder sortOrder_ = soNone;
    int groupIndex_ = -1;
    int bandIndex_ = 0;
};
