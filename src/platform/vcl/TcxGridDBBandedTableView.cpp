/*
 * Adds bands to the table view and orders its visible columns band by band, so that the columns of
 * one band sit side by side. Once there are bands, a column shows only if its band index names an
 * existing, visible band.
 */
#include "platform/vcl/TcxGridDBBandedTableView.h"

TcxGridBand* TcxGridDBBandedTableView::AddBand(const QString& caption) {
    auto* band = new TcxGridBand(this);
    band->Caption = caption;
    bands_.append(band);
    layoutChanged();
    return band;
}

QList<TcxGridDBColumn*> TcxGridDBBandedTableView::VisibleColumns() const {
    const QList<TcxGridDBColumn*> all = TcxGridDBTableView::VisibleColumns();
    if (bands_.isEmpty())
        return all;
    QList<TcxGridDBColumn*> shown;
    for (int b = 0; b < bands_.size(); ++b) {
        if (!bands_[b]->Visible)
            continue;
        for (TcxGridDBColumn* c : all)
            if (c->BandIndex() == b)
                shown.append(c);
    }
    return shown;
}
