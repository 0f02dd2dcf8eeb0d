/*
 * Turns the TX2 groups of a manifest into the MDF-e XML tree. A tree of slots describes the
 * document in output order, and one walk over it also yields the tables the input is checked
 * against. Writing has a fixed order: check the groups as the text has them, copy them with the
 * payment parts nested, fill the empty header fields, render the slots, then append the QR code
 * element. The slot tree is built once and shared, while each call works on its own copy of the
 * groups.
 */
#include "platform/fiscal/MdfeXmlWriter.h"

#include <QHash>
#include <QSet>

#include "platform/fiscal/AccessKey.h"
#include "platform/rtl/Exception.h"
#include "platform/fiscal/Tx2Document.h"
#include "platform/fiscal/Tx2XmlLayout.h"
#include "platform/xml/XmlDocument.h"

namespace fiscal {

namespace {

using namespace tx2xml;

// The tractor and the trailers have the same owner tags under different TX2 ids, so the caller
// passes the ids in the order of the tags below. The tractor's UF, for example, is read from
// UF_rodo_32 and a trailer's from UF_rodo_41.
QList<Slot> owner(const char* cpf, const char* cnpj, const char* rntrc, const char* name, const char* ie,
                  const char* uf, const char* type) {
    return {F("CPF", cpf), F("CNPJ", cnpj), F("RNTRC", rntrc), F("xNome", name),
            F("IE", ie),   F("UF", uf),     F("tpProp", type)};
}

// The first text of a slot is its XML tag, the second its TX2 id or group. E slots have no TX2
// group of their own, so the fields of infANTT or veicTracao are read from the Rodo group itself;
// G slots such as infPag or condutor read theirs from the group they name. The numbers in the ids
// keep apart fields that share a tag, such as CPF_rodo_28 and CPF_rodo_37.
Slot roadModal() {
    return G("rodo", "Rodo",
             {
                 E("infANTT",
                   {
                       F("RNTRC", "RNTRC_rodo_2"),
                       G("infCIOT", "INFCIOT", {F("CIOT", "CIOT_rodo_3"), F("CNPJ", "CNPJ_rodo_161")}),
                       E("valePed",
                         {
                             G("disp", "disp",
                               {F("CNPJForn", "CNPJForn_rodo_25"), F("CNPJPg", "CNPJPg_rodo_26"),
                                F("nCompra", "nCompra_rodo_27"), D("vValePed", "vValePed_rodo_71"),
                                F("tpValePed", "tpValePed_rodo_212")}),
                             F("categCombVeic", "CATEGCOMBVEIC_RODO_213"),
                         }),
                       G("infContratante", "INFCONTRATANTE",
                         {
                             F("xNome", "xNome_210"),
                             F("CPF", "CPF_rodo_172"),
                             F("CNPJ", "CNPJ_rodo_173"),
                             F("idEstrangeiro", "idEstrangeiro_211"),
                             E("infContrato",
                               {F("NroContrato", "NroContrato_219"), D("vContratoGlobal", "vContratoGlobal_220")}),
                         }),
                       G("infPag", "infPag",
                         {
                             F("xNome", "xnome_185"),
                             F("CPF", "CPF_186"),
                             F("CNPJ", "CNPJ_187"),
                             F("idEstrangeiro", "idEstrangeiro_188"),
                             G("Comp", "Comp",
                               {F("tpComp", "tpComp_194"), D("vComp", "vComp_195"), F("xComp", "xComp_196")}),
                             D("vContrato", "vContrato_189"),
                             F("indAltoDesemp", "indAltoDesemp_214"),
                             F("indPag", "indPag_190"),
                             D("vAdiant", "vAdiant_216"),
                             F("indAntecipaAdiant", "indAntecipaAdiant_217"),
                             G("infPrazo", "infPrazo",
                               {F("nParcela", "nParcela_197"), F("dVenc", "dVenc_198"), D("vParcela", "vParcela_199")}),
                             F("tpAntecip", "tpAntecip_218"),
                             E("infBanc", {F("codBanco", "codBanco_191"), F("codAgencia", "codAgencia_192"),
                                           F("CNPJIPEF", "CNPJIPEF_193"), F("PIX", "PIX_215")}),
                         }),
                   }),
                 E("veicTracao",
                   {
                       F("cInt", "cInt_rodo_5"),
                       F("placa", "placa_rodo_6"),
                       F("tara", "tara_rodo_7"),
                       F("capKG", "capKG_rodo_8"),
                       F("capM3", "capM3_rodo_9"),
                       E("prop", owner("CPF_rodo_28", "CNPJ_rodo_29", "RNTRC_rodo_11", "xNome_rodo_30", "IE_rodo_31",
                                       "UF_rodo_32", "tpProp_33")),
                       G("condutor", "condutor", {F("xNome", "xNome_rodo_13"), F("CPF", "CPF_rodo_14")}),
                       F("tpRod", "tpRod_rodo_34"),
                       F("tpCar", "tpCar_rodo_35"),
                       F("UF", "UF_rodo_36"),
                   }),
                 G("veicReboque", "veicReboque",
                   {
                       F("cInt", "cInt_rodo_16"),
                       F("placa", "placa_rodo_17"),
                       F("tara", "tara_rodo_18"),
                       F("capKG", "capKG_rodo_19"),
                       F("capM3", "capM3_rodo_20"),
                       E("prop", owner("CPF_rodo_37", "CNPJ_rodo_38", "RNTRC_rodo_22", "xNome_rodo_39", "IE_rodo_40",
                                       "UF_rodo_41", "tpProp_42")),
                       F("tpCar", "tpCar_rodo_43"),
                       F("UF", "UF_rodo_44"),
                   }),
             });
}

// Fields under ide, emit, tot and the other E slots all belong to the enviMDFe group, however deep
// they stand, because only a G slot changes the group that fields are read from. The NAVER group
// has an empty tag, so its nAver fields stand directly in seg. Moving a slot moves its element in
// the output.
Slot manifest() {
    return E(
        "infMDFe",
        {
            A("versao", "versao_2"),
            A("Id", "id_3"),
            E("ide",
              {
                  F("cUF", "cUF_5"),
                  F("tpAmb", "tpAmb_6"),
                  F("tpEmit", "tpEmit_7"),
                  F("tpTransp", "tpTransp_20"),
                  F("mod", "mod_8"),
                  F("serie", "serie_9"),
                  F("nMDF", "nMDF_10"),
                  F("cMDF", "cMDF_11"),
                  F("cDV", "cDV_12"),
                  F("modal", "modal_13"),
                  F("dhEmi", "dhEmi_14"),
                  F("tpEmis", "tpEmis_15"),
                  F("procEmi", "procEmi_16"),
                  F("verProc", "verProc_17"),
                  F("UFIni", "UFIni_18"),
                  F("UFFim", "UFFim_19"),
                  G("infMunCarrega", "infMunCarrega",
                    {F("cMunCarrega", "cMunCarrega_21"), F("xMunCarrega", "xMunCarrega_22")}),
                  G("infPercurso", "infPercurso", {F("UFPer", "UFPer_24")}),
              }),
            E("emit",
              {
                  F("CNPJ", "CNPJ_26"),
                  F("IE", "IE_27"),
                  F("xNome", "xNome_28"),
                  F("xFant", "xFant_29"),
                  E("enderEmit", {F("xLgr", "xLgr_31"), F("nro", "nro_32"), F("xCpl", "xCpl_33"),
                                  F("xBairro", "xBairro_34"), F("cMun", "cMun_35"), F("xMun", "xMun_36"),
                                  F("CEP", "CEP_37"), F("UF", "UF_38"), F("fone", "fone_39"), F("email", "email_40")}),
              }),
            E("infModal", {A("versaoModal", "versaoModal_42"), roadModal()}),
            E("infDoc",
              {
                  G("infMunDescarga", "infMunDescarga",
                    {
                        F("cMunDescarga", "cMunDescarga_46"),
                        F("xMunDescarga", "xMunDescarga_47"),
                        G("infCTe", "infCTe", {F("chCTe", "chCTe_49")}),
                        G("infNFe", "infNFe", {F("chNFe", "chNFe_58"), F("SegCodBarra", "SegCodBarra_59")}),
                    }),
              }),
            G("seg", "seg",
              {
                  E("infResp", {F("respSeg", "respSeg_153"), F("CNPJ", "CNPJ_154")}),
                  E("infSeg", {F("xSeg", "xSeg_156"), F("CNPJ", "CNPJ_157")}),
                  F("nApol", "nApol_158"),
                  G("", "NAVER", {F("nAver", "nAver_159")}),
              }),
            E("prodPred",
              {
                  F("tpCarga", "tpCarga_200"),
                  F("xProd", "xProd_201"),
                  F("cEAN", "cEAN_202"),
                  F("NCM", "NCM_203"),
                  E("infLotacao",
                    {E("infLocalCarrega", {F("CEP", "CEP_204")}), E("infLocalDescarrega", {F("CEP", "CEP_207")})}),
              }),
            E("tot", {F("qCTe", "qCTe_69"), F("qNFe", "qNFe_71"), D("vCarga", "vCarga_73"), F("cUnid", "cUnid_74"),
                      D("qCarga", "qCarga_75")}),
            G("lacres", "lacres", {F("nLacre", "nLacre_77")}),
            E("infAdic", {F("infAdFisco", "infAdFisco_79"), F("infCpl", "infCpl_80")}),
            E("infRespTec", {F("CNPJ", "CNPJ_179"), F("xContato", "XCONTATO_180"), F("email", "EMAIL_181"),
                             F("fone", "FONE_182"), F("idCSRT", "idCSRT_183"), F("hashCSRT", "hashCSRT_184")}),
        });
}

// Lower case, because checkMdfeGroup lowers the names of the text before it looks them up in the
// layout's tables.
const QString kHeader = QStringLiteral("envimdfe");
// TX2 groups written at the top level that the layout nests in the preceding payments.
const QSet<QString> kPaymentParts{QStringLiteral("comp"), QStringLiteral("infprazo")};

// The slot tree together with the two tables checkMdfeGroup uses. Both tables are derived from the
// tree, so a field or group added to the slots is accepted by the check without a second list to
// maintain.
struct MdfeLayout {
    Slot root;
    QHash<QString, QSet<QString>> ids;  // TX2 group -> the field ids it may carry
    QHash<QString, QString> parents;    // TX2 group -> the group its instances stand in

    MdfeLayout() : root(manifest()) {
        // Set before the walk: finish() inserts the header's field ids into this set, and
        // assigning it afterwards would throw them away. These two ids have no slot, so the text
        // may carry them but they are not written.
        ids[kHeader] = {QStringLiteral("idlote"), QStringLiteral("versao")};
        parents[kHeader] = QString();
        finish(root, kHeader, QString());
    }

    // source is the TX2 group fields are read from, tx2Parent the group that nested groups stand
    // in. Only a group slot changes them; an element slot hands both to its children unchanged. So
    // CPF_rodo_14 is filed under condutor, while placa_rodo_6, inside the veicTracao element, is
    // filed under rodo.
    void finish(Slot& slot, QString source, QString tx2Parent) {
        if (slot.kind == Slot::Group) {
            slot.tx2Parent = tx2Parent;
            // Comp and infPrazo have two parents. The slot says infpag, where they stand once
            // nestPaymentParts has run; the table says top level, where the text has them when
            // checkMdfeGroup runs. One value for both would break either the check or the
            // rendering.
            parents[slot.group] = kPaymentParts.contains(slot.group) ? QString() : tx2Parent;
            ids[slot.group];
            source = slot.group;
            // Groups in the modal sit at the top of the text like the modal itself.
            tx2Parent = slot.group == QLatin1String("rodo") ? QString() : slot.group;
        }
        if (slot.kind == Slot::Field || slot.kind == Slot::Attribute) {
            slot.group = source;
            // An id is known only in the group that encloses its slot, so the same id written in
            // another group is refused as an unknown field.
            ids[source].insert(slot.id);
        }
        for (Slot& child : slot.children)
            finish(child, source, tx2Parent);
    }
};

// Built at the first call and kept until the program ends. A function static is initialised once
// even when several threads arrive together, and it is const from then on.
const MdfeLayout& mdfeLayout() {
    static const MdfeLayout instance;
    return instance;
}

[[noreturn]] void fail(int line, const QString& what) {
    failAt(line, what);
}

// parent is the lower-case name of the group being walked, empty at the top of the text. The
// checks go from the group's name to its place to its fields, then down into its own children. An
// infCTe at the top, for instance, is known but refused, because the table expects it in
// infmundescarga.
void checkMdfeGroup(const Tx2Group& group, const QString& parent) {
    const MdfeLayout& l = mdfeLayout();
    for (const Tx2Group& child : group.children) {
        const QString name = child.name.toLower();
        // This test must come before the one on the parent: value() gives a null string for an
        // unknown name, which equals the empty parent of the top level, so an unknown group there
        // would pass as well placed.
        if (!l.parents.contains(name))
            fail(child.line, QStringLiteral("grupo desconhecido \"%1\"").arg(child.name));
        if (l.parents.value(name) != parent)
            fail(child.line, QStringLiteral("grupo \"%1\" fora do lugar").arg(child.name));
        const QSet<QString>& known = l.ids[name];
        for (const Tx2Field& f : child.fields)
            if (!known.contains(f.id.toLower()))
                fail(f.line, QStringLiteral("campo desconhecido \"%1\" no grupo \"%2\"").arg(f.id, child.name));
        checkMdfeGroup(child, name);
    }
}

// Accepts a decimal comma or point: "1500,25" and "1500.25" both give 1500.25. A text that is not
// a number counts as 0.
double number(const QString& text) {
    return QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

// Compares in whole cents, because sums of doubles drift. 0.7 + 0.1 gives slightly less than 0.8,
// and a plain comparison would find the target unmet and take one part too many; rounded, both
// sides are 80.
bool isCentsEqualOrAbove(double total, double target) {
    return qRound64(total * 100) >= qRound64(target * 100);
}

// The text lists every component after all the payments and every instalment after all
// the components. Each payment takes the components, in order, until they add up to its
// contract value, and each payment by instalments takes the instalments until they add up
// to its contract value less the advance; the last candidate takes whatever is left.
void distribute(QList<Tx2Group>& parts, QList<Tx2Group*> payments, const QString& valueId,
                const std::function<double(const Tx2Group&)>& target) {
    // Shared by all the payments, so each part goes to one payment and the order of the text is
    // kept. With contracts of 1000 and 500 and components of 600, 400 and 500, the first payment
    // takes 600 and 400, and the last one takes the 500.
    int next = 0;
    for (int p = 0; p < payments.size(); ++p) {
        const bool last = p == payments.size() - 1;
        double total = 0;
        // The total is tested before a part is taken. A payment with a target of 0 therefore takes
        // nothing unless it is the last, and a part that carries the total past the target stays
        // whole with that payment.
        while (next < parts.size() && (last || !isCentsEqualOrAbove(total, target(*payments[p])))) {
            total += number(parts[next].value(valueId));
            payments[p]->children.append(parts[next++]);
        }
    }
}

// Splits the top-level groups into components, instalments and the rest, then hands the first two
// out to the payments in the copy. The source is left as it was, and the result carries only the
// children, which is what the writer reads.
Tx2Group nestPaymentParts(const Tx2Group& document) {
    Tx2Group result;
    QList<Tx2Group> components, instalments;
    for (const Tx2Group& child : document.children) {
        const QString name = child.name.toLower();
        if (name == QLatin1String("comp"))
            components.append(child);
        else if (name == QLatin1String("infprazo"))
            instalments.append(child);
        else
            result.children.append(child);
    }
    // The pointers are collected only now, when result.children is complete: another append to
    // that list could move its elements and leave them dangling. distribute() changes only the
    // children of the payments, so the pointers hold until it is done.
    QList<Tx2Group*> payments, byInstalments;
    for (Tx2Group& child : result.children)
        if (child.name.compare(QLatin1String("infPag"), Qt::CaseInsensitive) == 0) {
            payments.append(&child);
            if (child.value(QStringLiteral("indPag_190")).trimmed() == QLatin1String("1"))
                byInstalments.append(&child);
        }
    // Without a payment distribute() would loop zero times and drop the parts silently, so this
    // check and the next one refuse the text first.
    if (payments.isEmpty() && !components.isEmpty())
        fail(components.first().line, QStringLiteral("grupo \"Comp\" sem grupo \"infPag\""));
    if (byInstalments.isEmpty() && !instalments.isEmpty())
        fail(instalments.first().line, QStringLiteral("grupo \"infPrazo\" sem pagamento a prazo"));
    distribute(components, payments, QStringLiteral("vComp_195"),
               [](const Tx2Group& pag) { return number(pag.value(QStringLiteral("vContrato_189"))); });
    // Only the part of the contract not paid in advance falls due in instalments: a contract of
    // 1000 with an advance of 200 takes instalments until they reach 800.
    distribute(instalments, byInstalments, QStringLiteral("vParcela_199"), [](const Tx2Group& pag) {
        return number(pag.value(QStringLiteral("vContrato_189"))) - number(pag.value(QStringLiteral("vAdiant_216")));
    });
    return result;
}

// Fills what the builders leave to the component: the key (and its check digit) from the
// identification fields, the modal's version and the layout version.
void completeHeader(Tx2Group& header) {
    // Writes only where the text gave nothing. A field that is present but empty is filled in
    // place rather than appended again, so the header never gets a second field of the same id
    // from here.
    auto set = [&header](const char* id, const QString& value) {
        if (header.value(QString::fromLatin1(id)).isEmpty()) {
            if (Tx2Field* existing = const_cast<Tx2Field*>(header.field(QString::fromLatin1(id))))
                existing->value = value;
            else
                header.fields.append(Tx2Field{QString::fromLatin1(id), value, header.line});
        }
    };
    set("versao_2", QStringLiteral("3.00"));
    set("versaoModal_42", QStringLiteral("3.00"));
    // An Id given by the text is kept as it is, and then its check digit field is left alone too.
    if (header.value(QStringLiteral("id_3")).isEmpty()) {
        const QString dhEmi = header.value(QStringLiteral("dhEmi_14"));
        // Characters 2-3 and 5-6 of the date are the year and the month: "2024-05-17T10:00:00"
        // gives "2405".
        const QString yymm = dhEmi.mid(2, 2) + dhEmi.mid(5, 2);
        // The composed key ends in its check digit, so the last character also serves as cDV when
        // the text has none.
        const QString key =
            AccessKey::compose(header.value(QStringLiteral("cUF_5")), yymm, header.value(QStringLiteral("CNPJ_26")),
                               header.value(QStringLiteral("mod_8")), header.value(QStringLiteral("serie_9")),
                               header.value(QStringLiteral("nMDF_10")), header.value(QStringLiteral("tpEmis_15")),
                               header.value(QStringLiteral("cMDF_11")));
        set("id_3", QStringLiteral("MDFe") + key);
        set("cDV_12", key.right(1));
    }
}

}  // namespace

MdfeXmlWriter::MdfeXmlWriter(const QString& qrCodeUrl) : qrCodeUrl_(qrCodeUrl) {}

QString MdfeXmlWriter::write(const QString& tx2) const {
    return writeDocument(readTx2(tx2)).toString();
}

QString MdfeXmlWriter::write(const Tx2Group& document) const {
    return writeDocument(document).toString();
}

xml::Document MdfeXmlWriter::writeDocument(const QString& tx2) const {
    return writeDocument(readTx2(tx2));
}

xml::Document MdfeXmlWriter::writeDocument(const Tx2Group& source) const {
    // The check has to see the source and not the nested copy: the table expects Comp and infPrazo
    // at the top level, and in the copy they stand inside infPag and would be refused as out of
    // place.
    checkMdfeGroup(source, QString());
    Tx2Group document = nestPaymentParts(source);
    // Points into the copy, so completeHeader can change it without touching the caller's groups.
    // The list of children must not grow after this, or the pointer would dangle.
    Tx2Group* header = nullptr;
    for (Tx2Group& child : document.children)
        if (child.name.compare(kHeader, Qt::CaseInsensitive) == 0) {
            if (header)
                fail(child.line, QStringLiteral("grupo \"%1\" repetido").arg(child.name));
            header = &child;
        }
    if (!header)
        throw EConvertError(QStringLiteral("TX2 inválido: falta o grupo \"enviMDFe\""));
    // Kept only to notice a second Rodo group; the renderer finds the modal's data through the
    // layout.
    const Tx2Group* modal = nullptr;
    for (const Tx2Group& child : document.children)
        if (child.name.compare(QLatin1String("Rodo"), Qt::CaseInsensitive) == 0) {
            if (modal)
                fail(child.line, QStringLiteral("grupo \"%1\" repetido").arg(child.name));
            modal = &child;
        }
    // Must run before the rendering and before the QR code address is put together, since both
    // read the Id that may be filled in here.
    completeHeader(*header);

    Renderer renderer(document);
    renderer.enter(*header);
    xml::Document out =
        xml::Document::create(QStringLiteral("MDFe"), QStringLiteral("http://www.portalfiscal.inf.br/mdfe"));
    xml::Element root = out.root();
    renderer.render(mdfeLayout().root, root);
    // Drops the four characters "MDFe" in front of the key. An Id supplied by the text needs the
    // same prefix, or the address would lose digits of the key.
    const QString key = header->value(QStringLiteral("id_3")).mid(4);
    const QString qrCode = qrCodeUrl_ + QStringLiteral("?chMDFe=") + key + QStringLiteral("&tpAmb=") +
                           header->value(QStringLiteral("tpAmb_6"));
    // Appended after the rendering so that it follows infMDFe as its sibling.
    root.appendElement(QStringLiteral("infMDFeSupl")).appendTextElement(QStringLiteral("qrCodMDFe"), qrCode);
    return out;
}

}  // namespace fiscal
