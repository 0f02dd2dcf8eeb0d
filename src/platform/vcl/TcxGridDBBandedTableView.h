#pragma once

// A table view whose columns sit under bands: each band has a caption over its columns, and
// the columns show band by band, in their order within the band.

#include <QList>

#include "platform/vcl/TcxGridBand.h"
#include "platform/vcl/TcxGridDBTableView.h"

class TcxGridDBBandedTableView : public TcxGridDBTableView {
public:
    explicit TcxGridDBBandedTableView(TComponent* owner) : TcxGridDBTableView(owner) {}

    QString ClassName() const override { return QStringLiteral("TcxGridDBBandedTableView"); }

    TcxGridBand* AddBand(const QString& caption);
    int BandCount() const { return static_cast<int>(bands_.size()); }
    TcxGridBand* Band(int index) const { return bands_.value(index); }

    QList<TcxGridDBColumn*> VisibleColumns() const override;

private:
    QList<TcxGridBand*> bands_;
};
