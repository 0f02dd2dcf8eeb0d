/*
 * Holds the drawing and output steps that fiscal document layouts share. The block helpers place
 * boxes, texts and codes on a caller's Sheet at given coordinates; of these, only the homologation
 * banner moves the sheet's cursor. Two others add whole bands to the report: the detail columns
 * bound to a row pipeline, and the page footer. Once a layout is complete, printReport or
 * exportReport prepares it and passes the pages to the printer or the PDF writer.
 */
#include "platform/fiscal/DocumentSheet.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QRegularExpression>

#include "platform/report/DataText.h"
#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/SysData.h"

namespace fiscal::sheet {

// Keeps the parts with at least one non-blank character, so no separator is left dangling: "Rua
// A", "" and "Sala 2" with ", " give "Rua A, Sala 2". Kept parts are not trimmed.
QString joined(const QStringList& parts, const QString& separator) {
    return QStringList(parts).filter(QRegularExpression(QStringLiteral("\\S"))).join(separator);
}

// Draws inside the given rectangle and leaves s.y alone, so the caller advances past it.
// reserveRight keeps a strip at the right free of text for something the caller draws there; an
// empty caption prints nothing.
void emitterBlock(Sheet& s, double x, double top, double w, double h, const xml::Element& emitter,
                  const QString& logoFile, const QString& caption, double reserveRight) {
    s.box(x, top, w, h);
    double left = x + 2;
    // A missing logo file is not an error: the text then starts at the left edge of the box.
    if (!logoFile.isEmpty() && QFileInfo(logoFile).isFile()) {
        // The square is limited by 30, by the box height less 2 above and below, and by 30% of the
        // width. A box of 80 by 36 gives min(30, 32, 24) = 24, so the text starts 28 from the left
        // and is 51 wide when nothing is reserved.
        const double side = std::min({30.0, h - 4, w * 0.3});
        s.picture(logoFile, x + 2, top + 2, side, side);
        left = x + side + 4;
    }
    const double width = x + w - reserveRight - left - 1;
    // A narrow box (the DANFE's) gives the name two lines in a smaller type.
    const bool narrow = w < 120;
    s.text(left, top + 2, width, narrow ? 8 : 6, text(emitter, QStringLiteral("xNome")), narrow ? 8 : 10, true);
    // One unit below the name, which starts at 2 and is 8 or 6 high: 2 + 8 + 1 = 11, or 2 + 6 + 1
    // = 9. The four lines then take 16.
    const double first = top + (narrow ? 11 : 9);
    const xml::Element address = emitter.firstChild(QStringLiteral("enderEmit"));
    const QStringList lines = {
        QStringLiteral("CNPJ: %1   IE: %2")
            .arg(cnpjCpf(text(emitter, QStringLiteral("CNPJ")) + text(emitter, QStringLiteral("CPF"))),
                 text(emitter, QStringLiteral("IE"))),
        joined({text(address, QStringLiteral("xLgr")), text(address, QStringLiteral("nro")),
                text(address, QStringLiteral("xCpl"))},
               QStringLiteral(", ")),
        QStringLiteral("%1 - %2 - %3/%4")
            .arg(text(address, QStringLiteral("xBairro")),
                 masked(text(address, QStringLiteral("CEP")), QStringLiteral("#####-###")),
                 text(address, QStringLiteral("xMun")), text(address, QStringLiteral("UF"))),
        joined(
            {QStringLiteral("Fone: ") + text(address, QStringLiteral("fone")), text(address, QStringLiteral("email"))},
            QStringLiteral("   ")),
    };
    for (int i = 0; i < lines.size(); ++i)
        s.text(left, first + i * 4, width, 4, lines.at(i), narrow ? 6 : 7);
    if (!caption.isEmpty())
        s.text(left, top + h - 7, width, 6, caption, 6.5, true);
}

// Vertical positions hang from both edges: the bars start 4 below the top, and the caption and
// digits are measured from the bottom. With h = 25 the bars run from 4 to 15, the caption starts
// at 15.5 and the digits fill 18 to 24, so h has to stay well above 14.
void accessKeyBlock(Sheet& s, double x, double top, double w, double h, const QString& key) {
    s.box(x, top, w, h);
    s.text(x + 1, top + 0.3, 60, 3, QStringLiteral("CONTROLE DO FISCO"), 5.5, false, Qt::AlignLeft | Qt::AlignTop);
    // A wide block insets the bars by 20 on each side; a narrower one gives up only 3, leaving the
    // bar code as much width as it can.
    const double margin = w >= 150 ? 20 : 3;
    s.code(report::BarcodeKind::Code128, key, x + margin, top + 4, w - 2 * margin, h - 14);
    s.text(x + 1, top + h - 9.5, 60, 3, QStringLiteral("CHAVE DE ACESSO"), 5.5, false, Qt::AlignLeft | Qt::AlignTop);
    s.text(x, top + h - 7, w, 6, groupedKey(key), w < 120 ? 6 : 9, true, Qt::AlignCenter);
}

// Prints and takes 6 units only when tpAmb is "2"; otherwise the cursor stays where it was.
void homologationBanner(Sheet& s, const xml::Element& ide) {
    if (text(ide, QStringLiteral("tpAmb")) != QLatin1String("2"))
        return;
    s.text(0, s.y, Sheet::kWidth, 6, QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), 9, true,
           Qt::AlignCenter)
        ->TextColor = QColor(160, 0, 0);
    s.y += 6;
}

// Makes one DataText per field of rows, up to the shorter of fields and widths. The report and the
// columns keep the address of rows, so it must outlive them; its rows may still be filled until
// the report is prepared.
void detailColumns(report::Report& r, RowsPipeline& rows, const std::vector<double>& widths, double points,
                   const QList<Qt::Alignment>& alignments) {
    r.DataPipeline = &rows;
    auto* detail = new report::Band(&r, report::BandKind::Detail);
    detail->Height = 4;
    double x = 0;
    const QStringList fields = rows.fieldNames();
    for (int i = 0; i < fields.size() && i < int(widths.size()); ++i) {
        const double w = widths[std::size_t(i)] * Sheet::kWidth;
        auto* value = new report::DataText(detail);
        value->DataPipeline = &rows;
        value->DataField = fields.at(i);
        // One unit is left free on each side of the column, so neighbouring values do not touch.
        value->Left = x + 1;
        value->Width = w - 2;
        value->Height = 4;
        value->Font = Sheet::font(points, false);
        // A column beyond the end of the list falls back to left alignment.
        value->Alignment = alignments.value(i, Qt::AlignLeft | Qt::AlignVCenter);
        x += w;
    }
}

void pageFooter(report::Report& r) {
    const double W = Sheet::kWidth;
    auto* footer = new report::Band(&r, report::BandKind::PageFooter);
    // Covers the texts below exactly: 1 from the top plus 4 of height.
    footer->Height = 5;
    auto* printed = new report::SysData(footer);
    printed->Kind = report::SysDataKind::DateTime;
    printed->Text = QStringLiteral("Impresso em ");
    // This pattern is not Qt's, which date() in the DANFE uses: here mm is the month and nn the
    // minutes.
    printed->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    printed->Width = W / 2;
    printed->Height = 4;
    printed->Top = 1;
    printed->Font = Sheet::font(5.5, false);
    auto* page = new report::SysData(footer);
    page->Kind = report::SysDataKind::PageNofM;
    page->Text = QStringLiteral("FL ");
    page->DisplayFormat = QStringLiteral("%1/%2");
    page->Left = W / 2;
    page->Width = W / 2;
    page->Height = 4;
    page->Top = 1;
    page->Font = Sheet::font(5.5, false);
    page->Alignment = Qt::AlignRight | Qt::AlignVCenter;
}

// A blank name selects the system's default printer. The printer is looked up before the report is
// prepared, so a wrong name raises EFCreateError without building any pages.
void printReport(report::Report& r, const QString& printerName, const QString& kind) {
    const QString name = printerName.trimmed();
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull())
        throw EFCreateError(name.isEmpty()
                                ? QStringLiteral("Nenhuma impressora padrão configurada para imprimir o %1").arg(kind)
                                : QStringLiteral("Impressora \"%1\" não encontrada").arg(name));
    report::PrintOptions options;
    // Taken from the printer found, not from the argument, which is blank when the default printer
    // was chosen.
    options.printerName = info.printerName();
    options.documentName = r.Title;
    report::ReportPrinter::print(r.Prepare(), options);
}

void exportReport(report::Report& r, const QString& fileName) {
    // Creates missing folders before writing; a relative file name is resolved against the current
    // directory.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    report::ReportExport::writePdf(r.Prepare(), fileName);
}

}  // namespace fiscal::sheet
