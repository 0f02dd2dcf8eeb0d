/*
 * Lays out the printed form of a CT-e from its XML. The constructor does all the work: it parses
 * the text, draws the fixed blocks into a title band from top to bottom, collects the originating
 * documents as detail rows and closes with a summary band of remarks. A running vertical position
 * links the blocks, so their order in the code is their order on paper. Exporting, preparing and
 * printing then use the report that was built and do not read the XML again.
 */
#include "platform/fiscal/DacteLayout.h"

#include <vector>

#include <QFileInfo>
#include <QPrinterInfo>
#include <QRegularExpression>

#include "platform/fiscal/DocumentSheet.h"
#include "platform/report/DataText.h"
#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/SysData.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

using namespace sheet;

namespace {

// Shares of the sheet width that add up to 1. The heading row in the title band and the detail
// columns both use them, so the headings stand over their columns.
const std::vector<double> kDocumentWidths = {0.15, 0.6, 0.25};

// The empty first entry shifts the list so that the code is the index: "01" becomes 1 and gives
// RODOVIÁRIO. Text that is no number converts to 0, which is excluded, so it is printed as it
// came, as is a code above 6.
QString modalName(const QString& code) {
    static const QStringList names{QString(),
                                   QStringLiteral("RODOVIÁRIO"),
                                   QStringLiteral("AÉREO"),
                                   QStringLiteral("AQUAVIÁRIO"),
                                   QStringLiteral("FERROVIÁRIO"),
                                   QStringLiteral("DUTOVIÁRIO"),
                                   QStringLiteral("MULTIMODAL")};
    const int n = code.toInt();
    return n > 0 && n < names.size() ? names.at(n) : code;
}

// Zero is a real code here, and toInt also returns 0 for empty text. The length test keeps a
// missing code from being printed as NORMAL; "1" gives COMPLEMENTO DE VALORES and "7" is printed
// unchanged.
QString kindName(const QString& code) {
    static const QStringList names{QStringLiteral("NORMAL"), QStringLiteral("COMPLEMENTO DE VALORES"),
                                   QStringLiteral("ANULAÇÃO"), QStringLiteral("SUBSTITUTO")};
    const int n = code.toInt();
    return code.size() == 1 && n >= 0 && n < names.size() ? names.at(n) : code;
}

// Follows the same rule as kindName, with codes 0 to 4.
QString serviceName(const QString& code) {
    static const QStringList names{QStringLiteral("NORMAL"), QStringLiteral("SUBCONTRATAÇÃO"),
                                   QStringLiteral("REDESPACHO"), QStringLiteral("REDESPACHO INTERMEDIÁRIO"),
                                   QStringLiteral("SERVIÇO VINCULADO A MULTIMODAL")};
    const int n = code.toInt();
    return code.size() == 1 && n >= 0 && n < names.size() ? names.at(n) : code;
}

// One party in a box: name, document, address.
void party(Sheet& s, double x, double top, double w, const QString& caption, const xml::Element& e,
           const QString& addressElement) {
    const xml::Element a = e.firstChild(addressElement);
    // The box and its caption are drawn before the test for a missing party, so an absent one
    // leaves an empty captioned box and the grid keeps its shape.
    s.box(x, top, w, 17);
    s.text(x + 1, top + 0.3, w - 2, 3, caption, 5.5, false, Qt::AlignLeft | Qt::AlignTop);
    if (e.isNull())
        return;
    // A name too long for one line of its row (the authority's homologation name is one) is
    // printed smaller: wrapped in its row, it would run into the caption and the address.
    const QString nome = text(e, QStringLiteral("xNome"));
    s.text(x + 1, top + 3.2, w - 2, 4, nome, Sheet::fitting(nome, w - 2, 4, 7, true), true);
    s.text(x + 1, top + 7, w - 2, 3.5,
           joined({text(a, QStringLiteral("xLgr")), text(a, QStringLiteral("nro")), text(a, QStringLiteral("xCpl")),
                   text(a, QStringLiteral("xBairro"))},
                  QStringLiteral(", ")),
           6);
    s.text(x + 1, top + 10.3, w - 2, 3.5,
           joined({text(a, QStringLiteral("xMun")) + QStringLiteral(" - ") + text(a, QStringLiteral("UF")),
                   masked(text(a, QStringLiteral("CEP")), QStringLiteral("#####-###"))},
                  QStringLiteral("   CEP ")),
           6);
    // The last line ends at 13.5 + 3.5 = 17, exactly the box height, so another line needs a
    // taller box and a larger step in the constructor. CNPJ and CPF are joined because a party has
    // one or the other, and the missing one adds nothing.
    s.text(x + 1, top + 13.5, w - 2, 3.5,
           QStringLiteral("CNPJ/CPF: %1   IE: %2")
               .arg(cnpjCpf(text(e, QStringLiteral("CNPJ")) + text(e, QStringLiteral("CPF"))),
                    text(e, QStringLiteral("IE"))),
           6);
}

}  // namespace

// What has to outlive the constructor: the report and the rows of its detail columns. The three
// column names correspond to the three widths in kDocumentWidths and to the three cells of each
// row added later.
struct DacteLayout::Data {
    report::Report report;
    RowsPipeline documents{QStringLiteral("Documentos"),
                           {QStringLiteral("TIPO"), QStringLiteral("DOCUMENTO"), QStringLiteral("EMISSAO")}};
};

DacteLayout::DacteLayout(const QString& xml, const QString& logoFile) : d(std::make_unique<Data>()) {
    xml::Document doc;
    try {
        // Trimmed first because XML allows no white space before its declaration.
        doc = xml::Document::fromString(xml.trimmed());
    } catch (const xml::EXmlError&) {
        throw Exception(QStringLiteral("DACTE: o XML do CT-e não pôde ser lido"));
    }
    const xml::Element root = doc.root();
    // The document may be the CT-e itself or a wrapper that holds it next to its protocol, so both
    // forms of root are accepted.
    const xml::Element cte = root.name() == QLatin1String("CTe") ? root : root.firstChild(QStringLiteral("CTe"));
    const xml::Element inf = cte.firstChild(QStringLiteral("infCte"));
    if (inf.isNull())
        throw Exception(QStringLiteral("DACTE: o XML informado não é um CT-e (infCte ausente)"));
    // Looked up from the root, beside the CT-e. A bare CT-e has no such element, and the page then
    // shows a contingency or unauthorised notice instead.
    const xml::Element prot = root.child(QStringLiteral("protCTe/infProt"));
    // Cuts the "CTe" prefix from the Id and leaves the digits of the key.
    const QString key = inf.attribute(QStringLiteral("Id")).mid(3);
    const QString qrCode = text(cte, QStringLiteral("infCTeSupl/qrCodCTe"));
    const xml::Element ide = inf.firstChild(QStringLiteral("ide"));
    const xml::Element emitter = inf.firstChild(QStringLiteral("emit"));
    // Missing in a complement CT-e. The reads below go through it without a test and count on a
    // null element giving empty text and no children.
    const xml::Element norm = inf.firstChild(QStringLiteral("infCTeNorm"));
    const xml::Element vPrest = inf.firstChild(QStringLiteral("vPrest"));

    report::Report& r = d->report;
    r.Title = QStringLiteral("DACTE ") + key;
    r.LeftMargin = r.RightMargin = r.TopMargin = r.BottomMargin = 8;
    const double W = Sheet::kWidth;

    auto* title = new report::Band(&r, report::BandKind::Title);
    Sheet s(title);

    // Emitter, with the logo on the left and the QR code on the right.
    emitterBlock(s, 0, 0, W, 34, emitter, logoFile,
                 QStringLiteral("DACTE - Documento Auxiliar do Conhecimento de Transporte Eletrônico"), 36);
    // The code takes 30 by 30 from 2 below the top, so it ends at 32 in a block 34 high and 2
    // short of the right edge.
    if (!qrCode.isEmpty())
        s.code(report::BarcodeKind::QRCode, qrCode, W - 32, 2, 30, 30);
    // From here s.y is the top of the next block. Calls to field, box and party leave it alone, so
    // the code adds the height after each row; title and row move it themselves.
    s.y = 34;

    // Identification.
    const QStringList ids = {QStringLiteral("MODAL"),
                             QStringLiteral("MODELO"),
                             QStringLiteral("SÉRIE"),
                             QStringLiteral("NÚMERO"),
                             QStringLiteral("DATA E HORA DE EMISSÃO"),
                             QStringLiteral("TIPO DO CT-E"),
                             QStringLiteral("TIPO DO SERVIÇO")};
    // The values pair by index with the captions above and the widths below, so a new field needs
    // an entry in all three lists.
    const QStringList values = {modalName(text(ide, QStringLiteral("modal"))),
                                text(ide, QStringLiteral("mod")),
                                text(ide, QStringLiteral("serie")),
                                text(ide, QStringLiteral("nCT")),
                                dateTime(text(ide, QStringLiteral("dhEmi"))),
                                kindName(text(ide, QStringLiteral("tpCTe"))),
                                serviceName(text(ide, QStringLiteral("tpServ")))};
    // The shares add up to 1, so the row fills the sheet. Each field starts where the previous one
    // ended: the third begins at 0.13 + 0.08 = 0.21 of the width.
    const std::vector<double> idWidths = {0.13, 0.08, 0.08, 0.12, 0.2, 0.17, 0.22};
    double left = 0;
    for (int i = 0; i < ids.size(); ++i) {
        s.field(left, s.y, idWidths[std::size_t(i)] * W, 9, ids.at(i), values.at(i), 7);
        left += idWidths[std::size_t(i)] * W;
    }
    s.y += 9;
    s.field(0, s.y, W / 2, 9, QStringLiteral("CFOP - NATUREZA DA PRESTAÇÃO"),
            text(ide, QStringLiteral("CFOP")) + QStringLiteral(" - ") + text(ide, QStringLiteral("natOp")), 7);
    s.field(W / 2, s.y, W / 4, 9, QStringLiteral("INÍCIO DA PRESTAÇÃO"),
            text(ide, QStringLiteral("xMunIni")) + QStringLiteral(" - ") + text(ide, QStringLiteral("UFIni")), 7);
    s.field(3 * W / 4, s.y, W / 4, 9, QStringLiteral("TÉRMINO DA PRESTAÇÃO"),
            text(ide, QStringLiteral("xMunFim")) + QStringLiteral(" - ") + text(ide, QStringLiteral("UFFim")), 7);
    s.y += 9;

    // Access key with its bar code, and the protocol or the state of the document.
    accessKeyBlock(s, 0, s.y, W, 26, key);
    s.y += 26;
    const QString tpEmis = text(ide, QStringLiteral("tpEmis"));
    QString protocol;
    // A protocol takes precedence over the emission type, so a CT-e issued in contingency and
    // authorised later shows its number. Without one, type 5 or 4 names the kind of contingency,
    // and other types are shown as unauthorised.
    if (!prot.isNull())
        protocol = text(prot, QStringLiteral("nProt")) + QStringLiteral("   ") +
                   dateTime(text(prot, QStringLiteral("dhRecbto")));
    else if (tpEmis == QLatin1String("5"))
        protocol = QStringLiteral("EMITIDO EM CONTINGÊNCIA FS-DA - pendente de autorização");
    else if (tpEmis == QLatin1String("4"))
        protocol = QStringLiteral("EMITIDO EM CONTINGÊNCIA EPEC - pendente de autorização");
    else
        protocol = QStringLiteral("CT-e sem autorização de uso");
    s.field(0, s.y, W * 0.6, 9, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocol);
    s.field(W * 0.6, s.y, W * 0.4, 9, QStringLiteral("CONSULTA DE AUTENTICIDADE"),
            QStringLiteral("Pela chave de acesso no portal nacional do CT-e, ou pelo QR code"), 6, false);
    s.y += 9;
    homologationBanner(s, ide);

    // The parties.
    party(s, 0, s.y, W / 2, QStringLiteral("REMETENTE"), inf.firstChild(QStringLiteral("rem")),
          QStringLiteral("enderReme"));
    party(s, W / 2, s.y, W / 2, QStringLiteral("DESTINATÁRIO"), inf.firstChild(QStringLiteral("dest")),
          QStringLiteral("enderDest"));
    // Two parties share each row, and 17 is the height that party gives its box; the two numbers
    // must change together.
    s.y += 17;
    party(s, 0, s.y, W / 2, QStringLiteral("EXPEDIDOR"), inf.firstChild(QStringLiteral("exped")),
          QStringLiteral("enderExped"));
    party(s, W / 2, s.y, W / 2, QStringLiteral("RECEBEDOR"), inf.firstChild(QStringLiteral("receb")),
          QStringLiteral("enderReceb"));
    s.y += 17;
    const xml::Element toma4 = ide.firstChild(QStringLiteral("toma4"));
    // Indexed by the code in toma3, whose order differs from that of the boxes above: 1 is the
    // shipper and 3 the recipient. A code past the end gives an empty string through value().
    static const QStringList roles{QStringLiteral("REMETENTE"), QStringLiteral("EXPEDIDOR"),
                                   QStringLiteral("RECEBEDOR"), QStringLiteral("DESTINATÁRIO")};
    const int role = text(ide, QStringLiteral("toma3/toma")).toInt();
    // When toma4 is present the taker is described there in full, so name and document are printed
    // instead of a role.
    s.field(0, s.y, W, 9, QStringLiteral("TOMADOR DO SERVIÇO"),
            toma4.isNull() ? roles.value(role)
                           : text(toma4, QStringLiteral("xNome")) + QStringLiteral("   CNPJ/CPF: ") +
                                 cnpjCpf(text(toma4, QStringLiteral("CNPJ")) + text(toma4, QStringLiteral("CPF"))),
            7);
    s.y += 9;

    // Cargo.
    const xml::Element cargo = norm.firstChild(QStringLiteral("infCarga"));
    // Without cargo data the heading and the row are both left out, and the blocks that follow
    // move up.
    if (!cargo.isNull()) {
        s.title(QStringLiteral("INFORMAÇÕES DA CARGA"));
        s.field(0, s.y, W * 0.4, 9, QStringLiteral("PRODUTO PREDOMINANTE"), text(cargo, QStringLiteral("proPred")), 7);
        s.field(W * 0.4, s.y, W * 0.2, 9, QStringLiteral("VALOR DA CARGA"),
                decimal(text(cargo, QStringLiteral("vCarga")), 2), 7);
        QStringList quantities;
        // All quantities go into one field, each as its measure and a value with four decimals, so
        // their number does not change the height of the page.
        for (const xml::Element& q : cargo.children(QStringLiteral("infQ")))
            quantities << text(q, QStringLiteral("tpMed")) + QStringLiteral(": ") +
                              decimal(text(q, QStringLiteral("qCarga")), 4);
        s.field(W * 0.6, s.y, W * 0.4, 9, QStringLiteral("QUANTIDADES"), quantities.join(QStringLiteral("   ")), 6);
        s.y += 9;
    }

    // Service value and its components; the ICMS.
    s.title(QStringLiteral("COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO"));
    const std::vector<double> componentWidths = {0.5, 0.5};
    s.row({QStringLiteral("NOME"), QStringLiteral("VALOR")}, componentWidths, true);
    // One row for each component, so from here on the position depends on the document and not on
    // fixed numbers.
    for (const xml::Element& c : vPrest.children(QStringLiteral("Comp")))
        s.row({text(c, QStringLiteral("xNome")), decimal(text(c, QStringLiteral("vComp")), 2)}, componentWidths);
    s.field(0, s.y, W / 2, 9, QStringLiteral("VALOR TOTAL DO SERVIÇO"),
            QStringLiteral("R$ ") + decimal(text(vPrest, QStringLiteral("vTPrest")), 2));
    s.field(W / 2, s.y, W / 2, 9, QStringLiteral("VALOR A RECEBER"),
            QStringLiteral("R$ ") + decimal(text(vPrest, QStringLiteral("vRec")), 2));
    s.y += 9;
    // ICMS holds a single group whose name depends on the tax situation, so the first child is
    // taken whatever it is called.
    const xml::Element icms = inf.child(QStringLiteral("imp/ICMS")).firstChild();
    s.title(QStringLiteral("INFORMAÇÕES RELATIVAS AO IMPOSTO"));
    const double iw = W / 5;
    s.field(0, s.y, iw, 9, QStringLiteral("SITUAÇÃO TRIBUTÁRIA"),
            text(icms, QStringLiteral("CST")) +
                (icms.name() == QLatin1String("ICMSSN") ? QStringLiteral(" - SIMPLES NACIONAL") : QString()),
            7);
    // The two texts are joined, not added: a group has either vBC or vBCOutraUF, so one side is
    // empty and the other is the number. The rate, the value and the reduction below work the same
    // way. ICMS60 has neither name, and its retained amounts are not shown here.
    s.field(iw, s.y, iw, 9, QStringLiteral("BASE DE CÁLCULO"),
            decimal(text(icms, QStringLiteral("vBC")) + text(icms, QStringLiteral("vBCOutraUF")), 2), 7);
    s.field(2 * iw, s.y, iw, 9, QStringLiteral("ALÍQ. ICMS"),
            decimal(text(icms, QStringLiteral("pICMS")) + text(icms, QStringLiteral("pICMSOutraUF")), 2), 7);
    s.field(3 * iw, s.y, iw, 9, QStringLiteral("VALOR ICMS"),
            decimal(text(icms, QStringLiteral("vICMS")) + text(icms, QStringLiteral("vICMSOutraUF")), 2), 7);
    s.field(4 * iw, s.y, iw, 9, QStringLiteral("% RED. BC"),
            decimal(text(icms, QStringLiteral("pRedBC")) + text(icms, QStringLiteral("pRedBCOutraUF")), 2), 7);
    s.y += 9;
    s.field(0, s.y, W / 2, 9, QStringLiteral("RNTRC DA EMPRESA"), text(norm, QStringLiteral("infModal/rodo/RNTRC")), 7);
    // The same joining picks the key: a complement CT-e has it in infCteComp, a substitute one in
    // infCteSub inside the normal group.
    s.field(W / 2, s.y, W / 2, 9, QStringLiteral("CT-E COMPLEMENTADO / SUBSTITUÍDO"),
            groupedKey(text(inf, QStringLiteral("infCteComp/chCTe")) + text(norm, QStringLiteral("infCteSub/chCte"))),
            7);
    s.y += 9;

    s.title(QStringLiteral("DOCUMENTOS ORIGINÁRIOS"));
    // Drawn last in the title band so that it stands directly above the first detail row.
    s.row({QStringLiteral("TIPO"), QStringLiteral("CHAVE / NÚMERO DO DOCUMENTO"), QStringLiteral("EMISSÃO")},
          kDocumentWidths, true);
    // The height can be set only now, because the component rows and the optional cargo block have
    // moved the position.
    title->Height = s.y;

    const xml::Element documents = norm.firstChild(QStringLiteral("infDoc"));
    // Rows appear in the order they are added: NF-e, paper invoices, other documents, previous
    // CT-es. Every row needs three cells, so an NF-e, which is known here by its key alone, gets
    // an empty date.
    for (const xml::Element& e : documents.children(QStringLiteral("infNFe")))
        d->documents.rows << QStringList{QStringLiteral("NF-e"), groupedKey(text(e, QStringLiteral("chave"))),
                                         QString()};
    for (const xml::Element& e : documents.children(QStringLiteral("infNF")))
        d->documents.rows << QStringList{
            // Model 01, series 1 and number 123 give "NF mod. 01" and "1 / 123".
            QStringLiteral("NF mod. ") + text(e, QStringLiteral("mod")),
            text(e, QStringLiteral("serie")) + QStringLiteral(" / ") + text(e, QStringLiteral("nDoc")),
            text(e, QStringLiteral("dEmi"))};
    for (const xml::Element& e : documents.children(QStringLiteral("infOutros")))
        d->documents.rows << QStringList{
            QStringLiteral("Outros ") + text(e, QStringLiteral("tpDoc")),
            joined({text(e, QStringLiteral("descOutros")), text(e, QStringLiteral("nDoc"))}, QStringLiteral(" ")),
            text(e, QStringLiteral("dEmi"))};
    // Previous CT-es are grouped by issuer in the XML; the two loops flatten them into one row per
    // key, without showing the issuer.
    for (const xml::Element& a : norm.child(QStringLiteral("docAnt")).children(QStringLiteral("emiDocAnt")))
        for (const xml::Element& e : a.child(QStringLiteral("idDocAnt")).children(QStringLiteral("idDocAntEle")))
            d->documents.rows << QStringList{QStringLiteral("CT-e anterior"),
                                             groupedKey(text(e, QStringLiteral("chCTe"))), QString()};
    detailColumns(r, d->documents, kDocumentWidths);

    // Observations: the emitter's, the observation fields and the tax office's.
    auto* summary = new report::Band(&r, report::BandKind::Summary);
    // A second sheet with its own position, which starts afresh for the summary band and has
    // nothing to do with s.y.
    Sheet end(summary);
    end.title(QStringLiteral("OBSERVAÇÕES"));
    QStringList remarks{text(inf, QStringLiteral("compl/xObs"))};
    for (const xml::Element& o : inf.child(QStringLiteral("compl")).children(QStringLiteral("ObsCont")))
        remarks << o.attribute(QStringLiteral("xCampo")) + QStringLiteral(": ") + text(o, QStringLiteral("xTexto"));
    remarks << text(inf, QStringLiteral("imp/infAdFisco"));
    end.box(0, end.y, W, 16);
    end.text(1, end.y + 1, W - 2, 14, joined(remarks, QStringLiteral("\n")), 7, false, Qt::AlignLeft | Qt::AlignTop);
    // Drawing the box did not move the position, so its height of 16 is added here.
    summary->Height = end.y + 16;

    pageFooter(r);
}

// Defined here because Data is a complete type only in this source file, and destroying it through
// its owning pointer needs the full definition.
DacteLayout::~DacteLayout() = default;

void DacteLayout::exportPdf(const QString& fileName) const {
    exportReport(d->report, fileName);
}

// The report is reached through a pointer, so the const of this method does not extend to it.
report::PreparedReport DacteLayout::prepared() const {
    return d->report.Prepare();
}

void DacteLayout::print(const QString& printerName) const {
    printReport(d->report, printerName, QStringLiteral("DACTE"));
}

}  // namespace fiscal
