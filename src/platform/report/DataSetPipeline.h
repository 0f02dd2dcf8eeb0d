#pragma once

// A dataset as a report pipeline. While the report walks it the dataset's controls are
// disabled, so grids on the same data do not follow every record.

#include "platform/report/Pipeline.h"

class TDataSet;

namespace report {

class DataSetPipeline : public Pipeline {
public:
    explicit DataSetPipeline(TDataSet* dataSet = nullptr, const QString& name = QString());

    virtual TDataSet* dataSet() const { return dataSet_; }
    void setDataSet(TDataSet* dataSet) { dataSet_ = dataSet; }
    void setPipelineName(const QString& name) { name_ = name; }

    QString pipelineName() const override { return name_; }
    void open() override;
    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    QStringList fieldNames() const override;
    QVariant fieldValue(const QString& field) const override;
    QString displayText(const QString& field) const override;
    void beginTraversal() override;
    void endTraversal() override;

private:
    TDataSet* dataSet_;
    QString name_;
};

}  // namespace report
