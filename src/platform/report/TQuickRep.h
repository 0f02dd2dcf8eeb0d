#pragma once

// The report toolkit with bands, labels and system data, as the report forms of the list
// and report screens use it. Geometry is in screen pixels (1/96 inch), as these forms
// were laid out.

#include <memory>

#include <QList>

#include "platform/report/BarCode.h"
#include "platform/report/Band.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/DataText.h"
#include "platform/report/Group.h"
#include "platform/report/Label.h"
#include "platform/report/Memo.h"
#include "platform/report/Picture.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/RichText.h"
#include "platform/report/Shape.h"
#include "platform/report/SysData.h"

class TDataSet;

struct TQRPrinterSettings {
    QString PrinterName;  // the default printer when empty
    int Copies = 1;
    int FirstPage = 0, LastPage = 0;
};

class TQuickRep : public report::Report {
public:
    explicit TQuickRep(TComponent* owner = nullptr);
    ~TQuickRep() override;
    QString ClassName() const override { return QStringLiteral("TQuickRep"); }

    // The dataset whose records the detail band prints.
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    // The pipeline for components bound to a dataset (one per dataset, kept by the report).
    report::Pipeline* PipelineFor(TDataSet* dataSet);

    TQRPrinterSettings PrinterSettings;
    bool ShowPrintDialog = false;

    // Prints to the printer of PrinterSettings; false when the print dialog was cancelled.
    bool Print();
    void Preview() { ShowPreview(); }
    void ExportToPdf(const QString& fileName);

private:
    TDataSet* dataSet_ = nullptr;
    std::vector<std::unique_ptr<report::DataSetPipeline>> pipelines_;
};

using TQRCustomBand = report::Band;
using TQRBand = report::Band;
using TQRSubDetail = report::Band;
using TQRLabel = report::Label;
using TQRDBText = report::DataText;
using TQRMemo = report::Memo;
using TQRRichText = report::RichText;
using TQRImage = report::Picture;
using TQRDBImage = report::Picture;
using TQRShape = report::Shape;
using TQRSysData = report::SysData;
using TQRBarCode = report::BarCode;

inline constexpr report::BandKind rbTitle = report::BandKind::Title;
inline constexpr report::BandKind rbPageHeader = report::BandKind::PageHeader;
inline constexpr report::BandKind rbColumnHeader = report::BandKind::ColumnHeader;
inline constexpr report::BandKind rbGroupHeader = report::BandKind::GroupHeader;
inline constexpr report::BandKind rbDetail = report::BandKind::Detail;
inline constexpr report::BandKind rbSubDetail = report::BandKind::SubDetail;
inline constexpr report::BandKind rbGroupFooter = report::BandKind::GroupFooter;
inline constexpr report::BandKind rbSummary = report::BandKind::Summary;
inline constexpr report::BandKind rbPageFooter = report::BandKind::PageFooter;

inline constexpr report::SysDataKind qrsDate = report::SysDataKind::Date;
inline constexpr report::SysDataKind qrsTime = report::SysDataKind::Time;
inline constexpr report::SysDataKind qrsDateTime = report::SysDataKind::DateTime;
inline constexpr report::SysDataKind qrsPageNumber = report::SysDataKind::PageNumber;
inline constexpr report::SysDataKind qrsReportTitle = report::SysDataKind::ReportTitle;
inline constexpr report::SysDataKind qrsDetailNo = report::SysDataKind::RecordNumber;
inline constexpr report::SysDataKind qrsDetailCount = report::SysDataKind::RecordCount;

inline constexpr report::ShapeKind qrsRectangle = report::ShapeKind::Rectangle;
inline constexpr report::ShapeKind qrsCircle = report::ShapeKind::Ellipse;
inline constexpr report::ShapeKind qrsHorLine = report::ShapeKind::HorLine;
inline constexpr report::ShapeKind qrsVertLine = report::ShapeKind::VertLine;
inline constexpr report::ShapeKind qrsTopAndBottom = report::ShapeKind::TopAndBottom;
inline constexpr report::ShapeKind qrsRightAndLeft = report::ShapeKind::LeftAndRight;
