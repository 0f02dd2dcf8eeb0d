/*
 * Turns the XML of an MDF-e into a printable report. The constructor does all the reading and
 * drawing: it finds the manifest, fills a title band from top to bottom through a Sheet whose y is
 * the running cursor, queues one row per carried document for the detail lines, and closes with a
 * summary band for the remarks. What it builds stays in Data, so exportPdf, print and prepared
 * work from the finished report without touching the XML again. A constructor that raises leaves
 * no object behind, so those three methods need no readiness check.
 */
#include "platform/fiscal/DamdfeLayout.h"
#include "platform/fiscal/DocumentSheet.h"

#include <vector>

#include <QDateTime>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStringList>

#include "platform/report/Band.h"
#include "platform/report/BarCode.h"
#include "platform/report/DataText.h"
#include "platform/rtl/Exception.h"
#include "platform/report/Label.h"
#include "platform/report/Picture.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/Shape.h"
#include "platform/report/SysData.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

using namespace sheet;

namespace {

// Shares of the sheet width for type, key and municipality, adding up to 1. The captions in the
// title band and the detail columns both use them, which keeps each caption above its column.
const std::vector<double> kDamdfeDocumentWidths = {0.1, 0.6, 0.3};

}  // namespace

// The rows live beside the report because the detail is tied to them in the constructor, while
// pages are prepared in later calls. The order of the three column names is the order in which the
// constructor fills each row.
struct DamdfeLayout::Data {
    report::Report report;
    RowsPipeline documents{QStringLiteral("Documentos"),
                           {QStringLiteral("TIPO"), QStringLiteral("CHAVE"), QStringLiteral("MUNICIPIO")}};
};

// Raises Exception when the text does not parse or holds no infMDFe. Drawing order matters from
// here on: each block starts at the y that the previous one left.
DamdfeLayout::DamdfeLayout(const QString& xml, const QString& logoFile) : d(std::make_unique<Data>()) {
    xml::Document doc;
    try {
        // An XML declaration is only legal at the very start of the text, so blanks around the
        // document are trimmed before parsing.
        doc = xml::Document::fromString(xml.trimmed());
    } catch (const xml::EXmlError&) {
        throw Exception(QStringLiteral("DAMDFE: o XML do MDF-e não pôde ser lido"));
    }
    const xml::Element root = doc.root();
    // A bare manifest is its own root; in a distribution document it is a child of the root. Any
    // other root leaves infMDFe unfound and ends in the exception below.
    const xml::Element mdfe = root.name() == QLatin1String("MDFe") ? root : root.firstChild(QStringLiteral("MDFe"));
    const xml::Element inf = mdfe.firstChild(QStringLiteral("infMDFe"));
    if (inf.isNull())
        throw Exception(QStringLiteral("DAMDFE: o XML informado não é um MDF-e (infMDFe ausente)"));
    // The protocol sits next to MDFe under the distribution root, not inside it, so a bare
    // manifest has none. This null state later selects the text of the protocol field.
    const xml::Element prot = root.child(QStringLiteral("protMDFe/infProt"));
    // The Id attribute is the word MDFe followed by the access key; dropping four characters
    // leaves the key alone.
    const QString key = inf.attribute(QStringLiteral("Id")).mid(4);
    const QString qrCode = text(mdfe, QStringLiteral("infMDFeSupl/qrCodMDFe"));
    const xml::Element ide = inf.firstChild(QStringLiteral("ide"));
    const xml::Element emitter = inf.firstChild(QStringLiteral("emit"));
    const xml::Element rodo = inf.child(QStringLiteral("infModal/rodo"));
    const xml::Element tot = inf.firstChild(QStringLiteral("tot"));

    report::Report& r = d->report;
    r.Title = QStringLiteral("DAMDFE ") + key;
    r.LeftMargin = r.RightMargin = r.TopMargin = r.BottomMargin = 8;
    const double W = Sheet::kWidth;

    auto* title = new report::Band(&r, report::BandKind::Title);
    Sheet s(title);

    // Emitter, with the logo on the left and the QR code on the right.
    emitterBlock(s, 0, 0, W, 34, emitter, logoFile,
                 QStringLiteral("DAMDFE - Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais"), 36);
    // The QR code is optional here: without qrCodMDFe its corner stays empty. At 30 mm square and
    // 2 mm from the top, it ends at 32, inside the 34 mm emitter block.
    if (!qrCode.isEmpty())
        s.code(report::BarcodeKind::QRCode, qrCode, W - 32, 2, 30, 30);
    // Set rather than added, since the block above was placed at fixed positions and did not move
    // the cursor by a known step.
    s.y = 34;

    // Identification.
    const QStringList ids = {QStringLiteral("MODELO"),     QStringLiteral("SÉRIE"),
                             QStringLiteral("NÚMERO"),     QStringLiteral("DATA E HORA DE EMISSÃO"),
                             QStringLiteral("UF CARREG."), QStringLiteral("UF DESCARREG."),
                             QStringLiteral("MODAL")};
    // Modal 1 is printed as a word; another code is printed as it came.
    const QString modal = text(ide, QStringLiteral("modal"));
    const QStringList values = {text(ide, QStringLiteral("mod")),
                                text(ide, QStringLiteral("serie")),
                                text(ide, QStringLiteral("nMDF")),
                                dateTime(text(ide, QStringLiteral("dhEmi"))),
                                text(ide, QStringLiteral("UFIni")),
                                text(ide, QStringLiteral("UFFim")),
                                modal == QLatin1String("1") ? QStringLiteral("RODOVIÁRIO") : modal};
    // Shares of W that add up to 1, one for each entry of ids and values. The three lists run in
    // parallel, so a new field needs an entry in all of them and a new split of the widths.
    const std::vector<double> idWidths = {0.1, 0.1, 0.14, 0.2, 0.14, 0.14, 0.18};
    double left = 0;
    for (int i = 0; i < ids.size(); ++i) {
        s.field(left, s.y, idWidths[std::size_t(i)] * W, 9, ids.at(i), values.at(i));
        // The running sum places the next box against the previous one: the fourth starts at 0.1 +
        // 0.1 + 0.14 = 0.34 of W.
        left += idWidths[std::size_t(i)] * W;
    }
    s.y += 9;

    // Access key with its bar code, and the protocol or the state of the document.
    accessKeyBlock(s, 0, s.y, W, 26, key);
    s.y += 26;
    QString protocol;
    // A protocol wins over the emission type, so a manifest issued in contingency and authorised
    // later shows its number and date. Only without one does tpEmis 2 print the contingency
    // notice; the rest are marked as not authorised.
    if (!prot.isNull())
        protocol = text(prot, QStringLiteral("nProt")) + QStringLiteral("   ") +
                   dateTime(text(prot, QStringLiteral("dhRecbto")));
    else if (text(ide, QStringLiteral("tpEmis")) == QLatin1String("2"))
        protocol = QStringLiteral("EMITIDO EM CONTINGÊNCIA - pendente de autorização");
    else
        protocol = QStringLiteral("MDF-e sem autorização de uso");
    s.field(0, s.y, W * 0.6, 9, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocol);
    s.field(W * 0.6, s.y, W * 0.4, 9, QStringLiteral("CONSULTA DE AUTENTICIDADE"),
            QStringLiteral("Pela chave de acesso no portal nacional do MDF-e, ou pelo QR code"), 6, false);
    s.y += 9;
    homologationBanner(s, ide);

    // Road modal and totals.
    s.title(QStringLiteral("MODAL RODOVIÁRIO DE CARGA"));
    // Only the unit code 02 prints TON; a different or absent code prints KG. The unit goes into
    // the caption of the weight, and the figure itself is not converted.
    const QString unit =
        text(tot, QStringLiteral("cUnid")) == QLatin1String("02") ? QStringLiteral("TON") : QStringLiteral("KG");
    const double fw = W / 6;
    s.field(0, s.y, fw, 9, QStringLiteral("RNTRC"), text(rodo, QStringLiteral("infANTT/RNTRC")));
    s.field(fw, s.y, fw, 9, QStringLiteral("CIOT"), text(rodo, QStringLiteral("infANTT/infCIOT/CIOT")));
    s.field(2 * fw, s.y, fw, 9, QStringLiteral("QTD. CT-e"), text(tot, QStringLiteral("qCTe")));
    s.field(3 * fw, s.y, fw, 9, QStringLiteral("QTD. NF-e"), text(tot, QStringLiteral("qNFe")));
    s.field(4 * fw, s.y, fw, 9, QStringLiteral("PESO TOTAL (%1)").arg(unit),
            decimal(text(tot, QStringLiteral("qCarga")), 3));
    s.field(5 * fw, s.y, fw, 9, QStringLiteral("VALOR TOTAL DA CARGA"),
            QStringLiteral("R$ ") + decimal(text(tot, QStringLiteral("vCarga")), 2));
    s.y += 9;

    s.title(QStringLiteral("VEÍCULOS"));
    const std::vector<double> vehicleWidths = {0.15, 0.15, 0.08, 0.15, 0.47};
    s.row({QStringLiteral("PLACA"), QStringLiteral("RENAVAM"), QStringLiteral("UF"), QStringLiteral("RNTRC"),
           QStringLiteral("PROPRIETÁRIO")},
          vehicleWidths, true);
    // Tractor and trailers share one table, with the tractor first because the trailers are
    // appended to its list.
    QList<xml::Element> vehicles = rodo.children(QStringLiteral("veicTracao"));
    vehicles += rodo.children(QStringLiteral("veicReboque"));
    for (const xml::Element& v : vehicles)
        s.row({text(v, QStringLiteral("placa")), text(v, QStringLiteral("RENAVAM")), text(v, QStringLiteral("UF")),
               text(v, QStringLiteral("prop/RNTRC")), text(v, QStringLiteral("prop/xNome"))},
              vehicleWidths);

    s.title(QStringLiteral("CONDUTORES"));
    const std::vector<double> driverWidths = {0.25, 0.75};
    s.row({QStringLiteral("CPF"), QStringLiteral("NOME")}, driverWidths, true);
    // Drivers are read from the tractor element alone, as they are its children in the manifest.
    for (const xml::Element& c : rodo.child(QStringLiteral("veicTracao")).children(QStringLiteral("condutor")))
        s.row({cnpjCpf(text(c, QStringLiteral("CPF"))), text(c, QStringLiteral("xNome"))}, driverWidths);

    const QList<xml::Element> tolls = rodo.child(QStringLiteral("infANTT/valePed")).children(QStringLiteral("disp"));
    // The toll section, heading included, takes no space when there are no vouchers, unlike
    // vehicles and drivers, whose headings are drawn regardless.
    if (!tolls.isEmpty()) {
        s.title(QStringLiteral("VALE-PEDÁGIO"));
        const std::vector<double> tollWidths = {0.3, 0.3, 0.25, 0.15};
        s.row({QStringLiteral("CNPJ DA FORNECEDORA"), QStringLiteral("CNPJ/CPF DO RESPONSÁVEL"),
               QStringLiteral("Nº COMPROVANTE"), QStringLiteral("VALOR")},
              tollWidths, true);
        // The payer is identified by a CNPJ or a CPF in separate tags. Joining the two texts gives
        // whichever one is filled.
        for (const xml::Element& t : tolls)
            s.row({cnpjCpf(text(t, QStringLiteral("CNPJForn"))),
                   cnpjCpf(text(t, QStringLiteral("CNPJPg")) + text(t, QStringLiteral("CPFPg"))),
                   text(t, QStringLiteral("nCompra")), decimal(text(t, QStringLiteral("vValePed")), 2)},
                  tollWidths);
    }

    s.title(QStringLiteral("DOCUMENTOS VINCULADOS"));
    // This caption row has to be the last thing drawn in the title band, so that the detail lines
    // follow directly under it.
    s.row({QStringLiteral("TIPO"), QStringLiteral("CHAVE DE ACESSO"), QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO")},
          kDamdfeDocumentWidths, true);
    // The band's height is known only now that the variable number of vehicles, drivers and
    // vouchers has been drawn. Anything added to the title must go above this line.
    title->Height = s.y;

    // The documents per unloading municipality: one detail line each, across pages.
    for (const xml::Element& m : inf.child(QStringLiteral("infDoc")).children(QStringLiteral("infMunDescarga"))) {
        // The town is repeated in each row, so a line stays readable when its group continues on
        // another page. A town with two CT-e and one NF-e gives three rows, the CT-e first.
        const QString town = text(m, QStringLiteral("xMunDescarga"));
        for (const xml::Element& e : m.children(QStringLiteral("infCTe")))
            d->documents.rows << QStringList{QStringLiteral("CT-e"), groupedKey(text(e, QStringLiteral("chCTe"))),
                                             town};
        for (const xml::Element& e : m.children(QStringLiteral("infNFe")))
            d->documents.rows << QStringList{QStringLiteral("NF-e"), groupedKey(text(e, QStringLiteral("chNFe"))),
                                             town};
        for (const xml::Element& e : m.children(QStringLiteral("infMDFeTransp")))
            d->documents.rows << QStringList{QStringLiteral("MDF-e"), groupedKey(text(e, QStringLiteral("chMDFe"))),
                                             town};
    }
    detailColumns(r, d->documents, kDamdfeDocumentWidths);

    // Observations: the emitter's and the tax office's.
    auto* summary = new report::Band(&r, report::BandKind::Summary);
    // A second sheet with its own cursor, as positions are relative to the band it draws on.
    Sheet end(summary);
    end.title(QStringLiteral("OBSERVAÇÕES"));
    // Entries that are empty or only blanks are dropped before joining, so a single remark is not
    // preceded or followed by an empty line.
    const QString remarks =
        QStringList({text(inf, QStringLiteral("infAdic/infCpl")), text(inf, QStringLiteral("infAdic/infAdFisco"))})
            .filter(QRegularExpression(QStringLiteral("\\S")))
            .join(QLatin1Char('\n'));
    // The box does not move the cursor: the text is placed 1 mm inside it on each side, and the
    // band height adds the same 16 mm. The three figures have to change together.
    end.box(0, end.y, W, 16);
    end.text(1, end.y + 1, W - 2, 14, remarks, 7, false, Qt::AlignLeft | Qt::AlignTop);
    summary->Height = end.y + 16;

    pageFooter(r);
}

// Defined here because the unique_ptr must see the complete Data to delete it, and the header only
// declares it.
DamdfeLayout::~DamdfeLayout() = default;

void DamdfeLayout::exportPdf(const QString& fileName) const {
    exportReport(d->report, fileName);
}

// Const covers the pointer, not the Data behind it, which is why the report can be prepared from a
// const method.
report::PreparedReport DamdfeLayout::prepared() const {
    return d->report.Prepare();
}

void DamdfeLayout::print(const QString& printerName) const {
    printReport(d->report, printerName, QStringLiteral("DAMDFE"));
}

}  // namespace fiscal
