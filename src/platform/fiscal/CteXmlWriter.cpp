/*
 * Turns the TX2 field groups of a bill of lading into CT-e XML. A tree of slots, built once,
 * describes the XML in output order and names the TX2 id or group that feeds each place; the lists
 * of known groups and ids are derived from that same tree. Writing first checks the text against
 * those lists, then fills in versions, tax code and access key, and only then renders the tree.
 * Parts that do not belong to the document are pruned from the finished XML, and the QR code is
 * added last.
 */
#include "platform/fiscal/CteXmlWriter.h"

#include <QHash>
#include <QSet>

#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/Tx2Document.h"
#include "platform/fiscal/Tx2XmlLayout.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

namespace {

using namespace tx2xml;

const QString kNs = QStringLiteral("http://www.portalfiscal.inf.br/cte");
// Kept in lower case because group names are lowered before they are compared.
const QString kMain = QStringLiteral("cte");
// Serves both the layout version and the modal version; write accepts no other value for either.
const QString kVersion = QStringLiteral("4.00");

// The CST of the simplified regime's group, which the text marks by indSN alone.
const char* const kSimplesCst = "cst_icmssn";

// The ten ids are matched by position, and the list order is the order of the XML elements.
// Swapping two arguments still compiles and puts one field's text under another's element. The
// numeric endings differ from party to party, which is why each caller passes its own full set.
QList<Slot> address(const char* lgr, const char* nro, const char* cpl, const char* bairro, const char* cMun,
                    const char* xMun, const char* cep, const char* uf, const char* cPais, const char* xPais) {
    return {F("xLgr", lgr),  F("nro", nro), F("xCpl", cpl), F("xBairro", bairro), F("cMun", cMun),
            F("xMun", xMun), F("CEP", cep), F("UF", uf),    F("cPais", cPais),    F("xPais", xPais)};
}

// One of the reform's taxes (IBS of the state, of the city, CBS): its rate, deferral, returned
// amount, rate reduction and value.
Slot tributoReforma(const char* grupo, const char* aliquota, const char* valor, const char* const ids[7]) {
    // The ids go by position: 0 is the rate, 1 and 2 the deferral, 3 the returned amount, 4 and 5
    // the reduction and the effective rate, 6 the tax value. The tables in reformaTributaria must
    // keep this order.
    return E(grupo, {D(aliquota, ids[0]), E("gDif", {D("pDif", ids[1]), D("vDif", ids[2])}),
                     E("gDevTrib", {D("vDevTrib", ids[3])}), E("gRed", {D("pRedAliq", ids[4]), D("pAliqEfet", ids[5])}),
                     D(valor, ids[6])});
}

// The consumption-tax reform's group (IBS and CBS).
Slot reformaTributaria() {
    // The three tables continue one numbering: 1583 to 1589 for the state, 1590 to 1596 for the
    // city and 1597 to 1603 for CBS. The element names repeat between them, so the number in the
    // id is what tells one pDif from another.
    static const char* const uf[7] = {"pIBSUF_1583",   "pDif_1584",      "vDif_1585",  "vDevTrib_1586",
                                      "pRedAliq_1587", "pAliqEfet_1588", "vIBSUF_1589"};
    static const char* const mun[7] = {"pIBSMun_1590",  "pDif_1591",      "vDif_1592",   "vDevTrib_1593",
                                       "pRedAliq_1594", "pAliqEfet_1595", "vIBSMun_1596"};
    static const char* const cbs[7] = {"pCBS_1597",     "pDif_1598",      "vDif_1599", "vDevTrib_1600",
                                       "pRedAliq_1601", "pAliqEfet_1602", "vCBS_1603"};
    // Position follows the XML and not the id number: vIBS has id 1628 but stands between the
    // city's group and the CBS group, whose ids start at 1597.
    return E("IBSCBS",
             {F("CST", "CST_1580"), F("cClassTrib", "cClassTrib_1581"),
              E("gIBSCBS",
                {D("vBC", "vBC_1582"), tributoReforma("gIBSUF", "pIBSUF", "vIBSUF", uf),
                 tributoReforma("gIBSMun", "pIBSMun", "vIBSMun", mun), D("vIBS", "vIBS_1628"),
                 tributoReforma("gCBS", "pCBS", "vCBS", cbs),
                 E("gTribRegular",
                   {F("CSTReg", "CSTReg_1604"), F("cClassTribReg", "cClassTribReg_1605"),
                    D("pAliqEfetRegIBSUF", "pAliqEfetRegIBSUF_1606"), D("vTribRegIBSUF", "vTribRegIBSUF_1607"),
                    D("pAliqEfetRegIBSMun", "pAliqEfetRegIBSMun_1608"), D("vTribRegIBSMun", "vTribRegIBSMun_1609"),
                    D("pAliqEfetRegCBS", "pAliqEfetRegCBS_1610"), D("vTribRegCBS", "vTribRegCBS_1611")})})});
}

// The fields cUF, cCT, mod, serie, nCT, dhEmi and tpEmis are also read by completeKey under these
// same ids, so an id changed here must be changed there too. cDV is replaced by the computed digit
// before rendering. The two "toma" elements have separate ids, toma_36 and toma_38, because one
// names a role and the other heads a taker described in full.
Slot identification() {
    return E("ide", {
                        F("cUF", "cUF_5"),
                        F("cCT", "cCT_6"),
                        F("CFOP", "CFOP_7"),
                        F("natOp", "natOp_8"),
                        F("mod", "mod_10"),
                        F("serie", "serie_11"),
                        F("nCT", "nCT_12"),
                        F("dhEmi", "dhEmi_13"),
                        F("tpImp", "tpImp_14"),
                        F("tpEmis", "tpEmis_15"),
                        F("cDV", "cDV_16"),
                        F("tpAmb", "tpAmb_17"),
                        F("tpCTe", "tpCTE_18"),
                        F("procEmi", "procEmi_19"),
                        F("verProc", "verProc_20"),
                        F("cMunEnv", "cMunEnv_672"),
                        F("xMunEnv", "xMunEnv_673"),
                        F("UFEnv", "UFEnv_674"),
                        F("modal", "modal_25"),
                        F("tpServ", "tpServ_26"),
                        F("cMunIni", "cMunIni_27"),
                        F("xMunIni", "xMunIni_28"),
                        F("UFIni", "UFini_29"),
                        F("cMunFim", "cMunFim_30"),
                        F("xMunFim", "xMunFim_31"),
                        F("UFFim", "UFFim_32"),
                        F("retira", "retira_33"),
                        F("indIEToma", "indIEToma_1406"),
                        E("toma3", {F("toma", "toma_36")}),
                        E("toma4",
                          {
                              F("toma", "toma_38"),
                              F("CNPJ", "cnpj_39"),
                              F("CPF", "cpf_40"),
                              F("IE", "IE_41"),
                              F("xNome", "xNome_42"),
                              F("xFant", "xFant_43"),
                              F("fone", "fone_44"),
                              E("enderToma", address("xlgr_46", "nro_47", "xcpl_48", "xBairro_49", "cMun_50", "xMun_51",
                                                     "cep_52", "uf_53", "cPais_54", "xPais_55")),
                              F("email", "Email_601"),
                          }),
                        F("dhCont", "dhCont_602"),
                        F("xJust", "xJust_603"),
                    });
}

// Joins the three lists in the order head, address, tail, so a field's list decides on which side
// of the address it appears. For the recipient, ISUF comes before the address and email after it;
// a party without trailing fields passes an empty tail.
Slot parties(const char* element, const char* addressElement, QList<Slot> head, QList<Slot> addr, QList<Slot> tail) {
    QList<Slot> children = std::move(head);
    children.append(E(addressElement, std::move(addr)));
    children.append(std::move(tail));
    return E(element, std::move(children));
}

// Each ICMS group has its own id for CST (cst_609 for ICMS00, cst_613 for ICMS20), so the id used
// in the text decides the group, not the value of the code. ICMSSN is the exception: its CST comes
// from no text field and is set by write when indSN_635 has a value.
Slot taxes() {
    return E("imp",
             {
                 E("ICMS",
                   {
                       E("ICMS00",
                         {F("CST", "cst_609"), D("vBC", "vBC_610"), D("pICMS", "pICMS_611"), D("vICMS", "vICMS_612")}),
                       E("ICMS20",
                         {F("CST", "cst_613"), D("pRedBC", "pRedBC_614"), D("vBC", "vBC_615"), D("pICMS", "pICMS_616"),
                          D("vICMS", "vICMS_617"), D("vICMSDeson", "vICMSDeson_522"), F("cBenef", "cBenef_523")}),
                       E("ICMS45", {F("CST", "cst_618"), D("vICMSDeson", "vICMSDeson_524"), F("cBenef", "cBenef_525")}),
                       E("ICMS60", {F("CST", "cst_619"), D("vBCSTRet", "vBCSTRet_620"),
                                    D("vICMSSTRet", "vICMSSTRet_621"), D("pICMSSTRet", "pICMSSTRet_622"),
                                    D("vICMSDeson", "vICMSDeson_526"), F("cBenef", "cBenef_527")}),
                       E("ICMS90",
                         {F("CST", "cst_624"), D("pRedBC", "pRedBC_625"), D("vBC", "vBC_626"), D("pICMS", "pICMS_627"),
                          D("vICMS", "vICMS_628"), D("vICMSDeson", "vICMSDeson_528"), F("cBenef", "cBenef_529")}),
                       E("ICMSOutraUF", {F("CST", "cst_630"), D("pRedBCOutraUF", "pRedBCOutraUF_631"),
                                         D("vBCOutraUF", "vBCOutraUF_632"), D("pICMSOutraUF", "pICMSOutraUF_633"),
                                         D("vICMSOutraUF", "vICMSOutraUF_634"), D("vICMSDeson", "vICMSDeson_530"),
                                         F("cBenef", "cBenef_531")}),
                       E("ICMSSN", {F("CST", kSimplesCst), F("indSN", "indSN_635")}),
                   }),
                 F("infAdFisco", "infAdFisco_267"),
                 E("ICMSUFFim",
                   {D("vBCUFFim", "vBCUFFim_676"), D("pFCPUFFim", "pFCPUFFim_682"), D("pICMSUFFim", "pICMSUFFim_677"),
                    D("pICMSInter", "pICMSInter_678"), D("vFCPUFFim", "vFCPUFFim_683"),
                    D("vICMSUFFim", "vICMSUFFim_680"), D("vICMSUFIni", "vICMSUFIni_681")}),
                 reformaTributaria(),
                 D("vTotDFe", "vTotDFe_1621"),
             });
}

// In a G slot the first name is the XML element and the second the TX2 group that feeds it. Plain
// elements such as infCarga and idDocAnt do not count as TX2 levels: an infQ group stands beside
// the main group, while idDocAntEle must stand inside emiDocAnt. The versaoModal attribute is
// filled by write, and this whole element is removed again for a complement CT-e.
Slot normal() {
    return E("infCTeNorm",
             {
                 E("infCarga",
                   {D("vCarga", "vCarga_671"), F("proPred", "proPred_271"),
                    G("infQ", "infQ", {F("cUnid", "cUnid_274"), F("tpMed", "tpMed_275"), D("qCarga", "qCarga_276")})}),
                 E("infDoc",
                   {
                       G("infNF", "InfNF",
                         {F("mod", "mod_605"), F("serie", "serie_132"), F("nDoc", "nDoc_133"), F("dEmi", "dEmi_134"),
                          D("vBC", "vBC_135"), D("vICMS", "vICMS_136"), D("vBCST", "vBCST_137"), D("vST", "vST_138"),
                          D("vProd", "vProd_139"), D("vNF", "vNF_140"), F("nCFOP", "nCFOP_141")}),
                       G("infNFe", "InfNFe", {F("chave", "chave_156"), F("PIN", "pin_157")}),
                       G("infOutros", "InfOutros",
                         {F("tpDoc", "tpDoc_159"), F("descOutros", "descOutros_160"), F("nDoc", "nDoc_161"),
                          F("dEmi", "dEmi_162"), D("vDocFisc", "vDocFisc_163"), F("dPrev", "dPrev_801")}),
                   }),
                 E("docAnt", {G("emiDocAnt", "emiDocAnt",
                                {F("CNPJ", "CNPJ_284"), F("IE", "IE_286"), F("UF", "UF_287"), F("xNome", "xNome_288"),
                                 E("idDocAnt", {G("idDocAntEle", "idDocAntEle", {F("chCTe", "chCTe_1410")})})})}),
                 E("infModal", {A("versaoModal", "versaoModal_636"), E("rodo", {F("RNTRC", "rntrc_305")})}),
                 E("cobr", {E("fat", {F("nFat", "nfat_637"), D("vOrig", "vOrig_638"), D("vDesc", "vDesc_639"),
                                      D("vLiq", "vLiq_640")})}),
                 E("infCteSub", {F("chCte", "chcte_452"), F("indAlteraToma", "indAlteraToma_1412")}),
                 E("infServVinc",
                   {G("infCTeMultimodal", "infCTeMultimodal", {F("chCTeMultimodal", "ChCTeMultimodal_1415")})}),
             });
}

// The root of the slot tree; the order of the children is the order in the XML. Both versao and Id
// are set by write before rendering. The emitter's address is spelled out because it has a fone
// and no country, which address() does not offer. In infCteComp two ids, chave_467 and chCTE_1414,
// feed the same chCTe element.
Slot document() {
    return E("infCte",
             {
                 A("versao", "versao_2"),
                 A("Id", "id_3"),
                 identification(),
                 E("compl", {F("xObs", "xObs_87"),
                             G("ObsCont", "ObsCont", {A("xCampo", "xCampo_89"), F("xTexto", "xTexto_90")})}),
                 E("emit", {F("CNPJ", "cnpj_95"), F("IE", "ie_96"), F("xNome", "xNome_97"), F("xFant", "xFant_98"),
                            E("enderEmit", {F("xLgr", "xLgr_100"), F("nro", "nro_101"), F("xCpl", "xCpl_102"),
                                            F("xBairro", "xBairro_103"), F("cMun", "cMun_104"), F("xMun", "xMun_105"),
                                            F("CEP", "cep_106"), F("UF", "uf_107"), F("fone", "fone_110")}),
                            F("CRT", "CRT_1573")}),
                 parties("rem", "enderReme",
                         {F("CNPJ", "cnpj_112"), F("CPF", "cpf_113"), F("IE", "ie_114"), F("xNome", "xNome_115"),
                          F("xFant", "xFant_116"), F("fone", "fone_117")},
                         address("xLgr_119", "nro_120", "xCpl_121", "xBairro_122", "cMun_123", "xMun_124", "cep_125",
                                 "uf_126", "cPais_127", "xPais_128"),
                         {F("email", "email_604")}),
                 parties("exped", "enderExped",
                         {F("CNPJ", "cnpj_165"), F("CPF", "cpf_166"), F("IE", "ie_167"), F("xNome", "xNome_168"),
                          F("fone", "fone_169")},
                         address("xLgr_171", "nro_172", "xCpl_173", "xBairro_174", "cMun_175", "xMun_176", "CEP_177",
                                 "UF_178", "cpais_179", "xPais_180"),
                         {}),
                 parties("receb", "enderReceb",
                         {F("CNPJ", "cnpj_182"), F("CPF", "cpf_183"), F("IE", "ie_184"), F("xNome", "xNome_185"),
                          F("fone", "fone_186")},
                         address("xLgr_188", "nro_189", "xCpl_190", "xBairro_191", "cMun_192", "xMun_193", "CEP_194",
                                 "UF_195", "cpais_196", "xPais_197"),
                         {}),
                 parties("dest", "enderDest",
                         {F("CNPJ", "cnpj_199"), F("CPF", "cpf_200"), F("IE", "ie_201"), F("xNome", "xNome_202"),
                          F("fone", "fone_203"), F("ISUF", "isuf_204")},
                         address("xLgr_206", "nro_207", "xCpl_208", "xBairro_209", "cMun_210", "xMun_211", "cep_212",
                                 "uf_213", "cPais_214", "xPais_215"),
                         {F("email", "email_608")}),
                 E("vPrest", {D("vTPrest", "vTPrest_228"), D("vRec", "vRec_229"),
                              G("Comp", "Comp", {F("xNome", "xNome_231"), D("vComp", "vComp_232")})}),
                 taxes(),
                 normal(),
                 G("infCteComp", "infCTeComp", {F("chCTe", "chave_467"), F("chCTe", "chCTE_1414")}),
                 E("infRespTec", {F("CNPJ", "CNPJ_471"), F("xContato", "xContato_472"), F("email", "email_473"),
                                  F("fone", "fone_474"), F("idCSRT", "idCSRT_475"), F("hashCSRT", "hashCSRT_476")}),
             });
}

// Ids the builders write that the 4.00 layout has no place for: the taker's own ICMS document
// of a substitute CT-e, the partition share of the interstate difference (the authority
// dropped both from the layout), the driver of the older road modal and the always-empty
// discount. They are read and left out.
const QSet<QString> kIgnoredIds{QStringLiteral("refnfe_454"), QStringLiteral("cnpj_456"),
                                QStringLiteral("mod_457"),    QStringLiteral("serie_458"),
                                QStringLiteral("nro_460"),    QStringLiteral("valor_461"),
                                QStringLiteral("demi_462"),   QStringLiteral("picmsinterpart_679"),
                                QStringLiteral("xnome_354"),  QStringLiteral("cpf_355")};
// Groups the builders write for a complement CT-e's components; 4.00 carries only the key.
const QSet<QString> kIgnoredGroups{QStringLiteral("compcomp")};

// The slot tree together with two lookups derived from it, which check uses to judge the text. A
// field or group added to the tree becomes known to the check without a second list to maintain.
struct Layout {
    Slot root;
    QHash<QString, QSet<QString>> ids;  // TX2 group -> the field ids it may carry
    QHash<QString, QString> parents;    // TX2 group -> the group its instances stand in

    Layout() : root(document()) {
        // The main group has no slot of its own in the tree, so it is registered by hand as
        // standing at the top level.
        parents[kMain] = QString();
        finish(root, kMain, QString());
        // The ignored ids are accepted in the main group only; in another group they still raise
        // an unknown-field error. They are written in lower case because check lowers an id before
        // looking it up.
        ids[kMain].unite(kIgnoredIds);
        // Must come after finish, which has just added this id along with the others. With the id
        // taken out, a text that supplies it is rejected, and only write can set it, after the
        // check has run.
        ids[kMain].remove(QString::fromLatin1(kSimplesCst));
    }

    // Walks the tree with two pieces of context: the group whose fields are being read, and the
    // nearest enclosing TX2 group. Both are passed by value, so a group changes them for its own
    // children and not for its siblings. At the top the source is "cte" but the parent is empty,
    // which is why groups such as infQ are expected beside the main group and not inside it.
    void finish(Slot& slot, QString source, QString tx2Parent) {
        if (slot.kind == Slot::Group) {
            slot.tx2Parent = tx2Parent;
            parents[slot.group] = tx2Parent;
            // Indexing creates the entry, so a group is listed even if it has no fields of its
            // own.
            ids[slot.group];
            source = slot.group;
            tx2Parent = slot.group;
        }
        if (slot.kind == Slot::Field || slot.kind == Slot::Attribute) {
            // Each field or attribute records the group it is read from, since a plain element
            // between it and the group says nothing about that.
            slot.group = source;
            ids[source].insert(slot.id);
        }
        for (Slot& child : slot.children)
            finish(child, source, tx2Parent);
    }
};

// Built at the first call and shared afterwards; the language makes that first construction
// thread-safe, and callers get a const reference.
const Layout& layout() {
    static const Layout instance;
    return instance;
}

// Checks the children of a group, then calls itself for each child with that child's name as the
// new parent. Fields placed directly on the outermost group are not examined. As an example, infQ
// at the top level passes, but inside "CTe" its parent is "cte" instead of empty, and it is
// reported as out of place.
void check(const Tx2Group& group, const QString& parent) {
    const Layout& l = layout();
    for (const Tx2Group& child : group.children) {
        const QString name = child.name.toLower();
        // The exemption holds at the top level only and skips the group with all its contents.
        // Deeper down the same name is reported as unknown.
        if (kIgnoredGroups.contains(name) && parent.isEmpty())
            continue;
        // This test has to come before the next one: value() returns an empty string for a missing
        // name, so an unknown group at the top level would otherwise look correctly placed.
        if (!l.parents.contains(name))
            failAt(child.line, QStringLiteral("grupo desconhecido \"%1\"").arg(child.name));
        if (l.parents.value(name) != parent)
            failAt(child.line, QStringLiteral("grupo \"%1\" fora do lugar").arg(child.name));
        // Indexing a const hash returns a copy, and binding it to this reference keeps the copy
        // alive to the end of the loop body.
        const QSet<QString>& known = l.ids[name];
        for (const Tx2Field& f : child.fields)
            if (!known.contains(f.id.toLower()))
                failAt(f.line, QStringLiteral("campo desconhecido \"%1\" no grupo \"%2\"").arg(f.id, child.name));
        check(child, name);
    }
}

// Used after check has passed, so it may set ids that the text itself is not allowed to carry. A
// field that has to be added takes the line of its group, as it has none in the text.
void setField(Tx2Group& group, const QString& id, const QString& value) {
    if (Tx2Field* existing = const_cast<Tx2Field*>(group.field(id)))
        existing->value = value;
    else
        group.fields.append(Tx2Field{id, value, group.line});
}

// The key from the identification fields; the one the text gives must be that key.
void completeKey(Tx2Group& main) {
    const QString dhEmi = main.value(QStringLiteral("dhEmi_13"));
    // The date is expected to start as yyyy-mm-dd: "2025-03-14" gives "25" from position 2 and
    // "03" from position 5, so compose receives "2503".
    const QString composed =
        AccessKey::compose(main.value(QStringLiteral("cUF_5")), dhEmi.mid(2, 2) + dhEmi.mid(5, 2),
                           main.value(QStringLiteral("cnpj_95")), main.value(QStringLiteral("mod_10")),
                           main.value(QStringLiteral("serie_11")), main.value(QStringLiteral("nCT_12")),
                           main.value(QStringLiteral("tpEmis_15")), main.value(QStringLiteral("cCT_6")));
    const QString given = main.value(QStringLiteral("id_3")).trimmed();
    if (given.isEmpty()) {
        // The Id attribute is the key behind the letters "CTe", and later steps cut three
        // characters to get the key back.
        setField(main, QStringLiteral("id_3"), QStringLiteral("CTe") + composed);
    } else {
        // The cut is made before the prefix is tested, but a value without the prefix is rejected
        // on the next line and its shortened key goes no further.
        const QString key = given.mid(3);
        if (!given.startsWith(QLatin1String("CTe")) || !AccessKey::isValid(key))
            throw EConvertError(QStringLiteral("Chave de acesso do CT-e inválida: \"%1\"").arg(given));
        // A correct check digit is not enough: the key of another CT-e is valid in itself but was
        // composed from a different number, so it must also equal the key of this document.
        if (key != composed)
            throw EConvertError(
                QStringLiteral("Chave de acesso do CT-e \"%1\" não confere com a identificação do documento (%2)")
                    .arg(key, composed));
    }
    // The digit given in the text is compared before the line below overwrites it. A blank one is
    // accepted and filled in.
    const QString cDV = main.value(QStringLiteral("cDV_16")).trimmed();
    if (!cDV.isEmpty() && cDV != composed.right(1))
        throw EConvertError(QStringLiteral("Dígito verificador do CT-e \"%1\" não confere com a chave de acesso (%2)")
                                .arg(cDV, composed.right(1)));
    setField(main, QStringLiteral("cDV_16"), composed.right(1));
}

}  // namespace

CteXmlWriter::CteXmlWriter(const QString& qrCodeUrl) : qrCodeUrl_(qrCodeUrl) {}

QString CteXmlWriter::write(const QString& tx2) const {
    return write(readTx2(tx2));
}

// Works in a fixed order: check, find the main group, test the versions, fill in the derived
// fields, render, prune, add the QR code. The derived fields have to be in place before the
// renderer runs, and they must not be set before the check, which would reject the tax code of the
// simplified regime.
QString CteXmlWriter::write(const Tx2Group& source) const {
    check(source, QString());
    Tx2Group document = source;
    Tx2Group* main = nullptr;
    for (Tx2Group& child : document.children)
        if (child.name.toLower() == kMain) {
            // A second main group is an error reported at its own line; otherwise the later one
            // would silently replace the first.
            if (main)
                failAt(child.line, QStringLiteral("grupo \"%1\" repetido").arg(child.name));
            main = &child;
        }
    if (!main)
        throw EConvertError(QStringLiteral("TX2 inválido: falta o grupo \"CTe\" (incluirCTe … salvarCTe)"));

    // A blank version is accepted and filled in below; one that is given must match exactly after
    // trimming.
    const QString version = main->value(QStringLiteral("versao_2")).trimmed();
    if (!version.isEmpty() && version != kVersion)
        throw EConvertError(
            QStringLiteral("Versão do leiaute do CT-e não suportada: \"%1\" (somente %2)").arg(version, kVersion));
    const QString modalVersion = main->value(QStringLiteral("versaoModal_636")).trimmed();
    if (!modalVersion.isEmpty() && modalVersion != kVersion)
        throw EConvertError(
            QStringLiteral("Versão do modal do CT-e não suportada: \"%1\" (somente %2)").arg(modalVersion, kVersion));
    setField(*main, QStringLiteral("versao_2"), kVersion);
    // Type "1" is the complement CT-e. It gets no modal version, because the element that would
    // carry the attribute is removed from it further down.
    const bool complement = main->value(QStringLiteral("tpCTE_18")).trimmed() == QLatin1String("1");
    if (!complement)
        setField(*main, QStringLiteral("versaoModal_636"), kVersion);
    // The presence of indSN alone marks the simplified regime, and its group then gets the fixed
    // code 90.
    if (!main->value(QStringLiteral("indSN_635")).isEmpty())
        setField(*main, QString::fromLatin1(kSimplesCst), QStringLiteral("90"));
    // Sets id_3 and cDV_16, which the tree reads as the Id attribute and the cDV element, and
    // which the QR code below depends on.
    completeKey(*main);

    Renderer renderer(document);
    // The main group is not a group slot in the tree, so it has to be entered by hand before the
    // root is rendered.
    renderer.enter(*main);
    xml::Document out = xml::Document::create(QStringLiteral("CTe"), kNs);
    xml::Element root = out.root();
    renderer.render(layout().root, root);
    // The tree describes all four parties and the groups of a normal CT-e for every document, so
    // what does not apply is taken out here, before the XML becomes text.
    xml::Element inf = root.firstChild(QStringLiteral("infCte"));
    // A party the document does not name (no name: neither CNPJ nor CPF) is left out whole.
    for (const char* party : {"rem", "exped", "receb", "dest"})
        if (xml::Element e = inf.firstChild(QLatin1String(party)); e && !e.firstChild(QStringLiteral("xNome")))
            e.remove();
    // A complement CT-e carries the complemented keys in place of the normal CT-e's groups.
    if (complement)
        if (xml::Element e = inf.firstChild(QStringLiteral("infCTeNorm")))
            e.remove();

    const QString key = main->value(QStringLiteral("id_3")).mid(3);
    // For test environment 2 the text ends in "?chCTe=", the 44 digits and "&tpAmb=2". The address
    // passed to the constructor should therefore have no query of its own.
    const QString qrCode = qrCodeUrl_ + QStringLiteral("?chCTe=") + key + QStringLiteral("&tpAmb=") +
                           main->value(QStringLiteral("tpAmb_17"));
    // Appended to the root, so it follows infCte as a sibling and stays outside the element that
    // carries the Id.
    root.appendElement(QStringLiteral("infCTeSupl")).appendTextElement(QStringLiteral("qrCodCTe"), qrCode);
    return out.toString();
}

}  // namespace fiscal
