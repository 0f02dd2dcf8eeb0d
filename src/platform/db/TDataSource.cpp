/*
 * Passes a dataset's events on to the links registered here, then to the handlers. SetDataSet
 * registers this source with the dataset and, once the switch is made, raises deActiveChange
 * itself. While enabled_ is false, DataEvent lets only deUpdateRecord through, so pending edits
 * can still be collected.
 */
#include "platform/db/TDataSource.h"

#include "platform/db/TDataLink.h"
#include "platform/db/TDataSet.h"

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
    // Detaching comes first, while the links still point here and can receive deActiveChange;
    // clearing their back pointers then leaves none aimed at a destroyed source.
    SetDataSet(nullptr);
    for (TDataLink* link : links_)
        link->dataSource_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->removeDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addDataSource(this);
    DataEvent(deActiveChange);
}

TDataSetState TDataSource::State() const {
    return dataSet_ ? dataSet_->State() : dsInactive;
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    // Calls the links directly, because DataEvent returns early when disabled and would hide the
    // switch to false from them.
    for (TDataLink* link : QList<TDataLink*>(links_))
        link->ActiveChanged();
}

void TDataSource::Edit() {
    if (AutoEdit && dataSet_ && dataSet_->State() == dsBrowse)
        dataSet_->Edit();
}

void TDataSource::addLink(TDataLink* link) {
    links_.append(link);
}

void TDataSource::removeLink(TDataLink* link) {
    links_.removeAll(link);
}

void TDataSource::DataEvent(TDataEvent event, TField* field, int distance) {
    if (event == deUpdateRecord) {
        for (TDataLink* link : QList<TDataLink*>(links_))
            link->UpdateData();
        if (OnUpdateData)
            OnUpdateData(this);
        return;
    }
    if (!enabled_)
        return;
    const QList<TDataLink*> links = links_;  // a callback may detach a link
    for (TDataLink* link : links) {
        // Compares addresses only, so a link removed by an earlier callback is skipped without
        // being dereferenced.
        if (!links_.contains(link))
            continue;
        switch (event) {
        case deFieldChange: link->RecordChanged(field); break;
        case deRecordChange: link->RecordChanged(nullptr); break;
        case deDataSetChange: link->DataSetChanged(); break;
        case deDataSetScroll: link->DataSetScrolled(distance); break;
        case deUpdateState: link->EditingChanged(); break;
        case deActiveChange: link->ActiveChanged(); break;
        default: break;
        }
    }
    switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
        if (OnDataChange)
            OnDataChange(this, event == deFieldChange ? field : nullptr);
        break;
    case deUpdateState:
    case deActiveChange:
        if (OnStateChange)
            OnStateChange(this);
        // Opening also brings data to show, so OnDataChange follows OnStateChange; after a close
        // it does not fire.
        if (event == deActiveChange && OnDataChange && State() != dsInactive)
            OnDataChange(this, nullptr);
        break;
    default: break;
    }
}
