/*
 * Keeps a report's paper settings, finds its bands and components, and runs the generator whose
 * pages are printed, previewed or saved as PDF. Prepare() fills prepared_, the result that the
 * output methods share. The windows come from three handlers common to all reports, which have to
 * be installed before the preview or the save dialog can be used.
 */
#include "platform/report/Report.h"

#include "platform/report/Band.h"
#include "platform/report/Generator.h"
#include "platform/report/Group.h"
#include "platform/report/Item.h"
#include "platform/report/Region.h"
#include "platform/report/ReportExport.h"
#include "platform/report/SubReport.h"

namespace report {

Report::Report(TComponent* owner) : TComponent(owner) {}

Report::~Report() {
    // Components are destroyed first; the bands and groups still listed afterwards lose their back
    // pointer, which would otherwise point at a destroyed report.
    DestroyComponents();
    for (Band* band : QList<Band*>(bands_))
        band->report_ = nullptr;
    for (Group* group : QList<Group*>(groups_))
        group->report_ = nullptr;
}

void Report::SetPaper(PaperSize paper) {
    paper_ = paper;
    switch (paper) {
    case PaperSize::A4:
        paperWidth_ = 210;
        paperHeight_ = 297;
        break;
    case PaperSize::Letter:
        paperWidth_ = 215.9;
        paperHeight_ = 279.4;
        break;
    case PaperSize::Legal:
        paperWidth_ = 215.9;
        paperHeight_ = 355.6;
        break;
    // Keeps the current sides: Custom chosen after A4 is still 210 x 297 until SetCustomPaper() is
    // called.
    case PaperSize::Custom: break;
    }
}

void Report::SetCustomPaper(double widthMm, double heightMm) {
    paper_ = PaperSize::Custom;
    paperWidth_ = widthMm;
    paperHeight_ = heightMm;
}

QSizeF Report::PageSizeMm() const {
    const double shortSide = std::min(paperWidth_, paperHeight_);
    const double longSide = std::max(paperWidth_, paperHeight_);
    // A custom form keeps the sides it was given in portrait (continuous forms are wider
    // than long); landscape swaps them.
    if (PageOrientation == Orientation::Portrait)
        return QSizeF(paperWidth_, paperHeight_);
    // A4 in landscape is 297 x 210, whereas a custom 240 x 140 form becomes 140 x 240.
    return paper_ == PaperSize::Custom ? QSizeF(paperHeight_, paperWidth_) : QSizeF(longSide, shortSide);
}

double Report::BandWidth() const {
    // A4 in portrait with side margins of 10 mm leaves 190 mm, which is converted to points and
    // then to the report's own units.
    const double mm = PageSizeMm().width() - LeftMargin - RightMargin;
    return mmToPoints(mm) / pointsPerUnit(GeometryUnits);
}

Band* Report::FindBand(BandKind kind) const {
    for (Band* band : bands_)
        if (band->Kind == kind)
            return band;
    return nullptr;
}

namespace {
// Searches depth first and ignores case: an item is tested before its contents, and the first
// match ends the search. Subreports are searched through their own FindItem(), so their bands and
// groups are found too.
TComponent* findIn(const QList<Item*>& items, const QString& name) {
    for (Item* item : items) {
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item;
        if (auto* region = dynamic_cast<Region*>(item))
            if (TComponent* found = findIn(region->Items(), name))
                return found;
        if (auto* sub = dynamic_cast<SubReport*>(item))
            if (TComponent* found = sub->ChildReport()->FindItem(name))
                return found;
    }
    return nullptr;
}
}  // namespace

TComponent* Report::FindItem(const QString& name) const {
    for (Band* band : bands_) {
        if (band->Name.compare(name, Qt::CaseInsensitive) == 0)
            return band;
        if (TComponent* found = findIn(band->Items(), name))
            return found;
    }
    // Groups come last, so a band or item of the same name hides a group.
    for (Group* group : groups_)
        if (group->Name.compare(name, Qt::CaseInsensitive) == 0)
            return group;
    return nullptr;
}

const PreparedReport& Report::Prepare() {
    // Cleared first, so that a generator that raises does not leave the report marked as prepared.
    isPrepared_ = false;
    prepared_ = Generator(*this).run();
    isPrepared_ = true;
    return prepared_;
}

}  // namespace report

namespace report {

// Returned by reference so that a caller installs the handler by assigning to it.
std::function<void(Report&)>& Report::previewHandler() {
    static std::function<void(Report&)> handler;
    return handler;
}

std::function<bool(QPrinter&)>& Report::printDialogHandler() {
    static std::function<bool(QPrinter&)> handler;
    return handler;
}

std::function<QString(const SaveDialogRequest&)>& Report::saveDialogHandler() {
    static std::function<QString(const SaveDialogRequest&)> handler;
    return handler;
}

bool Report::PrintToPrinter(PrintOptions options, bool withDialog) {
    if (withDialog)
        options.dialog = printDialogHandler();
    // Printing always generates the pages anew, even if a preview has already done so.
    Prepare();
    return ReportPrinter::print(prepared_, options);
}

void Report::ShowPreview() {
    // Checked before Prepare(), so no pages are generated without a window to show them.
    if (!previewHandler())
        throw Exception(QStringLiteral("Nenhuma janela de visualização de relatórios disponível"));
    Prepare();
    previewHandler()(*this);
}

bool Report::SaveFromPreview() {
    if (!saveDialogHandler())
        throw Exception(QStringLiteral("Nenhuma janela de escolha de arquivo disponível para salvar o relatório"));
    SaveDialogRequest request;
    switch (PreviewDefaultSaveFormat) {
    case SaveFormat::Pdf:
        request.filter = QStringLiteral("PDF (*.pdf)|*.pdf");
        request.defaultExt = QStringLiteral("pdf");
        break;
    }
    const QString fileName = saveDialogHandler()(request);
    // An empty name means no file was chosen; nothing is written and the caller gets false.
    if (fileName.isEmpty())
        return false;
    // Pages already prepared are reused, so the PDF holds the same ones the preview was given.
    if (!isPrepared_)
        Prepare();
    ReportExport::writePdf(prepared_, fileName);
    return true;
}

}  // namespace report
