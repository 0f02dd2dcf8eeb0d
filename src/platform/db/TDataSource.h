#pragma once

// The link between a dataset and the controls that show it.

#include <functional>

#include <QList>

#include "platform/db/DBTypes.h"
#include "platform/rtl/TComponent.h"

class TDataLink;

class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner = nullptr);
    ~TDataSource() override;
    QString ClassName() const override { return QStringLiteral("TDataSource"); }

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    // dsInactive without an open dataset.
    TDataSetState State() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool AutoEdit = true;
    // Puts the dataset into edit state when AutoEdit allows it.
    void Edit();

    std::function<void(TObject* sender, TField* field)> OnDataChange;
    TNotifyEvent OnStateChange;
    TNotifyEvent OnUpdateData;

    // Called by the dataset; delivers the event to the links and the handlers.
    void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0);

private:
    friend class TDataLink;
    void addLink(TDataLink* link);
    void removeLink(TDataLink* link);

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    QList<TDataLink*> links_;
};
