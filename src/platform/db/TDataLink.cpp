/*
 * Ties an observer to at most one TDataSource and reaches the dataset through it. SetDataSource()
 * leaves the old source before joining the new one, then reports through ActiveChanged().
 */
#include "platform/db/TDataLink.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"

TDataLink::~TDataLink() {
    // An override of ActiveChanged() in a derived class is no longer reached at this point; the
    // empty base version runs.
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* dataSource) {
    if (dataSource_ == dataSource)
        return;
    if (dataSource_)
        dataSource_->removeLink(this);
    dataSource_ = dataSource;
    if (dataSource_)
        dataSource_->addLink(this);
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const {
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
    return dataSource_ && dataSource_->Enabled() && DataSet() && DataSet()->Active();
}

bool TDataLink::Editing() const {
    const TDataSet* ds = DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TDataLink::Edit() {
    if (Active() && !Editing())
        dataSource_->Edit();
    return Editing();
}
