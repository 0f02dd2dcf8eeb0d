#pragma once

// The report toolkit with data pipelines, as the e-document centres and dialogs lay out
// their reports or load them from templates kept in the database. Geometry is in mm.

#include <functional>

#include <QByteArray>
#include <QList>

#include "platform/report/BarCode.h"
#include "platform/report/Band.h"
#include "platform/report/CalcText.h"
#include "platform/report/DataText.h"
#include "platform/report/Group.h"
#include "platform/report/Label.h"
#include "platform/report/Memo.h"
#include "platform/report/Picture.h"
#include "platform/report/Region.h"
#include "platform/report/Report.h"
#include "platform/report/RichText.h"
#include "platform/report/Shape.h"
#include "platform/report/SubReport.h"
#include "platform/report/SysData.h"
#include "platform/report/TppDBPipeline.h"

struct TppPrinterSetup {
    QString PrinterName;  // the default printer when empty
    int Copies = 1;
    QString DocumentName;
    // A paper form (os::PrinterForm) by name; the report's own paper when empty.
    QString PaperName;
};

class TppReport : public report::Report {
public:
    explicit TppReport(TComponent* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TppReport"); }

    // "Screen" (the preview window), "Printer" or "PDFFile" (to TextFileName).
    QString DeviceType = QStringLiteral("Screen");
    QString TextFileName;
    bool ShowPrintDialog = true;
    TppPrinterSetup PrinterSetup;

    // Produces the report and sends it to its device; false when the print dialog was
    // cancelled.
    bool Print();

    // Replaces the layout with a stored template (see TemplateReader); its pipelines are
    // found by name among these.
    void LoadTemplate(const QByteArray& json, const QList<report::Pipeline*>& pipelines);
};

using TppGroup = report::Group;
using TppLabel = report::Label;
using TppDBText = report::DataText;
using TppMemo = report::Memo;
using TppRichText = report::RichText;
using TppDBRichText = report::RichText;
using TppImage = report::Picture;
using TppDBImage = report::Picture;
using TppShape = report::Shape;
using TppSystemVariable = report::SysData;
using TppDBCalc = report::CalcText;
using TppBarCode = report::BarCode;
using TppDBBarCode = report::BarCode;
using TppSubReport = report::SubReport;
using TppRegion = report::Region;

class TppDBMemo : public report::DataText {
public:
    explicit TppDBMemo(TComponent* owner = nullptr) : DataText(owner) { WordWrap = true; }
    QString ClassName() const override { return QStringLiteral("TppDBMemo"); }
};

class TppLine : public report::Shape {
public:
    explicit TppLine(TComponent* owner = nullptr) : Shape(owner) { Kind = report::ShapeKind::TopLine; }
    QString ClassName() const override { return QStringLiteral("TppLine"); }
};

#define KEVRA_PP_BAND(Name, Kind)                                                           \
    class Name : public report::Band {                                                      \
    public:                                                                                 \
        explicit Name(TComponent* owner = nullptr) : Band(owner, report::BandKind::Kind) {} \
        QString ClassName() const override { return QStringLiteral(#Name); }                \
    };
KEVRA_PP_BAND(TppTitleBand, Title)
KEVRA_PP_BAND(TppHeaderBand, PageHeader)
KEVRA_PP_BAND(TppColumnHeaderBand, ColumnHeader)
KEVRA_PP_BAND(TppGroupHeaderBand, GroupHeader)
KEVRA_PP_BAND(TppDetailBand, Detail)
KEVRA_PP_BAND(TppGroupFooterBand, GroupFooter)
KEVRA_PP_BAND(TppSummaryBand, Summary)
KEVRA_PP_BAND(TppFooterBand, PageFooter)
#undef KEVRA_PP_BAND
