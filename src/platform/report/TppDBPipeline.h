#pragma once

// The pipeline of a data source, as reports laid out on forms and stored templates name
// them: templates find it by UserName (its Name when empty).

#include "platform/report/DataSetPipeline.h"
#include "platform/rtl/TComponent.h"

class TDataSource;

class TppDBPipeline : public TComponent, public report::DataSetPipeline {
public:
    explicit TppDBPipeline(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppDBPipeline"); }

    TDataSource* DataSource = nullptr;
    QString UserName;
    // Opens the data source's dataset when the report starts.
    bool OpenDataSource = true;

    TDataSet* dataSet() const override;
    QString pipelineName() const override { return UserName.isEmpty() ? Name : UserName; }
    void open() override;
};
