/*
 * Forwards a data link's notifications to optional callbacks. An unset scroll callback falls back
 * to the dataset change, and that one to a record change with a null field, so an owner that sets
 * only onRecordChanged still follows all three.
 */
#include "platform/vcl/DataAwareLink.h"

#include "platform/db/TDataSet.h"

namespace vcl {

DataAwareLink::~DataAwareLink() {
    // The owner is going away: no callback may reach it while the link detaches.
    onActiveChanged = nullptr;
    SetDataSource(nullptr);
}

TField* DataAwareLink::FindField(const QString& name) const {
    TDataSet* ds = DataSet();
    return ds && ds->Active() && !name.isEmpty() ? ds->FindField(name) : nullptr;
}

void DataAwareLink::ActiveChanged() {
    if (onActiveChanged)
        onActiveChanged();
}

void DataAwareLink::RecordChanged(TField* field) {
    if (onRecordChanged)
        onRecordChanged(field);
}

void DataAwareLink::DataSetChanged() {
    if (onDataSetChanged)
        onDataSetChanged();
    else
        RecordChanged(nullptr);
}

void DataAwareLink::DataSetScrolled(int distance) {
    // The fallback loses the distance: a handler of dataset changes learns only that something
    // moved.
    if (onScrolled)
        onScrolled(distance);
    else
        DataSetChanged();
}

void DataAwareLink::EditingChanged() {
    if (onEditingChanged)
        onEditingChanged();
}

void DataAwareLink::UpdateData() {
    if (onUpdateData)
        onUpdateData();
}

}  // namespace vcl
