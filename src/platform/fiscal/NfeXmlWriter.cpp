/*
 * Writes a batch of NF-e notes in layout 4.00 from one TX2 text. The text is stripped of directive
 * lines and parsed; each note is then checked for unknown groups, for a key that agrees with its
 * fields, for its layout version and for items, and only then rendered. The layout is a list of
 * slots put together by noteLayout() from the smaller builders, and finish() must bind it to the
 * TX2 groups before a Renderer uses it. An error in one note throws and so ends the whole batch.
 * The keys and emission forms are returned in the order of the notes.
 */
#include "platform/fiscal/NfeXmlWriter.h"

#include <optional>

#include <QRegularExpression>

#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/Tx2Document.h"
#include "platform/fiscal/Tx2XmlLayout.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

namespace {

using namespace tx2xml;

const QString kNfeXmlNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// The TX2 group of a note ("INCLUIR" ... "SALVAR").
const QString kNote = QStringLiteral("documento");

// A field of the note by its whole id ("serie_B07"), without regard to case.
std::optional<QString> fieldOf(const Tx2Group& note, const char* id) {
    if (const Tx2Field* f = note.field(QLatin1String(id)))
        return f->value;
    // No value means that the field is absent; a field that is present but blank gives its blank
    // text. Callers that treat both alike have to test both.
    return std::nullopt;
}

// Looks only at direct children and keeps their order. The pointers lead into parent, so they hold
// only while parent lives and its list of children is unchanged.
QList<const Tx2Group*> groups(const Tx2Group& parent, const char* name) {
    QList<const Tx2Group*> out;
    for (const Tx2Group& g : parent.children)
        if (g.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            out << &g;
    return out;
}

// note is the number of the note or, when it has none, the line it starts on, so the message tells
// which note of the batch stopped it.
[[noreturn]] void refuse(const QString& note, const QString& what) {
    throw EConvertError(QStringLiteral("NF-e %1: %2").arg(note, what));
}

// Each group that the layout reads through a G slot needs its TX2 name here; a new G slot without
// an entry would have its notes refused by checkGroups before they are rendered.
const QStringList kKnownGroups{
    QStringLiteral("ITEM"),      QStringLiteral("COBRANCA"), QStringLiteral("OBSCONT"), QStringLiteral("AUTXML"),
    QStringLiteral("Nref"),      QStringLiteral("YA"),       QStringLiteral("YB"),      QStringLiteral("DI"),
    QStringLiteral("ADI"),       QStringLiteral("I05G"),     QStringLiteral("I80"),     QStringLiteral("detExport"),
    QStringLiteral("ExportInd"), QStringLiteral("LA18"),
};

// Compares names at every depth without regard to case, but not where a group stands. It gives a
// misspelt group an error with its line, where the renderer would have no slot to read it.
void checkGroups(const Tx2Group& group, const QString& note) {
    for (const Tx2Group& g : group.children) {
        if (!kKnownGroups.contains(g.name, Qt::CaseInsensitive))
            refuse(note, QStringLiteral("grupo \"%1\" desconhecido (linha %2)").arg(g.name).arg(g.line));
        checkGroups(g, note);
    }
}

// Fields by tag among the item codes code matches, in the order given.
QList<Slot> tags(const QStringList& names, const QString& code = QString()) {
    QList<Slot> out;
    for (const QString& n : names)
        out << T(n, n, code);
    return out;
}

// The item codes of the item's parts: product, ICMS, IPI, import tax, PIS, COFINS, the ICMS of
// the state of destination, the item's own export detail and fuel.
const QString kProd = QStringLiteral("^I\\d");
// The digit after the N matters: it keeps out the NA codes, which belong to the state of
// destination. "N12" matches here and "NA03" does not.
const QString kIcms = QStringLiteral("^N\\d");
const QString kIpi = QStringLiteral("^O\\d");
const QString kIi = QStringLiteral("^P\\d");
const QString kPis = QStringLiteral("^Q\\d");
const QString kCofins = QStringLiteral("^S\\d");
const QString kUfDest = QStringLiteral("^NA\\d");
// These codes match kProd as well. The two sets do not mix because the product part asks for none
// of the export tags (nDraw, nRE, chNFe, qExport) with kProd.
const QString kExport = QStringLiteral("^I5[1-5]$");
// The A is optional, so "L02" and "LA02" both match, while "LB01" does not; nRECOPI has that code
// and is read by its whole id.
const QString kComb = QStringLiteral("^LA?\\d");
// The payment's own fields have this prefix; those of the card are asked for without a code.
const QString kPayment = QStringLiteral("^YA");

// The ICMS group of an item by its CST or CSOSN, with its children in schema order.
struct IcmsGroup {
    // The element written inside ICMS for the codes that follow.
    const char* name;
    // Several codes may share an element: 40, 41 and 50 are all written as ICMS40. Within this
    // table a code belongs to one group only.
    QStringList codes;
    // Tags in the order they are written. The order differs between groups, as with vBC and pRedBC
    // in ICMS20 and ICMS90, so a list cannot be copied from one group to another unchecked.
    QStringList children;
};

// The CST groups have two-digit codes and the CSOSN groups three-digit ones, so one table serves
// both regimes without a clash. Built once, at the first call.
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

// The group is chosen by CSOSN or else by CST, and the origin digit is taken off the CST alone.
// That keeps apart a CSOSN of "300", which means ICMSSN102, and a CST of "300", which is origin 3
// with CST 00 and means ICMS00. A code that fits no case reaches the onUnknown handler set in
// write().
Slot icms() {
    QList<Slot> cases;
    // ICMS-ST charged earlier and passed on to the state of destination (41 or 60 with the
    // destination's base): its own group, before the plain 41 and 60.
    const QString zero = QStringLiteral("0.00");
    // Used both as a child and as the condition of ICMSST, so the element that decides the case is
    // also the one written in it.
    const Slot baseDestino = T(QStringLiteral("vBCSTDest"), QStringLiteral("vBCSTDest"), kIcms);
    // With a vBCSTDest, an item of CST 60 is written as ICMSST; without one it falls through to
    // ICMS60 further down. The case has to be added first, since the table's groups for 41 and 60
    // have no such condition and would match at once. The children with a fallback appear as 0.00
    // when the text lacks them, the others are left out.
    cases << E("ICMSST", {T(QStringLiteral("orig"), QStringLiteral("orig"), kIcms),
                          T(QStringLiteral("CST"), QStringLiteral("CST"), kIcms).withoutOrigin(),
                          T(QStringLiteral("vBCSTRet"), QStringLiteral("vBCSTRet"), kIcms).orElse(zero),
                          T(QStringLiteral("pST"), QStringLiteral("pST"), kIcms),
                          T(QStringLiteral("vICMSSubstituto"), QStringLiteral("vICMSSubstituto"), kIcms),
                          T(QStringLiteral("vICMSSTRet"), QStringLiteral("vICMSSTRet"), kIcms).orElse(zero),
                          T(QStringLiteral("vBCFCPSTRet"), QStringLiteral("vBCFCPSTRet"), kIcms),
                          T(QStringLiteral("pFCPSTRet"), QStringLiteral("pFCPSTRet"), kIcms),
                          T(QStringLiteral("vFCPSTRet"), QStringLiteral("vFCPSTRet"), kIcms), baseDestino,
                          T(QStringLiteral("vICMSSTDest"), QStringLiteral("vICMSSTDest"), kIcms).orElse(zero)})
                 .forCodes({"41", "60"})
                 .when({baseDestino});
    // Each row of the table becomes one case. Its CST child also loses the origin, so "151"
    // selects ICMS51 and is written as "51", with the origin in orig; CSOSN is written as it
    // stands.
    for (const IcmsGroup& g : icmsGroups()) {
        QList<Slot> children;
        for (const QString& t : g.children)
            children << (t == QLatin1String("CST") ? T(t, t, kIcms).withoutOrigin() : T(t, t, kIcms));
        cases << E(g.name, children).forCodes(g.codes);
    }
    // The CST of layout 4 may carry the origin in front of it ("000", "151").
    return E("ICMS", {Choice({T("CSOSN", "CSOSN", kIcms), T("CST", "CST", kIcms).withoutOrigin()}, cases)});
}

// PIS or COFINS by its CST: Aliq (01, 02), Qtde (03), NT (04 to 09), Outr (the others).
Slot contribution(const char* name, const QString& code) {
    // The tax's name gives both the tags and the groups: "PIS" leads to pPIS, vPIS and PISAliq,
    // "COFINS" to pCOFINS, vCOFINS and COFINSAliq. The caller's code pattern keeps apart the CST
    // and vBC of the two taxes, which share their tags.
    const QString n = QLatin1String(name);
    const QString rate = QStringLiteral("p") + n;
    const QString value = QStringLiteral("v") + n;
    const Slot cst = T(QStringLiteral("CST"), QStringLiteral("CST"), code);
    // Puts the CST in front of the children of each group. The name is set after the slot is made
    // because it is put together at run time, while E is given a literal.
    const auto group = [&](const char* kind, QList<Slot> children) {
        Slot s = E("", QList<Slot>{cst} + children);
        s.name = n + QLatin1String(kind);
        return s;
    };
    // A slot without a name adds no element of its own; it only holds together two tags that are
    // written or left out as a pair.
    const Slot quantity = E("", tags({QStringLiteral("qBCProd"), QStringLiteral("vAliqProd")}, code));
    const Slot base = E("", tags({QStringLiteral("vBC"), rate}, code));
    // The CST is compared as a number, which is why the codes have no leading zero: "01" matches
    // "1". Outr has no codes and stands last, so it takes what the others leave, such as 49 or 99.
    // Inside it, an item with qBCProd and no vBC is taxed by quantity; an item with both, or with
    // neither, takes the base and the rate.
    Slot s =
        E("", {Choice({cst.asNumber()},
                      {
                          group("Aliq", tags({QStringLiteral("vBC"), rate, value}, code)).forCodes({"1", "2"}),
                          group("Qtde", tags({QStringLiteral("qBCProd"), QStringLiteral("vAliqProd"), value}, code))
                              .forCodes({"3"}),
                          group("NT", {}).forCodes({"4", "5", "6", "7", "8", "9"}),
                          group("Outr", {Choice({}, {quantity.when({T("", QStringLiteral("qBCProd"), code)})
                                                         .unless({T("", QStringLiteral("vBC"), code)}),
                                                     base}),
                                         T(value, value, code)}),
                      })});
    s.name = n;
    return s;
}

// The whole group depends on the CST: an item without one gets no IPI, even though cEnq has a
// fallback that would otherwise be written.
Slot ipi() {
    // Serves three times: as the selector, as the first child of both groups and as the condition
    // for IPI itself. A CST of 50 gives IPITrib with its values; one of 53 is not among the listed
    // codes and gives IPINT with the CST alone.
    const Slot cst = T(QStringLiteral("CST"), QStringLiteral("CST"), kIpi);
    return E("IPI", tags({QStringLiteral("CNPJProd"), QStringLiteral("cSelo"), QStringLiteral("qSelo")}, kIpi) +
                        QList<Slot>{
                            T(QStringLiteral("cEnq"), QStringLiteral("cEnq"), kIpi).orElse(QStringLiteral("999")),
                            Choice({cst}, {E("IPITrib",
                                             QList<Slot>{cst} + tags({QStringLiteral("vBC"), QStringLiteral("pIPI"),
                                                                      QStringLiteral("qUnid"), QStringLiteral("vUnid"),
                                                                      QStringLiteral("vIPI")},
                                                                     kIpi))
                                               .forCodes({"00", "49", "50", "99"}),
                                           E("IPINT", {cst})}),
                        })
        .when({cst});
}

// The consumption-tax reform's taxes of an item: the selective tax and the IBS/CBS with the
// state's and the municipality's IBS, each with its deferral, returned tax and rate reduction.
Slot reformaItem() {
    const QString zero = QStringLiteral("0.00");
    // The state's IBS, the municipality's IBS and the CBS have the same shape and differ only in
    // two tags and in the ids, so one lambda builds the children of all three. The arguments
    // follow the order of the output: rate, deferral, returned tax, reduction, value. The two
    // const char* at each end are a tag followed by its id.
    const auto partes = [&](const char* aliquota, const char* idAliquota, const char* dif, const char* vDif,
                            const char* dev, const char* red, const char* efet, const char* valor,
                            const char* idValor) {
        // This slot and the next two are each both the first child of a subgroup and its
        // condition: gDif, gDevTrib and gRed appear only when the text has that field.
        const Slot pDif = F("pDif", dif);
        const Slot vDevTrib = F("vDevTrib", dev);
        const Slot pRedAliq = F("pRedAliq", red);
        // The fallbacks are fixed texts and nothing is calculated from the other fields. An item
        // with a pRedAliq but no effective rate is written with pAliqEfet 0.0000, so the TX2 has
        // to bring the real rate.
        return QList<Slot>{
            F(aliquota, idAliquota).orElse(QStringLiteral("0.0000")),
            E("gDif", {pDif, F("vDif", vDif).orElse(zero)}).when({pDif}), E("gDevTrib", {vDevTrib}).when({vDevTrib}),
            E("gRed", {pRedAliq, F("pAliqEfet", efet).orElse(QStringLiteral("0.0000"))}).when({pRedAliq}),
            F(valor, idValor).orElse(zero)};
    };
    const Slot cstIs = F("CSTIS", "CSTIS_UB02");
    // Without this CST no part of IBSCBS is written, whatever other fields of the group the text
    // has.
    const Slot cst = F("CST", "CST_UB13");
    // Chooses between the two forms of taxation: with a base the item gets gIBSCBS, and without
    // one it may get gIBSCBSMono. The two conditions exclude each other, so an item cannot have
    // both.
    const Slot base = F("vBC", "vBC_UB16");
    const Slot cstReg = F("CSTReg", "CSTReg_UB69");
    const Slot compraGov = F("pAliqIBSUF", "pAliqIBSUF_UB82b");
    // Either of the two single-phase values is enough to open gIBSCBSMono; the one that is missing
    // is then written as 0.00.
    const Slot monoIbs = F("vTotIBSMonoItem", "vIBS_UB107");
    const Slot monoCbs = F("vTotCBSMonoItem", "vCBS_UB108");
    // Both credits write the tag cCredPres, which may appear once. The IBS code goes first, and
    // the CBS code is written only when the IBS code is absent.
    const Slot credIbs = F("cCredPres", "cCredPres_UB74");
    const Slot credCbs = F("cCredPres", "cCredPres_UB79");
    // A tax's share of the presumed credit: its rate and the credit, or the credit held under a
    // suspensive condition when the code has one.
    const auto credito = [&](const char* grupo, const char* taxa, const char* valor, const char* suspenso) {
        // The plain credit excludes the suspended one: vCredPresCondSus is written only when
        // vCredPres is absent. The group itself depends on the rate, so a credit without its rate
        // is not written.
        const Slot v = F("vCredPres", valor);
        return E(grupo, {F("pCredPres", taxa), v, F("vCredPresCondSus", suspenso).unless({v})})
            .when({F("pCredPres", taxa)});
    };
    // The outer slot has no name, so IS and IBSCBS stand side by side in imposto, each under its
    // own condition.
    return E(
        "",
        {
            E("IS", {cstIs, F("cClassTribIS", "cClassTribIS_UB03"), F("vBCIS", "vBCIS_UB05"), F("pIS", "pIS_UB06"),
                     F("pISEspec", "pISEspec_UB07"), F("uTrib", "uTrib_UB09"), F("qTrib", "qTrib_UB10"),
                     F("vIS", "vIS_UB11")})
                .when({cstIs}),
            E("IBSCBS",
              {cst, F("cClassTrib", "cClassTrib_UB14"),
               E("gIBSCBS",
                 {base,
                  E("gIBSUF", partes("pIBSUF", "pIBSUF_UB18", "pDif_UB22", "vDif_UB23", "vDevTrib_UB25",
                                     "pRedAliq_UB27", "pAliqEfet_UB28", "vIBSUF", "vIBSUF_UB35")),
                  E("gIBSMun", partes("pIBSMun", "pIBSMun_UB37", "pDif_UB41", "vDif_UB42", "vDevTrib_UB44",
                                      "pRedAliq_UB46", "pAliqEfet_UB47", "vIBSMun", "vIBSMun_UB54")),
                  F("vIBS", "vIBS_UB54a").orElse(zero),
                  E("gCBS", partes("pCBS", "pCBS_UB56", "pDif_UB60", "vDif_UB61", "vDevTrib_UB63", "pRedAliq_UB65",
                                   "pAliqEfet_UB66", "vCBS", "vCBS_UB67")),
                  E("gTribRegular",
                    {cstReg, F("cClassTribReg", "cClassTribReg_UB70"), F("pAliqEfetRegIBSUF", "pAliqEfetRegIBSUF_UB71"),
                     F("vTribRegIBSUF", "vTribRegIBSUF_UB72"), F("pAliqEfetRegIBSMun", "pAliqEfetRegIBSMun_UB72a"),
                     F("vTribRegIBSMun", "vTribRegIBSMun_UB72b"), F("pAliqEfetRegCBS", "pAliqEfetRegCBS_UB72c"),
                     F("vTribRegCBS", "vTribRegCBS_UB72d")})
                      .when({cstReg}),
                  E("gTribCompraGov", {compraGov, F("vTribIBSUF", "vTribIBSUF_UB82c"),
                                       F("pAliqIBSMun", "pAliqIBSMun_UB82d"), F("vTribIBSMun", "vTribIBSMun_UB82e"),
                                       F("pAliqCBS", "pAliqCBS_UB82f"), F("vTribCBS", "vTribCBS_UB82g")})
                      .when({compraGov})})
                   .when({base}),
               // A single-phase item declares the IBS and the CBS of the item in place of the
               // common taxation.
               E("gIBSCBSMono",
                 {F("vTotIBSMonoItem", "vIBS_UB107").orElse(zero), F("vTotCBSMonoItem", "vCBS_UB108").orElse(zero)})
                   .when({monoIbs, monoCbs})
                   .unless({base}),
               // The presumed credit of the operation, on the item's IBS/CBS base, under the
               // code of the IBS's credit, else of the CBS's.
               E("gCredPresOper",
                 {F("vBCCredPres", "vBC_UB16").orElse(zero), F("cCredPres", "cCredPres_UB74"),
                  F("cCredPres", "cCredPres_UB79").unless({credIbs}),
                  credito("gIBSCredPres", "pCredPres_UB75", "vCredPres_UB76", "vCredPresCondSus_UB77"),
                  credito("gCBSCredPres", "pCredPres_UB80", "vCredPres_UB81", "vCredPresCondSus_UB82")})
                   .when({credIbs, credCbs})})
                .when({cst}),
        });
}

// The note's IBS/CBS totals (the state's and the municipality's IBS, the CBS).
Slot reformaTotal() {
    const QString zero = QStringLiteral("0.00");
    // For totals that must appear in a group once the group is written; an absent one becomes
    // 0.00.
    const auto z = [&](const char* tag, const char* id) { return F(tag, id).orElse(zero); };
    // The base opens the whole IBSCBSTot. A note whose text has only vIBS or vCBS gets no reform
    // totals.
    const Slot base = F("vBCIBSCBS", "vBCIBSCBS_W35");
    // This one and vCBS have no fallback because they are also the conditions of gIBS and gCBS.
    // With a default they would still not open the group, since a condition asks what the text
    // has.
    const Slot ibs = F("vIBS", "vIBS_W47");
    const Slot cbs = F("vCBS", "vCBS_W56");
    return E("IBSCBSTot",
             {base,
              E("gIBS",
                {E("gIBSUF", {z("vDif", "vDif_W38"), z("vDevTrib", "vDevTrib_W39"), z("vIBSUF", "vIBSUF_W41")}),
                 E("gIBSMun", {z("vDif", "vDif_W43"), z("vDevTrib", "vDevTrib_W44"), z("vIBSMun", "vIBSMun_W46")}), ibs,
                 z("vCredPres", "vCredPres_W48"), z("vCredPresCondSus", "vCredPresCondSus_W49")})
                  .when({ibs}),
              E("gCBS", {z("vDif", "vDif_W53"), z("vDevTrib", "vDevTrib_W54"), cbs, z("vCredPres", "vCredPres_W56a"),
                         z("vCredPresCondSus", "vCredPresCondSus_W56b")})
                  .when({cbs})})
        .when({base});
}

// One det for each ITEM group. Everything inside reads from that group, apart from the parts that
// repeat in groups of their own, such as DI with its ADI, I80 or LA18.
Slot item() {
    // Read without a code inside an ExportInd group, where nothing else has these tags. The second
    // detExport reads the same tags from the item itself and has to narrow them with kExport.
    const QList<Slot> exportInd = tags({QStringLiteral("nRE"), QStringLiteral("chNFe"), QStringLiteral("qExport")});
    // The fuel's product code decides between two exclusive parts at the end of prod: with it comb
    // is written, without it nRECOPI.
    const Slot anp = T(QStringLiteral("cProdANP"), QStringLiteral("cProdANP"), kComb);
    // The list is joined from runs of plain tags and single groups because the schema puts groups
    // between the tags: gCred between cBenef and EXTIPI, DI and detExport between indTot and xPed.
    // A new tag has to go into the run at its place in the schema and not simply at the end.
    Slot prod =
        E("prod",
          tags({QStringLiteral("cProd"), QStringLiteral("cEAN"), QStringLiteral("cBarra"), QStringLiteral("xProd"),
                QStringLiteral("NCM"), QStringLiteral("CEST"), QStringLiteral("indEscala"), QStringLiteral("CNPJFab"),
                QStringLiteral("cBenef")},
               kProd) +
              QList<Slot>{G("gCred", "I05G",
                            tags({QStringLiteral("cCredPresumido"), QStringLiteral("pCredPresumido"),
                                  QStringLiteral("vCredPresumido")}))} +
              tags({QStringLiteral("EXTIPI"), QStringLiteral("CFOP"), QStringLiteral("uCom"), QStringLiteral("qCom"),
                    QStringLiteral("vUnCom"), QStringLiteral("vProd"), QStringLiteral("cEANTrib"),
                    QStringLiteral("cBarraTrib"), QStringLiteral("uTrib"), QStringLiteral("qTrib"),
                    QStringLiteral("vUnTrib"), QStringLiteral("vFrete"), QStringLiteral("vSeg"),
                    QStringLiteral("vDesc"), QStringLiteral("vOutro"), QStringLiteral("indTot")},
                   kProd) +
              QList<Slot>{
                  G("DI", "DI",
                    tags({QStringLiteral("nDI"), QStringLiteral("dDI"), QStringLiteral("xLocDesemb"),
                          QStringLiteral("UFDesemb"), QStringLiteral("dDesemb"), QStringLiteral("tpViaTransp"),
                          QStringLiteral("vAFRMM"), QStringLiteral("tpIntermedio"), QStringLiteral("CNPJ"),
                          QStringLiteral("CPF"), QStringLiteral("UFTerceiro"), QStringLiteral("cExportador")}) +
                        QList<Slot>{G(
                            "adi", "ADI",
                            tags({QStringLiteral("nAdicao"), QStringLiteral("nSeqAdic"), QStringLiteral("cFabricante"),
                                  QStringLiteral("vDescDI"), QStringLiteral("nDraw")}))}),
                  G("detExport", "detExport",
                    {T(QStringLiteral("nDraw"), QStringLiteral("nDraw")), G("exportInd", "ExportInd", exportInd)}),
                  // Export fields on the item itself, without group lines, are one more export detail.
                  E("detExport",
                    {T(QStringLiteral("nDraw"), QStringLiteral("nDraw"), kExport),
                     E("exportInd",
                       tags({QStringLiteral("nRE"), QStringLiteral("chNFe"), QStringLiteral("qExport")}, kExport))}),
              } +
              tags({QStringLiteral("xPed"), QStringLiteral("nItemPed")}, kProd) +
              QList<Slot>{
                  G("rastro", "I80",
                    tags({QStringLiteral("nLote"), QStringLiteral("qLote"), QStringLiteral("dFab"),
                          QStringLiteral("dVal"), QStringLiteral("cAgreg")})),
                  E("comb", tags({QStringLiteral("cProdANP"), QStringLiteral("descANP"), QStringLiteral("pGLP"),
                                  QStringLiteral("pGNn"), QStringLiteral("pGNi"), QStringLiteral("vPart"),
                                  QStringLiteral("CODIF"), QStringLiteral("qTemp"), QStringLiteral("UFCons"),
                                  QStringLiteral("pBio")},
                                 kComb) +
                                QList<Slot>{G("origComb", "LA18",
                                              tags({QStringLiteral("indImport"), QStringLiteral("cUFOrig"),
                                                    QStringLiteral("pOrig")}))})
                      .when({anp}),
                  F("nRECOPI", "nRECOPI_LB01").unless({anp}),
              });
    // The condition for II. It is the value of the tax and not its base, so an item that has only
    // vBC or vDespAdu among the import tax codes gets no II.
    const Slot vII = T(QStringLiteral("vII"), QStringLiteral("vII"), kIi);
    // The condition for ICMSUFDest, which is left out when the item has no base for the state of
    // destination.
    const Slot vBCUFDest = T(QStringLiteral("vBCUFDest"), QStringLiteral("vBCUFDest"), kUfDest);
    // icms(), ipi(), the two contributions and the reform taxes come from their own builders; the
    // order here is the order of the taxes in the item. Each one limits itself to its item codes
    // or whole ids, since tags such as CST and vBC occur in nearly all of them within one ITEM
    // group.
    Slot imposto =
        E("imposto",
          {
              F("vTotTrib", "vTotTrib_M02"),
              icms(),
              ipi(),
              E("II",
                tags({QStringLiteral("vBC"), QStringLiteral("vDespAdu"), QStringLiteral("vII"), QStringLiteral("vIOF")},
                     kIi))
                  .when({vII}),
              contribution("PIS", kPis),
              contribution("COFINS", kCofins),
              E("ICMSUFDest",
                tags({QStringLiteral("vBCUFDest"), QStringLiteral("vBCFCPUFDest"), QStringLiteral("pFCPUFDest"),
                      QStringLiteral("pICMSUFDest"), QStringLiteral("pICMSInter"), QStringLiteral("pICMSInterPart"),
                      QStringLiteral("vFCPUFDest"), QStringLiteral("vICMSUFDest"), QStringLiteral("vICMSUFRemet")},
                     kUfDest))
                  .when({vBCUFDest}),
              reformaItem(),
          });
    // Opens impostoDevol. Once it is open vIPIDevol is written even when the text lacks it, as
    // 0.00.
    const Slot devolution = F("pDevol", "pDevol_UA02");
    const Slot referred = F("chaveAcesso", "chaveAcesso_VC02");
    return G(
        "det", "ITEM",
        {
            A("nItem", "nItem_H02").orElse(QString()),
            prod,
            imposto,
            E("impostoDevol", {devolution, E("IPI", {F("vIPIDevol", "vIPIDevol_UA04").orElse(QStringLiteral("0.00"))})})
                .when({devolution}),
            F("infAdProd", "infAdProd_V01"),
            F("vItem", "vItem_VB01"),
            E("DFeReferenciado", {referred, F("nItem", "nitem_VC03")}).when({referred}),
        });
}

// A Nref group holds one reference whose kind is not stated, so the kind is told from the fields
// present, tried from top to bottom. A key gives refNFe or refCTe, an nECF gives refECF, and an IE
// or CPF gives refNFP. A group with only cUF, AAMM, CNPJ, mod, serie and nNF meets none of these
// and falls to refNF, which has no condition and so has to stay last.
Slot reference() {
    const auto tag = [](const char* t) { return T(QLatin1String(t), QLatin1String(t)); };
    return G("NFref", "Nref",
             {Choice({}, {
                             tag("refNFe").when({tag("refNFe")}),
                             tag("refCTe").when({tag("refCTe")}),
                             E("refECF", {tag("mod"), tag("nECF"), tag("nCOO")}).when({tag("nECF")}),
                             E("refNFP", {tag("cUF"), tag("AAMM"), tag("CNPJ"), tag("CPF"), tag("IE"), tag("mod"),
                                          tag("serie"), tag("nNF")})
                                 .when({tag("IE"), tag("CPF")}),
                             E("refNF", {tag("cUF"), tag("AAMM"), tag("CNPJ"), tag("mod"), tag("serie"), tag("nNF")}),
                         })});
}

// What infNFe holds after its attributes, in schema order; tpAmb the environment a note without
// its own is written for.
QList<Slot> noteLayout(const QString& tpAmb) {
    // The slots declared from here on stand both in the layout and in a when() or unless(), which
    // ties an element to the field that proves it is wanted. tpAmb is only a fallback: a note with
    // its own tpAmb_B24 keeps it.
    const QString zero = QStringLiteral("0.00");
    // For the totals that ICMSTot shows even when they are zero; the totals built with a plain F
    // are left out when the text lacks them.
    const auto required = [&](const char* tag, const char* id) { return F(tag, id).orElse(zero); };
    // One of the three identifications is enough to open dest. A note with a recipient's name or
    // address but no identification is written without dest.
    const Slot destCnpj = F("CNPJ", "CNPJ_E02");
    const Slot destCpf = F("CPF", "CPF_E03");
    const Slot foreign = F("idEstrangeiro", "idEstrangeiro_E03a");
    // The place of delivery is opened by its CNPJ or CPF; an address alone does not open it.
    const Slot deliveryCnpj = F("CNPJ", "CNPJ_G02");
    const Slot deliveryCpf = F("CPF", "CPF_G02a");
    // The recipient's address depends on its street, so dest can be written without enderDest.
    const Slot destStreet = F("xLgr", "xLgr_E06");
    const Slot service = F("vServ", "vServ_X12");
    // A vehicle or a trailer is written only when its plate is given; the state alone does not
    // open the element.
    const Slot plate = F("placa", "placa_X19");
    const Slot trailer = F("placa", "placa_X23");
    const Slot exitState = F("UFSaidaPais", "UFSaidaPais_ZA02");
    const Slot technical = F("CNPJ", "CNPJ_ZD02");
    const Slot guide = F("tpGuia", "tpGuia_ZF05");
    const Slot government = F("tpEnteGov", "tpEnteGov_B32");
    // Has neither tag nor children because it writes nothing: it only asks whether the note has a
    // YA group. When there is none, pag gets a detPag with tPag 90 and vPag 0.00 in place of the
    // payment rows.
    const Slot payment = G("", "YA", {});
    // Asks in the same way for a YB group directly in the note. If there is one, it gives
    // infIntermed; otherwise the YB groups inside the payments are looked at. In both cases only
    // the first is written.
    const Slot intermediary = G("", "YB", {});
    const QList<Slot> intermediaryFields = tags({QStringLiteral("CNPJ"), QStringLiteral("idCadIntTran")});
    // The order of this list is the order inside infNFe. Two parts share a TX2 group by position:
    // of three COBRANCA groups, take(0, 1) makes the first one fat and take(1) makes the other two
    // dup. The change, vTroco, stands once in pag after all the detPag and is read from the last
    // YA group.
    return {
        E("ide", {F("cUF", "cUF_B02"),
                  F("cNF", "cNF_B03"),
                  F("natOp", "natOp_B04"),
                  F("mod", "mod_B06"),
                  F("serie", "serie_B07"),
                  F("nNF", "nNF_B08"),
                  F("dhEmi", "dhEmi_B09"),
                  F("dhSaiEnt", "dhSaiEnt_B10"),
                  F("tpNF", "tpNF_B11"),
                  F("idDest", "idDest_B11a"),
                  F("cMunFG", "cMunFG_B12"),
                  F("tpImp", "tpImp_B21"),
                  F("tpEmis", "tpEmis_B22"),
                  F("cDV", "cDV_B23"),
                  F("tpAmb", "tpAmb_B24").orElse(tpAmb),
                  F("finNFe", "finNFe_B25"),
                  F("indFinal", "indFinal_B25a"),
                  F("indPres", "indPres_B25b"),
                  F("indIntermed", "indIntermed_b25c"),
                  F("procEmi", "procEmi_B26"),
                  F("verProc", "verProc_B27"),
                  F("dhCont", "dhCont_B28"),
                  F("xJust", "xJust_B29"),
                  reference(),
                  E("gCompraGov", {government, F("pRedutor", "pRedutor_B33"), F("tpOperGov", "tpOperGov_B34")})
                      .when({government})}),
        E("emit", {F("CNPJ", "CNPJ_C02"), F("CPF", "CPF_C02a"), F("xNome", "xNome_C03"), F("xFant", "xFant_C04"),
                   E("enderEmit",
                     {F("xLgr", "xLgr_C06"), F("nro", "nro_C07"), F("xCpl", "xCpl_C08"), F("xBairro", "xBairro_C09"),
                      F("cMun", "cMun_C10"), F("xMun", "xMun_C11"), F("UF", "UF_C12"), F("CEP", "CEP_C13"),
                      F("cPais", "cPais_C14"), F("xPais", "xPais_C15"), F("fone", "fone_C16")}),
                   F("IE", "IE_C17"), F("IEST", "IEST_C18"), F("CRT", "CRT_C21")}),
        E("dest", {destCnpj, destCpf, foreign, F("xNome", "xNome_E04"),
                   E("enderDest", {destStreet, F("nro", "nro_E07"), F("xCpl", "xCpl_E08"), F("xBairro", "xBairro_E09"),
                                   F("cMun", "cMun_E10"), F("xMun", "xMun_E11"), F("UF", "UF_E12"), F("CEP", "CEP_E13"),
                                   F("cPais", "cPais_E14"), F("xPais", "xPais_E15"), F("fone", "fone_E16")})
                       .when({destStreet}),
                   F("indIEDest", "indIEDest_E16a"), F("IE", "IE_E17"), F("ISUF", "ISUF_E18"), F("email", "email_E19")})
            .when({destCnpj, destCpf, foreign}),
        E("entrega", {deliveryCnpj, deliveryCpf, F("xNome", "xNome_G02b"), F("xLgr", "xLgr_G03"), F("nro", "nro_G04"),
                      F("xCpl", "xCpl_G05"), F("xBairro", "xBairro_G06"), F("cMun", "cMun_G07"), F("xMun", "xMun_G08"),
                      F("UF", "UF_G09"), F("CEP", "CEP_G10"), F("cPais", "cPais_G11"), F("xPais", "xPais_G12"),
                      F("fone", "fone_G13"), F("email", "email_G14"), F("IE", "IE_G15")})
            .when({deliveryCnpj, deliveryCpf}),
        G("autXML", "AUTXML", {F("CNPJ", "CNPJ_GA02"), F("CPF", "CPF_GA03")}),
        item(),
        E("total", {E("ICMSTot", {required("vBC", "vBC_W03"),
                                  required("vICMS", "vICMS_W04"),
                                  required("vICMSDeson", "vICMSDeson_W04a"),
                                  F("vFCPUFDest", "vFCPUFDest_W04c"),
                                  F("vICMSUFDest", "vICMSUFDest_W04e"),
                                  F("vICMSUFRemet", "vICMSUFRemet_W04g"),
                                  required("vFCP", "vFCP_W04h"),
                                  required("vBCST", "vBCST_W05"),
                                  required("vST", "vST_W06"),
                                  required("vFCPST", "vFCPST_W06a"),
                                  required("vFCPSTRet", "vFCPSTRet_W06b"),
                                  F("qBCMono", "qBCMono_W06b1"),
                                  F("vICMSMono", "vICMSMono_W06c"),
                                  F("qBCMonoReten", "qBCMonoReten_W06c1"),
                                  F("vICMSMonoReten", "vICMSMonoReten_W06d"),
                                  F("qBCMonoRet", "qBCMonoRet_W06d1"),
                                  F("vICMSMonoRet", "vICMSMonoRet_W06e"),
                                  required("vProd", "vProd_W07"),
                                  required("vFrete", "vFrete_W08"),
                                  required("vSeg", "vSeg_W09"),
                                  required("vDesc", "vDesc_W10"),
                                  required("vII", "vII_W11"),
                                  required("vIPI", "vIPI_W12"),
                                  required("vIPIDevol", "vIPIDevol_W12a"),
                                  required("vPIS", "vPIS_W13"),
                                  required("vCOFINS", "vCOFINS_W14"),
                                  required("vOutro", "vOutro_W15"),
                                  required("vNF", "vNF_W16"),
                                  F("vTotTrib", "vTotTrib_W16a")}),
                    reformaTotal(), F("vNFTot", "vNFTot_W60")}),
        E("transp",
          {F("modFrete", "modFrete_X02").orElse(QStringLiteral("9")),
           E("transporta", {F("CNPJ", "CNPJ_X04"), F("CPF", "CPF_X05"), F("xNome", "xNome_X06"), F("IE", "IE_X07"),
                            F("xEnder", "xEnder_X08"), F("xMun", "xMun_X09"), F("UF", "UF_X10")}),
           E("retTransp", {service, F("vBCRet", "vBCRet_X13"), F("pICMSRet", "pICMSRet_X14"),
                           F("vICMSRet", "vICMSRet_X15"), F("CFOP", "CFOP_X16"), F("cMunFG", "cMunFG_X17")})
               .when({service}),
           E("veicTransp", {plate, F("UF", "UF_X20"), F("RNTC", "RNTC_X21")}).when({plate}),
           E("reboque", {trailer, F("UF", "UF_X24")}).when({trailer}),
           E("vol", {F("qVol", "qVol_X27"), F("esp", "esp_X28"), F("marca", "marca_X29"), F("nVol", "nVol_X30"),
                     F("pesoL", "pesoL_X31"), F("pesoB", "pesoB_X32"), E("lacres", {F("nLacre", "nLacre_X34")})})}),
        // The first billing group is the invoice, the ones after it its instalments.
        E("cobr",
          {G("fat", "COBRANCA",
             tags({QStringLiteral("nFat"), QStringLiteral("vOrig"), QStringLiteral("vDesc"), QStringLiteral("vLiq")}))
               .take(0, 1),
           G("dup", "COBRANCA", tags({QStringLiteral("nDup"), QStringLiteral("dVenc"), QStringLiteral("vDup")}))
               .take(1)}),
        E("pag",
          {G("detPag", "YA",
             tags({QStringLiteral("indPag"), QStringLiteral("tPag"), QStringLiteral("xPag"), QStringLiteral("vPag"),
                   QStringLiteral("dPag"), QStringLiteral("CNPJPag"), QStringLiteral("UFPag")},
                  kPayment) +
                 QList<Slot>{
                     E("card", tags({QStringLiteral("tpIntegra"), QStringLiteral("CNPJ"), QStringLiteral("tBand"),
                                     QStringLiteral("cAut"), QStringLiteral("CNPJReceb"), QStringLiteral("idTermPag")}))
                         .when({T(QString(), QStringLiteral("tpIntegra"))})}),
           // A note without payment rows is declared as one without payment.
           E("detPag", {C("tPag", "90"), C("vPag", "0.00")}).unless({payment}),
           T(QStringLiteral("vTroco"), QStringLiteral("vTroco")).fromLast("YA")}),
        // The intermediary group may stand in the document or inside a payment.
        Choice({}, {G("infIntermed", "YB", intermediaryFields).take(0, 1).when({intermediary}),
                    G("infIntermed", "YB", intermediaryFields).inEach("YA").take(0, 1)}),
        E("infAdic", {F("infAdFisco", "infAdFisco_Z02"), F("infCpl", "infCpl_Z03"),
                      G("obsCont", "OBSCONT",
                        {AT("xCampo", "xCampo").orElse(QString()),
                         T(QStringLiteral("xTexto"), QStringLiteral("xTexto")).orElse(QString())})}),
        E("exporta", {exitState, F("xLocExporta", "xLocExporta_ZA03"), F("xLocDespacho", "xLocDespacho_ZA04")})
            .when({exitState}),
        E("infRespTec", {technical, F("xContato", "XCONTATO_ZD04"), F("email", "EMAIL_ZD05"), F("fone", "FONE_ZD06"),
                         F("idCSRT", "idCSRT_ZD08"), F("hashCSRT", "hashCSRT_ZD09")})
            .when({technical}),
        E("agropecuario", {E("guiaTransito", {guide, F("UFGuia", "UFGuia_ZF06"), F("serieGuia", "serieGuia_ZF07"),
                                              F("nGuia", "nGuia_ZF08")})})
            .when({guide}),
    };
}

// What NFe holds after infNFe.
Slot supplementLayout() {
    // Kept apart from noteLayout() because infNFeSupl is a sibling of infNFe and is rendered into
    // NFe. Without a QR code it is left out, even if the text has the address for the key.
    const Slot qrCode = F("qrCode", "qrCode_ZX02");
    return E("infNFeSupl", {qrCode, F("urlChave", "urlChave_ZX03")}).when({qrCode});
}

// Gives each field the TX2 group it is read from and each group the group its instances stand
// in: the note ("documento") and its parts, nested as the layout nests them.
// A slot's conditions are read where the slot stands, its children inside its group.
void finish(Slot& slot, const QString& source, const QString& tx2Parent) {
    // Conditions are bound before the group of the slot takes effect, with the same source as the
    // slot itself. The condition of comb, for example, is looked up in the item that comb stands
    // in.
    for (QList<Slot>* conditions : {&slot.anyOf, &slot.noneOf})
        for (Slot& c : *conditions)
            finish(c, source, tx2Parent);
    QString inner = source;
    QString innerParent = tx2Parent;
    // A group changes both values for what lies inside it; an element leaves them as they are.
    // Starting from the note, the det slot has an empty parent and its fields read from the ITEM
    // group; DI has the item as its parent, and adi in turn has DI.
    if (slot.kind == Slot::Group) {
        slot.tx2Parent = tx2Parent;
        inner = slot.group;
        innerParent = slot.group;
    }
    if (slot.kind == Slot::Field || slot.kind == Slot::Attribute)
        slot.group = source;
    // Selectors are bound like children. A selector left out here would have no group to be read
    // from, and the choice of the ICMS or PIS group would have nothing to go by.
    for (QList<Slot>* list : {&slot.children, &slot.selectors})
        for (Slot& child : *list)
            finish(child, inner, innerParent);
}

// Keeps 0 to 9 only, so that a formatted value can be compared with the key: "1.234" gives "1234".
QString digits(const QString& s) {
    QString out;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

// Every part of the key against the note: UF, year and month of emission, the emitter's CNPJ
// or CPF, model, series, number, emission form, numeric code and check digit.
void checkKey(const QString& key, const Tx2Group& f, const QString& note) {
    // Must come first: the comparisons below cut the key at fixed positions and count on all 44
    // digits being there.
    if (!AccessKey::isValid(key))
        refuse(note, QStringLiteral("chave de acesso \"%1\" inválida (dígito verificador ou tamanho)").arg(key));
    // pos counts from 0. The message shows the value as the note has it, not the padded digits
    // that were compared.
    const auto differs = [&](const QString& part, int pos, int len, const char* what, const QString& value) {
        if (part != key.mid(pos, len))
            refuse(note, QStringLiteral("chave de acesso %1 não confere com %2 \"%3\"")
                             .arg(key, QString::fromUtf8(what), value));
    };
    // A field that is absent or blank is not compared. Others are padded with zeros on the left to
    // the width they have in the key: a series "1" becomes "001". A value with more digits than
    // its place is not cut, so it can never match and is refused.
    const auto agrees = [&](const char* id, int pos, int len, const char* what) {
        const auto v = fieldOf(f, id);
        if (v && !v->trimmed().isEmpty())
            differs(digits(*v).rightJustified(len, QLatin1Char('0')), pos, len, what, *v);
    };
    // The parts follow each other without a gap: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 + 1 = 44 digits.
    // The first one that differs, from left to right, is the one reported.
    agrees("cUF_B02", 0, 2, "a UF");
    // "yyyy-mm-ddThh:mm:ss-03:00": the key carries "yymm".
    if (const auto dhEmi = fieldOf(f, "dhEmi_B09"); dhEmi && !dhEmi->trimmed().isEmpty()) {
        // "2024-05-17T10:00:00-03:00" gives "24" and "05", which is compared with the four digits
        // of the key from position 2.
        const QString d = dhEmi->trimmed();
        differs(d.mid(2, 2) + d.mid(5, 2), 2, 4, "a data de emissão", *dhEmi);
    }
    // A natural-person emitter's CPF stands in the key with three leading zeros.
    const auto cnpj = fieldOf(f, "CNPJ_C02");
    // The CNPJ decides when both are given. An 11-digit CPF is padded to the 14 places by
    // agrees(), which gives the three leading zeros.
    if (cnpj && !cnpj->trimmed().isEmpty())
        agrees("CNPJ_C02", 6, 14, "o CNPJ do emitente");
    else
        agrees("CPF_C02a", 6, 14, "o CPF do emitente");
    agrees("mod_B06", 20, 2, "o modelo");
    agrees("serie_B07", 22, 3, "a série");
    agrees("nNF_B08", 25, 9, "o número");
    agrees("tpEmis_B22", 34, 1, "a forma de emissão");
    agrees("cNF_B03", 35, 8, "o código numérico");
    // isValid() has already checked the last digit of the key against the others; this compares it
    // with the digit the note declares.
    agrees("cDV_B23", 43, 1, "o dígito verificador");
}

}  // namespace

// tpAmb is not the value written in the document: 0 becomes "1" and anything else "2", and it
// applies only to notes that have no tpAmb of their own.
NfeXmlWriter::NfeXmlWriter(const QString& idLote, const QString& indSinc, int tpAmb)
    : idLote_(idLote), indSinc_(indSinc), tpAmb_(tpAmb) {}

NfeLote NfeXmlWriter::write(const QString& tx2) const {
    NfeLote lote;
    // Directive lines ("ignorarmodo=true") steer the component and are not part of a note.
    QStringList lines;
    // Splits at Windows, old Mac and Unix line ends, with the pair first in the pattern so that it
    // does not count as two breaks. The kept lines are joined again with one kind of line end for
    // the parser.
    for (const QString& line : tx2.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("ignorarmodo="), Qt::CaseInsensitive)) {
            // 12 is the length of "ignorarmodo=". Only "true", in any case, sets the flag; any
            // other value clears it, and with several directives the last one counts.
            lote.ignorarModo = t.mid(12).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
            continue;
        }
        lines << line;
    }
    const Tx2Group root = readTx2(lines.join(QStringLiteral("\r\n")));
    // A field at the top level belongs to no note and would be lost without a word, so it is
    // refused.
    if (!root.fields.isEmpty())
        throw EConvertError(QStringLiteral("TX2 da NF-e: campo \"%1\" fora de uma nota").arg(root.fields.first().id));
    const QList<const Tx2Group*> notes = groups(root, "documento");
    // The second test compares the number of notes with the number of all top-level groups: if
    // they differ, a group that is not a note stands among them.
    if (notes.isEmpty() || notes.size() != root.children.size())
        throw EConvertError(QStringLiteral("TX2 da NF-e sem nota (INCLUIR ... SALVAR)"));
    if (notes.size() > 50)
        throw EConvertError(QStringLiteral("Lote de NF-e com %1 notas: o limite é 50").arg(notes.size()));

    xml::Document doc = xml::Document::create(QStringLiteral("enviNFe"), kNfeXmlNs);
    xml::Element envi = doc.root();
    envi.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    envi.appendTextElement(QStringLiteral("idLote"), idLote_);
    envi.appendTextElement(QStringLiteral("indSinc"), indSinc_);

    // Built and bound once for the whole batch, since nothing in it depends on a single note.
    // Binding has to be done before the loop: an unbound slot does not know which TX2 group it
    // reads from.
    QList<Slot> layout = noteLayout(QString::number(tpAmb_ == 0 ? 1 : 2));
    for (Slot& slot : layout)
        finish(slot, kNote, QString());
    Slot supplement = supplementLayout();
    finish(supplement, kNote, QString());
    // Not part of the layout. It only lets the error handler below find the number of the current
    // item, so it is bound by hand to the item group.
    Slot itemNumber = F("", "nItem_H02");
    finish(itemNumber, QStringLiteral("item"), QString());
    for (const Tx2Group* note : notes) {
        const QString number = note->value(QStringLiteral("nNF_B08"));
        const QString label = number.isEmpty() ? QStringLiteral("da linha %1").arg(note->line) : number;
        // The checks run before any element of this note is added to the batch, and the names of
        // the groups come first.
        checkGroups(*note, label);
        const QString id = note->value(QStringLiteral("ID_A03")).trimmed();
        // The Id may be given with or without "NFe" in front. The prefix is taken off here and put
        // back when the attribute is written, so it appears exactly once, and the checks and the
        // returned list work with the bare digits.
        const QString key = id.startsWith(QLatin1String("NFe"), Qt::CaseInsensitive) ? id.mid(3) : id;
        checkKey(key, *note, label);
        // The batch is written in layout 4.00 alone; a note of an older layout is not rewritten.
        if (const auto versao = fieldOf(*note, "versao_A02");
            versao && !versao->trimmed().isEmpty() && versao->trimmed() != QLatin1String("4.00"))
            refuse(
                label,
                QStringLiteral("leiaute \"%1\" não é aceito: o lote é escrito no leiaute 4.00").arg(versao->trimmed()));
        if (groups(*note, "ITEM").isEmpty())
            refuse(label, QStringLiteral("nota sem itens"));

        xml::Element nfe = envi.appendElement(QStringLiteral("NFe"));
        xml::Element inf = nfe.appendElement(QStringLiteral("infNFe"));
        inf.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
        inf.setAttribute(QStringLiteral("Id"), QStringLiteral("NFe") + key);
        // Each note has its own Renderer, so the group entered for one note does not carry over to
        // the next.
        Renderer renderer(*note);
        renderer.enter(*note);
        // The ICMS choice is the only one by code without a catch-all case (the PIS and COFINS
        // choices end in Outr, the IPI one in IPINT), which is why the message can name the ICMS.
        // Refusing here keeps out a note whose item would have an empty ICMS group. The lookup
        // runs at the moment of the failure, so it finds the item being rendered.
        renderer.onUnknown = [&](const Slot&, const QString& value) {
            const Tx2Field* item = renderer.lookup(itemNumber);
            refuse(label, QStringLiteral("item %1: situação tributária do ICMS \"%2\" desconhecida")
                              .arg(item ? item->value : QString(), value));
        };
        for (const Slot& slot : layout)
            renderer.render(slot, inf);
        // Goes into nfe and not into inf, and after the loop, so that infNFeSupl follows infNFe.
        renderer.render(supplement, nfe);

        // One entry in each list for each note, so the same index gives the key and the emission
        // form of a note. The form is cut from the key at position 34 and is therefore there even
        // when the note has no tpEmis field.
        lote.chaves << key;
        lote.tpEmis << key.mid(34, 1);
    }
    lote.xml = doc.toString();
    return lote;
}

}  // namespace fiscal
