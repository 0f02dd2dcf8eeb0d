/*
 * A report laid out in screen pixels that owns the pipelines wrapping its datasets and passes its
 * printer settings on to the base report.
 */
#include "platform/report/TQuickRep.h"

#include "platform/report/ReportExport.h"

TQuickRep::TQuickRep(TComponent* owner) : report::Report(owner) {
    GeometryUnits = report::Units::ScreenPixels;
}

// Members are destroyed before the base class, so without this call pipelines_ would be gone while
// components still existed.
TQuickRep::~TQuickRep() {
    // The bands and components read the pipelines while they go.
    DestroyComponents();
}

void TQuickRep::SetDataSet(TDataSet* dataSet) {
    dataSet_ = dataSet;
    DataPipeline = dataSet ? PipelineFor(dataSet) : nullptr;
}

report::Pipeline* TQuickRep::PipelineFor(TDataSet* dataSet) {
    // Matching by address gives components on one dataset the same pipeline; unique_ptr keeps
    // earlier returned pointers valid when the vector grows.
    for (const auto& pipeline : pipelines_)
        if (pipeline->dataSet() == dataSet)
            return pipeline.get();
    pipelines_.push_back(std::make_unique<report::DataSetPipeline>(dataSet));
    return pipelines_.back().get();
}

bool TQuickRep::Print() {
    report::PrintOptions options;
    options.printerName = PrinterSettings.PrinterName;
    options.copies = PrinterSettings.Copies;
    options.fromPage = PrinterSettings.FirstPage;
    options.toPage = PrinterSettings.LastPage;
    return PrintToPrinter(options, ShowPrintDialog);
}

void TQuickRep::ExportToPdf(const QString& fileName) {
    Prepare();
    report::ReportExport::writePdf(Prepared(), fileName);
}
