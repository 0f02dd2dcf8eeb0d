/*
 * Turns the XML of an NFC-e into a receipt for an 80 mm paper roll. The constructor reads the note
 * and draws the whole receipt into a single title band, moving one cursor, s.y, downwards through
 * a few small lambdas. Since a roll has no fixed page length, the final cursor gives both the band
 * height and the paper height, so these are set last. The access key and the QR code text are kept
 * next to the report for the accessors, and the output methods use the finished report without
 * reading the XML again.
 */
#include "platform/fiscal/DanfceLayout.h"

#include <QFileInfo>
#include <QMap>

#include "platform/fiscal/DocumentSheet.h"
#include "platform/report/Report.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

using namespace sheet;

namespace {

constexpr double kRoll = 80;   // paper width, mm
constexpr double kMargin = 3;  // each side
// Printable width: 80 - 2 * 3 = 74 mm. Horizontal positions below are measured inside the margins,
// from 0 to this value.
constexpr double kW = kRoll - 2 * kMargin;

// The note's own description goes first, then the table. A code that is not in the table is
// returned as it is, so a payment line is never left without a name: code 20 with no description
// prints 20.
QString paymentName(const QString& code, const QString& described) {
    static const QMap<QString, QString> names{
        {QStringLiteral("01"), QStringLiteral("Dinheiro")},
        {QStringLiteral("02"), QStringLiteral("Cheque")},
        {QStringLiteral("03"), QStringLiteral("Cartão de Crédito")},
        {QStringLiteral("04"), QStringLiteral("Cartão de Débito")},
        {QStringLiteral("05"), QStringLiteral("Crédito Loja")},
        {QStringLiteral("10"), QStringLiteral("Vale Alimentação")},
        {QStringLiteral("11"), QStringLiteral("Vale Refeição")},
        {QStringLiteral("12"), QStringLiteral("Vale Presente")},
        {QStringLiteral("13"), QStringLiteral("Vale Combustível")},
        {QStringLiteral("15"), QStringLiteral("Boleto Bancário")},
        {QStringLiteral("16"), QStringLiteral("Depósito Bancário")},
        {QStringLiteral("17"), QStringLiteral("Pagamento Instantâneo (PIX)")},
        {QStringLiteral("18"), QStringLiteral("Transferência bancária, Carteira Digital")},
        {QStringLiteral("19"), QStringLiteral("Programa de fidelidade, Cashback, Crédito Virtual")},
        {QStringLiteral("90"), QStringLiteral("Sem pagamento")},
        {QStringLiteral("99"), QStringLiteral("Outros")}};
    if (!described.isEmpty())
        return described;
    return names.value(code, code);
}

// Pads to nine digits before grouping, because the mask has nine places: 1234 becomes 000001234
// and prints as 000.001.234.
QString noteNumber(const QString& n) {
    return masked(n.rightJustified(9, QLatin1Char('0')), QStringLiteral("###.###.###"));
}

}  // namespace

// Key and QR text are copied out of the XML because the parsed document lives only as long as the
// constructor.
struct DanfceLayout::Data {
    report::Report report;
    QString key;
    QString qrCode;
};

// Raises Exception when the XML does not parse, has no infNFe or has no QR code. These checks come
// before any drawing.
DanfceLayout::DanfceLayout(const QString& xml, const QString& logoFile) : d(std::make_unique<Data>()) {
    xml::Document doc;
    try {
        // Leading blanks would put an XML declaration out of its legal place at the start of the
        // text, hence the trim.
        doc = xml::Document::fromString(xml.trimmed());
    } catch (const xml::EXmlError&) {
        throw Exception(QStringLiteral("DANFCE: o XML da NFC-e não pôde ser lido"));
    }
    const xml::Element root = doc.root();
    // Accepts the note as the root itself or as a child of the root, which is how it comes
    // together with its protocol.
    const xml::Element nfe = root.name() == QLatin1String("NFe") ? root : root.firstChild(QStringLiteral("NFe"));
    const xml::Element inf = nfe.firstChild(QStringLiteral("infNFe"));
    if (inf.isNull())
        throw Exception(QStringLiteral("DANFCE: o XML informado não é uma NFC-e (infNFe ausente)"));
    // The supplement with the QR code and the consultation address is a sibling of infNFe, so it
    // is looked up from the NFe element.
    const xml::Element supl = nfe.firstChild(QStringLiteral("infNFeSupl"));
    // Drops the three letters NFe that precede the access key in the Id. It is stored before the
    // QR check because that error message quotes it.
    d->key = inf.attribute(QStringLiteral("Id")).mid(3);
    d->qrCode = text(supl, QStringLiteral("qrCode"));
    if (d->qrCode.isEmpty())
        throw Exception(QStringLiteral("DANFCE: a NFC-e %1 não tem o QR Code (infNFeSupl)").arg(d->key));
    // Looked up from the root, beside NFe. It is null for a bare note, and that decides the
    // contingency notice and the authorisation lines further down.
    const xml::Element prot = root.child(QStringLiteral("protNFe/infProt"));
    const xml::Element ide = inf.firstChild(QStringLiteral("ide"));
    const xml::Element emitter = inf.firstChild(QStringLiteral("emit"));
    const xml::Element address = emitter.firstChild(QStringLiteral("enderEmit"));
    const xml::Element dest = inf.firstChild(QStringLiteral("dest"));
    const xml::Element total = inf.child(QStringLiteral("total/ICMSTot"));
    const QString tpEmis = text(ide, QStringLiteral("tpEmis"));

    report::Report& r = d->report;
    r.Title = QStringLiteral("DANFCE ") + d->key;
    r.LeftMargin = r.RightMargin = r.TopMargin = r.BottomMargin = kMargin;
    auto* band = new report::Band(&r, report::BandKind::Title);
    Sheet s(band);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Writes one full-width text and moves the cursor by its height. The height is the caller's to
    // choose: text that wraps needs a larger h, or the next line starts too early.
    const auto line = [&](const QString& value, double h = 3.5, double points = 6.5, bool bold = false,
                          Qt::Alignment alignment = Qt::AlignCenter) {
        s.text(0, s.y, kW, h, value, points, bold, alignment);
        s.y += h;
    };
    // Writes a caption on the left and a value at the right edge of the same line: 65% of 74 mm is
    // 48.1 for the caption, leaving 25.9 for the value.
    const auto pair = [&](const QString& caption, const QString& value, bool bold = false) {
        s.text(0, s.y, kW * 0.65, 3.5, caption, 6.5, bold, Qt::AlignLeft | Qt::AlignVCenter);
        s.text(kW * 0.65, s.y, kW * 0.35, 3.5, value, 6.5, bold, right);
        s.y += 3.5;
    };
    // Draws a separator as a box of almost no height, 0.7 mm below the cursor, then moves on 1.5
    // mm so that the next text clears it.
    const auto rule = [&] {
        s.box(0, s.y + 0.7, kW, 0.01);
        s.y += 1.5;
    };

    // Emitter.
    double left = 0;
    // A logo path that is empty or does not name a file is ignored, and the emitter's text then
    // takes the full width. With a logo, the text starts at 16, leaving a 2 mm gap and 58 mm of
    // width.
    if (!logoFile.isEmpty() && QFileInfo(logoFile).isFile()) {
        s.picture(logoFile, 0, 0, 14, 14);
        left = 16;
    }
    // The emitter's three texts use fixed positions instead of the line helper, since they stand
    // beside the logo and do not always begin at the left edge.
    s.text(left, 0, kW - left, 6, text(emitter, QStringLiteral("xNome")), 7.5, true);
    s.text(left, 6, kW - left, 3.5,
           QStringLiteral("CNPJ: %1  IE: %2")
               .arg(cnpjCpf(text(emitter, QStringLiteral("CNPJ")) + text(emitter, QStringLiteral("CPF"))),
                    text(emitter, QStringLiteral("IE"))),
           6);
    s.text(left, 9.5, kW - left, 6.5,
           QStringLiteral("%1, %2 - %3 - %4/%5")
               .arg(text(address, QStringLiteral("xLgr")), text(address, QStringLiteral("nro")),
                    text(address, QStringLiteral("xBairro")), text(address, QStringLiteral("xMun")),
                    text(address, QStringLiteral("UF"))),
           6);
    // The address ends at 9.5 + 6.5 = 16 and the logo at 14, so 16.5 clears both, whether or not
    // there is a logo.
    s.y = 16.5;
    rule();
    line(QStringLiteral("DANFE NFC-e - Documento Auxiliar"), 3.5, 7, true);
    line(QStringLiteral("da Nota Fiscal de Consumidor Eletrônica"), 3.5, 7, true);
    if (text(ide, QStringLiteral("tpAmb")) == QLatin1String("2")) {
        line(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), 3.5, 7, true);
        line(QStringLiteral("SEM VALOR FISCAL"), 3.5, 7, true);
    }
    // The notice needs both conditions: once a contingency note carries its protocol, it prints as
    // authorised, with number and date near the end.
    if (tpEmis == QLatin1String("9") && prot.isNull()) {
        line(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), 3.5, 7, true);
        line(QStringLiteral("Pendente de autorização"), 3.5, 7, true);
    }
    rule();

    // Items: the code and description on one line, quantity, unit, price and value under it.
    // The second title is the longer: it takes the wider share of the line, on one line.
    s.text(0, s.y, kW * 0.45, 3.5, QStringLiteral("CÓDIGO  DESCRIÇÃO"), 5.5, true, Qt::AlignLeft | Qt::AlignVCenter);
    s.text(kW * 0.45, s.y, kW * 0.55, 3.5, QStringLiteral("QTDE UN x VL UNIT = VL TOTAL"), 5.5, true, right);
    s.y += 3.5;
    // Kept in a list because its size is printed again in the totals.
    const QList<xml::Element> items = inf.children(QStringLiteral("det"));
    for (const xml::Element& det : items) {
        const xml::Element prod = det.firstChild(QStringLiteral("prod"));
        // A long description wraps: its line grows by what does not fit.
        const QString description =
            text(prod, QStringLiteral("cProd")) + QStringLiteral("  ") + text(prod, QStringLiteral("xProd"));
        // Integer division estimates the wrapped lines at 50 characters each: a description of 120
        // characters gets 3.5 * (1 + 2) = 10.5 mm, one of 49 gets 3.5.
        line(description, 3.5 * (1 + int(description.size()) / 50), 6.5, false, Qt::AlignLeft | Qt::AlignVCenter);
        // The line total is the vProd of the note, not a product worked out here, so rounding the
        // printed quantity or price does not alter it.
        line(
            QStringLiteral("%1 %2 x %3 = %4")
                .arg(decimal(text(prod, QStringLiteral("qCom")), 3), text(prod, QStringLiteral("uCom")),
                     decimal(text(prod, QStringLiteral("vUnCom")), 2), decimal(text(prod, QStringLiteral("vProd")), 2)),
            3.5, 6.5, false, right);
    }
    rule();

    // Totals and payments.
    const auto money = [&](const QString& tag) { return decimal(text(total, tag), 2); };
    // Counts the det entries, not the units sold: one entry for three units counts as 1.
    pair(QStringLiteral("Qtde. total de itens"), QString::number(items.size()));
    pair(QStringLiteral("Valor total R$"), money(QStringLiteral("vProd")));
    // A missing value converts to 0, so discount and surcharge lines appear only when the note has
    // a positive amount.
    if (text(total, QStringLiteral("vDesc")).toDouble() > 0)
        pair(QStringLiteral("Desconto R$"), money(QStringLiteral("vDesc")));
    if (text(total, QStringLiteral("vOutro")).toDouble() > 0)
        pair(QStringLiteral("Acréscimos R$"), money(QStringLiteral("vOutro")));
    pair(QStringLiteral("Valor a Pagar R$"), money(QStringLiteral("vNF")), true);
    pair(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO R$"), true);
    const xml::Element pag = inf.firstChild(QStringLiteral("pag"));
    // One line for each payment, so a sale split between cash and card shows both.
    for (const xml::Element& detPag : pag.children(QStringLiteral("detPag")))
        pair(paymentName(text(detPag, QStringLiteral("tPag")), text(detPag, QStringLiteral("xPag"))),
             decimal(text(detPag, QStringLiteral("vPag")), 2));
    // Change is printed whenever the tag has text, even if the amount is zero.
    if (!text(pag, QStringLiteral("vTroco")).isEmpty())
        pair(QStringLiteral("Troco R$"), decimal(text(pag, QStringLiteral("vTroco")), 2));
    rule();

    // Consultation by key.
    line(QStringLiteral("Consulte pela Chave de Acesso em"), 3.5, 6.5, true);
    line(text(supl, QStringLiteral("urlChave")), 3.5, 6);
    line(groupedKey(d->key), 3.5, 6);
    rule();

    // Consumer, number and protocol.
    const QString document = text(dest, QStringLiteral("CNPJ")) + text(dest, QStringLiteral("CPF"));
    const QString foreign = text(dest, QStringLiteral("idEstrangeiro"));
    if (document.isEmpty() && foreign.isEmpty())
        line(QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO"), 3.5, 6.5, true);
    else
        line(QStringLiteral("CONSUMIDOR - %1 %2")
                 .arg(document.isEmpty() ? QStringLiteral("Id. Estrangeiro ") + foreign
                                         : (document.size() == 14 ? QStringLiteral("CNPJ ") : QStringLiteral("CPF ")) +
                                               cnpjCpf(document),
                      text(dest, QStringLiteral("xNome"))),
             3.5, 6.5, true);
    line(QStringLiteral("NFC-e nº %1 Série %2 %3")
             .arg(noteNumber(text(ide, QStringLiteral("nNF"))), text(ide, QStringLiteral("serie")),
                  dateTime(text(ide, QStringLiteral("dhEmi")))),
         3.5, 6.5, true);
    if (!prot.isNull()) {
        line(QStringLiteral("Protocolo de autorização: ") + text(prot, QStringLiteral("nProt")));
        line(QStringLiteral("Data de autorização: ") + dateTime(text(prot, QStringLiteral("dhRecbto"))));
    }
    s.y += 1;
    const double side = 34;
    // Centred on the strip: (74 - 34) / 2 = 20 mm on each side. The code does not move the cursor,
    // so its side plus 1 mm is added afterwards.
    s.code(report::BarcodeKind::QRCode, d->qrCode, (kW - side) / 2, s.y, side, side);
    s.y += side + 1;

    const xml::Element adic = inf.firstChild(QStringLiteral("infAdic"));
    if (!text(total, QStringLiteral("vTotTrib")).isEmpty()) {
        line(QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012)"), 3.5, 6);
        line(QStringLiteral("R$ ") + money(QStringLiteral("vTotTrib")), 3.5, 6);
    }
    // Same estimate as for the descriptions, but with 60 characters to a line because the type is
    // smaller: 150 characters get 3.5 * (1 + 2) = 10.5 mm.
    if (const QString remarks = text(adic, QStringLiteral("infCpl")); !remarks.isEmpty())
        line(remarks, 3.5 * (1 + remarks.size() / 60), 6);
    // Has to follow the last drawing, as anything placed later would not be counted in the height.
    band->Height = s.y;
    // The paper is cut to the content: both margins and 1 mm to spare are added, so a receipt that
    // ends at 150 mm gets a sheet of 80 by 157.
    r.SetCustomPaper(kRoll, s.y + 2 * kMargin + 1);
}

// Placed where Data is complete, as the unique_ptr needs that to delete it.
DanfceLayout::~DanfceLayout() = default;

// The key without its prefix and without the grouping used on the receipt.
QString DanfceLayout::accessKey() const {
    return d->key;
}

// Never empty, since the constructor raises for a note that lacks it.
QString DanfceLayout::qrCode() const {
    return d->qrCode;
}

void DanfceLayout::exportPdf(const QString& fileName) const {
    exportReport(d->report, fileName);
}

report::PreparedReport DanfceLayout::prepared() const {
    return d->report.Prepare();
}

void DanfceLayout::print(const QString& printerName) const {
    printReport(d->report, printerName, QStringLiteral("DANFCE"));
}

}  // namespace fiscal
