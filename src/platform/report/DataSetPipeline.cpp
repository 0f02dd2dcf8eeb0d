/*
 * Forwards a report's walk over records to a TDataSet, asking dataSet() on each call so that a
 * subclass can supply another one. A missing dataset behaves as an empty pipeline. open comes
 * before first and next, which do nothing on an inactive dataset.
 */
#include "platform/report/DataSetPipeline.h"

#include "platform/db/TDataSet.h"
#include "platform/db/TField.h"

namespace report {

DataSetPipeline::DataSetPipeline(TDataSet* dataSet, const QString& name) : dataSet_(dataSet), name_(name) {}

void DataSetPipeline::open() {
    if (TDataSet* ds = dataSet(); ds && !ds->Active())
        ds->Open();
}

void DataSetPipeline::first() {
    if (TDataSet* ds = dataSet(); ds && ds->Active())
        ds->First();
}

void DataSetPipeline::next() {
    if (TDataSet* ds = dataSet(); ds && ds->Active())
        ds->Next();
}

bool DataSetPipeline::eof() const {
    TDataSet* ds = dataSet();
    // A missing or closed dataset counts as finished; otherwise a loop on eof would not end, as
    // next cannot advance it.
    return !ds || !ds->Active() || ds->Eof();
}

int DataSetPipeline::recordCount() const {
    TDataSet* ds = dataSet();
    return ds && ds->Active() ? ds->RecordCount() : 0;
}

QStringList DataSetPipeline::fieldNames() const {
    TDataSet* ds = dataSet();
    return ds ? ds->FieldNames() : QStringList();
}

QVariant DataSetPipeline::fieldValue(const QString& field) const {
    TDataSet* ds = dataSet();
    return ds ? ds->FieldByName(field)->Value() : QVariant();
}

QString DataSetPipeline::displayText(const QString& field) const {
    TDataSet* ds = dataSet();
    return ds ? ds->FieldByName(field)->DisplayText() : QString();
}

void DataSetPipeline::beginTraversal() {
    // Each call needs a matching endTraversal, also when the walk throws, or the controls stay
    // disabled.
    if (TDataSet* ds = dataSet())
        ds->DisableControls();
}

void DataSetPipeline::endTraversal() {
    if (TDataSet* ds = dataSet())
        ds->EnableControls();
}

}  // namespace report
