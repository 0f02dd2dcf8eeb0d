// The CT-e's TX2 text: the field dictionary, the builder and the check before it.

#include "edoc/tx2/Tx2CTe.h"

#include "edoc/tx2/Tx2MDFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variants.h"
#include "shared/U_KEVRA.h"

namespace {

// Reads a field as text by its layout id, which is the column's alias in the dictionaries below.
// The check further down treats an empty answer as a field the CT-e does not carry, so an alias
// must be changed in the SQL and in its readers together.
QString textoCTe(TQuery* q, const char* campo) {
    return q->FieldByName(QString::fromLatin1(campo))->AsString();
}

// "12.50": two decimals with a point, as the layout writes amounts.
QString valorCTe(const QString& expr) {
    // Builds SQL text, it does not format a value itself. The 0 before the point in the mask keeps
    // the leading zero, and FM drops the padding: 1234.5 gives 1234.50, 0.5 gives 0.50 and zero
    // gives 0.00. A NULL amount stays NULL through TO_CHAR, TRIM and REPLACE, so a missing value
    // is not turned into zero.
    return QStringLiteral("REPLACE(TRIM(TO_CHAR(%1, 'FM99999999999990.00')), ',', '.')").arg(expr);
}
QString quantidadeCTe(const QString& expr) {
    // Same shape as the amounts but with four decimals: 12.5 gives 12.5000. It serves the cargo
    // quantities and also the percentages of the tax reform's group, while the ICMS percentages go
    // through the two-decimal form.
    return QStringLiteral("REPLACE(TRIM(TO_CHAR(%1, 'FM999999999990.0000')), ',', '.')").arg(expr);
}

// The three layout generations the field dictionary serves, one UNION ALL branch each: the
// CT-e whose modal version is neither "3.00" nor "4.00" (written as "2.00"), "3.00" and "4.00".
enum class RamoCTe { Anterior, V300, V400 };

bool recenteCTe(RamoCTe r) {
    // Puts 3.00 and 4.00 on the same side for the columns both have. A column that belongs to just
    // one of them is tested against the enum value instead.
    return r != RamoCTe::Anterior;
}

// The branch's column or NULL: each branch carries the same columns.
QString soCTe(bool presente, const QString& expr) {
    // The choice is made while the SQL text is assembled, not by the database: the expression of
    // an absent column does not reach that branch at all. The literal NULL holds its place, so the
    // positions of the columns after it still match across the UNION ALL.
    return presente ? expr : QStringLiteral("NULL");
}

QString homologacaoCTe(RamoCTe r) {
    // The two texts differ in the spelling of the first word, CTE for 4.00 and CT-E before it. The
    // result already carries its single quotes, so it can be placed in a statement as a literal
    // without further quoting.
    return r == RamoCTe::V400 ? QStringLiteral("'CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'")
                              : QStringLiteral("'CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL'");
}

// A party's name: the stored one in production, the fixed text otherwise; none without a party.
QString nomeParteCTe(const char* prefixo, RamoCTe r) {
    // DECODE takes NULL as equal to NULL, so the outer one yields no name when the party has no
    // CPF or CNPJ. With prefix REM and environment 2 the sender's name becomes the fixed text,
    // with environment 1 it is V.REM_NOME. Both arguments are filled in a single call, so the
    // first marker is replaced in both of its places.
    return QStringLiteral("DECODE(V.%1_CPF_CNPJ, NULL, NULL, DECODE(V.TIPO_AMBIENTE, 1, V.%1_NOME, %2))")
        .arg(QLatin1String(prefixo), homologacaoCTe(r));
}

// The columns of a party (sender, dispatcher, receiver, recipient) under the layout's ids.
// A condition, when given, keeps each column to the rows it holds for.
QStringList colunasParteCTe(const char* p, RamoCTe r, const QStringList& ids, const QString& condicao = QString()) {
    // The prefix selects the party's columns of the inner query, such as REM_NOME or DEST_NOME. A
    // new party therefore needs the whole set of aliases in sqlCTeCompleto before it can be passed
    // here.
    const QString x = QLatin1String(p);
    // This order is a contract with the callers: the id at position i names the source at position
    // i. CNPJ, CPF, state registration and name come first, then phone, address, postal code,
    // state and country. Moving an entry here without moving it in each caller's list puts values
    // under the wrong id with no error. The person type decides whether the number goes out as
    // CNPJ or as CPF, and the other one is NULL.
    const QStringList fontes = {
        QStringLiteral("DECODE(V.%1_TIPO_PESSOA, 'J', KEVRA.SO_NUMERO(V.%1_CPF_CNPJ))").arg(x),
        QStringLiteral("DECODE(V.%1_TIPO_PESSOA, 'F', KEVRA.SO_NUMERO(V.%1_CPF_CNPJ))").arg(x),
        QStringLiteral("DECODE(UPPER(TRIM(V.%1_IE)), 'ISENTO', 'ISENTO', KEVRA.SO_NUMERO(V.%1_IE))").arg(x),
        nomeParteCTe(p, r),
        QStringLiteral("KEVRA.SO_NUMERO(V.%1_FONE)").arg(x),
        QStringLiteral("V.%1_ENDERECO").arg(x),
        QStringLiteral("V.%1_NUMERO").arg(x),
        QStringLiteral("V.%1_COMPLEMENTO").arg(x),
        QStringLiteral("V.%1_BAIRRO").arg(x),
        QStringLiteral("V.%1_MUNICIPIO_CODIGO").arg(x),
        QStringLiteral("V.%1_MUNICIPIO").arg(x),
        QStringLiteral("KEVRA.SO_NUMERO(V.%1_CEP)").arg(x),
        QStringLiteral("V.%1_UF").arg(x),
        QStringLiteral("V.%1_CPAIS").arg(x),
        QStringLiteral("V.%1_XPAIS").arg(x),
    };
    QStringList linhas;
    // Stops at the shorter of the two lists, and an empty id skips its source without shifting the
    // ones after it. With a condition each source is wrapped, for instance DECODE(condition, 1,
    // V.TOM_UF), which gives NULL where the condition is not 1. Each line ends with a comma, so
    // another column must follow the block.
    for (int i = 0; i < ids.size() && i < fontes.size(); ++i)
        if (!ids.at(i).isEmpty())
            linhas << QStringLiteral("       %1 \"%2\",")
                          .arg(condicao.isEmpty() ? fontes.at(i)
                                                  : QStringLiteral("DECODE(%1, 1, %2)").arg(condicao, fontes.at(i)),
                               ids.at(i));
    return linhas;
}

// The ICMS group of the CT-e's CST: each group's columns only for its own CST.
QStringList icmsCTe(RamoCTe r) {
    // Each CST's group only for a company outside the simplified regime, which writes indSN.
    auto cst = [](const QString& condicao, const QString& coluna, const QString& id) {
        // Two gates, one inside the other. A company flagged for the simplified regime gets NULL
        // whatever its CST, and otherwise the column appears only when the condition yields 1. A
        // DECODE without a default gives NULL, so the columns of the groups that do not apply stay
        // empty rather than zero.
        return QStringLiteral("       DECODE(NVL(V.ICMS_SIMPLES_NACIONAL, 0), 1, NULL, DECODE(%1, 1, %2)) \"%3\",")
            .arg(condicao, coluna, id);
    };
    // These are SQL texts giving 1 or 0 and are evaluated per CT-e by the database. The CST is
    // compared as text with its leading zero, so '00' must not become 0.
    const QString c00 = QStringLiteral("DECODE(V.ICMS_CST, '00', 1, 0)");
    const QString c20 = QStringLiteral("DECODE(V.ICMS_CST, '20', 1, 0)");
    // The exemption group's CST is 40, 41 or 51; its relief and benefit also serve CST 45.
    const QString c40 = QStringLiteral("DECODE(V.ICMS_CST, '40', 1, '41', 1, '51', 1, 0)");
    const QString c45 = QStringLiteral("DECODE(V.ICMS_CST, '40', 1, '41', 1, '51', 1, '45', 1, 0)");
    const QString c60 = QStringLiteral("DECODE(V.ICMS_CST, '60', 1, 0)");
    // CST 90 is split by where the transport starts. When the start state equals the issuer's
    // state the first condition holds and the ids from cst_624 on are filled. A start in MG with
    // an issuer in SP makes the second one hold, which fills the ids from cst_630 on. The two are
    // complements for CST 90, so exactly one of the groups is written.
    const QString c90 = QStringLiteral("DECODE(V.ICMS_CST, '90', DECODE(V.INICIO_UF, V.EMITENTE_UF, 1, 0), 0)");
    const QString c90f = QStringLiteral("DECODE(V.ICMS_CST, '90', DECODE(V.INICIO_UF, V.EMITENTE_UF, 0, 1), 0)");
    // The relief and its benefit code are the CT-e's own, in the 3.00 and 4.00 layouts.
    const QString deson = soCTe(recenteCTe(r), valorCTe(QStringLiteral("V.VALOR_DESONERACAO_ICMS")));
    const QString beneficio = soCTe(recenteCTe(r), QStringLiteral("V.CODIGO_BENEFICIO_ICMS"));
    // The CT-e stores one base, one rate, one tax amount and one reduction, whatever its CST. The
    // list below repeats these expressions under each group's own ids, and the conditions decide
    // which copy has a value. For CST 60 the same columns go out as the withheld base, tax and
    // rate.
    const QString base = valorCTe(QStringLiteral("V.ICMS_BASE_CALCULO"));
    const QString aliquota = valorCTe(QStringLiteral("V.ICMS_ALIQUOTA"));
    const QString imposto = valorCTe(QStringLiteral("V.ICMS_VALOR"));
    const QString reducao = valorCTe(QStringLiteral("V.ICMS_REDUCAO_BASE"));
    // A CT-e with CST 20 outside the simplified regime fills cst_613 to vICMS_617, and the relief
    // and benefit of that group where the layout has them; the other groups stay NULL. For a
    // company in the simplified regime indSN_635 is the one column here that has a value. All
    // three layout branches call this function, so the number and order of the entries are the
    // same in each.
    return {
        cst(c00, QStringLiteral("V.ICMS_CST"), QStringLiteral("cst_609")),
        cst(c00, base, QStringLiteral("vBC_610")),
        cst(c00, aliquota, QStringLiteral("pICMS_611")),
        cst(c00, imposto, QStringLiteral("vICMS_612")),
        cst(c20, QStringLiteral("V.ICMS_CST"), QStringLiteral("cst_613")),
        cst(c20, reducao, QStringLiteral("pRedBC_614")),
        cst(c20, base, QStringLiteral("vBC_615")),
        cst(c20, aliquota, QStringLiteral("pICMS_616")),
        cst(c20, imposto, QStringLiteral("vICMS_617")),
        cst(c20, deson, QStringLiteral("vICMSDeson_522")),
        cst(c20, beneficio, QStringLiteral("cBenef_523")),
        cst(c40, QStringLiteral("V.ICMS_CST"), QStringLiteral("cst_618")),
        cst(c45, deson, QStringLiteral("vICMSDeson_524")),
        cst(c45, beneficio, QStringLiteral("cBenef_525")),
        cst(c60, QStringLiteral("V.ICMS_CST"), QStringLiteral("cst_619")),
        cst(c60, base, QStringLiteral("vBCSTRet_620")),
        cst(c60, imposto, QStringLiteral("vICMSSTRet_621")),
        cst(c60, aliquota, QStringLiteral("pICMSSTRet_622")),
        cst(c60, deson, QStringLiteral("vICMSDeson_526")),
        cst(c60, beneficio, QStringLiteral("cBenef_527")),
        cst(c90, QStringLiteral("V.ICMS_CST"), QStringLiteral("cst_624")),
        cst(c90, reducao, QStringLiteral("pRedBC_625")),
        cst(c90, base, QStringLiteral("vBC_626")),
        cst(c90, aliquota, QStringLiteral("pICMS_627")),
        cst(c90, imposto, QStringLiteral("vICMS_628")),
        cst(c90, deson, QStringLiteral("vICMSDeson_528")),
        cst(c90, beneficio, QStringLiteral("cBenef_529")),
        cst(c90f, QStringLiteral("V.ICMS_CST"), QStringLiteral("cst_630")),
        cst(c90f, reducao, QStringLiteral("pRedBCOutraUF_631")),
        cst(c90f, base, QStringLiteral("vBCOutraUF_632")),
        cst(c90f, aliquota, QStringLiteral("pICMSOutraUF_633")),
        cst(c90f, imposto, QStringLiteral("vICMSOutraUF_634")),
        cst(c90f, deson, QStringLiteral("vICMSDeson_530")),
        cst(c90f, beneficio, QStringLiteral("cBenef_531")),
        QStringLiteral("       DECODE(NVL(V.ICMS_SIMPLES_NACIONAL, 0), 1, 1) \"indSN_635\","),
    };
}

// The taker's state-registration indicator (3.00 and 4.00): 9 for a party flagged as not an
// ICMS contributor, else 2 exempt, else 1 contributor.
QString indicadorIETomador() {
    // Roles 0 to 3 point at the sender, dispatcher, receiver and recipient, whose data is already
    // in the row. Any other role, NULL included, falls to the taker's own entity through the
    // DECODE default.
    const QString ie =
        QStringLiteral("DECODE(V.TOMADOR_PAPEL, 0, V.REM_IE, 1, V.EXP_IE, 2, V.REC_IE, 3, V.DEST_IE, V.TOM_IE)");
    // Must follow the same role order as the registration above, or the flag of one party would be
    // combined with the registration of another.
    const QString naoContribuinte = QStringLiteral(
        "DECODE(V.TOMADOR_PAPEL, 0, V.REM_NAOCONTRIBUINTE_ICMS, 1, V.EXP_NAOCONTRIBUINTE_ICMS, 2, "
        "V.REC_NAOCONTRIBUINTE_ICMS, 3, V.DEST_NAOCONTRIBUINTE_ICMS, V.TOM_NAOCONTRIBUINTE_ICMS)");
    // The non-contributor flag is tested first and wins over the registration. For role 3 with the
    // flag at 0 and a registration of 'Isento', the upper-cased text matches and the result is 2.
    // A missing registration does not match 'ISENTO' and therefore gives 1.
    return QStringLiteral("DECODE(NVL(%1, 0), 1, 9, DECODE(UPPER(TRIM(%2)), 'ISENTO', 2, 1))").arg(naoContribuinte, ie);
}

// The consumption-tax reform's group, written only while the reform is in force on the CT-e's
// day (:REFORMA_TRIBUTARIA_ATIVA = 1): the deferral, the returned amount and the rate reduction
// of each tax only when the CT-e has them, the regular taxation only when it is flagged.
QStringList reformaTributariaCTe() {
    // Every filled column of the group passes through this gate. The bind variable occurs many
    // times in the statement but is set once by name before opening. A value of 0 leaves each of
    // the columns in place with NULL, so the shape of the result does not depend on the reform.
    const auto col = [](const QString& expr, const char* id) {
        return QStringLiteral("       CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 THEN %1 END \"%2\",")
            .arg(expr, QLatin1String(id));
    };
    // The tested column and the written one may differ. NVL makes a missing value count as zero,
    // and a zero or missing value gives NULL rather than 0.00.
    const auto se = [](const QString& teste, const QString& expr) {
        return QStringLiteral("CASE WHEN NVL(V.%1, 0) > 0 THEN %2 END").arg(teste, expr);
    };
    // Amounts take two decimals and rates four. Both helpers add the V. prefix, so they are given
    // bare column names, while the gate above expects an expression that already has it.
    const auto v = [](const QString& c) { return valorCTe(QStringLiteral("V.") + c); };
    const auto p = [](const QString& c) { return quantidadeCTe(QStringLiteral("V.") + c); };
    // The tax situation, the classification, the total IBS and the base are common to the three
    // taxes and stand before their repeated fields. They depend only on the reform being in force,
    // with no test on their own value.
    QStringList s{
        col(QStringLiteral("V.IBSCBS_CST"), "CST_1580"),
        col(QStringLiteral("V.IBSCBS_CLASSIFICACAO"), "cClassTrib_1581"),
        col(v(QStringLiteral("IBS_VALOR")), "vIBS_1628"),
        col(v(QStringLiteral("IBSCBS_BASE")), "vBC_1582"),
    };
    // State IBS, city IBS and CBS carry the same seven fields.
    const struct {
        // The seven ids are taken by position in the loop below: rate, deferral percentage,
        // deferred amount, returned amount, reduction percentage, effective rate and tax amount. A
        // fourth tax would need a prefix whose columns carry the same suffixes.
        const char* prefixo;
        const char* ids[7];
    } tributos[] = {
        {"IBS_UF_",
         {"pIBSUF_1583", "pDif_1584", "vDif_1585", "vDevTrib_1586", "pRedAliq_1587", "pAliqEfet_1588", "vIBSUF_1589"}},
        {"IBS_MUN_",
         {"pIBSMun_1590", "pDif_1591", "vDif_1592", "vDevTrib_1593", "pRedAliq_1594", "pAliqEfet_1595",
          "vIBSMun_1596"}},
        {"CBS_",
         {"pCBS_1597", "pDif_1598", "vDif_1599", "vDevTrib_1600", "pRedAliq_1601", "pAliqEfet_1602", "vCBS_1603"}},
    };
    // Column names are made by joining prefix and suffix, so a search for a full name such as
    // IBS_UF_ALIQUOTA finds the inner query but not this use of it. For IBS_UF_ the first pair is
    // V.IBS_UF_ALIQUOTA under pIBSUF_1583.
    for (const auto& t : tributos) {
        const auto c = [&t](const char* sufixo) { return QLatin1String(t.prefixo) + QLatin1String(sufixo); };
        // Fields that belong together share one test. The deferred amount depends on the deferral
        // percentage, and the effective rate depends on the reduction percentage, not on its own
        // value. With a reduction of 60 and an effective rate of 0.04 the two go out as 60.0000
        // and 0.0400; with a reduction of 0 neither is written, even if an effective rate is
        // stored.
        s += {
            col(p(c("ALIQUOTA")), t.ids[0]),
            col(se(c("DIFERIMENTO"), p(c("DIFERIMENTO"))), t.ids[1]),
            col(se(c("DIFERIMENTO"), v(c("VALOR_DIFERIDO"))), t.ids[2]),
            col(se(c("DEVOLVIDO"), v(c("DEVOLVIDO"))), t.ids[3]),
            col(se(c("REDUCAO"), p(c("REDUCAO"))), t.ids[4]),
            col(se(c("REDUCAO"), p(c("ALIQUOTA_EFETIVA"))), t.ids[5]),
            col(v(c("VALOR")), t.ids[6]),
        };
    }
    // Nests the regular-taxation flag inside the reform's gate, so both must be 1. A missing flag
    // counts as 0.
    const auto reg = [&](const QString& expr, const char* id) {
        return col(QStringLiteral("DECODE(NVL(V.IND_GTRIBREGULAR, 0), 1, %1)").arg(expr), id);
    };
    // The rates here use four decimals and the amounts two, like the main group. Once the flag is
    // set the values go out as stored, zeros included, because there is no test for a value above
    // zero.
    s += {
        reg(QStringLiteral("V.TRIBREG_CST"), "CSTReg_1604"),
        reg(QStringLiteral("V.TRIBREG_CLASSIFICACAO"), "cClassTribReg_1605"),
        reg(p(QStringLiteral("TRIBREG_ALIQUOTA_IBS_UF")), "pAliqEfetRegIBSUF_1606"),
        reg(v(QStringLiteral("TRIBREG_VALOR_IBS_UF")), "vTribRegIBSUF_1607"),
        reg(p(QStringLiteral("TRIBREG_ALIQUOTA_IBS_MUN")), "pAliqEfetRegIBSMun_1608"),
        reg(v(QStringLiteral("TRIBREG_VALOR_IBS_MUN")), "vTribRegIBSMun_1609"),
        reg(p(QStringLiteral("TRIBREG_ALIQUOTA_CBS")), "pAliqEfetRegCBS_1610"),
        reg(v(QStringLiteral("TRIBREG_VALOR_CBS")), "vTribRegCBS_1611"),
    };
    // The presumed credits and the government purchase's rates are not kept by the CT-e.
    for (const char* id :
         {"cCredPres_1612", "pCredPres_1613", "vCredPres_1614", "vCredPresCondSus_1615", "cCredPres_1616",
          "pCredPres_1617", "vCredPres_1618", "vCredPresCondSus_1619", "pAliqIBSUF_1622", "vTribIBSUF_1623",
          "pAliqIBSMun_1624", "vTribIBSMun_1625", "pAliqCBS_1626", "vTribCBS_1627"})
        s << QStringLiteral("       NULL \"%1\",").arg(QLatin1String(id));
    return s;
}

// A substitute CT-e (type 3): the substituted CT-e's key, whether the taker changed (4.00), and
// either the taker's own ICMS document (a taker that pays ICMS) or the cancelling CT-e's key.
QStringList substituicaoCTe(RamoCTe r) {
    // The older two generations differ from 4.00 in which references exist, and the oldest one
    // alone has the cancelling key, so both this flag and the generation itself are tested below.
    const bool v400 = r == RamoCTe::V400;
    const auto col = [](const QString& expr, const char* id) {
        return QStringLiteral("       %1 \"%2\",").arg(expr, QLatin1String(id));
    };
    // Requires a substitute CT-e and a taker marked 1 as paying ICMS. A mark of 0 or NULL gives
    // NULL for the whole document group, and the layout before 3.00 then uses the mark 0 to write
    // the cancelling key.
    const auto contribuinte = [&](const QString& expr, const char* id) {
        return col(QStringLiteral("DECODE(V.TIPO_CTE, 3, DECODE(V.CTESUB_TOMADOR_ICMS, 1, %1))").arg(expr), id);
    };
    // The taker counts as changed when either the role or the entity differs. The NVL defaults
    // make two missing values equal and a missing one different from a real one, where a plain
    // comparison with NULL would be true in neither case. The same role 3 on both sides with
    // entities 10 and 12 gives 1. An unchanged taker gives NULL, not 0.
    return {
        col(QStringLiteral("DECODE(V.TIPO_CTE, 3, V.SUB_CHAVE_ACESSO)"), "chcte_452"),
        col(v400 ? QStringLiteral(
                       "CASE WHEN V.TIPO_CTE = 3 AND (NVL(V.TOMADOR_PAPEL, -1) <> NVL(V.SUB_TOMADOR_PAPEL, -1) "
                       "OR NVL(V.TOMADOR_ID_ENTIDADE, 0) <> NVL(V.SUB_TOMADOR_ID_ENTIDADE, 0)) THEN 1 END")
                 : QStringLiteral("NULL"),
            "indAlteraToma_1412"),
        contribuinte(QStringLiteral("V.CTESUB_NFE_CHAVE"), "refNFe_454"),
        contribuinte(v400 ? QStringLiteral("NULL") : QStringLiteral("V.CTESUB_CTE_CHAVE"), "refCTe_463"),
        contribuinte(QStringLiteral("KEVRA.SO_NUMERO(V.CTESUB_CNPJ)"), "cnpj_456"),
        contribuinte(QStringLiteral("V.CTESUB_MODELO"), "mod_457"),
        contribuinte(QStringLiteral("V.CTESUB_SERIE"), "serie_458"),
        contribuinte(QStringLiteral("V.CTESUB_NUMERO"), "nro_460"),
        contribuinte(valorCTe(QStringLiteral("V.CTESUB_VALOR")), "valor_461"),
        contribuinte(QStringLiteral("V.CTESUB_DATA_EMISSAO_TEXTO"), "dEmi_462"),
        col(r == RamoCTe::Anterior
                ? QStringLiteral("DECODE(V.TIPO_CTE, 3, DECODE(V.CTESUB_TOMADOR_ICMS, 0, V.CHAVE_CTE_ANULACAO))")
                : QStringLiteral("NULL"),
            "refCTeAnu_465"),
    };
}

// One row per CT-e with its parties (from their entities, with the IBGE code of their city and
// their country), its company's tax regime, the substituted CT-e's key and taker, the first
// driver, and the values its text takes; a party role without an entity gives null columns.
// This is the host's CT-e view written out: the embedded host keeps each schema in a database of
// its own, and a view there reads no other schema.
QStringList sqlCTeCompleto() {
    // Every table joined to the CT-e uses an outer join, and a join added without (+) would make
    // CT-es lacking that party or city vanish. The alias prefixes REM, EXP, REC, DEST and TOM are
    // what colunasParteCTe builds its names from. The amount to receive falls back to the service
    // total when it is NULL. The first driver is the one with the lowest id. There is no filter by
    // id in this text: the query around it supplies one, so it is not meant to be run by itself.
    return {
        QStringLiteral("SELECT C.ID_CTE, C.CODIGO_EMPRESA, C.ID_CTE_VIAGEM, C.VERSAO_MODAL, C.CHAVE_ACESSO, "
                       "C.TIPO_AMBIENTE, C.MODELO,"),
        QStringLiteral("       C.SERIE, C.NUMERO_DOCUMENTO, C.CODIGO_NUMERICO, C.CFOP, C.NATUREZA_OPERACAO, "
                       "C.TIPO_CTE, C.TIPO_SERVICO,"),
        QStringLiteral("       C.FORMA_EMISSAO, C.TOMADOR_PAPEL, C.SITUACAO, C.FECHADO,"),
        QStringLiteral("       C.TIPO_IMPRESSAO, C.PROCESSO_EMISSAO, C.PROCESSO_EMISSAO_VERSAO, C.MODAL, C.RETIRA, "
                       "C.EMISSOR_DOC_ANTERIOR_PAPEL,"),
        QStringLiteral("       TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS') "
                       "DATA_EMISSAO_TEXTO,"),
        QStringLiteral("       TO_CHAR(C.CONTINGENCIA_DATA, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.CONTINGENCIA_DATA, "
                       "'HH24:MI:SS') CONTINGENCIA_DATA_TEXTO,"),
        QStringLiteral(
            "       C.CONTINGENCIA_JUSTIFICATIVA, C.OBSERVACOES_GERAIS, C.PRODUTO_PREDOMINANTE, C.MRODO_RNTRC,"),
        QStringLiteral("       C.VALOR_TOTAL_CARGA, C.VALOR_PRESTACAO_SERVICO_TOTAL,"),
        QStringLiteral("       NVL(C.VALOR_PRESTACAO_SERVICO_RECEBER, C.VALOR_PRESTACAO_SERVICO_TOTAL) "
                       "VALOR_PRESTACAO_SERV_RECEBER, C.ICMS_CST, C.ICMS_BASE_CALCULO, C.ICMS_ALIQUOTA,"),
        QStringLiteral("       C.ICMS_VALOR, C.ICMS_REDUCAO_BASE, C.VALOR_DESONERACAO_ICMS, C.CODIGO_BENEFICIO_ICMS,"),
        QStringLiteral(
            "       C.FORMA_PAGAMENTO, C.CHAVE_CTE_REFERENCIADO, C.CHAVE_CTE_COMPLEMENTADO, C.RETIRADA_DIFERENTE,"),
        QStringLiteral("       C.CTESUB_TOMADOR_ICMS, C.CTESUB_NFE_CHAVE, C.CTESUB_CTE_CHAVE, C.CTESUB_CNPJ, "
                       "C.CTESUB_MODELO, C.CTESUB_SERIE,"),
        QStringLiteral("       C.CTESUB_NUMERO, C.CTESUB_VALOR, TO_CHAR(C.CTESUB_DATA_EMISSAO, 'YYYY-MM-DD') "
                       "CTESUB_DATA_EMISSAO_TEXTO,"),
        QStringLiteral("       C.CHAVE_CTE_ANULACAO, C.CHAVE_CTE_ANULADO, TO_CHAR(C.DATA_DECLARACAO_ANULACAO, "
                       "'YYYY-MM-DD') DATA_DECLARACAO_ANULACAO_TEXTO,"),
        QStringLiteral("       TO_CHAR(C.DATA_PREVISTA_ENTREGA, 'YYYY-MM-DD') DATA_PREVISTA_ENTREGA_TEXTO, C.LOTACAO, "
                       "C.REGISTRO_CIOT, C.INFORMACOES_FISCO,"),
        QStringLiteral("       C.DIFAL_BASE_UF_FIM, C.DIFAL_ALIQUOTA_UF_FIM, C.DIFAL_ALIQUOTA_INTERESTADUAL, "
                       "C.DIFAL_PERCENTUAL_PARTILHA,"),
        QStringLiteral(
            "       C.DIFAL_VALOR_UF_FIM, C.DIFAL_VALOR_UF_INICIO, C.DIFAL_ALIQUOTA_FCP, C.DIFAL_VALOR_FCP,"),
        QStringLiteral("       C.IBSCBS_CST, C.IBSCBS_CLASSIFICACAO, C.IBSCBS_BASE, C.IBS_VALOR,"),
        QStringLiteral("       C.IBS_UF_ALIQUOTA, C.IBS_UF_DIFERIMENTO, C.IBS_UF_VALOR_DIFERIDO, C.IBS_UF_DEVOLVIDO, "
                       "C.IBS_UF_REDUCAO,"),
        QStringLiteral("       C.IBS_UF_ALIQUOTA_EFETIVA, C.IBS_UF_VALOR,"),
        QStringLiteral("       C.IBS_MUN_ALIQUOTA, C.IBS_MUN_DIFERIMENTO, C.IBS_MUN_VALOR_DIFERIDO, "
                       "C.IBS_MUN_DEVOLVIDO, C.IBS_MUN_REDUCAO,"),
        QStringLiteral("       C.IBS_MUN_ALIQUOTA_EFETIVA, C.IBS_MUN_VALOR,"),
        QStringLiteral("       C.CBS_ALIQUOTA, C.CBS_DIFERIMENTO, C.CBS_VALOR_DIFERIDO, C.CBS_DEVOLVIDO, "
                       "C.CBS_REDUCAO, C.CBS_ALIQUOTA_EFETIVA, C.CBS_VALOR,"),
        QStringLiteral("       C.IND_GTRIBREGULAR, C.TRIBREG_CST, C.TRIBREG_CLASSIFICACAO, C.TRIBREG_ALIQUOTA_IBS_UF, "
                       "C.TRIBREG_VALOR_IBS_UF,"),
        QStringLiteral(
            "       C.TRIBREG_ALIQUOTA_IBS_MUN, C.TRIBREG_VALOR_IBS_MUN, C.TRIBREG_ALIQUOTA_CBS, C.TRIBREG_VALOR_CBS,"),
        QStringLiteral(
            "       C.TOMADOR_ID_ENTIDADE, SB.CHAVE_ACESSO SUB_CHAVE_ACESSO, SB.TOMADOR_PAPEL SUB_TOMADOR_PAPEL,"),
        QStringLiteral("       SB.TOMADOR_ID_ENTIDADE SUB_TOMADOR_ID_ENTIDADE,"),
        QStringLiteral(
            "       (SELECT M1.NOME FROM KEVRA_FIS.CTE_MOTORISTA M1 WHERE M1.ID_CTE_MOTORISTA = (SELECT "
            "MIN(M2.ID_CTE_MOTORISTA) FROM KEVRA_FIS.CTE_MOTORISTA M2 WHERE M2.ID_CTE = C.ID_CTE)) MOTORISTA_NOME,"),
        QStringLiteral(
            "       (SELECT M1.CPF FROM KEVRA_FIS.CTE_MOTORISTA M1 WHERE M1.ID_CTE_MOTORISTA = (SELECT "
            "MIN(M2.ID_CTE_MOTORISTA) FROM KEVRA_FIS.CTE_MOTORISTA M2 WHERE M2.ID_CTE = C.ID_CTE)) MOTORISTA_CPF,"),
        QStringLiteral("       RI.CPF_CNPJ RET_CPF_CNPJ, RI.NOME RET_NOME, RI.ENDERECO RET_ENDERECO, "
                       "RI.ENDERECO_NUMERO RET_NUMERO,"),
        QStringLiteral("       RI.BAIRRO RET_BAIRRO, CRI.CODIGO_MUNICIPIO_IBGE RET_MUNICIPIO_CODIGO, RI.MUNICIPIO "
                       "RET_MUNICIPIO, RI.UF RET_UF,"),
        QStringLiteral("       EP.REGIME_TRIBUTARIO, EP.ICMS_SIMPLES_NACIONAL,"),
        QStringLiteral("       UE.CODIGO_IBGE EMITENTE_UF_CODIGO,"),
        QStringLiteral("       EM.CPF_CNPJ EMITENTE_CNPJ, EM.INSCRICAO_ESTADUAL EMITENTE_IE, EM.NOME EMITENTE_NOME, "
                       "EM.FANTASIA EMITENTE_FANTASIA,"),
        QStringLiteral("       EM.ENDERECO EMITENTE_ENDERECO, EM.ENDERECO_NUMERO EMITENTE_NUMERO, EM.COMPLEMENTO "
                       "EMITENTE_COMPLEMENTO,"),
        QStringLiteral("       EM.BAIRRO EMITENTE_BAIRRO, CEM.CODIGO_MUNICIPIO_IBGE EMITENTE_MUNICIPIO_CODIGO, "
                       "EM.MUNICIPIO EMITENTE_MUNICIPIO,"),
        QStringLiteral("       EM.CEP EMITENTE_CEP, EM.UF EMITENTE_UF, EM.FONE EMITENTE_FONE,"),
        QStringLiteral(
            "       CI.CODIGO_MUNICIPIO_IBGE INICIO_MUNICIPIO_CODIGO, CI.DESCRICAO INICIO_MUNICIPIO, CI.UF INICIO_UF,"),
        QStringLiteral(
            "       CF.CODIGO_MUNICIPIO_IBGE FIM_MUNICIPIO_CODIGO, CF.DESCRICAO FIM_MUNICIPIO, CF.UF FIM_UF,"),
        QStringLiteral("       RE.TIPO_PESSOA REM_TIPO_PESSOA, RE.CPF_CNPJ REM_CPF_CNPJ, RE.INSCRICAO_ESTADUAL REM_IE, "
                       "RE.NOME REM_NOME,"),
        QStringLiteral("       RE.FANTASIA REM_FANTASIA, RE.FONE REM_FONE, RE.ENDERECO REM_ENDERECO, "
                       "RE.ENDERECO_NUMERO REM_NUMERO,"),
        QStringLiteral("       RE.COMPLEMENTO REM_COMPLEMENTO, RE.BAIRRO REM_BAIRRO, CRE.CODIGO_MUNICIPIO_IBGE "
                       "REM_MUNICIPIO_CODIGO,"),
        QStringLiteral("       RE.MUNICIPIO REM_MUNICIPIO, RE.CEP REM_CEP, RE.UF REM_UF, RE.EMAIL REM_EMAIL, "
                       "RE.NAOCONTRIBUINTE_ICMS REM_NAOCONTRIBUINTE_ICMS,"),
        QStringLiteral("       PRE.CODIGO_PAIS REM_CPAIS, PRE.DESCRICAO REM_XPAIS,"),
        QStringLiteral("       EX.TIPO_PESSOA EXP_TIPO_PESSOA, EX.CPF_CNPJ EXP_CPF_CNPJ, EX.INSCRICAO_ESTADUAL EXP_IE, "
                       "EX.NOME EXP_NOME,"),
        QStringLiteral("       EX.FONE EXP_FONE, EX.ENDERECO EXP_ENDERECO, EX.ENDERECO_NUMERO EXP_NUMERO, "
                       "EX.COMPLEMENTO EXP_COMPLEMENTO,"),
        QStringLiteral("       EX.BAIRRO EXP_BAIRRO, CEX.CODIGO_MUNICIPIO_IBGE EXP_MUNICIPIO_CODIGO, EX.MUNICIPIO "
                       "EXP_MUNICIPIO, EX.CEP EXP_CEP,"),
        QStringLiteral("       EX.UF EXP_UF, EX.NAOCONTRIBUINTE_ICMS EXP_NAOCONTRIBUINTE_ICMS,"),
        QStringLiteral("       PEX.CODIGO_PAIS EXP_CPAIS, PEX.DESCRICAO EXP_XPAIS,"),
        QStringLiteral("       RC.TIPO_PESSOA REC_TIPO_PESSOA, RC.CPF_CNPJ REC_CPF_CNPJ, RC.INSCRICAO_ESTADUAL REC_IE, "
                       "RC.NOME REC_NOME,"),
        QStringLiteral("       RC.FONE REC_FONE, RC.ENDERECO REC_ENDERECO, RC.ENDERECO_NUMERO REC_NUMERO, "
                       "RC.COMPLEMENTO REC_COMPLEMENTO,"),
        QStringLiteral("       RC.BAIRRO REC_BAIRRO, CRC.CODIGO_MUNICIPIO_IBGE REC_MUNICIPIO_CODIGO, RC.MUNICIPIO "
                       "REC_MUNICIPIO, RC.CEP REC_CEP,"),
        QStringLiteral("       RC.UF REC_UF, RC.NAOCONTRIBUINTE_ICMS REC_NAOCONTRIBUINTE_ICMS,"),
        QStringLiteral("       PRC.CODIGO_PAIS REC_CPAIS, PRC.DESCRICAO REC_XPAIS,"),
        QStringLiteral("       DE.TIPO_PESSOA DEST_TIPO_PESSOA, DE.CPF_CNPJ DEST_CPF_CNPJ, DE.INSCRICAO_ESTADUAL "
                       "DEST_IE, DE.NOME DEST_NOME,"),
        QStringLiteral("       DE.FONE DEST_FONE, DE.ENDERECO DEST_ENDERECO, DE.ENDERECO_NUMERO DEST_NUMERO, "
                       "DE.COMPLEMENTO DEST_COMPLEMENTO,"),
        QStringLiteral("       DE.BAIRRO DEST_BAIRRO, CDE.CODIGO_MUNICIPIO_IBGE DEST_MUNICIPIO_CODIGO, DE.MUNICIPIO "
                       "DEST_MUNICIPIO,"),
        QStringLiteral("       DE.CEP DEST_CEP, DE.UF DEST_UF, DE.EMAIL DEST_EMAIL, DE.NAOCONTRIBUINTE_ICMS "
                       "DEST_NAOCONTRIBUINTE_ICMS,"),
        QStringLiteral("       PDE.CODIGO_PAIS DEST_CPAIS, PDE.DESCRICAO DEST_XPAIS,"),
        QStringLiteral("       (SELECT MIN(CL.INSCRICAO_SUFRAMA) FROM KEVRA_FIN.CLIENTE CL WHERE CL.ID_ENTIDADE = "
                       "DE.ID_ENTIDADE) DEST_SUFRAMA,"),
        QStringLiteral("       TM.TIPO_PESSOA TOM_TIPO_PESSOA, TM.CPF_CNPJ TOM_CPF_CNPJ, TM.INSCRICAO_ESTADUAL TOM_IE, "
                       "TM.NOME TOM_NOME,"),
        QStringLiteral("       TM.FANTASIA TOM_FANTASIA, TM.FONE TOM_FONE, TM.ENDERECO TOM_ENDERECO, "
                       "TM.ENDERECO_NUMERO TOM_NUMERO,"),
        QStringLiteral("       TM.COMPLEMENTO TOM_COMPLEMENTO, TM.BAIRRO TOM_BAIRRO, CTM.CODIGO_MUNICIPIO_IBGE "
                       "TOM_MUNICIPIO_CODIGO,"),
        QStringLiteral("       TM.MUNICIPIO TOM_MUNICIPIO, TM.CEP TOM_CEP, TM.UF TOM_UF, TM.EMAIL TOM_EMAIL, "
                       "TM.NAOCONTRIBUINTE_ICMS TOM_NAOCONTRIBUINTE_ICMS,"),
        QStringLiteral("       PTM.CODIGO_PAIS TOM_CPAIS, PTM.DESCRICAO TOM_XPAIS"),
        QStringLiteral("  FROM KEVRA_FIS.CTE C, KEVRA_FIS.EMPRESA EP, KEVRA_VEN.ENTIDADE EM, KEVRA_FIN.CIDADE CEM, "
                       "KEVRA_MAT.ESTADO UE,"),
        QStringLiteral("       KEVRA_FIN.CIDADE CI, KEVRA_FIN.CIDADE CF,"),
        QStringLiteral(
            "       KEVRA_VEN.ENTIDADE RE, KEVRA_FIN.CIDADE CRE, KEVRA_VEN.ENTIDADE EX, KEVRA_FIN.CIDADE CEX,"),
        QStringLiteral(
            "       KEVRA_VEN.ENTIDADE RC, KEVRA_FIN.CIDADE CRC, KEVRA_VEN.ENTIDADE DE, KEVRA_FIN.CIDADE CDE,"),
        QStringLiteral(
            "       KEVRA_VEN.ENTIDADE TM, KEVRA_FIN.CIDADE CTM, KEVRA_VEN.ENTIDADE RI, KEVRA_FIN.CIDADE CRI,"),
        QStringLiteral(
            "       KEVRA_FIS.CTE SB, KEVRA_FIS.PAIS PRE, KEVRA_FIS.PAIS PEX, KEVRA_FIS.PAIS PRC, KEVRA_FIS.PAIS PDE,"),
        QStringLiteral("       KEVRA_FIS.PAIS PTM"),
        QStringLiteral(" WHERE EP.CODIGO_EMPRESA(+) = C.CODIGO_EMPRESA"),
        QStringLiteral("   AND EM.ID_ENTIDADE(+) = C.EMITENTE_ID_ENTIDADE"),
        QStringLiteral("   AND CEM.ID_CIDADE(+) = EM.ID_CIDADE"),
        QStringLiteral("   AND UE.UF(+) = EM.UF"),
        QStringLiteral("   AND CI.ID_CIDADE(+) = C.ID_CIDADE_INICIO_PRESTACAO"),
        QStringLiteral("   AND CF.ID_CIDADE(+) = C.ID_CIDADE_FIM_PRESTACAO"),
        QStringLiteral("   AND RE.ID_ENTIDADE(+) = C.REMETENTE_ID_ENTIDADE"),
        QStringLiteral("   AND CRE.ID_CIDADE(+) = RE.ID_CIDADE"),
        QStringLiteral("   AND EX.ID_ENTIDADE(+) = C.EXPEDIDOR_ID_ENTIDADE"),
        QStringLiteral("   AND CEX.ID_CIDADE(+) = EX.ID_CIDADE"),
        QStringLiteral("   AND RC.ID_ENTIDADE(+) = C.RECEBEDOR_ID_ENTIDADE"),
        QStringLiteral("   AND CRC.ID_CIDADE(+) = RC.ID_CIDADE"),
        QStringLiteral("   AND DE.ID_ENTIDADE(+) = C.DESTINATARIO_ID_ENTIDADE"),
        QStringLiteral("   AND CDE.ID_CIDADE(+) = DE.ID_CIDADE"),
        QStringLiteral("   AND TM.ID_ENTIDADE(+) = C.TOMADOR_ID_ENTIDADE"),
        QStringLiteral("   AND CTM.ID_CIDADE(+) = TM.ID_CIDADE"),
        QStringLiteral("   AND RI.ID_ENTIDADE(+) = C.RETIRADA_ID_ENTIDADE"),
        QStringLiteral("   AND CRI.ID_CIDADE(+) = RI.ID_CIDADE"),
        QStringLiteral("   AND SB.ID_CTE(+) = C.ID_CTE_SUBSTITUIDO"),
        QStringLiteral("   AND PRE.ID_PAIS(+) = RE.ID_PAIS"),
        QStringLiteral("   AND PEX.ID_PAIS(+) = EX.ID_PAIS"),
        QStringLiteral("   AND PRC.ID_PAIS(+) = RC.ID_PAIS"),
        QStringLiteral("   AND PDE.ID_PAIS(+) = DE.ID_PAIS"),
        QStringLiteral("   AND PTM.ID_PAIS(+) = TM.ID_PAIS"),
    };
}

// One branch of the field dictionary: the CT-e's fields as its layout generation writes them.
QStringList ramoTagsCTe(RamoCTe r) {
    // The three flags decide which columns a generation fills. Whatever they say, each branch must
    // produce the same number of columns in the same order, so a new field is added for all three,
    // with NULL where it does not apply.
    const bool anterior = r == RamoCTe::Anterior;
    const bool recente = recenteCTe(r);
    const bool v400 = r == RamoCTe::V400;
    // Writes one select line that ends in a comma. The id is quoted because Oracle would otherwise
    // fold it to upper case, and the ids are mixed case.
    const auto coluna = [](const QString& expr, const char* id) {
        return QStringLiteral("       %1 \"%2\",").arg(expr, QLatin1String(id));
    };
    // Several ids are derived here. The numeric code is padded to eight digits, 1234 giving
    // 00001234. The check digit is the 44th character of the access key. The id is the text CTe
    // followed by the key, and montarTX2CTe later cuts the key back out of it. The taker goes to
    // toma_36 for roles 0 to 3 and to toma_38 for role 4, so one of the two is empty.
    QStringList s{
        QStringLiteral("select %1 \"versao_2\",")
            .arg(anterior ? QStringLiteral("'2.00'") : QStringLiteral("V.VERSAO_MODAL")),
        QStringLiteral("       'CTe' || V.CHAVE_ACESSO \"id_3\","),
        QStringLiteral("       V.EMITENTE_UF_CODIGO \"cUF_5\","),
        QStringLiteral("       LPAD(V.CODIGO_NUMERICO, 8, '0') \"cCT_6\","),
        QStringLiteral("       V.CFOP \"CFOP_7\","),
        QStringLiteral("       SUBSTR(V.NATUREZA_OPERACAO, 1, 60) \"natOp_8\","),
        coluna(soCTe(anterior, QStringLiteral("V.FORMA_PAGAMENTO")), "forpag_9"),
        QStringLiteral("       V.MODELO \"mod_10\","),
        QStringLiteral("       V.SERIE \"serie_11\","),
        QStringLiteral("       V.NUMERO_DOCUMENTO \"nCT_12\","),
        // The emission and contingency times are the workstation's clock, with that clock's offset.
        QStringLiteral("       V.DATA_EMISSAO_TEXTO%1 \"dhEmi_13\",")
            .arg(recente ? QStringLiteral(" || SESSIONTIMEZONE") : QString()),
        QStringLiteral("       V.TIPO_IMPRESSAO \"tpImp_14\","),
        QStringLiteral("       V.FORMA_EMISSAO \"tpEmis_15\","),
        QStringLiteral("       SUBSTR(V.CHAVE_ACESSO, 44, 1) \"cDV_16\","),
        QStringLiteral("       V.TIPO_AMBIENTE \"tpAmb_17\","),
        QStringLiteral("       V.TIPO_CTE \"tpCTE_18\","),
        coluna(soCTe(r == RamoCTe::V300, QStringLiteral("DECODE(V.TIPO_CTE, 1, V.CHAVE_CTE_COMPLEMENTADO)")),
               "chCTE_1414"),
        QStringLiteral("       V.PROCESSO_EMISSAO \"procEmi_19\","),
        QStringLiteral("       V.PROCESSO_EMISSAO_VERSAO \"verProc_20\","),
        coluna(soCTe(anterior, QStringLiteral("V.CHAVE_CTE_REFERENCIADO")), "RefCTE_21"),
        QStringLiteral("       V.EMITENTE_MUNICIPIO_CODIGO \"cMunEnv_672\","),
        QStringLiteral("       V.EMITENTE_MUNICIPIO \"xMunEnv_673\","),
        QStringLiteral("       V.EMITENTE_UF \"UFEnv_674\","),
        QStringLiteral("       V.MODAL \"modal_25\","),
        QStringLiteral("       V.TIPO_SERVICO \"tpServ_26\","),
        QStringLiteral("       V.INICIO_MUNICIPIO_CODIGO \"cMunIni_27\","),
        QStringLiteral("       V.INICIO_MUNICIPIO \"xMunIni_28\","),
        QStringLiteral("       V.INICIO_UF \"UFini_29\","),
        QStringLiteral("       V.FIM_MUNICIPIO_CODIGO \"cMunFim_30\","),
        QStringLiteral("       V.FIM_MUNICIPIO \"xMunFim_31\","),
        QStringLiteral("       V.FIM_UF \"UFFim_32\","),
        QStringLiteral("       V.RETIRA \"retira_33\","),
        coluna(soCTe(recente, indicadorIETomador()), "indIEToma_1406"),
        QStringLiteral("       DECODE(V.TOMADOR_PAPEL, 4, NULL, V.TOMADOR_PAPEL) \"toma_36\","),
        QStringLiteral("       DECODE(V.TOMADOR_PAPEL, 4, 4, NULL) \"toma_38\","),
    };
    // The other party that takes the service is written only when it is the taker (role 4).
    const QString outro = QStringLiteral("DECODE(V.TOMADOR_PAPEL, 4, 1, 0)");
    // The taker's columns are the only party block given a condition. For roles 0 to 3 the taker
    // is one of the parties written in its own block further down, and these columns stay NULL
    // although the inner query may have found the taker's entity.
    s += colunasParteCTe(
        "TOM", r,
        {QStringLiteral("cnpj_39"), QStringLiteral("cpf_40"), QStringLiteral("IE_41"), QStringLiteral("xNome_42"),
         QStringLiteral("fone_44"), QStringLiteral("xlgr_46"), QStringLiteral("nro_47"), QStringLiteral("xcpl_48"),
         QStringLiteral("xBairro_49"), QStringLiteral("cMun_50"), QStringLiteral("xMun_51"), QStringLiteral("cep_52"),
         QStringLiteral("uf_53"), QStringLiteral("cPais_54"), QStringLiteral("xPais_55")},
        outro);
    // Trade name and e-mail are outside the fifteen sources shared by the parties, so they repeat
    // the role test by hand. The contingency date and reason are tied to emission form 5; the date
    // text is joined from pieces and is not NULL even without a date, which makes that test
    // necessary. The issuer's own name is also replaced by the fixed text outside environment 1.
    s += {
        QStringLiteral("       DECODE(V.TOMADOR_PAPEL, 4, V.TOM_FANTASIA) \"xFant_43\","),
        QStringLiteral("       DECODE(V.TOMADOR_PAPEL, 4, V.TOM_EMAIL) \"Email_601\","),
        QStringLiteral(
            "       DECODE(V.FORMA_EMISSAO, 5, V.CONTINGENCIA_DATA_TEXTO || SESSIONTIMEZONE) \"dhCont_602\","),
        QStringLiteral("       DECODE(V.FORMA_EMISSAO, 5, V.CONTINGENCIA_JUSTIFICATIVA) \"xJust_603\","),
        QStringLiteral("       V.OBSERVACOES_GERAIS \"xObs_87\","),
        QStringLiteral("       KEVRA.SO_NUMERO(V.EMITENTE_CNPJ) \"cnpj_95\","),
        QStringLiteral("       KEVRA.SO_NUMERO(V.EMITENTE_IE) \"ie_96\","),
        QStringLiteral("       DECODE(V.TIPO_AMBIENTE, 1, V.EMITENTE_NOME, %1) \"xNome_97\",").arg(homologacaoCTe(r)),
        QStringLiteral("       V.EMITENTE_FANTASIA \"xFant_98\","),
        QStringLiteral("       V.EMITENTE_ENDERECO \"xLgr_100\","),
        QStringLiteral("       V.EMITENTE_NUMERO \"nro_101\","),
        QStringLiteral("       V.EMITENTE_COMPLEMENTO \"xCpl_102\","),
        QStringLiteral("       V.EMITENTE_BAIRRO \"xBairro_103\","),
        QStringLiteral("       V.EMITENTE_MUNICIPIO_CODIGO \"cMun_104\","),
        QStringLiteral("       V.EMITENTE_MUNICIPIO \"xMun_105\","),
        QStringLiteral("       KEVRA.SO_NUMERO(V.EMITENTE_CEP) \"cep_106\","),
        QStringLiteral("       V.EMITENTE_UF \"uf_107\","),
        QStringLiteral("       KEVRA.SO_NUMERO(V.EMITENTE_FONE) \"fone_110\","),
        coluna(soCTe(v400, QStringLiteral("V.REGIME_TRIBUTARIO")), "CRT_1573"),
    };
    // The four parties from here on have no condition. A role without an entity produces NULL
    // sources through the outer joins, which already leaves its columns empty.
    s += colunasParteCTe("REM", r,
                         {QStringLiteral("cnpj_112"), QStringLiteral("cpf_113"), QStringLiteral("ie_114"),
                          QStringLiteral("xNome_115"), QStringLiteral("fone_117"), QStringLiteral("xLgr_119"),
                          QStringLiteral("nro_120"), QStringLiteral("xCpl_121"), QStringLiteral("xBairro_122"),
                          QStringLiteral("cMun_123"), QStringLiteral("xMun_124"), QStringLiteral("cep_125"),
                          QStringLiteral("uf_126"), QStringLiteral("cPais_127"), QStringLiteral("xPais_128")});
    s += colunasParteCTe("EXP", r,
                         {QStringLiteral("cnpj_165"), QStringLiteral("cpf_166"), QStringLiteral("ie_167"),
                          QStringLiteral("xNome_168"), QStringLiteral("fone_169"), QStringLiteral("xLgr_171"),
                          QStringLiteral("nro_172"), QStringLiteral("xCpl_173"), QStringLiteral("xBairro_174"),
                          QStringLiteral("cMun_175"), QStringLiteral("xMun_176"), QStringLiteral("CEP_177"),
                          QStringLiteral("UF_178"), QStringLiteral("cpais_179"), QStringLiteral("xPais_180")});
    s += colunasParteCTe("REC", r,
                         {QStringLiteral("cnpj_182"), QStringLiteral("cpf_183"), QStringLiteral("ie_184"),
                          QStringLiteral("xNome_185"), QStringLiteral("fone_186"), QStringLiteral("xLgr_188"),
                          QStringLiteral("nro_189"), QStringLiteral("xCpl_190"), QStringLiteral("xBairro_191"),
                          QStringLiteral("cMun_192"), QStringLiteral("xMun_193"), QStringLiteral("CEP_194"),
                          QStringLiteral("UF_195"), QStringLiteral("cpais_196"), QStringLiteral("xPais_197")});
    s += colunasParteCTe("DEST", r,
                         {QStringLiteral("cnpj_199"), QStringLiteral("cpf_200"), QStringLiteral("ie_201"),
                          QStringLiteral("xNome_202"), QStringLiteral("fone_203"), QStringLiteral("xLgr_206"),
                          QStringLiteral("nro_207"), QStringLiteral("xCpl_208"), QStringLiteral("xBairro_209"),
                          QStringLiteral("cMun_210"), QStringLiteral("xMun_211"), QStringLiteral("cep_212"),
                          QStringLiteral("uf_213"), QStringLiteral("cPais_214"), QStringLiteral("xPais_215")});
    // Fields that only the sender or the recipient has, and which therefore cannot come from the
    // shared list of sources.
    s += {
        QStringLiteral("       V.REM_FANTASIA \"xFant_116\","),
        QStringLiteral("       V.DEST_SUFRAMA \"isuf_204\","),
        QStringLiteral("       V.REM_EMAIL \"email_604\","),
        QStringLiteral("       V.DEST_EMAIL \"email_608\","),
    };
    // The pick-up place, when it is not the sender's (older layouts only).
    const QString retirada = anterior ? QStringLiteral("DECODE(NVL(V.RETIRADA_DIFERENTE, 0), 1, %1)") : QString();
    // For the oldest generation the template tests the flag of a different pick-up place and
    // receives the column in its open marker. For the newer ones the given expression is ignored
    // and the id is kept with NULL.
    const auto ret = [&](const QString& expr, const char* id) {
        return coluna(anterior ? retirada.arg(expr) : QStringLiteral("NULL"), id);
    };
    // The last two lines are not part of the pick-up place and go out for every generation. The
    // amount to receive equals the service total when the CT-e stores none, since the inner query
    // has already applied that fallback.
    s += {
        ret(QStringLiteral("KEVRA.SO_NUMERO(V.RET_CPF_CNPJ)"), "cnpj_217"),
        ret(QStringLiteral("V.RET_NOME"), "xNome_219"),
        ret(QStringLiteral("V.RET_ENDERECO"), "xLgr_220"),
        ret(QStringLiteral("V.RET_NUMERO"), "nro_221"),
        ret(QStringLiteral("V.RET_BAIRRO"), "xBairro_223"),
        ret(QStringLiteral("V.RET_MUNICIPIO_CODIGO"), "cMun_224"),
        ret(QStringLiteral("V.RET_MUNICIPIO"), "xMun_225"),
        ret(QStringLiteral("V.RET_UF"), "uf_226"),
        QStringLiteral("       %1 \"vTPrest_228\",").arg(valorCTe(QStringLiteral("V.VALOR_PRESTACAO_SERVICO_TOTAL"))),
        QStringLiteral("       %1 \"vRec_229\",").arg(valorCTe(QStringLiteral("V.VALOR_PRESTACAO_SERV_RECEBER"))),
    };
    // The ICMS block, the tax authority's note and the reform's block stand at the same point in
    // each branch. The order of these calls is the order of the columns, so it cannot depend on
    // the generation.
    s += icmsCTe(r);
    s << QStringLiteral("       V.INFORMACOES_FISCO \"infAdFisco_267\",");
    s += reformaTributariaCTe();
    // Gives 1 for CT-e types 0 and 3 and 0 for the rest. Type 3 needs the same cargo and billing
    // data as type 0, while a type 1 or 2 leaves these fields empty.
    const QString normal = QStringLiteral("DECODE(V.TIPO_CTE, 0, 1, 3, 1, 0)");
    // The invoice is derived from the CT-e itself: its number is the document number, and the
    // original and net values are both the service total, which agrees with the discount being
    // NULL. The document total of the reform depends on the reform's switch and not on the CT-e
    // type.
    s += {
        QStringLiteral("       CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 THEN %1 END \"vTotDFe_1621\",")
            .arg(valorCTe(QStringLiteral("V.VALOR_PRESTACAO_SERVICO_TOTAL"))),
        QStringLiteral("       DECODE(%1, 1, %2) \"vCarga_671\",")
            .arg(normal, valorCTe(QStringLiteral("V.VALOR_TOTAL_CARGA"))),
        QStringLiteral("       DECODE(%1, 1, V.PRODUTO_PREDOMINANTE) \"proPred_271\",").arg(normal),
        QStringLiteral("       DECODE(%1, 1, V.VERSAO_MODAL) \"versaoModal_636\",").arg(normal),
        QStringLiteral("       DECODE(%1, 1, V.NUMERO_DOCUMENTO) \"nfat_637\",").arg(normal),
        QStringLiteral("       DECODE(%1, 1, %2) \"vOrig_638\",")
            .arg(normal, valorCTe(QStringLiteral("V.VALOR_PRESTACAO_SERVICO_TOTAL"))),
        QStringLiteral("       NULL \"vDesc_639\","),
        QStringLiteral("       DECODE(%1, 1, %2) \"vLiq_640\",")
            .arg(normal, valorCTe(QStringLiteral("V.VALOR_PRESTACAO_SERVICO_TOTAL"))),
    };
    s += substituicaoCTe(r);
    // Fields of the road transport and of special types, many of them for one side of the 3.00 or
    // 4.00 boundary. The driver here is the first one alone; the complete list is written as
    // separate groups from Q_TagsCTeMotoristas. A driver's CPF is padded to eleven digits so that
    // leading zeros lost in storage come back.
    s += {
        // The cancelling CT-e names the CT-e it annuls and the day of the taker's declaration.
        coluna(soCTe(!v400, QStringLiteral("DECODE(V.TIPO_CTE, 2, V.CHAVE_CTE_ANULADO)")), "chCTe_509"),
        coluna(soCTe(!v400, QStringLiteral("DECODE(V.TIPO_CTE, 2, V.DATA_DECLARACAO_ANULACAO_TEXTO)")), "dEmi_510"),
        QStringLiteral("       LPAD(V.MRODO_RNTRC, 8, '0') \"rntrc_305\","),
        coluna(soCTe(anterior, QStringLiteral("V.DATA_PREVISTA_ENTREGA_TEXTO")), "dPrev_306"),
        coluna(soCTe(anterior, QStringLiteral("DECODE(%1, 1, V.LOTACAO)").arg(normal)), "lota_307"),
        coluna(soCTe(anterior, QStringLiteral("V.REGISTRO_CIOT")), "CIOT_1001"),
        coluna(soCTe(anterior, QStringLiteral("V.CHAVE_CTE_COMPLEMENTADO")), "chave_467"),
        QStringLiteral("       V.MOTORISTA_NOME \"xNome_354\","),
        QStringLiteral("       LPAD(KEVRA.SO_NUMERO(V.MOTORISTA_CPF), 11, '0') \"cpf_355\","),
    };
    // The interstate rate difference, when the destination state has a rate.
    const QString difal = QStringLiteral("CASE WHEN NVL(V.DIFAL_ALIQUOTA_UF_FIM, 0) > 0 THEN %1 END");
    // A single test on the destination state's rate controls all eight fields. With a rate of 0 or
    // none the whole group is NULL, and with a rate of 18 all of them take their stored values,
    // including amounts that are zero.
    const auto d = [&](const char* col, const char* id) {
        return coluna(difal.arg(valorCTe(QStringLiteral("V.") + QLatin1String(col))), id);
    };
    // The responsible technician comes from the company's settings rather than from the CT-e. The
    // id of the code and the hash share one flag, so they are written together or not at all; an
    // id of 1 becomes 001. The CT-e id closes the list without a comma, and it must remain the
    // last column because every line before it ends with one.
    s += {
        d("DIFAL_BASE_UF_FIM", "vBCUFFim_676"),
        d("DIFAL_ALIQUOTA_UF_FIM", "pICMSUFFim_677"),
        d("DIFAL_ALIQUOTA_INTERESTADUAL", "pICMSInter_678"),
        d("DIFAL_PERCENTUAL_PARTILHA", "pICMSInterPart_679"),
        d("DIFAL_VALOR_UF_FIM", "vICMSUFFim_680"),
        d("DIFAL_VALOR_UF_INICIO", "vICMSUFIni_681"),
        d("DIFAL_ALIQUOTA_FCP", "pFCPUFFim_682"),
        d("DIFAL_VALOR_FCP", "vFCPUFFim_683"),
        QStringLiteral("       KEVRA.SO_NUMERO(P.CNPJ_RESP_TECNICO) \"CNPJ_471\","),
        QStringLiteral("       P.NOME_RESP_TECNICO \"xContato_472\","),
        QStringLiteral("       P.EMAIL_RESP_TECNICO \"email_473\","),
        QStringLiteral("       KEVRA.SO_NUMERO(P.FONE_RESP_TECNICO) \"fone_474\","),
        QStringLiteral(
            "       DECODE(P.ENVIA_HASH_RESP_TECNICO, 1, LPAD(P.ID_CSRT_RESP_TECNICO, 3, '0')) \"idCSRT_475\","),
        QStringLiteral("       DECODE(P.ENVIA_HASH_RESP_TECNICO, 1, :hashCSRT) \"hashCSRT_476\","),
        QStringLiteral("       V.ID_CTE"),
    };
    // The inner query becomes V, the alias that all the column expressions above assume.
    s << QStringLiteral("  from (");
    s += sqlCTeCompleto();
    const QString versao = r == RamoCTe::Anterior ? QStringLiteral("NVL(V.VERSAO_MODAL, ' ') not in ('3.00', '4.00')")
                           : r == RamoCTe::V300   ? QStringLiteral("V.VERSAO_MODAL = '3.00'")
                                                  : QStringLiteral("V.VERSAO_MODAL = '4.00'");
    // The settings are outer joined so that a company without a settings row still gets its CT-e
    // text, just without the technician's data. The same parameter name appears in each branch and
    // is bound once.
    s += {
        QStringLiteral("       ) V, KEVRA_NFE.PARAMETROS P"),
        QStringLiteral(" where P.CODIGO_EMPRESA(+) = V.CODIGO_EMPRESA"),
        QStringLiteral("   and V.ID_CTE = :id_cte"),
        QStringLiteral("   and %1").arg(versao),
    };
    return s;
}

QStringList sqlTagsCTe() {
    // In a UNION ALL the result takes its column names from the first select, so the ids that the
    // readers look up are those of the oldest generation's branch. An id changed for another
    // generation alone would have no effect. Rows need no removal of duplicates because the
    // branches exclude each other.
    QStringList s = ramoTagsCTe(RamoCTe::Anterior);
    s << QStringLiteral("union all");
    s += ramoTagsCTe(RamoCTe::V300);
    s << QStringLiteral("union all");
    s += ramoTagsCTe(RamoCTe::V400);
    return s;
}

// The group dictionaries, each opened with the CT-e's id. The older layouts' groups (insurance,
// toll vouchers, the vehicle and driver groups) come out empty for 3.00 and 4.00, whose
// vehicles and drivers travel as observation fields.
QString retiradaNotaCTe(const char* expr, const char* id) {
    // Three conditions must all let the value through: the note is not model 55, the layout is
    // neither 3.00 nor 4.00, and the CT-e is flagged as having a different pick-up place. For
    // model 01 under 2.00 with the flag at 1 the expression is returned; changing any of the three
    // gives NULL.
    return QStringLiteral(
               "       DECODE(D.MODELO, '55', NULL, DECODE(NVL(C.VERSAO_MODAL, ' '), '3.00', NULL, '4.00', "
               "NULL, DECODE(NVL(C.RETIRADA_DIFERENTE, 0), 1, %1))) \"%2\",")
        .arg(QLatin1String(expr), QLatin1String(id));
}

QStringList sqlTagsCTeInfNFe() {
    // One query serves two kinds of note. Model 55 fills just the access key and the PIN, and the
    // others fill the remaining columns. That leaves mod_605 NULL for model 55, and
    // incluirDocumentosCTe relies on this to choose the group's name. Missing tax bases and taxes
    // of a paper note go out as 0.00, but a missing product or total value stays NULL. Types 1 and
    // 2 and services 3 and 4 have no notes.
    return {
        QStringLiteral("select DECODE(D.MODELO, '55', NULL, LPAD(D.MODELO, 2, '0')) \"mod_605\","),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, D.SERIE) \"serie_132\","),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, D.NUMERO) \"nDoc_133\","),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD')) \"dEmi_134\","),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, %1) \"vBC_135\",")
            .arg(valorCTe(QStringLiteral("NVL(D.VALOR_BASE_ICMS, 0)"))),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, %1) \"vICMS_136\",")
            .arg(valorCTe(QStringLiteral("NVL(D.VALOR_ICMS, 0)"))),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, %1) \"vBCST_137\",")
            .arg(valorCTe(QStringLiteral("NVL(D.VALOR_BASE_ST, 0)"))),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, %1) \"vST_138\",")
            .arg(valorCTe(QStringLiteral("NVL(D.VALOR_ST, 0)"))),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, %1) \"vProd_139\",")
            .arg(valorCTe(QStringLiteral("D.VALOR_PRODUTOS"))),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, %1) \"vNF_140\",")
            .arg(valorCTe(QStringLiteral("D.VALOR_TOTAL"))),
        QStringLiteral("       DECODE(D.MODELO, '55', NULL, D.CFOP) \"nCFOP_141\","),
        // A paper note's pick-up place, when it is not the sender's (older layouts only).
        retiradaNotaCTe("KEVRA.SO_NUMERO(R.CPF_CNPJ)", "cnpj_145"),
        retiradaNotaCTe("R.NOME", "xNome_147"),
        retiradaNotaCTe("R.ENDERECO", "xLgr_148"),
        retiradaNotaCTe("R.ENDERECO_NUMERO", "nro_149"),
        retiradaNotaCTe("R.BAIRRO", "xBairro_151"),
        retiradaNotaCTe("CR.CODIGO_MUNICIPIO_IBGE", "cMun_152"),
        retiradaNotaCTe("R.MUNICIPIO", "xMun_153"),
        retiradaNotaCTe("R.UF", "uf_154"),
        QStringLiteral("       DECODE(D.MODELO, '55', D.NFE_CHAVE_ACESSO) \"chave_156\","),
        QStringLiteral("       DECODE(D.MODELO, '55', D.PIN_SUFRAMA) \"pin_157\","),
        QStringLiteral("       D.ID_CTE_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE_DOCUMENTO D, KEVRA_FIS.CTE C, KEVRA_VEN.ENTIDADE R, KEVRA_FIN.CIDADE CR"),
        QStringLiteral(" where C.ID_CTE = D.ID_CTE and D.ID_CTE = :id_cte"),
        QStringLiteral("   and R.ID_ENTIDADE(+) = C.RETIRADA_ID_ENTIDADE and CR.ID_CIDADE(+) = R.ID_CIDADE"),
        QStringLiteral("   and D.MODELO in ('01', '04', '55')"),
        QStringLiteral("   and C.TIPO_CTE not in (1, 2) and C.TIPO_SERVICO not in (3, 4)"),
        QStringLiteral(" order by D.ID_CTE_DOCUMENTO"),
    };
}

QStringList sqlTagsCTeInfOutros() {
    // Takes the models 00, 10 and 99, none of which the notes query selects, so a document cannot
    // appear in both groups. Model 99 gets a fixed description instead of the stored one. Unlike
    // the notes, these documents are also returned for a CT-e of type 2.
    return {
        QStringLiteral("select LPAD(D.MODELO, 2, '0') \"tpDoc_159\","),
        QStringLiteral("       DECODE(D.MODELO, '99', 'Outros', D.DESCRICAO_OUTROS) \"descOutros_160\","),
        QStringLiteral("       D.NUMERO \"nDoc_161\","),
        QStringLiteral("       TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_162\","),
        QStringLiteral("       %1 \"vDocFisc_163\",").arg(valorCTe(QStringLiteral("D.VALOR_TOTAL"))),
        QStringLiteral("       TO_CHAR(D.DATA_PREVISTA_ENTREGA, 'YYYY-MM-DD') \"dPrev_801\","),
        QStringLiteral("       D.ID_CTE_DOCUMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE_DOCUMENTO D, KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE = D.ID_CTE and D.ID_CTE = :id_cte"),
        QStringLiteral("   and D.MODELO in ('00', '10', '99')"),
        QStringLiteral("   and C.TIPO_CTE <> 1 and C.TIPO_SERVICO not in (3, 4)"),
        QStringLiteral(" order by D.ID_CTE_DOCUMENTO"),
    };
}

QStringList sqlTagsCTeCompPrest() {
    // The service's price components, with the material's description cut to fifteen characters.
    // The join to the material is an inner one, so a component whose material is not found is left
    // out. A complementary CT-e (type 1) returns nothing here, as its components hang from the
    // complements.
    return {
        QStringLiteral("select SUBSTR(M.DESCRICAO, 1, 15) \"xNome_231\","),
        QStringLiteral("       %1 \"vComp_232\",").arg(valorCTe(QStringLiteral("S.VALOR"))),
        QStringLiteral("       S.ID_CTE_SERVICO_COMPONENTE"),
        QStringLiteral("  from KEVRA_FIS.CTE_SERVICO_COMPONENTE S, KEVRA_MAT.MATERIAL M, KEVRA_FIS.CTE C"),
        QStringLiteral(" where M.CODIGO_MATERIAL = S.CODIGO_MATERIAL and C.ID_CTE = S.ID_CTE"),
        QStringLiteral("   and S.ID_CTE = :id_cte and C.TIPO_CTE <> 1"),
        QStringLiteral(" order by S.ID_CTE_SERVICO_COMPONENTE"),
    };
}

QStringList sqlTagsCTeCarga() {
    // The measure type set for the unit in the view wins, and the one stored with the cargo is
    // used when the unit is not there. The outer join keeps such a cargo line in the result.
    return {
        QStringLiteral("select G.CODIGO_UNIDADE \"cUnid_274\","),
        QStringLiteral("       NVL(T.TIPO_MEDIDA, G.TIPO_MEDIDA) \"tpMed_275\","),
        QStringLiteral("       %1 \"qCarga_276\",").arg(quantidadeCTe(QStringLiteral("G.QUANTIDADE"))),
        QStringLiteral("       G.ID_CTE_CARGA"),
        QStringLiteral("  from KEVRA_FIS.CTE_CARGA G, KEVRA_FIS.CTE C, KEVRA_FIS.V_CTE_TIPO_MEDIDA T"),
        QStringLiteral(" where C.ID_CTE = G.ID_CTE and G.ID_CTE = :id_cte and C.TIPO_CTE in (0, 3)"),
        QStringLiteral("   and T.CODIGO_UNIDADE(+) = G.CODIGO_UNIDADE"),
        QStringLiteral(" order by G.ID_CTE_CARGA"),
    };
}

QStringList sqlTagsCTeSeguro() {
    // A CT-e without a modal version counts as 2.00 and keeps its insurance. The endorsement
    // number is limited to type 0, although type 3 also returns rows. A cargo value of zero gives
    // NULL rather than 0.00, and an insurer that is not found leaves the name empty but keeps the
    // row.
    return {
        QStringLiteral("select S.RESPONSAVEL_SEGURO \"respSeg_299\","),
        QStringLiteral("       G.NOME \"xSeg_300\","),
        QStringLiteral("       S.NUMERO_APOLICE \"nApol_301\","),
        QStringLiteral("       DECODE(C.TIPO_CTE, 0, S.NUMERO_AVERBACAO) \"nAver_302\","),
        QStringLiteral("       DECODE(NVL(S.VALOR_CARGA, 0), 0, NULL, %1) \"vCarga_675\",")
            .arg(valorCTe(QStringLiteral("S.VALOR_CARGA"))),
        QStringLiteral("       S.ID_CTE_SEGURO"),
        QStringLiteral("  from KEVRA_FIS.CTE_SEGURO S, KEVRA_FIS.SEGURADORA G, KEVRA_FIS.CTE C"),
        QStringLiteral(" where G.ID_SEGURADORA(+) = S.ID_SEGURADORA and C.ID_CTE = S.ID_CTE"),
        QStringLiteral("   and S.ID_CTE = :id_cte and C.TIPO_CTE in (0, 3)"),
        QStringLiteral("   and NVL(C.VERSAO_MODAL, '2.00') not in ('3.00', '4.00')"),
    };
}

// The previous documents of a CT-e: the keys of its trip order, with the party the trip order
// names as their emitter, or, for a CT-e without trip order, its own keys and party.
QStringList sqlDocumentosAnterioresCTe() {
    // The two halves cannot both return rows. As soon as the CT-e has a trip order the second half
    // is closed by NOT EXISTS, even when that order lists no previous document, so the CT-e's own
    // keys do not act as a fallback in that case. The document ids come from two different tables
    // but share one alias for the queries built around this text.
    return {
        QStringLiteral("select P.ID_CTE, A.ID_VIAGEM_PEDIDO_DOCANTERIOR ID_DOCANTERIOR, A.CHAVE_ACESSO,"),
        QStringLiteral("       P.EMISSOR_DOC_ANTERIOR_PAPEL PAPEL"),
        QStringLiteral("  from KEVRA_FIS.CTE_VIAGEM_PEDIDO P, KEVRA_FIS.VIAGEM_PEDIDO_DOCANTERIOR A"),
        QStringLiteral(" where A.ID_CTE_VIAGEM_PEDIDO = P.ID_CTE_VIAGEM_PEDIDO and P.ID_CTE = :id_cte"),
        QStringLiteral("union all"),
        QStringLiteral("select A.ID_CTE, A.ID_CTE_DOCANTERIOR ID_DOCANTERIOR, A.CHAVE_ACESSO,"),
        QStringLiteral("       C.EMISSOR_DOC_ANTERIOR_PAPEL PAPEL"),
        QStringLiteral("  from KEVRA_FIS.CTE_DOCANTERIOR A, KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE = A.ID_CTE and A.ID_CTE = :id_cte"),
        QStringLiteral("   and not exists (select 1 from KEVRA_FIS.CTE_VIAGEM_PEDIDO P where P.ID_CTE = C.ID_CTE)"),
    };
}

// Their emitter: the party of the CT-e in the role named, else the entity whose CNPJ the key
// carries (characters 7 to 20).
QStringList sqlDocAnteriorEmissor() {
    // Groups the documents by emitter, with the lowest document id of each in column 5. Sorting on
    // that column puts the emitter of the earliest document first, which is the row
    // incluirDocumentoAnteriorCTe reads. A column added before it would change what the sort uses.
    QStringList s{
        QStringLiteral("select KEVRA.SO_NUMERO(E.CPF_CNPJ) \"CNPJ_284\","),
        QStringLiteral("       DECODE(UPPER(TRIM(E.INSCRICAO_ESTADUAL)), 'ISENTO', 'ISENTO', "
                       "KEVRA.SO_NUMERO(E.INSCRICAO_ESTADUAL)) \"IE_286\","),
        QStringLiteral("       E.UF \"UF_287\","),
        QStringLiteral("       E.NOME \"xNome_288\","),
        QStringLiteral("       MIN(A.ID_DOCANTERIOR) ID_DOCANTERIOR"),
        QStringLiteral("  from ("),
    };
    s += sqlDocumentosAnterioresCTe();
    // The role and the key are alternatives, not a fallback: when a role is named but that party
    // is missing on the CT-e, the key is not consulted. Without a role, SUBSTR(key, 7, 14) takes
    // the fourteen digits of the CNPJ, and each entity registered with that number matches.
    s += {
        QStringLiteral("       ) A, KEVRA_FIS.CTE C, KEVRA_VEN.ENTIDADE E"),
        QStringLiteral(" where C.ID_CTE = A.ID_CTE and C.TIPO_SERVICO not in (3, 4)"),
        QStringLiteral("   and ((A.PAPEL is not null and E.ID_ENTIDADE = DECODE(A.PAPEL, 0, C.REMETENTE_ID_ENTIDADE, "
                       "1, C.EXPEDIDOR_ID_ENTIDADE, 2, C.RECEBEDOR_ID_ENTIDADE, 3, C.DESTINATARIO_ID_ENTIDADE, "
                       "4, C.TOMADOR_ID_ENTIDADE))"),
        QStringLiteral("     or (A.PAPEL is null and KEVRA.SO_NUMERO(E.CPF_CNPJ) = SUBSTR(A.CHAVE_ACESSO, 7, 14)))"),
        QStringLiteral(" group by E.CPF_CNPJ, E.INSCRICAO_ESTADUAL, E.UF, E.NOME"),
        QStringLiteral(" order by 5"),
    };
    return s;
}

QStringList sqlDocAnterior(const char* id, const char* servico) {
    // One text for two queries that differ in the id of the key and in the service condition. The
    // condition is pasted in as SQL, so it must be a fixed expression written in the code, as the
    // constructor's two calls do, and not a value.
    QStringList s{
        QStringLiteral("select A.CHAVE_ACESSO \"%1\",").arg(QLatin1String(id)),
        QStringLiteral("       A.ID_DOCANTERIOR"),
        QStringLiteral("  from ("),
    };
    s += sqlDocumentosAnterioresCTe();
    s += {
        QStringLiteral("       ) A, KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE = A.ID_CTE and %1").arg(QLatin1String(servico)),
        QStringLiteral(" order by A.ID_DOCANTERIOR"),
    };
    return s;
}

QStringList sqlTagsCTeComplemento() {
    // Returns up to two kinds of rows with the same three columns. The row with the CT-e's own
    // complemented key has no complement id; Oracle sorts NULL last in ascending order, so it
    // follows the stored complements. The layout is tested by its first character, so 4.00 passes
    // and 3.00 or a missing version does not.
    return {
        QStringLiteral("select K.CHAVE_ACESSO \"chave_467\", NULL \"chCTE_1414\", K.ID_CTE_COMPLEMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE_COMPLEMENTO K, KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE = K.ID_CTE and K.ID_CTE = :id_cte and C.TIPO_CTE = 1"),
        // From the 4.00 layout on the complemented CT-e's own key goes as one more group.
        QStringLiteral("union"),
        QStringLiteral("select NULL \"chave_467\", C.CHAVE_CTE_COMPLEMENTADO \"chCTE_1414\", NULL ID_CTE_COMPLEMENTO"),
        QStringLiteral("  from KEVRA_FIS.CTE C"),
        QStringLiteral(
            " where C.ID_CTE = :id_cte and C.TIPO_CTE = 1 and SUBSTR(NVL(C.VERSAO_MODAL, '0'), 1, 1) >= '4'"),
        QStringLiteral(" order by 3"),
    };
}

// The components of one value complement, from the complement's own rows.
QStringList sqlTagsCTeComplementoCompPrest() {
    // Runs once per complement and is bound by id_cte_complemento, not by id_cte like the other
    // groups. Its ids also differ from those of the normal price components, although the content
    // has the same form.
    return {
        QStringLiteral("select SUBSTR(M.DESCRICAO, 1, 15) \"xNome_471\","),
        QStringLiteral("       %1 \"vComp_472\",").arg(valorCTe(QStringLiteral("K.VALOR"))),
        QStringLiteral("       K.ID_CTE_COMPLEMENTO_COMPONENTE"),
        QStringLiteral("  from KEVRA_FIS.CTE_COMPLEMENTO_COMPONENTE K, KEVRA_MAT.MATERIAL M"),
        QStringLiteral(" where M.CODIGO_MATERIAL = K.CODIGO_MATERIAL"),
        QStringLiteral("   and K.ID_CTE_COMPLEMENTO = :id_cte_complemento"),
        QStringLiteral(" order by K.ID_CTE_COMPLEMENTO_COMPONENTE"),
    };
}

QStringList sqlTagsCTeValePedagio() {
    // Limited to types 0 and 3 in the older layouts. The NVL keeps a CT-e without a modal version
    // in the result, which NOT IN alone would drop.
    return {
        QStringLiteral("select KEVRA.SO_NUMERO(P.CNPJ_FORNECEDOR) \"CNPJForn_1002\","),
        QStringLiteral("       P.NUMERO_COMPROVANTE \"nCompra_1003\","),
        QStringLiteral("       KEVRA.SO_NUMERO(P.CNPJ_PAGAMENTO) \"CNPJPg_1004\","),
        QStringLiteral("       P.ID_CTE_VALE_PEDAGIO"),
        QStringLiteral("  from KEVRA_FIS.CTE_VALE_PEDAGIO P, KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE = P.ID_CTE and P.ID_CTE = :id_cte and C.TIPO_CTE in (0, 3)"),
        QStringLiteral("   and NVL(C.VERSAO_MODAL, '2.00') not in ('3.00', '4.00')"),
    };
}

QString proprietarioCTe(const QString& novo, const char* expr, const char* id) {
    // The owner's data needs both an older layout and the ownership mark 'T' on the vehicle. V
    // here is the CT-e's vehicle row, not the CT-e query that has the same alias in the field
    // dictionary.
    return QStringLiteral("       DECODE(%1, 1, NULL, DECODE(V.TIPO_PROPRIEDADE_VEICULO, 'T', %2)) \"%3\",")
        .arg(novo, QLatin1String(expr), QLatin1String(id));
}

// 3.00 and 4.00: the plate as an observation field; the older layout's vehicle group otherwise.
QStringList sqlTagsCTeVeiculos() {
    // SQL text that gives 1 for 3.00 and 4.00 and 0 otherwise, a missing version included. Each
    // column below tests it, so a row has either the vehicle group's fields or the observation's
    // pair, not both.
    const QString novo = QStringLiteral("DECODE(C.VERSAO_MODAL, '3.00', 1, '4.00', 1, 0)");
    // The sort refers to column 8, tpVeic_339, which is 1 for a vehicle without a wheel type or
    // with type '00'. Those come first, then the rest by id. The order matters because
    // incluirVeiculosCTe stops after a few rows, and a column inserted before the eighth would
    // change it. For 3.00 and 4.00 that column is NULL in every row, so the id alone decides.
    return {
        QStringLiteral("select DECODE(%1, 1, NULL, Q.CODIGO_EQUIPAMENTO) \"cInt_332\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, LPAD(Q.RENAVAM, 9, '0')) \"renavam_333\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, Q.NUMERO_PLACA) \"placa_334\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, Q.TARA) \"tara_335\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, NVL(Q.CAPACIDADE_KG, 0)) \"capKG_336\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, NVL(Q.CAPACIDADE_M3, 0)) \"capM3_337\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, V.TIPO_PROPRIEDADE_VEICULO) \"tpProp_338\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, DECODE(NVL(Q.TIPO_RODADO, '00'), '00', 1, 0)) \"tpVeic_339\",")
            .arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, Q.TIPO_RODADO) \"tpRod_340\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, NVL(Q.TIPO_CARROCERIA, '00')) \"tpCar_341\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, Q.UF) \"uf_342\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, DECODE(V.TIPO_PROPRIEDADE_VEICULO, 'T', P.UF)) \"UF_349\",")
            .arg(novo),
        // A vehicle of another owner names its owner.
        proprietarioCTe(novo, "DECODE(P.TIPO, 'F', LPAD(KEVRA.SO_NUMERO(P.CPF_CNPJ), 11, '0'))", "CPF_344"),
        proprietarioCTe(novo, "DECODE(P.TIPO, 'F', NULL, LPAD(KEVRA.SO_NUMERO(P.CPF_CNPJ), 14, '0'))", "CNPJ_345"),
        proprietarioCTe(novo, "LPAD(KEVRA.SO_NUMERO(P.RNTRC), 8, '0')", "RNTRC_346"),
        proprietarioCTe(novo, "P.DESCRICAO", "xNome_347"),
        proprietarioCTe(novo,
                        "DECODE(UPPER(TRIM(P.INSCRICAO_ESTADUAL)), 'ISENTO', 'ISENTO', "
                        "KEVRA.SO_NUMERO(P.INSCRICAO_ESTADUAL))",
                        "IE_348"),
        proprietarioCTe(novo, "2", "tpProp_350"),
        QStringLiteral("       DECODE(%1, 1, 'PLACA') \"xCampo_89\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, Q.NUMERO_PLACA) \"xTexto_90\",").arg(novo),
        QStringLiteral("       V.ID_CTE_VEICULO"),
        QStringLiteral(
            "  from KEVRA_FIS.CTE_VEICULO V, KEVRA_FRO.EQUIPAMENTO Q, KEVRA_FRO.PROPRIETARIO P, KEVRA_FIS.CTE C"),
        QStringLiteral(
            " where Q.CODIGO_EQUIPAMENTO = V.CODIGO_EQUIPAMENTO and P.ID_PROPRIETARIO(+) = Q.ID_PROPRIETARIO"),
        QStringLiteral("   and C.ID_CTE = V.ID_CTE and V.ID_CTE = :id_cte and C.TIPO_CTE in (0, 3)"),
        QStringLiteral(" order by 8 desc, V.ID_CTE_VEICULO"),
    };
}

QStringList sqlTagsCTeMotoristas() {
    // Works like the vehicles: for the new layouts the name moves to an observation field labelled
    // MOTORISTA and the driver's own two columns are NULL. The CPF is not written as an
    // observation.
    const QString novo = QStringLiteral("DECODE(C.VERSAO_MODAL, '3.00', 1, '4.00', 1, 0)");
    return {
        QStringLiteral("select DECODE(%1, 1, NULL, M.NOME) \"xNome_354\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, NULL, LPAD(KEVRA.SO_NUMERO(M.CPF), 11, '0')) \"CPF_355\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, 'MOTORISTA') \"xCampo_89\",").arg(novo),
        QStringLiteral("       DECODE(%1, 1, M.NOME) \"xTexto_90\",").arg(novo),
        QStringLiteral("       M.ID_CTE_MOTORISTA"),
        QStringLiteral("  from KEVRA_FIS.CTE_MOTORISTA M, KEVRA_FIS.CTE C"),
        QStringLiteral(" where C.ID_CTE = M.ID_CTE and M.ID_CTE = :id_cte and C.TIPO_CTE in (0, 3)"),
        QStringLiteral(" order by M.ID_CTE_MOTORISTA"),
    };
}

// Opens a group query for the CT-e (or the row its parameter names) and closes it again on the
// way out, also when the group raised.
struct AbertaCTe {
    // Borrowed, not owned: the guard closes the query but does not free it, so the query must
    // outlive the guard. Two live guards must not share a query, since the second would close and
    // reopen it under the first.
    TQuery* q;
    AbertaCTe(TQuery* query, double id, const QString& parametro = QStringLiteral("id_cte")) : q(query) {
        // Closing comes before the parameter is set because the query may still be open from the
        // check or from an earlier CT-e. Opening it again is what makes the new id take effect.
        q->Close();
        q->ParamByName(parametro)->SetAsFloat(id);
        q->Open();
    }
    // Runs when the scope ends by return or by exception. This lets the group writers below leave
    // early without any cleanup of their own.
    ~AbertaCTe() { q->Close(); }
};

void grupoCTe(TCTe& cte, TQuery* q, const QString& comando) {
    // Each row becomes one complete block: with the command infQ, the lines incluirinfQ, the row's
    // fields and salvarinfQ. No rows means no lines at all, so an absent group leaves no trace in
    // the document.
    AbertaCTe aberta(q, cte.id_cte);
    for (q->First(); !q->Eof(); q->Next()) {
        cte.CTe << QStringLiteral("incluir") + comando;
        adicionarCamposTX2(cte.CTe, q);
        cte.CTe << QStringLiteral("salvar") + comando;
    }
}

// One group per row: the first command when the column is empty, the second otherwise.
void grupoPorColunaCTe(TCTe& cte, TQuery* q, const char* coluna, const QString& vazio, const QString& preenchido) {
    // The choice is made again for each row, so one CT-e may mix the two groups. An electronic
    // note with a NULL mod_605 opens InfNFe and the paper note after it opens InfNF.
    AbertaCTe aberta(q, cte.id_cte);
    for (q->First(); !q->Eof(); q->Next()) {
        // Kept in a variable so that the closing line names the same group as the opening one.
        // Tests for NULL and not for an empty text, which matches the way the SQL blanks a column.
        const QString comando = q->FieldByName(QLatin1String(coluna))->IsNull() ? vazio : preenchido;
        cte.CTe << QStringLiteral("incluir") + comando;
        adicionarCamposTX2(cte.CTe, q);
        cte.CTe << QStringLiteral("salvar") + comando;
    }
}

// Two-letter codes joined without a separator, so the code at place n starts at character 2n. A
// code added here must have exactly two letters, or the ones after it would move to odd positions
// and be refused.
const QString kTabelaUF = QStringLiteral("SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO");

}  // namespace

// Accepts upper and lower case. An empty value passes, which lets the check run over vehicles with
// no owner state and over the new layouts, where these columns are NULL.
bool validarUF(const QString& uf) {
    if (uf.isEmpty())
        return true;
    // The value's first place in the table must be where a code starts: a code or its first letter.
    const int lugar = kTabelaUF.indexOf(uf.toUpper());
    // An even position means the match begins on a code and does not span two neighbours. For "rs"
    // the first place is 6 and the answer is true. "SS" is found at 7, where RS meets SC, and is
    // refused, as is anything that gives -1.
    return lugar >= 0 && lugar % 2 == 0;
}

// Creates every fixed query once with its SQL text and does not open any of them. They are created
// under the given owner and kept as plain pointers, so the builder must not be used after that
// owner is gone. The same set then serves any number of CT-es, each use binding its own id.
TMontadorTX2CTe::TMontadorTX2CTe(TComponent* owner) {
    auto q = [owner](const char* nome, const QStringList& sql) {
        return NovaConsulta(owner, QLatin1String(nome), sql);
    };
    Q_TagsCTe = q("Q_TagsCTe", sqlTagsCTe());
    Q_TagsCTeInfNFe = q("Q_TagsCTeInfNFe", sqlTagsCTeInfNFe());
    Q_TagsCTeInfOutros = q("Q_TagsCTeInfOutros", sqlTagsCTeInfOutros());
    Q_TagsCTeCompPrest = q("Q_TagsCTeCompPrest", sqlTagsCTeCompPrest());
    Q_TagsCTeCarga = q("Q_TagsCTeCarga", sqlTagsCTeCarga());
    Q_TagsCTeSeguro = q("Q_TagsCTeSeguro", sqlTagsCTeSeguro());
    Q_CTeDocAnteeriorEmissor = q("Q_CTeDocAnteeriorEmissor", sqlDocAnteriorEmissor());
    // This query and the next share their text and are separated by service type. Types 3 and 4
    // are excluded here and the multimodal one takes type 4, so a key is not written twice.
    Q_CteDocAnterior = q("Q_CteDocAnterior", sqlDocAnterior("chCTe_1410", "C.TIPO_SERVICO not in (3, 4)"));
    Q_TagsCTeDocMultimodal = q("Q_TagsCTeDocMultimodal", sqlDocAnterior("ChCTeMultimodal_1415", "C.TIPO_SERVICO = 4"));
    Q_TagsCTeComplemento = q("Q_TagsCTeComplemento", sqlTagsCTeComplemento());
    Q_TagsCTeComplementoCompPrest = q("Q_TagsCTeComplementoCompPrest", sqlTagsCTeComplementoCompPrest());
    Q_TagsCTeValePedagio = q("Q_TagsCTeValePedagio", sqlTagsCTeValePedagio());
    Q_TagsCTeVeiculos = q("Q_TagsCTeVeiculos", sqlTagsCTeVeiculos());
    Q_TagsCTeMotoristas = q("Q_TagsCTeMotoristas", sqlTagsCTeMotoristas());
    // Asks the database package with the CT-e's own emission day, cut to midnight, and not with
    // today's date. A CT-e rebuilt later therefore gets the answer that belongs to its day.
    Qr_ReformaTributariaAtivaCTE =
        q("Qr_ReformaTributariaAtivaCTE",
          {QStringLiteral("select KEVRA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA_CTE("
                          "TRUNC(C.DATA_EMISSAO)) TRIBUTARIA_ATIVA"),
           QStringLiteral("  from KEVRA_FIS.CTE C"), QStringLiteral(" where C.ID_CTE = :id_cte")});
}

// Returns the package's answer as the value for the dictionary's switch, which compares it with 1.
// A CT-e id that is not found gives 0, the same as a reform not in force.
int TMontadorTX2CTe::reformaTributariaAtivaCTe(double id_cte) {
    TQuery* q = Qr_ReformaTributariaAtivaCTE;
    try {
        q->Close();
        q->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
        q->Open();
        // Read into a local before closing, because the field has no current row once the query is
        // closed.
        const int ativa = q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("TRIBUTARIA_ATIVA"))->AsInteger();
        q->Close();
        return ativa;
    } catch (const EAbort&) {
        // This handler stands before the general one so that an abort still stops the whole
        // operation. Without it an abort would be taken for a failed query and the build would
        // continue without the reform's taxes.
        throw;
    } catch (const std::exception&) {
        // The reform's taxes go only where it is known to be in force.
        q->Close();
        // A failed query and an answer of 0 look the same to the caller, and nothing is logged
        // here.
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// The check before the text is built

bool TMontadorTX2CTe::validarTX2CTe(const QString& chave, double id_cte, const Log& log) {
    // Starts as true and is lowered only through the lambda below. The checks do not stop at the
    // first failure, so a single run logs every problem it finds in the CT-e.
    bool resultado = true;
    // The first failure is preceded by one empty red line that separates this CT-e's messages from
    // the earlier log. The result doubles as the marker for it, so it must be lowered after that
    // test and not before.
    const auto falha = [&](const QString& texto) {
        if (resultado)
            log(QString(), clRed);
        log(QStringLiteral("ERRO TAG CTe ") + chave + texto, clRed);
        resultado = false;
    };
    TQuery* veiculos = Q_TagsCTeVeiculos;
    veiculos->Close();
    veiculos->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
    veiculos->Open();
    // A CT-e without vehicles gets a message in black and the result is left as it is, so this
    // case alone does not make the check return false. It is logged directly because the lambda
    // would lower the result.
    if (veiculos->IsEmpty())
        log(QStringLiteral("ERRO CTE: ") + chave + QStringLiteral(". É necessário informar um veículo."), clBlack);
    // Covers every vehicle of the CT-e, including those past the number that incluirVeiculosCTe
    // writes. For 3.00 and 4.00 the columns read here are NULL, so the loop finds nothing to
    // report.
    for (veiculos->First(); !veiculos->Eof(); veiculos->Next()) {
        const QString placa = textoCTe(veiculos, "placa_334");
        // Measures the length of the text, not the value: 999999 passes and 1000000, with seven
        // characters, fails. A missing capacity was turned into 0 by the query and passes.
        if (textoCTe(veiculos, "capKG_336").size() > 6)
            falha(QStringLiteral(".O campo Capacidade (KG) do Veículo ") + placa +
                  QStringLiteral(" ultrapassou 6 caracteres."));
        if (!validarUF(textoCTe(veiculos, "uf_342")))
            falha(QStringLiteral(".O campo UF Placa do Veículo ") + placa + QStringLiteral(" está incorreto."));
        if (!validarUF(textoCTe(veiculos, "UF_349")))
            falha(QStringLiteral(".O campo UF do Proprietário do Veículo ") + placa +
                  QStringLiteral(" está incorreto."));
    }

    // Uses the same dictionary as the builder, so what is checked is the text that would be
    // written. The three parameters must all be set before opening. The hash is left blank because
    // no check below reads it, and the reform's answer is looked up here regardless of the option
    // that montarTX2CTe receives.
    TQuery* tags = Q_TagsCTe;
    tags->Close();
    tags->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(id_cte);
    tags->ParamByName(QStringLiteral("hashCSRT"))->SetAsString(QString());
    tags->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))->SetAsInteger(reformaTributariaAtivaCTe(id_cte));
    tags->Open();
    // An empty text stands for a column the dictionary left NULL, which is how the blocks below
    // tell which ICMS group the CT-e uses.
    const auto vazio = [tags](const char* campo) { return textoCTe(tags, campo).isEmpty(); };
    const QString base = QStringLiteral(".O campo Base de Cálculo ICMS deverá ser preenchido.");
    const QString aliquota = QStringLiteral(".O campo Alíquota ICMS deverá ser preenchido.");
    const QString imposto = QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido.");
    // Each group's CST column is filled for its own CST only, so at most one of the three blocks
    // runs. A company in the simplified regime has all of them empty and is not checked, and
    // neither are the exemption group and CST 90. A zero counts as filled, since it arrives as
    // 0.00.
    if (!vazio("cst_609")) {
        if (vazio("vBC_610"))
            falha(base);
        if (vazio("pICMS_611"))
            falha(aliquota);
        if (vazio("vICMS_612"))
            falha(imposto);
    }
    // The reduction is the one field here where zero is refused too. The comparison depends on the
    // two-decimal format of the dictionary, so a change in valorCTe would have to be repeated in
    // this text.
    if (!vazio("cst_613")) {
        if (vazio("pRedBC_614") || textoCTe(tags, "pRedBC_614") == QLatin1String("0.00"))
            falha(QStringLiteral(".O campo Alíquota Redução ICMS deverá ser preenchido."));
        if (vazio("vBC_615"))
            falha(base);
        if (vazio("pICMS_616"))
            falha(aliquota);
        if (vazio("vICMS_617"))
            falha(imposto);
    }
    // The withheld values of CST 60 reuse the messages of the normal group, so the log names the
    // same input fields of the CT-e.
    if (!vazio("cst_619")) {
        if (vazio("vBCSTRet_620"))
            falha(base);
        if (vazio("vICMSSTRet_621"))
            falha(imposto);
        if (vazio("pICMSSTRet_622"))
            falha(aliquota);
    }
    return resultado;
}

// ---------------------------------------------------------------------------------------
// The builder

void TMontadorTX2CTe::montarTX2CTe(TCTe& cte, TQuery* parametros, const std::function<void(TCTe&)>& antesDeGravar,
                                   bool reformaTributaria) {
    // Starts from an empty list so that building the same record twice does not append a second
    // document.
    cte.CTe.clear();
    // The caller may pass no settings query. One that is passed is opened when needed and stays
    // open on return; its fields are not read in this method.
    if (parametros && !parametros->Active())
        parametros->Open();
    // The technical responsible's hash goes over the key the document carries: the one stored
    // now, after the emission form in force rewrote it. The CSRT itself is a secret of the
    // company's settings, read here only.
    QString hash;
    {
        // Read anew from the database instead of taken from the record, so that the hash and the
        // document use the same key. The query belongs to this block and is released at its end,
        // together with the code it has read.
        auto dados = NovaConsulta({
            QStringLiteral("select C.CHAVE_ACESSO, NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO,"),
            QStringLiteral("       P.CSRT_RESP_TECNICO"),
            QStringLiteral("  from KEVRA_FIS.CTE C, KEVRA_NFE.PARAMETROS P"),
            QStringLiteral(" where P.CODIGO_EMPRESA(+) = C.CODIGO_EMPRESA and C.ID_CTE = :id_cte"),
        });
        dados->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(cte.id_cte);
        dados->Open();
        // A company without settings, or with the flag at anything but 1, continues with no hash.
        // The dictionary tests the same flag, so the hash column is then NULL as well.
        if (!dados->IsEmpty() && dados->FieldByName(QStringLiteral("ENVIA_HASH_RESP_TECNICO"))->AsInteger() == 1) {
            // Trimmed before the test, so a code made of blanks counts as missing and stops the
            // build. At this point nothing has been written to the list or stored.
            const QString csrt = textoCTe(dados.get(), "CSRT_RESP_TECNICO").trimmed();
            // A digest of the key alone would only be refused by the authority later.
            if (csrt.isEmpty())
                throw Exception(
                    QStringLiteral("Atenção! O código CSRT do responsável técnico não está informado nos "
                                   "parâmetros da empresa!"));
            // The order of the arguments is the code first and the key second, and the key is the
            // stored one of this CT-e.
            hash = TMontadorTX2MDFe::hashCSRT(csrt, textoCTe(dados.get(), "CHAVE_ACESSO"));
        }
    }
    TQuery* tags = Q_TagsCTe;
    // Does the closing that the group guard does elsewhere. That guard opens the query right after
    // binding a single id, while the dictionary needs three parameters set before it can open.
    struct Fecha {
        TQuery* q;
        ~Fecha() { q->Close(); }
    } fecha{tags};
    tags->Close();
    tags->ParamByName(QStringLiteral("id_cte"))->SetAsFloat(cte.id_cte);
    tags->ParamByName(QStringLiteral("hashCSRT"))->SetAsString(hash);
    // The caller's option comes first: when it is off the database is not asked and the group is
    // left out. When it is on, the CT-e's own day still decides.
    tags->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))
        ->SetAsInteger(reformaTributaria ? reformaTributariaAtivaCTe(cte.id_cte) : 0);
    tags->Open();
    // The id column is the text CTe followed by the key, so three characters are skipped and 44
    // taken. Without a key Oracle's concatenation gives just CTe and the cut is empty, and a CT-e
    // that no branch returned also gives an empty text. Both end in the exception below, before
    // any line is added to the list.
    cte.chave_acesso = textoCTe(tags, "id_3").mid(3, 44);
    if (cte.chave_acesso.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    // The main block carries all the single fields of the CT-e and is closed before the repeating
    // groups start. Those groups follow it as blocks of their own.
    cte.CTe << QStringLiteral("incluirCTe");
    adicionarCamposTX2(cte.CTe, tags);
    cte.CTe << QStringLiteral("salvarCTe");

    // Each call appends to the same list, so the order of these calls is the order of the groups
    // in the document. The types, services and layouts that a group applies to are decided in its
    // query, which is why nothing is tested here: a group that does not apply returns no rows.
    incluirDocumentosCTe(cte);
    grupoCTe(cte, Q_TagsCTeCompPrest, QStringLiteral("Comp"));
    grupoCTe(cte, Q_TagsCTeCarga, QStringLiteral("infQ"));
    grupoCTe(cte, Q_TagsCTeSeguro, QStringLiteral("seg"));
    incluirDocumentoAnteriorCTe(cte);
    grupoCTe(cte, Q_TagsCTeDocMultimodal, QStringLiteral("infCTeMultimodal"));
    incluirComplementoCTe(cte);
    grupoCTe(cte, Q_TagsCTeValePedagio, QStringLiteral("valePed"));
    incluirVeiculosCTe(cte);
    // The label column is NULL in the older layout, which gives the group moto, and filled in 3.00
    // and 4.00, which gives ObsCont.
    grupoPorColunaCTe(cte, Q_TagsCTeMotoristas, "xCampo_89", QStringLiteral("moto"), QStringLiteral("ObsCont"));
    // The hook sees the complete list and may still change it. It must run before the text is
    // stored, or its changes would reach the record and not the saved copy. An empty hook is
    // skipped, since calling one would throw.
    if (antesDeGravar)
        antesDeGravar(cte);
    gravarTX2CTe(cte);
}

void TMontadorTX2CTe::incluirDocumentosCTe(TCTe& cte) {
    // The column is NULL exactly for model 55, so electronic notes go to InfNFe and paper notes to
    // InfNF. Notes are written before the other documents, which come from a query of their own.
    grupoPorColunaCTe(cte, Q_TagsCTeInfNFe, "mod_605", QStringLiteral("InfNFe"), QStringLiteral("InfNF"));
    grupoCTe(cte, Q_TagsCTeInfOutros, QStringLiteral("InfOutros"));
}

void TMontadorTX2CTe::incluirDocumentoAnteriorCTe(TCTe& cte) {
    // Opened first because it decides whether there is anything to write. Without an emitter the
    // method returns before the second query is opened, and no empty block is left in the list.
    AbertaCTe emissor(Q_CTeDocAnteeriorEmissor, cte.id_cte);
    if (emissor.q->IsEmpty())
        return;
    AbertaCTe documentos(Q_CteDocAnterior, cte.id_cte);
    cte.CTe << QStringLiteral("incluiremiDocAnt");
    // One emitter block is opened, from the first row, which the query's sort makes the emitter of
    // the document with the lowest id.
    emissor.q->First();
    adicionarCamposTX2(cte.CTe, emissor.q);
    // The keys are nested: their blocks stand between the opening and the closing line of the
    // emitter, unlike the groups written by grupoCTe. The closing line must therefore come after
    // the loop.
    for (documentos.q->First(); !documentos.q->Eof(); documentos.q->Next()) {
        cte.CTe << QStringLiteral("incluiridDocAntEle");
        adicionarCamposTX2(cte.CTe, documentos.q);
        cte.CTe << QStringLiteral("salvaridDocAntEle");
    }
    cte.CTe << QStringLiteral("salvaremiDocAnt");
}

void TMontadorTX2CTe::incluirComplementoCTe(TCTe& cte) {
    TQuery* q = Q_TagsCTeComplemento;
    // Stays open during the whole loop while the components are read through another query. Using
    // this same query for them would lose the current row.
    AbertaCTe aberta(q, cte.id_cte);
    for (q->First(); !q->Eof(); q->Next()) {
        cte.CTe << QStringLiteral("incluirinfCTeComp");
        adicionarCamposTX2(cte.CTe, q);
        cte.CTe << QStringLiteral("salvarinfCTeComp");
        // Read while the row is still current. The row that carries the CT-e's own complemented
        // key has a NULL id, which reads as 0 and is the case the next test leaves out.
        const double complemento = q->FieldByName(QStringLiteral("ID_CTE_COMPLEMENTO"))->AsFloat();
        if (complemento > 0)
            incluirComponentesComplementoCTe(complemento, cte);
    }
}

void TMontadorTX2CTe::incluirComponentesComplementoCTe(double id_cte_complemento, TCTe& cte) {
    // The third argument replaces the default parameter name, because the statement knows
    // id_cte_complemento and has no id_cte. The query is opened and closed again for each
    // complement.
    AbertaCTe aberta(Q_TagsCTeComplementoCompPrest, id_cte_complemento, QStringLiteral("id_cte_complemento"));
    TQuery* q = aberta.q;
    for (q->First(); !q->Eof(); q->Next()) {
        // These blocks follow the closing line of their complement instead of standing inside it,
        // so only their place in the list ties them to it. Nothing may be written between the two.
        cte.CTe << QStringLiteral("incluircompComp");
        adicionarCamposTX2(cte.CTe, q);
        cte.CTe << QStringLiteral("salvarcompComp");
    }
}

void TMontadorTX2CTe::incluirVeiculosCTe(TCTe& cte) {
    // At most four vehicles travel with a CT-e.
    TQuery* q = Q_TagsCTeVeiculos;
    // The limit is applied here and not in the SQL, which keeps the check free to look at every
    // vehicle. The query's sort decides which ones are kept when there are more than four.
    AbertaCTe aberta(q, cte.id_cte);
    int n = 0;
    // The counter advances with each row whatever its group, so the limit holds for vehicle groups
    // and for plates written as observations alike. A CT-e with six vehicles writes the first four
    // rows.
    for (q->First(); !q->Eof() && n < 4; q->Next(), ++n) {
        // The same rule as for the drivers, written out here because the shared function has no
        // limit on the number of rows.
        const QString comando =
            q->FieldByName(QStringLiteral("xCampo_89"))->IsNull() ? QStringLiteral("veic") : QStringLiteral("ObsCont");
        cte.CTe << QStringLiteral("incluir") + comando;
        adicionarCamposTX2(cte.CTe, q);
        cte.CTe << QStringLiteral("salvar") + comando;
    }
}

void TMontadorTX2CTe::gravarTX2CTe(const TCTe& cte) {
    try {
        // Replaces the text stored by an earlier build of the same CT-e. The list is joined into
        // one text and bound as a memo, since a whole document may be longer than an ordinary text
        // parameter holds.
        auto q =
            NovaConsulta({QStringLiteral("update KEVRA_FIS.CTE set ARQUIVO_TX2 = :ARQUIVO where ID_CTE = :ID_CTE")});
        q->ParamByName(QStringLiteral("ARQUIVO"))->SetAsMemo(textoTX2(cte.CTe));
        q->ParamByName(QStringLiteral("ID_CTE"))->SetAsFloat(cte.id_cte);
        q->ExecSQL();
    } catch (const EAbort&) {
        // An abort is passed on before the broader handler can swallow it. That handler takes the
        // platform's own exception type, while the reform lookup above catches every standard
        // exception.
        throw;
    } catch (const Exception&) {
        // The stored text is a copy for consultation: the CT-e goes on without it.
    }
}
