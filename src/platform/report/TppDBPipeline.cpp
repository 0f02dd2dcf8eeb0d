/*
 * Lends reports the dataset of the assigned TDataSource, or null without one, and opens it only
 * while OpenDataSource is set.
 */
#include "platform/report/TppDBPipeline.h"

#include "platform/db/TDataSource.h"

TppDBPipeline::TppDBPipeline(TComponent* owner) : TComponent(owner) {}

TDataSet* TppDBPipeline::dataSet() const {
    return DataSource ? DataSource->DataSet() : nullptr;
}

void TppDBPipeline::open() {
    if (OpenDataSource)
        DataSetPipeline::open();
}
