/*
 * Reads an NF-e's XML and lays it out as a report that can be exported to PDF or printed. The
 * constructor does the whole job: it finds the infNFe element, draws the fixed sections on a Sheet
 * over the title band, queues one row per product, and adds the detail, summary and footer bands.
 * The vertical cursor s.y links the sections, since each starts where the previous one left it, so
 * their order in the code is their order on paper. Products travel through the items pipeline to
 * the detail band, which shares its column widths with the header drawn in the title. Exporting
 * and printing only hand the finished report to the shared sheet helpers.
 */
#include "platform/fiscal/DanfeLayout.h"

#include <vector>

#include <QRegularExpression>

#include "platform/fiscal/DocumentSheet.h"
#include "platform/report/Report.h"
#include "platform/report/SysData.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

using namespace sheet;

namespace {

// Fractions of the page width for the 14 product columns; they add up to 1.00. The header loop and
// detailColumns both read them, so a changed width moves caption and values together. The order
// must match the field names of Data::items, the header captions and the alignment list.
const std::vector<double> kItemWidths = {0.08, 0.25, 0.06, 0.04, 0.04, 0.04, 0.07,
                                         0.08, 0.08, 0.07, 0.06, 0.05, 0.04, 0.04};

// Takes both full timestamps such as dhEmi and plain dates such as dVenc. When localDateTime
// cannot read the text, the first ten characters are tried as an ISO date, so "2024-05-10" gives
// "10/05/2024". Text that fails both ways is returned unchanged, which also keeps an empty value
// empty.
QString date(const QString& iso) {
    const QDateTime dt = localDateTime(iso);
    if (dt.isValid())
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : iso;
}

// Unlike date(), this has no fallback: text without a valid date and time gives an empty string,
// so the field is printed blank.
QString time(const QString& iso) {
    const QDateTime dt = localDateTime(iso);
    return dt.isValid() ? dt.toString(QStringLiteral("HH:mm:ss")) : QString();
}

// A code outside the table is returned as it came, so the field still shows what the note says,
// and an empty code stays empty.
QString freightName(const QString& code) {
    static const QMap<QString, QString> names{
        {QStringLiteral("0"), QStringLiteral("0-Emitente")},     {QStringLiteral("1"), QStringLiteral("1-Dest/Rem")},
        {QStringLiteral("2"), QStringLiteral("2-Terceiros")},    {QStringLiteral("3"), QStringLiteral("3-Próprio Rem")},
        {QStringLiteral("4"), QStringLiteral("4-Próprio Dest")}, {QStringLiteral("9"), QStringLiteral("9-Sem Frete")}};
    return names.value(code, code);
}

// "123456" as "000.123.456".
QString danfeNoteNumber(const QString& n) {
    // Pads on the left to nine digits, one for each # of the mask: "123456" becomes "000123456"
    // first. rightJustified does not cut, so a longer number keeps its digits here.
    const QString digits = n.rightJustified(9, QLatin1Char('0'));
    return masked(digits, QStringLiteral("###.###.###"));
}

// A row of fields: captions, values and widths (fractions of the page) side by side.
void fields(Sheet& s, const QStringList& captions, const QStringList& values, const std::vector<double>& widths,
            double points = 7) {
    // Stops at the shorter of captions and widths, while a missing value prints as an empty field.
    // Widths should add up to 1 for the row to fill the page: {0.55, 0.45} puts the second field
    // at 0.55 of kWidth.
    double x = 0;
    for (int i = 0; i < captions.size() && i < int(widths.size()); ++i) {
        const double w = widths[std::size_t(i)] * Sheet::kWidth;
        s.field(x, s.y, w, 8, captions.at(i), values.value(i), points);
        x += w;
    }
    // The row is 8 high, so the cursor moves by the same amount; callers can stack rows without
    // touching s.y.
    s.y += 8;
}

}  // namespace

// What must live as long as the layout. The report keeps the address of items as its data
// pipeline, so the two belong in one heap object that is never copied or moved. The names in items
// set the column order, and each row appended by the constructor has to list its 14 values in that
// order.
struct DanfeLayout::Data {
    report::Report report;
    QString key;
    RowsPipeline items{
        QStringLiteral("Produtos"),
        {QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), QStringLiteral("NCM"), QStringLiteral("CST"),
         QStringLiteral("CFOP"), QStringLiteral("UN"), QStringLiteral("QUANT"), QStringLiteral("VUNIT"),
         QStringLiteral("VTOTAL"), QStringLiteral("BCICMS"), QStringLiteral("VICMS"), QStringLiteral("VIPI"),
         QStringLiteral("PICMS"), QStringLiteral("PIPI")}};
};

// Builds the complete report, so a constructed object is ready to export or print. Raises an
// Exception with a Portuguese message when the text is not XML or holds no infNFe. Other absent
// groups do not raise; their fields are simply read from null elements.
DanfeLayout::DanfeLayout(const QString& xml, const QString& logoFile) : d(std::make_unique<Data>()) {
    xml::Document doc;
    try {
        doc = xml::Document::fromString(xml.trimmed());
    } catch (const xml::EXmlError&) {
        throw Exception(QStringLiteral("DANFE: o XML da NF-e não pôde ser lido"));
    }
    const xml::Element root = doc.root();
    // A bare note is its own root; otherwise the first NFe child is taken, which serves both a
    // distribution document and a batch.
    const xml::Element nfe = root.name() == QLatin1String("NFe") ? root : root.firstChild(QStringLiteral("NFe"));
    const xml::Element inf = nfe.firstChild(QStringLiteral("infNFe"));
    if (inf.isNull())
        throw Exception(QStringLiteral("DANFE: o XML informado não é uma NF-e (infNFe ausente)"));
    // Looked up from the root, because the protocol is a sibling of NFe and not part of it. It is
    // null for a bare note, and the protocol text and the EPEC remark below depend on that.
    const xml::Element prot = root.child(QStringLiteral("protNFe/infProt"));
    // The Id attribute is the access key with the prefix "NFe"; skipping three characters leaves
    // the 44 digits that go into the title, the bar code and accessKey().
    const QString key = inf.attribute(QStringLiteral("Id")).mid(3);
    d->key = key;
    const xml::Element ide = inf.firstChild(QStringLiteral("ide"));
    const xml::Element emitter = inf.firstChild(QStringLiteral("emit"));
    const xml::Element dest = inf.firstChild(QStringLiteral("dest"));
    const xml::Element destAddress = dest.firstChild(QStringLiteral("enderDest"));
    const xml::Element total = inf.child(QStringLiteral("total/ICMSTot"));
    const xml::Element transp = inf.firstChild(QStringLiteral("transp"));
    const QString number = danfeNoteNumber(text(ide, QStringLiteral("nNF")));
    const QString series = text(ide, QStringLiteral("serie"));

    report::Report& r = d->report;
    r.Title = QStringLiteral("DANFE ") + key;
    // Positions below are measured against Sheet::kWidth and not derived from these margins, so
    // changing a margin alone does not rearrange the page.
    r.LeftMargin = r.RightMargin = r.TopMargin = r.BottomMargin = 8;
    const double W = Sheet::kWidth;

    auto* title = new report::Band(&r, report::BandKind::Title);
    Sheet s(title);

    // Receipt stub.
    const double stub = W - 40;
    s.box(0, 0, stub, 8);
    // The multi-argument arg() replaces the markers in a single pass, so a company name that
    // happens to contain "%2" is printed literally and does not swallow the next value.
    s.text(1, 0.3, stub - 2, 7.4,
           QStringLiteral("RECEBEMOS DE %1 OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO "
                          "LADO. EMISSÃO: %2  VALOR TOTAL: R$ %3  DESTINATÁRIO: %4")
               .arg(text(emitter, QStringLiteral("xNome")), date(text(ide, QStringLiteral("dhEmi"))),
                    decimal(text(total, QStringLiteral("vNF")), 2), text(dest, QStringLiteral("xNome"))),
           5.5);
    s.field(0, 8, 40, 8, QStringLiteral("DATA DE RECEBIMENTO"), QString());
    s.field(40, 8, stub - 40, 8, QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), QString());
    s.box(stub, 0, 40, 16);
    s.text(stub, 1, 40, 5, QStringLiteral("NF-e"), 10, true, Qt::AlignCenter);
    s.text(stub, 6, 40, 4.5, QStringLiteral("Nº ") + number, 8, true, Qt::AlignCenter);
    s.text(stub, 10.5, 40, 4.5, QStringLiteral("SÉRIE ") + series, 8, true, Qt::AlignCenter);
    // The stub ends at 16; the remaining 3 units are the gap between it and the note proper.
    s.y = 19;

    // Emitter, DANFE box and access key.
    const double top = s.y;
    // Three blocks share this 36-unit band: the emitter from 0 to 80, the DANFE box from 80 to 114
    // and the key from 114 to the right edge. The helpers draw at absolute positions, so s.y is
    // moved past them by hand afterwards.
    emitterBlock(s, 0, top, 80, 36, emitter, logoFile, QString());
    s.box(80, top, 34, 36);
    s.text(80, top + 1, 34, 6, QStringLiteral("DANFE"), 12, true, Qt::AlignCenter);
    s.text(81, top + 7, 32, 7, QStringLiteral("Documento Auxiliar da Nota Fiscal Eletrônica"), 6, false,
           Qt::AlignCenter);
    s.text(82, top + 14.5, 20, 3.5, QStringLiteral("0 - ENTRADA"), 6);
    s.text(82, top + 18, 20, 3.5, QStringLiteral("1 - SAÍDA"), 6);
    s.box(104, top + 15, 7, 6);
    s.text(104, top + 15, 7, 6, text(ide, QStringLiteral("tpNF")), 10, true, Qt::AlignCenter);
    s.text(81, top + 23, 32, 4, QStringLiteral("Nº ") + number, 8, true, Qt::AlignCenter);
    s.text(81, top + 27, 32, 4, QStringLiteral("SÉRIE ") + series, 8, true, Qt::AlignCenter);
    // The number of pages is unknown while the constructor runs, so the sheet number is a SysData
    // object resolved by the report and not fixed text like its neighbours.
    auto* sheetNumber = new report::SysData(title);
    sheetNumber->Kind = report::SysDataKind::PageNofM;
    sheetNumber->Text = QStringLiteral("FOLHA ");
    sheetNumber->DisplayFormat = QStringLiteral("%1/%2");
    sheetNumber->Left = 81;
    sheetNumber->Top = top + 31;
    sheetNumber->Width = 32;
    sheetNumber->Height = 4;
    sheetNumber->Font = Sheet::font(7, false);
    sheetNumber->Alignment = Qt::AlignCenter;
    // The key block's 25 and the consultation field's 11 make up the 36 of the two boxes on the
    // left; change one and the other has to follow.
    accessKeyBlock(s, 114, top, W - 114, 25, key);
    s.field(114, top + 25, W - 114, 11, QStringLiteral("CONSULTA DE AUTENTICIDADE"),
            QStringLiteral("Consulta de autenticidade no portal nacional da NF-e www.nfe.fazenda.gov.br/portal ou no "
                           "site da Sefaz Autorizadora"),
            6, false);
    s.y = top + 36;

    QString protocol;
    const QString tpEmis = text(ide, QStringLiteral("tpEmis"));
    // A protocol is tested first, so a note issued in contingency shows its number and receipt
    // time once it carries one. Only without it does tpEmis choose the wording: 4 for EPEC, 2 or 5
    // for the other contingency text, and the plain "sem autorização" for the rest.
    if (!prot.isNull())
        protocol = text(prot, QStringLiteral("nProt")) + QStringLiteral(" - ") +
                   dateTime(text(prot, QStringLiteral("dhRecbto")));
    else if (tpEmis == QLatin1String("4"))
        protocol = QStringLiteral("EMITIDA EM CONTINGÊNCIA EPEC - pendente de autorização");
    else if (tpEmis == QLatin1String("2") || tpEmis == QLatin1String("5"))
        protocol = QStringLiteral("EMITIDA EM CONTINGÊNCIA - pendente de autorização");
    else
        protocol = QStringLiteral("NF-e sem autorização de uso");
    fields(s, {QStringLiteral("NATUREZA DA OPERAÇÃO"), QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO")},
           {text(ide, QStringLiteral("natOp")), protocol}, {0.55, 0.45});
    // A note identifies a party by CNPJ or by CPF, never both, so joining the two texts yields
    // whichever is present. The recipient and carrier rows use the same device.
    fields(s,
           {QStringLiteral("INSCRIÇÃO ESTADUAL"), QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIBUTÁRIO"),
            QStringLiteral("CNPJ / CPF")},
           {text(emitter, QStringLiteral("IE")), text(emitter, QStringLiteral("IEST")),
            cnpjCpf(text(emitter, QStringLiteral("CNPJ")) + text(emitter, QStringLiteral("CPF")))},
           {0.33, 0.34, 0.33});
    // Takes up height only for a test note; the sections below follow s.y and move down by
    // themselves.
    homologationBanner(s, ide);

    // Recipient.
    s.title(QStringLiteral("DESTINATÁRIO / REMETENTE"));
    // One timestamp feeds both the exit date and the exit time two rows below; when the note
    // leaves it out, both fields stay blank.
    const QString exit = text(ide, QStringLiteral("dhSaiEnt"));
    fields(s, {QStringLiteral("NOME / RAZÃO SOCIAL"), QStringLiteral("CNPJ / CPF"), QStringLiteral("DATA DA EMISSÃO")},
           {text(dest, QStringLiteral("xNome")),
            cnpjCpf(text(dest, QStringLiteral("CNPJ")) + text(dest, QStringLiteral("CPF")) +
                    text(dest, QStringLiteral("idEstrangeiro"))),
            date(text(ide, QStringLiteral("dhEmi")))},
           {0.55, 0.25, 0.2});
    fields(s,
           {QStringLiteral("ENDEREÇO"), QStringLiteral("BAIRRO / DISTRITO"), QStringLiteral("CEP"),
            QStringLiteral("DATA DA SAÍDA/ENTRADA")},
           {joined({text(destAddress, QStringLiteral("xLgr")), text(destAddress, QStringLiteral("nro")),
                    text(destAddress, QStringLiteral("xCpl"))},
                   QStringLiteral(", ")),
            text(destAddress, QStringLiteral("xBairro")),
            masked(text(destAddress, QStringLiteral("CEP")), QStringLiteral("#####-###")), date(exit)},
           {0.45, 0.2, 0.15, 0.2});
    fields(s,
           {QStringLiteral("MUNICÍPIO"), QStringLiteral("FONE / FAX"), QStringLiteral("UF"),
            QStringLiteral("INSCRIÇÃO ESTADUAL"), QStringLiteral("HORA DA SAÍDA")},
           {text(destAddress, QStringLiteral("xMun")), text(destAddress, QStringLiteral("fone")),
            text(destAddress, QStringLiteral("UF")), text(dest, QStringLiteral("IE")), time(exit)},
           {0.35, 0.15, 0.05, 0.25, 0.2});

    // Bills.
    const xml::Element cobr = inf.firstChild(QStringLiteral("cobr"));
    // Without a cobr group the section is left out altogether, title included, and the tax totals
    // move up.
    if (!cobr.isNull()) {
        s.title(QStringLiteral("FATURA / DUPLICATAS"));
        const xml::Element fat = cobr.firstChild(QStringLiteral("fat"));
        if (!fat.isNull()) {
            s.text(
                1, s.y, W - 2, 4,
                QStringLiteral("Fatura %1   Valor original: R$ %2   Desconto: R$ %3   Valor líquido: R$ %4")
                    .arg(text(fat, QStringLiteral("nFat")), decimal(text(fat, QStringLiteral("vOrig")), 2),
                         decimal(text(fat, QStringLiteral("vDesc")), 2), decimal(text(fat, QStringLiteral("vLiq")), 2)),
                6.5);
            s.y += 4;
        }
        const QList<xml::Element> bills = cobr.children(QStringLiteral("dup"));
        const double bw = W / 4;
        // Four bills to a row, i % 4 giving the column. The cursor moves only after the fourth box
        // or the last bill: with six bills it advances at i = 3 and i = 5, two rows of 5 units,
        // and a last row that is exactly full is not counted twice.
        for (int i = 0; i < bills.size(); ++i) {
            const xml::Element& b = bills.at(i);
            s.box((i % 4) * bw, s.y, bw, 5);
            s.text((i % 4) * bw + 1, s.y, bw - 2, 5,
                   QStringLiteral("%1 - Venc. %2 - R$ %3")
                       .arg(text(b, QStringLiteral("nDup")), date(text(b, QStringLiteral("dVenc"))),
                            decimal(text(b, QStringLiteral("vDup")), 2)),
                   6.5);
            if (i % 4 == 3 || i + 1 == bills.size())
                s.y += 5;
        }
    }

    // Tax totals.
    s.title(QStringLiteral("CÁLCULO DO IMPOSTO"));
    const auto money = [&](const QString& tag) { return decimal(text(total, tag), 2); };
    fields(s,
           {QStringLiteral("BASE DE CÁLC. DO ICMS"), QStringLiteral("VALOR DO ICMS"),
            QStringLiteral("BASE DE CÁLC. ICMS S.T."), QStringLiteral("VALOR DO ICMS SUBST."),
            QStringLiteral("VALOR TOTAL DOS PRODUTOS")},
           {money(QStringLiteral("vBC")), money(QStringLiteral("vICMS")), money(QStringLiteral("vBCST")),
            money(QStringLiteral("vST")), money(QStringLiteral("vProd"))},
           {0.2, 0.2, 0.2, 0.2, 0.2});
    fields(s,
           {QStringLiteral("VALOR DO FRETE"), QStringLiteral("VALOR DO SEGURO"), QStringLiteral("DESCONTO"),
            QStringLiteral("OUTRAS DESPESAS"), QStringLiteral("VALOR TOTAL DO IPI"),
            QStringLiteral("VALOR TOTAL DA NOTA")},
           {money(QStringLiteral("vFrete")), money(QStringLiteral("vSeg")), money(QStringLiteral("vDesc")),
            money(QStringLiteral("vOutro")), money(QStringLiteral("vIPI")), money(QStringLiteral("vNF"))},
           {0.16, 0.16, 0.16, 0.17, 0.17, 0.18});

    // Carrier and volumes.
    s.title(QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    const xml::Element carrier = transp.firstChild(QStringLiteral("transporta"));
    const xml::Element vehicle = transp.firstChild(QStringLiteral("veicTransp"));
    fields(s,
           {QStringLiteral("RAZÃO SOCIAL"), QStringLiteral("FRETE POR CONTA"), QStringLiteral("CÓDIGO ANTT"),
            QStringLiteral("PLACA DO VEÍCULO"), QStringLiteral("UF"), QStringLiteral("CNPJ / CPF")},
           {text(carrier, QStringLiteral("xNome")), freightName(text(transp, QStringLiteral("modFrete"))),
            text(vehicle, QStringLiteral("RNTC")), text(vehicle, QStringLiteral("placa")),
            text(vehicle, QStringLiteral("UF")),
            cnpjCpf(text(carrier, QStringLiteral("CNPJ")) + text(carrier, QStringLiteral("CPF")))},
           {0.34, 0.16, 0.1, 0.12, 0.05, 0.23});
    // The first two widths add up to 0.72, as do the first four of the row above (0.34 + 0.16 +
    // 0.1 + 0.12), so the UF and the final field line up vertically in both rows.
    fields(s,
           {QStringLiteral("ENDEREÇO"), QStringLiteral("MUNICÍPIO"), QStringLiteral("UF"),
            QStringLiteral("INSCRIÇÃO ESTADUAL")},
           {text(carrier, QStringLiteral("xEnder")), text(carrier, QStringLiteral("xMun")),
            text(carrier, QStringLiteral("UF")), text(carrier, QStringLiteral("IE"))},
           {0.44, 0.28, 0.05, 0.23});
    const xml::Element volume = transp.firstChild(QStringLiteral("vol"));
    fields(s,
           {QStringLiteral("QUANTIDADE"), QStringLiteral("ESPÉCIE"), QStringLiteral("MARCA"),
            QStringLiteral("NUMERAÇÃO"), QStringLiteral("PESO BRUTO"), QStringLiteral("PESO LÍQUIDO")},
           {text(volume, QStringLiteral("qVol")), text(volume, QStringLiteral("esp")),
            text(volume, QStringLiteral("marca")), text(volume, QStringLiteral("nVol")),
            decimal(text(volume, QStringLiteral("pesoB")), 3), decimal(text(volume, QStringLiteral("pesoL")), 3)},
           {0.16, 0.2, 0.2, 0.14, 0.15, 0.15});

    // Products: the header here, one detail line per item across pages.
    s.title(QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"));
    s.box(0, s.y, W, 4);
    double x = 0;
    const QStringList headers = {QStringLiteral("CÓDIGO"),  QStringLiteral("DESCRIÇÃO"), QStringLiteral("NCM/SH"),
                                 QStringLiteral("O/CST"),   QStringLiteral("CFOP"),      QStringLiteral("UN"),
                                 QStringLiteral("QUANT."),  QStringLiteral("V. UNIT."),  QStringLiteral("V. TOTAL"),
                                 QStringLiteral("BC ICMS"), QStringLiteral("V. ICMS"),   QStringLiteral("V. IPI"),
                                 QStringLiteral("%ICMS"),   QStringLiteral("%IPI")};
    // Indexes kItemWidths without a bounds check, so there must not be more captions than widths.
    // Widths are applied exactly as detailColumns applies them, which keeps captions above their
    // values.
    for (int i = 0; i < headers.size(); ++i) {
        const double w = kItemWidths[std::size_t(i)] * W;
        s.text(x + 0.5, s.y, w - 1, 4, headers.at(i), 5, true);
        x += w;
    }
    s.y += 4;
    // The height is known only now, because the banner and the bills vary. Anything added to the
    // title band has to be drawn before this line to be counted.
    title->Height = s.y;

    for (const xml::Element& det : inf.children(QStringLiteral("det"))) {
        const xml::Element prod = det.firstChild(QStringLiteral("prod"));
        // The child of ICMS is named after its tax situation (ICMS00, ICMSSN102 and so on), so it
        // is taken by position and not by name.
        const xml::Element icms = det.child(QStringLiteral("imposto/ICMS")).firstChild();
        // IPITrib exists only for items where IPI is taxed; for the others the element is null and
        // the IPI columns have no source value.
        const xml::Element ipi = det.child(QStringLiteral("imposto/IPI/IPITrib"));
        // Values follow the field order of Data::items. The fourth joins the origin with CST or
        // CSOSN, of which a group holds one: "0" and "00" give "000", "0" and "102" give "0102".
        d->items.rows << QStringList{text(prod, QStringLiteral("cProd")),
                                     text(prod, QStringLiteral("xProd")),
                                     text(prod, QStringLiteral("NCM")),
                                     text(icms, QStringLiteral("orig")) + text(icms, QStringLiteral("CST")) +
                                         text(icms, QStringLiteral("CSOSN")),
                                     text(prod, QStringLiteral("CFOP")),
                                     text(prod, QStringLiteral("uCom")),
                                     decimal(text(prod, QStringLiteral("qCom")), 4),
                                     decimal(text(prod, QStringLiteral("vUnCom")), 4),
                                     decimal(text(prod, QStringLiteral("vProd")), 2),
                                     decimal(text(icms, QStringLiteral("vBC")), 2),
                                     decimal(text(icms, QStringLiteral("vICMS")), 2),
                                     decimal(text(ipi, QStringLiteral("vIPI")), 2),
                                     decimal(text(icms, QStringLiteral("pICMS")), 2),
                                     decimal(text(ipi, QStringLiteral("pIPI")), 2)};
    }
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // The first six columns are codes and text, aligned left; the eight quantities, amounts and
    // rates are aligned right so that their decimals line up.
    detailColumns(r, d->items, kItemWidths, 5.5,
                  {left, left, left, left, left, left, right, right, right, right, right, right, right, right});

    // Additional information: the emitter's with the observation fields, and the tax office's.
    auto* summary = new report::Band(&r, report::BandKind::Summary);
    // A second Sheet with its own cursor: positions here count from the top of the summary band,
    // not from the end of the title.
    Sheet end(summary);
    end.title(QStringLiteral("DADOS ADICIONAIS"));
    const xml::Element adic = inf.firstChild(QStringLiteral("infAdic"));
    // infCpl may be blank; joined() drops it later, so the remarks do not start with an empty
    // line.
    QStringList remarks{text(adic, QStringLiteral("infCpl"))};
    for (const xml::Element& o : adic.children(QStringLiteral("obsCont")))
        remarks << o.attribute(QStringLiteral("xCampo")) + QStringLiteral(": ") + text(o, QStringLiteral("xTexto"));
    // The same test that puts the pending EPEC text in the protocol field, so the two statements
    // appear together or not at all.
    if (tpEmis == QLatin1String("4") && prot.isNull())
        remarks << QStringLiteral("DANFE impresso em contingência - EPEC regularmente recebida pela Receita Federal");
    end.box(0, end.y, W * 0.65, 28);
    end.text(1, end.y + 0.3, 60, 3, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), 5.5, false,
             Qt::AlignLeft | Qt::AlignTop);
    // Starts 3.5 below the box top, under the caption, and is 24 high, ending at 27.5 inside the
    // box of 28. The tax office's text beside it uses the same figures.
    end.text(1, end.y + 3.5, W * 0.65 - 2, 24, joined(remarks, QStringLiteral("\n")), 6.5, false,
             Qt::AlignLeft | Qt::AlignTop);
    end.box(W * 0.65, end.y, W * 0.35, 28);
    end.text(W * 0.65 + 1, end.y + 0.3, 60, 3, QStringLiteral("RESERVADO AO FISCO"), 5.5, false,
             Qt::AlignLeft | Qt::AlignTop);
    end.text(W * 0.65 + 1, end.y + 3.5, W * 0.35 - 2, 24, text(adic, QStringLiteral("infAdFisco")), 6.5, false,
             Qt::AlignLeft | Qt::AlignTop);
    // The two boxes stand side by side and leave end.y at their top, so their 28 is added here.
    summary->Height = end.y + 28;

    pageFooter(r);
}

// Defined here because unique_ptr needs the complete Data to delete it, and the header only
// declares that type.
DanfeLayout::~DanfeLayout() = default;

QString DanfeLayout::accessKey() const {
    return d->key;
}

// Const although the report is prepared again on each call: the constness of the layout does not
// extend through the unique_ptr to Data.
void DanfeLayout::exportPdf(const QString& fileName) const {
    exportReport(d->report, fileName);
}

// The last argument only completes the message raised when no default printer is set; the print
// job is named after the report's Title.
void DanfeLayout::print(const QString& printerName) const {
    printReport(d->report, printerName, QStringLiteral("DANFE"));
}

}  // namespace fiscal
