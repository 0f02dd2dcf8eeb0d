#pragma once

// A data link whose callbacks are set by the control that owns it, so that a control can
// follow its data source without deriving from TDataLink.

#include <functional>

#include <QString>

#include "platform/db/TDataLink.h"

namespace vcl {

class DataAwareLink : public TDataLink {
public:
    std::function<void()> onActiveChanged;
    std::function<void(TField* field)> onRecordChanged;
    std::function<void()> onDataSetChanged;        // defaults to onRecordChanged(nullptr)
    std::function<void(int distance)> onScrolled;  // defaults to onDataSetChanged
    std::function<void()> onEditingChanged;
    std::function<void()> onUpdateData;

    ~DataAwareLink() override;

    // The open dataset's field of that name, nullptr when closed or absent.
    TField* FindField(const QString& name) const;

    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void EditingChanged() override;
    void UpdateData() override;
};

}  // namespace vcl
