#include "platform/fiscal/NfeXmlWriter.h"

#include <optional>

#include <QRegularExpression>

#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/Tx2Document.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

namespace {

const QString kNfeXmlNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The fields of one TX2 group instance, looked up by their whole id or by tag and item code.
class Fields {
public:
    explicit Fields(const Tx2Group& group) : group_(group) {}

    // By the whole id ("serie_B07"), without regard to case.
    std::optional<QString> id(const QString& id) const {
        if (const Tx2Field* f = group_.field(id))
            return f->value;
        return std::nullopt;
    }
    // By tag, among the ids whose item code (after the last "_") matches code.
    std::optional<QString> tag(const QString& tag, const QRegularExpression& code) const {
        for (const Tx2Field& f : group_.fields) {
            const int sep = f.id.lastIndexOf(QLatin1Char('_'));
            const QString t = sep < 0 ? f.id : f.id.left(sep);
            if (t.compare(tag, Qt::CaseInsensitive) != 0)
                continue;
            if (code.pattern().isEmpty() || (sep >= 0 && code.match(f.id.mid(sep + 1)).hasMatch()))
                return f.value;
        }
        return std::nullopt;
    }
    std::optional<QString> tag(const QString& t) const { return tag(t, QRegularExpression()); }
    QString text(const QString& i) const { return id(i).value_or(QString()); }

private:
    const Tx2Group& group_;
};

using Pair = std::pair<const char*, const char*>;  // element, field id

void put(xml::Element parent, const QString& tag, const std::optional<QString>& value) {
    if (value)
        parent.appendTextElement(tag, *value);
}

// Appends the fields present, in the order given.
void putIds(xml::Element parent, const Fields& f, std::initializer_list<Pair> pairs) {
    for (const auto& [tag, id] : pairs)
        put(parent, QLatin1String(tag), f.id(QLatin1String(id)));
}

bool anyId(const Fields& f, std::initializer_list<Pair> pairs) {
    for (const auto& [tag, id] : pairs)
        if (f.id(QLatin1String(id)))
            return true;
    return false;
}

// Appends the tags present among those whose item code matches, in the order given.
void putTags(xml::Element parent, const Fields& f, const QStringList& tags, const QRegularExpression& code) {
    for (const QString& t : tags)
        put(parent, t, f.tag(t, code));
}

QList<const Tx2Group*> groups(const Tx2Group& parent, const char* name) {
    QList<const Tx2Group*> out;
    for (const Tx2Group& g : parent.children)
        if (g.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            out << &g;
    return out;
}

[[noreturn]] void refuse(const QString& note, const QString& what) {
    throw EConvertError(QStringLiteral("NF-e %1: %2").arg(note, what));
}

const QStringList kKnownGroups{
    QStringLiteral("ITEM"),      QStringLiteral("COBRANCA"), QStringLiteral("OBSCONT"), QStringLiteral("AUTXML"),
    QStringLiteral("Nref"),      QStringLiteral("YA"),       QStringLiteral("YB"),      QStringLiteral("DI"),
    QStringLiteral("ADI"),       QStringLiteral("I05G"),     QStringLiteral("I80"),     QStringLiteral("detExport"),
    QStringLiteral("ExportInd"), QStringLiteral("LA18"),
};

void checkGroups(const Tx2Group& group, const QString& note) {
    for (const Tx2Group& g : group.children) {
        if (!kKnownGroups.contains(g.name, Qt::CaseInsensitive))
            refuse(note, QStringLiteral("grupo \"%1\" desconhecido (linha %2)").arg(g.name).arg(g.line));
        checkGroups(g, note);
    }
}

// The ICMS group of an item by its CST or CSOSN, with its children in schema order.
struct IcmsGroup {
    const char* name;
    QStringList codes;
    QStringList children;
};

const QList<IcmsGroup>& icmsGroups() {
    static const QList<IcmsGroup> groups{
        {"ICMS00", {"00"}, {"orig", "CST", "modBC", "vBC", "pICMS", "vICMS", "pFCP", "vFCP"}},
        {"ICMS02", {"02"}, {"orig", "CST", "qBCMono", "adRemICMS", "vICMSMono"}},
        {"ICMS10", {"10"}, {"orig",    "CST",      "modBC",   "vBC",    "pICMS",        "vICMS",       "vBCFCP",
                            "pFCP",    "vFCP",     "modBCST", "pMVAST", "pRedBCST",     "vBCST",       "pICMSST",
                            "vICMSST", "vBCFCPST", "pFCPST",  "vFCPST", "vICMSSTDeson", "motDesICMSST"}},
        {"ICMS15",
         {"15"},
         {"orig", "CST", "qBCMono", "adRemICMS", "vICMSMono", "qBCMonoReten", "adRemICMSReten", "vICMSMonoReten",
          "pRedAdRem", "motRedAdRem"}},
        {"ICMS20",
         {"20"},
         {"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS", "vBCFCP", "pFCP", "vFCP", "vICMSDeson",
          "motDesICMS", "indDeduzDeson"}},
        {"ICMS30",
         {"30"},
         {"orig", "CST", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST",
          "vICMSDeson", "motDesICMS", "indDeduzDeson"}},
        {"ICMS40", {"40", "41", "50"}, {"orig", "CST", "vICMSDeson", "motDesICMS", "indDeduzDeson"}},
        {"ICMS51",
         {"51"},
         {"orig", "CST", "modBC", "pRedBC", "cBenefRBC", "vBC", "pICMS", "vICMSOp", "pDif", "vICMSDif", "vICMS",
          "vBCFCP", "pFCP", "vFCP", "pFCPDif", "vFCPDif", "vFCPEfet"}},
        {"ICMS53",
         {"53"},
         {"orig", "CST", "qBCMono", "adRemICMS", "vICMSMonoOp", "pDif", "vICMSMonoDif", "vICMSMono", "qBCMonoDif",
          "adRemICMSDif"}},
        {"ICMS60",
         {"60"},
         {"orig", "CST", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet", "vFCPSTRet",
          "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}},
        {"ICMS61", {"61"}, {"orig", "CST", "qBCMonoRet", "adRemICMSRet", "vICMSMonoRet"}},
        {"ICMS70", {"70"}, {"orig",     "CST",        "modBC",      "pRedBC",        "vBC",          "pICMS",
                            "vICMS",    "vBCFCP",     "pFCP",       "vFCP",          "modBCST",      "pMVAST",
                            "pRedBCST", "vBCST",      "pICMSST",    "vICMSST",       "vBCFCPST",     "pFCPST",
                            "vFCPST",   "vICMSDeson", "motDesICMS", "indDeduzDeson", "vICMSSTDeson", "motDesICMSST"}},
        {"ICMS90", {"90"}, {"orig",        "CST",      "modBC",      "vBC",        "pRedBC",        "cBenefRBC",
                            "pICMS",       "vICMSOp",  "pDif",       "vICMSDif",   "vICMS",         "vBCFCP",
                            "pFCP",        "vFCP",     "pFCPDif",    "vFCPDif",    "vFCPEfet",      "modBCST",
                            "pMVAST",      "pRedBCST", "vBCST",      "pICMSST",    "vICMSST",       "vBCFCPST",
                            "pFCPST",      "vFCPST",   "vICMSDeson", "motDesICMS", "indDeduzDeson", "vICMSSTDeson",
                            "motDesICMSST"}},
        {"ICMSSN101", {"101"}, {"orig", "CSOSN", "pCredSN", "vCredICMSSN"}},
        {"ICMSSN102", {"102", "103", "300", "400"}, {"orig", "CSOSN"}},
        {"ICMSSN201",
         {"201"},
         {"orig", "CSOSN", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST",
          "vFCPST", "pCredSN", "vCredICMSSN"}},
        {"ICMSSN202",
         {"202", "203"},
         {"orig", "CSOSN", "modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST", "vBCFCPST", "pFCPST",
          "vFCPST"}},
        {"ICMSSN500",
         {"500"},
         {"orig", "CSOSN", "vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet", "vBCFCPSTRet", "pFCPSTRet", "vFCPSTRet",
          "pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"}},
        {"ICMSSN900",
         {"900"},
         {"orig", "CSOSN", "modBC", "vBC", "pRedBC", "pICMS", "vICMS", "modBCST", "pMVAST", "pRedBCST", "vBCST",
          "pICMSST", "vICMSST", "vBCFCPST", "pFCPST", "vFCPST", "pCredSN", "vCredICMSSN"}},
    };
    return groups;
}

void writeIcms(xml::Element& imposto, const Fields& f, const QString& note, const QString& item) {
    static const QRegularExpression code(QStringLiteral("^[Nn]\\d"));
    const std::optional<QString> csosn = f.tag(QStringLiteral("CSOSN"), code);
    const std::optional<QString> cst = f.tag(QStringLiteral("CST"), code);
    if (!csosn && !cst)
        return;
    // The CST of layout 4 may carry the origin in front of it ("000", "151").
    QString situation = csosn ? *csosn : *cst;
    if (!csosn && situation.size() == 3)
        situation = situation.right(2);
    for (const IcmsGroup& g : icmsGroups()) {
        if (!g.codes.contains(situation))
            continue;
        xml::Element icms = imposto.appendElement(QStringLiteral("ICMS")).appendElement(QLatin1String(g.name));
        for (const QString& t : g.children) {
            if (t == QLatin1String("CST"))
                icms.appendTextElement(t, situation);
            else
                put(icms, t, f.tag(t, code));
        }
        return;
    }
    refuse(note, QStringLiteral("item %1: situação tributária do ICMS \"%2\" desconhecida").arg(item, situation));
}

// PIS or COFINS by its CST: Aliq (01, 02), Qtde (03), NT (04 to 09), Outr (the others).
void writeContribution(xml::Element& imposto, const Fields& f, const QString& name, const QString& letter) {
    const QRegularExpression code(QStringLiteral("^") + letter + QStringLiteral("\\d"),
                                  QRegularExpression::CaseInsensitiveOption);
    const std::optional<QString> cst = f.tag(QStringLiteral("CST"), code);
    if (!cst)
        return;
    const QString rate = QStringLiteral("p") + name;
    const QString value = QStringLiteral("v") + name;
    xml::Element group = imposto.appendElement(name);
    const int c = cst->toInt();
    QStringList children;
    QString kind;
    if (c == 1 || c == 2) {
        kind = QStringLiteral("Aliq");
        children = {QStringLiteral("vBC"), rate, value};
    } else if (c == 3) {
        kind = QStringLiteral("Qtde");
        children = {QStringLiteral("qBCProd"), QStringLiteral("vAliqProd"), value};
    } else if (c >= 4 && c <= 9) {
        kind = QStringLiteral("NT");
    } else {
        kind = QStringLiteral("Outr");
        children = f.tag(QStringLiteral("qBCProd"), code) && !f.tag(QStringLiteral("vBC"), code)
                       ? QStringList{QStringLiteral("qBCProd"), QStringLiteral("vAliqProd"), value}
                       : QStringList{QStringLiteral("vBC"), rate, value};
    }
    xml::Element inner = group.appendElement(name + kind);
    inner.appendTextElement(QStringLiteral("CST"), *cst);
    putTags(inner, f, children, code);
}

void writeIpi(xml::Element& imposto, const Fields& f) {
    static const QRegularExpression code(QStringLiteral("^[Oo]\\d"));
    const std::optional<QString> cst = f.tag(QStringLiteral("CST"), code);
    if (!cst)
        return;
    xml::Element ipi = imposto.appendElement(QStringLiteral("IPI"));
    putTags(ipi, f, {QStringLiteral("CNPJProd"), QStringLiteral("cSelo"), QStringLiteral("qSelo")}, code);
    ipi.appendTextElement(QStringLiteral("cEnq"), f.tag(QStringLiteral("cEnq"), code).value_or(QStringLiteral("999")));
    const QStringList taxed{QStringLiteral("00"), QStringLiteral("49"), QStringLiteral("50"), QStringLiteral("99")};
    if (taxed.contains(*cst)) {
        xml::Element trib = ipi.appendElement(QStringLiteral("IPITrib"));
        trib.appendTextElement(QStringLiteral("CST"), *cst);
        putTags(trib, f,
                {QStringLiteral("vBC"), QStringLiteral("pIPI"), QStringLiteral("qUnid"), QStringLiteral("vUnid"),
                 QStringLiteral("vIPI")},
                code);
    } else {
        ipi.appendElement(QStringLiteral("IPINT")).appendTextElement(QStringLiteral("CST"), *cst);
    }
}

void writeItem(xml::Element& inf, const Tx2Group& item, const QString& note) {
    const Fields f(item);
    const QString number = f.text(QStringLiteral("nItem_H02"));
    xml::Element det = inf.appendElement(QStringLiteral("det"));
    det.setAttribute(QStringLiteral("nItem"), number);
    static const QRegularExpression prodCode(QStringLiteral("^I\\d"), QRegularExpression::CaseInsensitiveOption);
    xml::Element prod = det.appendElement(QStringLiteral("prod"));
    putTags(prod, f,
            {QStringLiteral("cProd"), QStringLiteral("cEAN"), QStringLiteral("cBarra"), QStringLiteral("xProd"),
             QStringLiteral("NCM"), QStringLiteral("CEST"), QStringLiteral("indEscala"), QStringLiteral("CNPJFab"),
             QStringLiteral("cBenef")},
            prodCode);
    for (const Tx2Group* g : groups(item, "I05G")) {
        const Fields c(*g);
        xml::Element cred = prod.appendElement(QStringLiteral("gCred"));
        putTags(cred, c,
                {QStringLiteral("cCredPresumido"), QStringLiteral("pCredPresumido"), QStringLiteral("vCredPresumido")},
                QRegularExpression());
    }
    putTags(
        prod, f,
        {QStringLiteral("EXTIPI"), QStringLiteral("CFOP"), QStringLiteral("uCom"), QStringLiteral("qCom"),
         QStringLiteral("vUnCom"), QStringLiteral("vProd"), QStringLiteral("cEANTrib"), QStringLiteral("cBarraTrib"),
         QStringLiteral("uTrib"), QStringLiteral("qTrib"), QStringLiteral("vUnTrib"), QStringLiteral("vFrete"),
         QStringLiteral("vSeg"), QStringLiteral("vDesc"), QStringLiteral("vOutro"), QStringLiteral("indTot")},
        prodCode);
    for (const Tx2Group* g : groups(item, "DI")) {
        const Fields d(*g);
        xml::Element di = prod.appendElement(QStringLiteral("DI"));
        putTags(di, d,
                {QStringLiteral("nDI"), QStringLiteral("dDI"), QStringLiteral("xLocDesemb"), QStringLiteral("UFDesemb"),
                 QStringLiteral("dDesemb"), QStringLiteral("tpViaTransp"), QStringLiteral("vAFRMM"),
                 QStringLiteral("tpIntermedio"), QStringLiteral("CNPJ"), QStringLiteral("CPF"),
                 QStringLiteral("UFTerceiro"), QStringLiteral("cExportador")},
                QRegularExpression());
        for (const Tx2Group* a : groups(*g, "ADI")) {
            xml::Element adi = di.appendElement(QStringLiteral("adi"));
            putTags(adi, Fields(*a),
                    {QStringLiteral("nAdicao"), QStringLiteral("nSeqAdic"), QStringLiteral("cFabricante"),
                     QStringLiteral("vDescDI"), QStringLiteral("nDraw")},
                    QRegularExpression());
        }
    }
    for (const Tx2Group* g : groups(item, "detExport")) {
        const Fields d(*g);
        xml::Element ex = prod.appendElement(QStringLiteral("detExport"));
        put(ex, QStringLiteral("nDraw"), d.tag(QStringLiteral("nDraw")));
        for (const Tx2Group* i : groups(*g, "ExportInd"))
            putTags(ex.appendElement(QStringLiteral("exportInd")), Fields(*i),
                    {QStringLiteral("nRE"), QStringLiteral("chNFe"), QStringLiteral("qExport")}, QRegularExpression());
    }
    // Export fields on the item itself, without group lines, are one more export detail.
    static const QRegularExpression exportCode(QStringLiteral("^I5[1-5]$"), QRegularExpression::CaseInsensitiveOption);
    const QStringList exportInd{QStringLiteral("nRE"), QStringLiteral("chNFe"), QStringLiteral("qExport")};
    const bool indirect = f.tag(QStringLiteral("nRE"), exportCode) || f.tag(QStringLiteral("chNFe"), exportCode) ||
                          f.tag(QStringLiteral("qExport"), exportCode);
    if (f.tag(QStringLiteral("nDraw"), exportCode) || indirect) {
        xml::Element ex = prod.appendElement(QStringLiteral("detExport"));
        put(ex, QStringLiteral("nDraw"), f.tag(QStringLiteral("nDraw"), exportCode));
        if (indirect)
            putTags(ex.appendElement(QStringLiteral("exportInd")), f, exportInd, exportCode);
    }
    putTags(prod, f, {QStringLiteral("xPed"), QStringLiteral("nItemPed")}, prodCode);
    for (const Tx2Group* g : groups(item, "I80"))
        putTags(prod.appendElement(QStringLiteral("rastro")), Fields(*g),
                {QStringLiteral("nLote"), QStringLiteral("qLote"), QStringLiteral("dFab"), QStringLiteral("dVal"),
                 QStringLiteral("cAgreg")},
                QRegularExpression());
    static const QRegularExpression combCode(QStringLiteral("^LA?\\d"), QRegularExpression::CaseInsensitiveOption);
    if (f.tag(QStringLiteral("cProdANP"), combCode)) {
        xml::Element comb = prod.appendElement(QStringLiteral("comb"));
        putTags(comb, f,
                {QStringLiteral("cProdANP"), QStringLiteral("descANP"), QStringLiteral("pGLP"), QStringLiteral("pGNn"),
                 QStringLiteral("pGNi"), QStringLiteral("vPart"), QStringLiteral("CODIF"), QStringLiteral("qTemp"),
                 QStringLiteral("UFCons"), QStringLiteral("pBio")},
                combCode);
        for (const Tx2Group* g : groups(item, "LA18"))
            putTags(comb.appendElement(QStringLiteral("origComb")), Fields(*g),
                    {QStringLiteral("indImport"), QStringLiteral("cUFOrig"), QStringLiteral("pOrig")},
                    QRegularExpression());
    } else if (const auto recopi = f.id(QStringLiteral("nRECOPI_LB01"))) {
        prod.appendTextElement(QStringLiteral("nRECOPI"), *recopi);
    }

    xml::Element imposto = det.appendElement(QStringLiteral("imposto"));
    put(imposto, QStringLiteral("vTotTrib"), f.id(QStringLiteral("vTotTrib_M02")));
    writeIcms(imposto, f, note, number);
    writeIpi(imposto, f);
    static const QRegularExpression iiCode(QStringLiteral("^P\\d"), QRegularExpression::CaseInsensitiveOption);
    if (f.tag(QStringLiteral("vII"), iiCode))
        putTags(imposto.appendElement(QStringLiteral("II")), f,
                {QStringLiteral("vBC"), QStringLiteral("vDespAdu"), QStringLiteral("vII"), QStringLiteral("vIOF")},
                iiCode);
    writeContribution(imposto, f, QStringLiteral("PIS"), QStringLiteral("Q"));
    writeContribution(imposto, f, QStringLiteral("COFINS"), QStringLiteral("S"));
    static const QRegularExpression naCode(QStringLiteral("^NA\\d"), QRegularExpression::CaseInsensitiveOption);
    if (f.tag(QStringLiteral("vBCUFDest"), naCode))
        putTags(imposto.appendElement(QStringLiteral("ICMSUFDest")), f,
                {QStringLiteral("vBCUFDest"), QStringLiteral("vBCFCPUFDest"), QStringLiteral("pFCPUFDest"),
                 QStringLiteral("pICMSUFDest"), QStringLiteral("pICMSInter"), QStringLiteral("pICMSInterPart"),
                 QStringLiteral("vFCPUFDest"), QStringLiteral("vICMSUFDest"), QStringLiteral("vICMSUFRemet")},
                naCode);
    if (const auto devol = f.id(QStringLiteral("pDevol_UA02"))) {
        xml::Element d = det.appendElement(QStringLiteral("impostoDevol"));
        d.appendTextElement(QStringLiteral("pDevol"), *devol);
        d.appendElement(QStringLiteral("IPI"))
            .appendTextElement(QStringLiteral("vIPIDevol"),
                               f.id(QStringLiteral("vIPIDevol_UA04")).value_or(QStringLiteral("0.00")));
    }
    put(det, QStringLiteral("infAdProd"), f.id(QStringLiteral("infAdProd_V01")));
    put(det, QStringLiteral("vItem"), f.id(QStringLiteral("vItem_VB01")));
    if (const auto ref = f.id(QStringLiteral("chaveAcesso_VC02"))) {
        xml::Element r = det.appendElement(QStringLiteral("DFeReferenciado"));
        r.appendTextElement(QStringLiteral("chaveAcesso"), *ref);
        put(r, QStringLiteral("nItem"), f.id(QStringLiteral("nitem_VC03")));
    }
}

void writeReference(xml::Element& ide, const Tx2Group& g) {
    const Fields f(g);
    xml::Element ref = ide.appendElement(QStringLiteral("NFref"));
    if (const auto key = f.tag(QStringLiteral("refNFe"))) {
        ref.appendTextElement(QStringLiteral("refNFe"), *key);
    } else if (const auto cte = f.tag(QStringLiteral("refCTe"))) {
        ref.appendTextElement(QStringLiteral("refCTe"), *cte);
    } else if (f.tag(QStringLiteral("nECF"))) {
        putTags(ref.appendElement(QStringLiteral("refECF")), f,
                {QStringLiteral("mod"), QStringLiteral("nECF"), QStringLiteral("nCOO")}, QRegularExpression());
    } else if (f.tag(QStringLiteral("IE")) || f.tag(QStringLiteral("CPF"))) {
        putTags(ref.appendElement(QStringLiteral("refNFP")), f,
                {QStringLiteral("cUF"), QStringLiteral("AAMM"), QStringLiteral("CNPJ"), QStringLiteral("CPF"),
                 QStringLiteral("IE"), QStringLiteral("mod"), QStringLiteral("serie"), QStringLiteral("nNF")},
                QRegularExpression());
    } else {
        putTags(ref.appendElement(QStringLiteral("refNF")), f,
                {QStringLiteral("cUF"), QStringLiteral("AAMM"), QStringLiteral("CNPJ"), QStringLiteral("mod"),
                 QStringLiteral("serie"), QStringLiteral("nNF")},
                QRegularExpression());
    }
}

// The intermediary group may stand in the document or inside a payment.
const Tx2Group* intermediary(const Tx2Group& doc) {
    for (const Tx2Group* g : groups(doc, "YB"))
        return g;
    for (const Tx2Group* ya : groups(doc, "YA"))
        for (const Tx2Group* g : groups(*ya, "YB"))
            return g;
    return nullptr;
}

QString digits(const QString& s) {
    QString out;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

// Every part of the key against the note: UF, year and month of emission, the emitter's CNPJ
// or CPF, model, series, number, emission form, numeric code and check digit.
void checkKey(const QString& key, const Fields& f, const QString& note) {
    if (!AccessKey::isValid(key))
        refuse(note, QStringLiteral("chave de acesso \"%1\" inválida (dígito verificador ou tamanho)").arg(key));
    const auto differs = [&](const QString& part, int pos, int len, const char* what, const QString& value) {
        if (part != key.mid(pos, len))
            refuse(note, QStringLiteral("chave de acesso %1 não confere com %2 \"%3\"")
                             .arg(key, QString::fromUtf8(what), value));
    };
    const auto agrees = [&](const char* id, int pos, int len, const char* what) {
        const auto v = f.id(QLatin1String(id));
        if (v && !v->trimmed().isEmpty())
            differs(digits(*v).rightJustified(len, QLatin1Char('0')), pos, len, what, *v);
    };
    agrees("cUF_B02", 0, 2, "a UF");
    // "yyyy-mm-ddThh:mm:ss-03:00": the key carries "yymm".
    if (const auto dhEmi = f.id(QStringLiteral("dhEmi_B09")); dhEmi && !dhEmi->trimmed().isEmpty()) {
        const QString d = dhEmi->trimmed();
        differs(d.mid(2, 2) + d.mid(5, 2), 2, 4, "a data de emissão", *dhEmi);
    }
    // A natural-person emitter's CPF stands in the key with three leading zeros.
    const auto cnpj = f.id(QStringLiteral("CNPJ_C02"));
    if (cnpj && !cnpj->trimmed().isEmpty())
        agrees("CNPJ_C02", 6, 14, "o CNPJ do emitente");
    else
        agrees("CPF_C02a", 6, 14, "o CPF do emitente");
    agrees("mod_B06", 20, 2, "o modelo");
    agrees("serie_B07", 22, 3, "a série");
    agrees("nNF_B08", 25, 9, "o número");
    agrees("tpEmis_B22", 34, 1, "a forma de emissão");
    agrees("cNF_B03", 35, 8, "o código numérico");
    agrees("cDV_B23", 43, 1, "o dígito verificador");
}

}  // namespace

NfeXmlWriter::NfeXmlWriter(const QString& idLote, const QString& indSinc, int tpAmb)
    : idLote_(idLote), indSinc_(indSinc), tpAmb_(tpAmb) {}

NfeLote NfeXmlWriter::write(const QString& tx2) const {
    NfeLote lote;
    // Directive lines ("ignorarmodo=true") steer the component and are not part of a note.
    QStringList lines;
    for (const QString& line : tx2.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("ignorarmodo="), Qt::CaseInsensitive)) {
            lote.ignorarModo = t.mid(12).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            continue;
        }
        lines << line;
    }
    const Tx2Group root = readTx2(lines.join(QStringLiteral("\r\n")));
    if (!root.fields.isEmpty())
        throw EConvertError(QStringLiteral("TX2 da NF-e: campo \"%1\" fora de uma nota").arg(root.fields.first().id));
    const QList<const Tx2Group*> notes = groups(root, "documento");
    if (notes.isEmpty() || notes.size() != root.children.size())
        throw EConvertError(QStringLiteral("TX2 da NF-e sem nota (INCLUIR ... SALVAR)"));
    if (notes.size() > 50)
        throw EConvertError(QStringLiteral("Lote de NF-e com %1 notas: o limite é 50").arg(notes.size()));

    xml::Document doc = xml::Document::create(QStringLiteral("enviNFe"), kNfeXmlNs);
    xml::Element envi = doc.root();
    envi.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    envi.appendTextElement(QStringLiteral("idLote"), idLote_);
    envi.appendTextElement(QStringLiteral("indSinc"), indSinc_);

    for (const Tx2Group* note : notes) {
        const Fields f(*note);
        const QString label = f.text(QStringLiteral("nNF_B08")).isEmpty()
                                  ? QStringLiteral("da linha %1").arg(note->line)
                                  : f.text(QStringLiteral("nNF_B08"));
        checkGroups(*note, label);
        const QString id = f.text(QStringLiteral("ID_A03")).trimmed();
        const QString key = id.startsWith(QLatin1String("NFe"), Qt::CaseInsensitive) ? id.mid(3) : id;
        checkKey(key, f, label);

        xml::Element nfe = envi.appendElement(QStringLiteral("NFe"));
        xml::Element inf = nfe.appendElement(QStringLiteral("infNFe"));
        inf.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
        inf.setAttribute(QStringLiteral("Id"), QStringLiteral("NFe") + key);

        xml::Element ide = inf.appendElement(QStringLiteral("ide"));
        putIds(ide, f,
               {{"cUF", "cUF_B02"},
                {"cNF", "cNF_B03"},
                {"natOp", "natOp_B04"},
                {"mod", "mod_B06"},
                {"serie", "serie_B07"},
                {"nNF", "nNF_B08"},
                {"dhEmi", "dhEmi_B09"},
                {"dhSaiEnt", "dhSaiEnt_B10"},
                {"tpNF", "tpNF_B11"},
                {"idDest", "idDest_B11a"},
                {"cMunFG", "cMunFG_B12"},
                {"tpImp", "tpImp_B21"},
                {"tpEmis", "tpEmis_B22"},
                {"cDV", "cDV_B23"}});
        ide.appendTextElement(QStringLiteral("tpAmb"),
                              f.id(QStringLiteral("tpAmb_B24")).value_or(QString::number(tpAmb_ == 0 ? 1 : 2)));
        putIds(ide, f,
               {{"finNFe", "finNFe_B25"},
                {"indFinal", "indFinal_B25a"},
                {"indPres", "indPres_B25b"},
                {"indIntermed", "indIntermed_b25c"},
                {"procEmi", "procEmi_B26"},
                {"verProc", "verProc_B27"},
                {"dhCont", "dhCont_B28"},
                {"xJust", "xJust_B29"}});
        for (const Tx2Group* g : groups(*note, "Nref"))
            writeReference(ide, *g);
        if (f.id(QStringLiteral("tpEnteGov_B32")))
            putIds(ide.appendElement(QStringLiteral("gCompraGov")), f,
                   {{"tpEnteGov", "tpEnteGov_B32"}, {"pRedutor", "pRedutor_B33"}, {"tpOperGov", "tpOperGov_B34"}});

        xml::Element emitter = inf.appendElement(QStringLiteral("emit"));
        putIds(emitter, f, {{"CNPJ", "CNPJ_C02"}, {"CPF", "CPF_C02a"}, {"xNome", "xNome_C03"}, {"xFant", "xFant_C04"}});
        putIds(emitter.appendElement(QStringLiteral("enderEmit")), f,
               {{"xLgr", "xLgr_C06"},
                {"nro", "nro_C07"},
                {"xCpl", "xCpl_C08"},
                {"xBairro", "xBairro_C09"},
                {"cMun", "cMun_C10"},
                {"xMun", "xMun_C11"},
                {"UF", "UF_C12"},
                {"CEP", "CEP_C13"},
                {"cPais", "cPais_C14"},
                {"xPais", "xPais_C15"},
                {"fone", "fone_C16"}});
        putIds(emitter, f, {{"IE", "IE_C17"}, {"IEST", "IEST_C18"}, {"CRT", "CRT_C21"}});

        const std::initializer_list<Pair> destAddress{
            {"xLgr", "xLgr_E06"},   {"nro", "nro_E07"},     {"xCpl", "xCpl_E08"}, {"xBairro", "xBairro_E09"},
            {"cMun", "cMun_E10"},   {"xMun", "xMun_E11"},   {"UF", "UF_E12"},     {"CEP", "CEP_E13"},
            {"cPais", "cPais_E14"}, {"xPais", "xPais_E15"}, {"fone", "fone_E16"}};
        if (anyId(f, {{"CNPJ", "CNPJ_E02"}, {"CPF", "CPF_E03"}, {"id", "idEstrangeiro_E03a"}})) {
            xml::Element dest = inf.appendElement(QStringLiteral("dest"));
            putIds(dest, f,
                   {{"CNPJ", "CNPJ_E02"},
                    {"CPF", "CPF_E03"},
                    {"idEstrangeiro", "idEstrangeiro_E03a"},
                    {"xNome", "xNome_E04"}});
            if (f.id(QStringLiteral("xLgr_E06")))
                putIds(dest.appendElement(QStringLiteral("enderDest")), f, destAddress);
            putIds(dest, f,
                   {{"indIEDest", "indIEDest_E16a"}, {"IE", "IE_E17"}, {"ISUF", "ISUF_E18"}, {"email", "email_E19"}});
        }
        if (anyId(f, {{"CNPJ", "CNPJ_G02"}, {"CPF", "CPF_G02a"}}))
            putIds(inf.appendElement(QStringLiteral("entrega")), f,
                   {{"CNPJ", "CNPJ_G02"},
                    {"CPF", "CPF_G02a"},
                    {"xNome", "xNome_G02b"},
                    {"xLgr", "xLgr_G03"},
                    {"nro", "nro_G04"},
                    {"xCpl", "xCpl_G05"},
                    {"xBairro", "xBairro_G06"},
                    {"cMun", "cMun_G07"},
                    {"xMun", "xMun_G08"},
                    {"UF", "UF_G09"},
                    {"CEP", "CEP_G10"},
                    {"cPais", "cPais_G11"},
                    {"xPais", "xPais_G12"},
                    {"fone", "fone_G13"},
                    {"email", "email_G14"},
                    {"IE", "IE_G15"}});
        for (const Tx2Group* g : groups(*note, "AUTXML"))
            putIds(inf.appendElement(QStringLiteral("autXML")), Fields(*g),
                   {{"CNPJ", "CNPJ_GA02"}, {"CPF", "CPF_GA03"}});

        const QList<const Tx2Group*> items = groups(*note, "ITEM");
        if (items.isEmpty())
            refuse(label, QStringLiteral("nota sem itens"));
        for (const Tx2Group* item : items)
            writeItem(inf, *item, label);

        xml::Element tot = inf.appendElement(QStringLiteral("total")).appendElement(QStringLiteral("ICMSTot"));
        const QString zero = QStringLiteral("0.00");
        const auto required = [&](const char* tag, const char* id) {
            tot.appendTextElement(QLatin1String(tag), f.id(QLatin1String(id)).value_or(zero));
        };
        required("vBC", "vBC_W03");
        required("vICMS", "vICMS_W04");
        required("vICMSDeson", "vICMSDeson_W04a");
        putIds(tot, f,
               {{"vFCPUFDest", "vFCPUFDest_W04c"},
                {"vICMSUFDest", "vICMSUFDest_W04e"},
                {"vICMSUFRemet", "vICMSUFRemet_W04g"}});
        required("vFCP", "vFCP_W04h");
        required("vBCST", "vBCST_W05");
        required("vST", "vST_W06");
        required("vFCPST", "vFCPST_W06a");
        required("vFCPSTRet", "vFCPSTRet_W06b");
        putIds(tot, f,
               {{"qBCMono", "qBCMono_W06b1"},
                {"vICMSMono", "vICMSMono_W06c"},
                {"qBCMonoReten", "qBCMonoReten_W06c1"},
                {"vICMSMonoReten", "vICMSMonoReten_W06d"},
                {"qBCMonoRet", "qBCMonoRet_W06d1"},
                {"vICMSMonoRet", "vICMSMonoRet_W06e"}});
        for (const auto& [tag, id] : std::initializer_list<Pair>{{"vProd", "vProd_W07"},
                                                                 {"vFrete", "vFrete_W08"},
                                                                 {"vSeg", "vSeg_W09"},
                                                                 {"vDesc", "vDesc_W10"},
                                                                 {"vII", "vII_W11"},
                                                                 {"vIPI", "vIPI_W12"},
                                                                 {"vIPIDevol", "vIPIDevol_W12a"},
                                                                 {"vPIS", "vPIS_W13"},
                                                                 {"vCOFINS", "vCOFINS_W14"},
                                                                 {"vOutro", "vOutro_W15"},
                                                                 {"vNF", "vNF_W16"}})
            required(tag, id);
        putIds(tot, f, {{"vTotTrib", "vTotTrib_W16a"}});

        xml::Element transp = inf.appendElement(QStringLiteral("transp"));
        transp.appendTextElement(QStringLiteral("modFrete"),
                                 f.id(QStringLiteral("modFrete_X02")).value_or(QStringLiteral("9")));
        const std::initializer_list<Pair> carrier{
            {"CNPJ", "CNPJ_X04"},     {"CPF", "CPF_X05"},   {"xNome", "xNome_X06"}, {"IE", "IE_X07"},
            {"xEnder", "xEnder_X08"}, {"xMun", "xMun_X09"}, {"UF", "UF_X10"}};
        if (anyId(f, carrier))
            putIds(transp.appendElement(QStringLiteral("transporta")), f, carrier);
        if (f.id(QStringLiteral("vServ_X12")))
            putIds(transp.appendElement(QStringLiteral("retTransp")), f,
                   {{"vServ", "vServ_X12"},
                    {"vBCRet", "vBCRet_X13"},
                    {"pICMSRet", "pICMSRet_X14"},
                    {"vICMSRet", "vICMSRet_X15"},
                    {"CFOP", "CFOP_X16"},
                    {"cMunFG", "cMunFG_X17"}});
        if (f.id(QStringLiteral("placa_X19")))
            putIds(transp.appendElement(QStringLiteral("veicTransp")), f,
                   {{"placa", "placa_X19"}, {"UF", "UF_X20"}, {"RNTC", "RNTC_X21"}});
        if (f.id(QStringLiteral("placa_X23")))
            putIds(transp.appendElement(QStringLiteral("reboque")), f, {{"placa", "placa_X23"}, {"UF", "UF_X24"}});
        const std::initializer_list<Pair> volume{{"qVol", "qVol_X27"}, {"esp", "esp_X28"},     {"marca", "marca_X29"},
                                                 {"nVol", "nVol_X30"}, {"pesoL", "pesoL_X31"}, {"pesoB", "pesoB_X32"}};
        if (anyId(f, volume) || f.id(QStringLiteral("nLacre_X34"))) {
            xml::Element vol = transp.appendElement(QStringLiteral("vol"));
            putIds(vol, f, volume);
            if (const auto seal = f.id(QStringLiteral("nLacre_X34")))
                vol.appendElement(QStringLiteral("lacres")).appendTextElement(QStringLiteral("nLacre"), *seal);
        }

        // The first billing group is the invoice, the ones after it its instalments.
        const QList<const Tx2Group*> billing = groups(*note, "COBRANCA");
        if (!billing.isEmpty()) {
            xml::Element cobr = inf.appendElement(QStringLiteral("cobr"));
            putTags(cobr.appendElement(QStringLiteral("fat")), Fields(*billing.first()),
                    {QStringLiteral("nFat"), QStringLiteral("vOrig"), QStringLiteral("vDesc"), QStringLiteral("vLiq")},
                    QRegularExpression());
            for (int i = 1; i < billing.size(); ++i)
                putTags(cobr.appendElement(QStringLiteral("dup")), Fields(*billing[i]),
                        {QStringLiteral("nDup"), QStringLiteral("dVenc"), QStringLiteral("vDup")},
                        QRegularExpression());
        }

        xml::Element pag = inf.appendElement(QStringLiteral("pag"));
        const QList<const Tx2Group*> payments = groups(*note, "YA");
        std::optional<QString> change;
        for (const Tx2Group* g : payments) {
            const Fields p(*g);
            xml::Element detPag = pag.appendElement(QStringLiteral("detPag"));
            putTags(detPag, p,
                    {QStringLiteral("indPag"), QStringLiteral("tPag"), QStringLiteral("xPag"), QStringLiteral("vPag"),
                     QStringLiteral("dPag"), QStringLiteral("CNPJPag"), QStringLiteral("UFPag")},
                    QRegularExpression(QStringLiteral("^YA"), QRegularExpression::CaseInsensitiveOption));
            if (p.tag(QStringLiteral("tpIntegra")))
                putTags(detPag.appendElement(QStringLiteral("card")), p,
                        {QStringLiteral("tpIntegra"), QStringLiteral("CNPJ"), QStringLiteral("tBand"),
                         QStringLiteral("cAut"), QStringLiteral("CNPJReceb"), QStringLiteral("idTermPag")},
                        QRegularExpression());
            if (const auto t = p.tag(QStringLiteral("vTroco")))
                change = t;
        }
        if (payments.isEmpty()) {
            // A note without payment rows is declared as one without payment.
            xml::Element detPag = pag.appendElement(QStringLiteral("detPag"));
            detPag.appendTextElement(QStringLiteral("tPag"), QStringLiteral("90"));
            detPag.appendTextElement(QStringLiteral("vPag"), zero);
        }
        put(pag, QStringLiteral("vTroco"), change);
        if (const Tx2Group* yb = intermediary(*note))
            putTags(inf.appendElement(QStringLiteral("infIntermed")), Fields(*yb),
                    {QStringLiteral("CNPJ"), QStringLiteral("idCadIntTran")}, QRegularExpression());

        const QList<const Tx2Group*> obs = groups(*note, "OBSCONT");
        if (f.id(QStringLiteral("infAdFisco_Z02")) || f.id(QStringLiteral("infCpl_Z03")) || !obs.isEmpty()) {
            xml::Element adic = inf.appendElement(QStringLiteral("infAdic"));
            putIds(adic, f, {{"infAdFisco", "infAdFisco_Z02"}, {"infCpl", "infCpl_Z03"}});
            for (const Tx2Group* g : obs) {
                const Fields o(*g);
                xml::Element c = adic.appendElement(QStringLiteral("obsCont"));
                c.setAttribute(QStringLiteral("xCampo"), o.tag(QStringLiteral("xCampo")).value_or(QString()));
                c.appendTextElement(QStringLiteral("xTexto"), o.tag(QStringLiteral("xTexto")).value_or(QString()));
            }
        }
        if (f.id(QStringLiteral("UFSaidaPais_ZA02")))
            putIds(inf.appendElement(QStringLiteral("exporta")), f,
                   {{"UFSaidaPais", "UFSaidaPais_ZA02"},
                    {"xLocExporta", "xLocExporta_ZA03"},
                    {"xLocDespacho", "xLocDespacho_ZA04"}});
        if (f.id(QStringLiteral("CNPJ_ZD02")))
            putIds(inf.appendElement(QStringLiteral("infRespTec")), f,
                   {{"CNPJ", "CNPJ_ZD02"},
                    {"xContato", "XCONTATO_ZD04"},
                    {"email", "EMAIL_ZD05"},
                    {"fone", "FONE_ZD06"},
                    {"idCSRT", "idCSRT_ZD08"},
                    {"hashCSRT", "hashCSRT_ZD09"}});
        if (f.id(QStringLiteral("tpGuia_ZF05")))
            putIds(inf.appendElement(QStringLiteral("agropecuario")).appendElement(QStringLiteral("guiaTransito")), f,
                   {{"tpGuia", "tpGuia_ZF05"},
                    {"UFGuia", "UFGuia_ZF06"},
                    {"serieGuia", "serieGuia_ZF07"},
                    {"nGuia", "nGuia_ZF08"}});
        if (f.id(QStringLiteral("qrCode_ZX02")))
            putIds(nfe.appendElement(QStringLiteral("infNFeSupl")), f,
                   {{"qrCode", "qrCode_ZX02"}, {"urlChave", "urlChave_ZX03"}});

        lote.chaves << key;
        lote.tpEmis << key.mid(34, 1);
    }
    lote.xml = doc.toString();
    return lote;
}

}  // namespace fiscal
