#pragma once

// A banded report: the page, the bands with their components, the groups, and the pipeline
// whose records the detail band prints. Prepare produces the pages; the outputs (preview,
// printer, PDF, pictures) draw them. Components are found by name, so the handlers of a
// screen or a loaded template set them: report->component<TppLabel>("pplbEmpresa").

#include <functional>

#include <QList>
#include <QSizeF>
#include <QString>

#include "platform/rtl/Exception.h"
#include "platform/report/PreparedPage.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/ReportTypes.h"
#include "platform/rtl/TComponent.h"
#include "platform/rtl/TDateTime.h"

class QPrinter;

namespace report {

class Band;
class Group;
class Pipeline;

// What the save of a preview asks of the file dialog: the filter in the VCL form
// ("PDF (*.pdf)|*.pdf") and the extension given to a name typed without one.
struct SaveDialogRequest {
    QString filter;
    QString defaultExt;
};

class Report : public TComponent {
public:
    explicit Report(TComponent* owner = nullptr);
    ~Report() override;
    QString ClassName() const override { return QStringLiteral("TppReport"); }

    QString Title;

    // Page, in mm; PaperWidth and PaperHeight are those of the paper upright, set for
    // PaperSize::Custom and filled in for the others.
    PaperSize Paper() const { return paper_; }
    void SetPaper(PaperSize paper);
    void SetCustomPaper(double widthMm, double heightMm);
    double PaperWidth() const { return paperWidth_; }
    double PaperHeight() const { return paperHeight_; }
    Orientation PageOrientation = Orientation::Portrait;
    double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
    // The unit of the bands' and components' geometry.
    Units GeometryUnits = Units::Millimetres;

    Pipeline* DataPipeline = nullptr;
    bool PrintIfEmpty = true;
    bool FirstPageHeader = true;  // the page header prints on the first page too
    bool LastPageFooter = true;   // the page footer prints on the last page too
    // The moment shown by date and time variables; 0 takes the moment Prepare runs.
    TDateTime PrintDateTime = 0;

    // The report's own preview: the whole page in view (else the page width), and the
    // format its save writes.
    bool PreviewZoomToFit = false;
    SaveFormat PreviewDefaultSaveFormat = SaveFormat::Pdf;

    // BeforePrint runs before the data is read, BeforeGenerate when the pipeline stands on
    // its first record, AfterPrint after the last page.
    std::function<void(Report* sender)> BeforePrint;
    std::function<void(Report* sender)> BeforeGenerate;
    std::function<void(Report* sender)> AfterPrint;

    const QList<Band*>& Bands() const { return bands_; }
    const QList<Group*>& Groups() const { return groups_; }
    Band* FindBand(BandKind kind) const;

    // The paper as oriented, in mm, and the width of the bands in the report's units.
    QSizeF PageSizeMm() const;
    double BandWidth() const;

    // A band, group or component of the report (sub-reports and regions included), by name
    // without regard to case; nullptr when there is none.
    TComponent* FindItem(const QString& name) const;
    // As FindItem, raising when there is none of that name and class.
    template <class T>
    T* component(const QString& name) const {
        if (auto* found = dynamic_cast<T*>(FindItem(name)))
            return found;
        throw Exception(QStringLiteral("Componente não encontrado no relatório: ") + name);
    }

    // Produces the pages anew (reading the data) and keeps them until the next Prepare.
    const PreparedReport& Prepare();
    const PreparedReport& Prepared() const { return prepared_; }
    bool IsPrepared() const { return isPrepared_; }
    int PageCount() const { return prepared_.pageCount(); }

    // The window that previews a report and the print dialog, installed by the screens'
    // layer (the report layer shows no window of its own).
    static std::function<void(Report& report)>& previewHandler();
    static std::function<bool(QPrinter& printer)>& printDialogHandler();
    // The file choice of a preview's save, installed by the screens' layer: the chosen file,
    // empty when the user cancelled.
    static std::function<QString(const SaveDialogRequest& request)>& saveDialogHandler();
    // Prepares and shows the report through the preview handler; raises when none is set.
    void ShowPreview();
    // Prepares and prints the report; the print dialog handler is asked first when
    // withDialog is set. False when the dialog was cancelled.
    bool PrintToPrinter(PrintOptions options, bool withDialog);
    // The save of the report's own preview: asks for a file in the default save format and
    // writes the produced pages there (producing them first when they are not). False when
    // the user cancelled. Raises when no save dialog handler is set, and EFCreateError when
    // the file cannot be written (a file already of that name is left as it was).
    bool SaveFromPreview();

private:
    friend class Band;
    friend class Group;
    PaperSize paper_ = PaperSize::A4;
    double paperWidth_ = 210, paperHeight_ = 297;
    QList<Band*> bands_;
    QList<Group*> groups_;
    PreparedReport prepared_;
    bool isPrepared_ = false;
};

}  // namespace report
