#pragma once

// The observer through which data-aware controls and grids follow a dataset: attach it to a
// TDataSource and override the callbacks. While the dataset's controls are disabled
// (DisableControls) no callback runs except UpdateData; EnableControls then sends one
// DataSetChanged (and EditingChanged when the state moved meanwhile).

#include "platform/db/DBTypes.h"

class TDataSource;

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* dataSource);
    TDataSet* DataSet() const;
    bool Active() const;   // the data source is enabled and its dataset open
    bool Editing() const;  // the dataset is in edit or insert state
    // Puts the dataset into edit state when the data source allows it; true when editing.
    bool Edit();

    // The dataset opened or closed (fields are rebuilt).
    virtual void ActiveChanged() {}
    // A field of the current record changed (field set), or the whole record (nullptr).
    virtual void RecordChanged(TField* field) {}
    // The rows changed as a whole (open, refresh, insert, delete, EnableControls).
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    // The current record moved by distance rows (0 when unknown).
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    // The dataset's state changed (browse, edit, insert).
    virtual void EditingChanged() {}
    // Before Post: a control writes the text it holds into its field.
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    TDataSource* dataSource_ = nullptr;
};
