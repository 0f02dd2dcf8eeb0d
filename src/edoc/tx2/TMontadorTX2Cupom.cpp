/*
 * Turns a point-of-sale coupon into TX2 text, a list of command lines and name=value lines. The
 * SELECTs do much of the work: columns are aliased with their TX2 field names and formatted in
 * SQL, and adicionarCamposTX2 turns the current row into lines. montarTX2Cupom drives the build in
 * a fixed order, header, totals, items, payments, e-mail, and hands the lines to the coupon at the
 * end. It first sets empresa_, modelo_ and reforma_, which later steps read for the notes'
 * effective dates and the reform's columns. gravarTX2Cupom stores the finished text separately
 * from the build.
 */
#include "edoc/tx2/TMontadorTX2Cupom.h"

#include <memory>
#include <utility>

#include "edoc/tx2/Tx2Texto.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "shared/U_KEVRA.h"

// Declared ahead because Q_ParteNFCe calls it before its definition, and outside the namespace
// below because the definition is outside it too.
QString SqlBandeiraCartao(const QString& expressao);

// The queries' texts (named apart: the sources of a folder are compiled together).
namespace montagemCupom {

// The gross value of an item: quantity times unit value, in cents.
const char* const kValorItem = "ROUND(I.QUANTIDADE * I.VALOR_UNITARIO, 2)";
// The item's discounts (its own and its share of the sale's) and additions (likewise).
const char* const kDescontoItem = "(NVL(I.VALOR_DESCONTO, 0) + NVL(I.VALOR_DESCONTO_VENDA, 0))";
// NVL on each part keeps one empty column from turning the whole sum into NULL. The brackets
// matter because the discount text is spliced in after a minus: with 100 gross and discounts of 3
// and 2, 100 - (3 + 2) is 95, while 100 - 3 + 2 would be 99.
const char* const kAcrescimoItem = "(NVL(I.VALOR_ACRESCIMO, 0) + NVL(I.VALOR_ACRESCIMO_VENDA, 0))";
// The ICMS situations whose group carries a base, a rate and a value.
const char* const kCstComBase =
    "('000','010','020','051','070','090','100','110','120','151','170','190','200','210','220','251','270','290',"
    "'900')";
// The Simples Nacional situations (CSOSN), which carry no origin of their own.
const char* const kCsosn = "('101','102','103','201','202','203','300','400','500','900')";

// fmt("I.QUANTIDADE", 4) gives the formatting call with 4 decimals. Given "NVL(SUM(%1), 0)" it
// returns a template whose %1 is still open, which the totals fill later; two chained arg calls
// would put the number of decimals into that inner %1.
QString fmt(const QString& expressao, int casas = 2) {
    // One substitution of both: an expression may hold a placeholder of its own ("%1").
    return QStringLiteral("KEVRA_PDV.FORMAT_VALOR_NFCE(%1, %2)").arg(expressao, QString::number(casas));
}

// The recipient is identified unless the coupon's CPF is the unidentified consumer's.
const char* const kIdentificado = "NVL(KEVRA_PDV.SO_NUMERO(C.CPF), '00000000000') <> '00000000000'";

// A column of the recipient's address: the coupon's rural property when it has one, else its
// client; none for an unidentified consumer or a recipient without an address.
QString endereco(const QString& coluna) {
    // The columns wrapped here share one condition, an identified consumer and a street that is
    // not blank, so the address comes out as a whole or not at all. A missing number or district
    // does not suppress the rest.
    return QStringLiteral(
               "CASE WHEN %1 AND TRIM(CASE WHEN C.ID_PROPRIEDADE_RURAL IS NOT NULL THEN PR.ENDERECO ELSE "
               "CL.ENDERECO END) IS NOT NULL THEN %2 END")
        .arg(QLatin1String(kIdentificado), coluna);
}
// The choice depends on the coupon having a property, not on the property's column having a value:
// a property without a telephone gives NULL and does not fall back to the client's.
QString deUm(const char* propriedade, const char* cliente) {
    return QStringLiteral("CASE WHEN C.ID_PROPRIEDADE_RURAL IS NOT NULL THEN %1 ELSE %2 END")
        .arg(QLatin1String(propriedade), QLatin1String(cliente));
}

// A column of the delivery place: the coupon's rural property, for an identified recipient.
QString entrega(const QString& valor) {
    // Unlike the recipient's address there is no fallback to the client: without a property, or
    // with one that has no street, each delivery column is NULL.
    return QStringLiteral(
               "CASE WHEN %1 AND C.ID_PROPRIEDADE_RURAL IS NOT NULL AND TRIM(PR.ENDERECO) IS NOT NULL "
               "THEN %2 END")
        .arg(QLatin1String(kIdentificado), valor);
}

// Company and parameters are inner joins, so a coupon lacking either gives no row, which
// montarTX2Cupom reports as an error. Client, property and postcodes are left joins, because a
// sale without an identified client must still give its header. The postcode table comes in twice:
// CEPC for the client, CEPP for the property.
const char* const kJuncoesCupom =
    " FROM KEVRA_PDV.CUPOM C"
    " JOIN KEVRA_PDV.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA"
    " JOIN KEVRA_PDV.PARAMETROS P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA"
    " LEFT JOIN KEVRA_PDV.CLIENTE CL ON CL.ID_CLIENTE = C.ID_CLIENTE"
    " LEFT JOIN KEVRA_PDV.CEP CEPC ON CEPC.CEP = CL.CEP"
    " LEFT JOIN KEVRA_PDV.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL"
    " LEFT JOIN KEVRA_PDV.CEP CEPP ON CEPP.CEP = PR.CEP";

// Builds the header SELECT as one text in the order in which the lines will appear. nativo adds
// three empty columns and the delivery place; the binds are the same with or without it, so
// montarTX2Cupom sets them without testing the flag.
QStringList Q_TagsNFCe(bool nativo) {
    const QString cpf = QStringLiteral("KEVRA_PDV.SO_NUMERO(C.CPF)");
    // NVL makes a client without a postcode count as not foreign. Without it the test would be
    // NULL, and so would its NOT, and a 14-digit recipient would lose the CNPJ column.
    const QString estrangeiro = QStringLiteral("NVL(CEPC.UF, ' ') = 'EX'");
    const QString ie = QStringLiteral("UPPER(TRIM(%1))").arg(deUm("PR.INSCRICAO_ESTADUAL", "CL.INSCRICAO_ESTADUAL"));
    // A correlated subquery whose %1 takes the aggregate. The header has one row per coupon and no
    // GROUP BY, so the sums over the items have to come from inside such a subquery.
    const QString somaItens = QStringLiteral("(SELECT %1 FROM KEVRA_PDV.CUPOM_ITEM I WHERE I.ID_CUPOM = C.ID_CUPOM)");
    // ID_A03 is the send type followed by the access key, and montarTX2Cupom cuts the key out of
    // it again. CNF_B03 is padded to 8 digits: coupon 1234 without a key password gives 00001234.
    // The operation's description comes from the item with the highest gross value, and the lowest
    // sequence wins a tie: with items of 10, 30 and 30 it is the second. DHEMI_B09 and DEMI_B09
    // have opposite conditions, so the two do not come out together.
    QString s = QStringLiteral(
        "SELECT :PTIPO_ENVIO || C.CHAVE_ACESSO ID_A03,"
        " DECODE(:PTIPO_ENVIO, 'NFE', :PVERSAO_XML_NFE, :PVERSAO_XML) VERSAO_A02,"
        " SUBSTR(C.CHAVE_ACESSO, 1, 2) CUF_B02,"
        " LPAD(NVL(C.SENHA_CHAVE_ACESSO, TO_CHAR(C.ID_CUPOM)), 8, '0') CNF_B03,"
        " (SELECT SUBSTR(X.CODIGO_NATUREZA_OPERACAO || ' ' || X.DESCRICAO_NATUREZA, 1, 60) FROM KEVRA_PDV.CUPOM_ITEM X"
        "   WHERE X.ID_CUPOM = C.ID_CUPOM AND X.SEQUENCIA = (SELECT MIN(Y.SEQUENCIA) FROM KEVRA_PDV.CUPOM_ITEM Y"
        "   WHERE Y.ID_CUPOM = C.ID_CUPOM AND Y.QUANTIDADE * Y.VALOR_UNITARIO = (SELECT MAX(Z.QUANTIDADE * "
        "Z.VALOR_UNITARIO) FROM KEVRA_PDV.CUPOM_ITEM Z WHERE Z.ID_CUPOM = C.ID_CUPOM))) NATOP_B04,"
        " CASE WHEN :PVERSAO_XML_NFE = '3.10' THEN KEVRA_PDV.RETORNA_FORMA_PGTO_NFCE(C.ID_CUPOM) END INDPAG_B05,"
        " C.CODIGO_MODELO_DOCUMENTO MOD_B06, NULL MOD_B06,"
        " DECODE(:PTIPO_ENVIO, 'NFE', C.SERIE_NFE, C.SERIE) SERIE_B07,"
        " DECODE(:PTIPO_ENVIO, 'NFE', C.NUMERO_DOCUMENTO, C.NUMERO_CUPOM) NNF_B08,"
        " CASE WHEN :PTIPO_ENVIO = 'NFCE' OR :PVERSAO_XML_NFE IN ('3.10', '4.00')"
        "      THEN KEVRA_PDV.FORMAT_DATE_NFCE(C.DATA_EMISSAO) END DHEMI_B09,"
        " CASE WHEN NOT (:PTIPO_ENVIO = 'NFCE' OR :PVERSAO_XML_NFE IN ('3.10', '4.00'))"
        "      THEN TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS') END "
        "DEMI_B09,"
        " 1 TPNF_B11,"
        " CASE WHEN :PTIPO_ENVIO = 'NFCE' OR :PVERSAO_XML_NFE IN ('3.10', '4.00') THEN 1 END IDDEST_B11A,"
        " E.CODIGO_MUNICIPIO CMUNFG_B12,"
        " DECODE(:PTIPO_ENVIO, 'NFE', 1, 4) TPIMP_B21,"
        " C.TIPO_EMISSAO_NFCE TPEMIS_B22, SUBSTR(C.CHAVE_ACESSO, 44, 1) CDV_B23,"
        " P.IDENTIFICACAO_AMBIENTE_NFCE TPAMB_B24, '1' FINNFE_B25,"
        " CASE WHEN :PTIPO_ENVIO = 'NFCE' OR :PVERSAO_XML_NFE IN ('3.10', '4.00') THEN 1 END INDFINAL_B25A,"
        " CASE WHEN :PTIPO_ENVIO = 'NFCE' OR :PVERSAO_XML_NFE IN ('3.10', '4.00') THEN 1 END INDPRES_B25B,"
        " CASE WHEN :NOTA_INTERMEDIADOR = 1 AND (:PTIPO_ENVIO = 'NFCE' OR :PVERSAO_XML_NFE IN ('3.10', '4.00'))"
        " THEN NVL((SELECT CAT.UTILIZA_INTERMEDIADOR FROM KEVRA_PDV.CATEGORIA_PEDIDO"
        " CAT WHERE CAT.SEQUENCIAL_CATEGORIA_PEDIDO = C.SEQUENCIAL_CATEGORIA_PEDIDO), 0) END indIntermed_b25c,"
        " 0 PROCEMI_B26, '000' VERPROC_B27,");
    if (nativo)
        // No sale of the point of sale is a government purchase.
        s += QStringLiteral(" NULL tpEnteGov_B32, NULL pRedutor_B33, NULL tpOperGov_B34,");
    // The issuer's columns carry no condition. LPAD brings back leading zeros that a CGC stored as
    // a number has lost, and an address without a number is written as SN.
    s += QStringLiteral(
        " LPAD(KEVRA_PDV.SO_NUMERO(E.CGC), 14, '0') CNPJ_C02, E.RAZAO_SOCIAL XNOME_C03, E.NOME_FANTASIA XFANT_C04,"
        " E.ENDERECO XLGR_C06, NVL(E.NUMERO, 'SN') NRO_C07, E.COMPLEMENTO XCPL_C08, E.BAIRRO XBAIRRO_C09,"
        " E.CODIGO_MUNICIPIO CMUN_C10, E.MUNICIPIO XMUN_C11, E.UF UF_C12, KEVRA_PDV.SO_NUMERO(E.CEP) CEP_C13,"
        " '1058' CPAIS_C14, 'BRASIL' XPAIS_C15, KEVRA_PDV.SO_NUMERO(E.FONE) FONE_C16,"
        " KEVRA_PDV.SO_NUMERO(E.INSCRICAO_ESTADUAL) IE_C17, E.REGIME_TRIBUTARIO CRT_C21,");
    // The recipient: the rural property's CNPJ, else the coupon's CPF as a CNPJ (14 digits, not a
    // foreigner) or as a CPF.
    s += QStringLiteral(
             " CASE WHEN NOT %1 THEN NULL WHEN PR.CNPJ_PROPRIEDADE IS NOT NULL THEN "
             "KEVRA_PDV.SO_NUMERO(PR.CNPJ_PROPRIEDADE)"
             "      WHEN LENGTH(%2) = 14 AND NOT %3 THEN %2 END CNPJ_E02,"
             " CASE WHEN %1 AND PR.CNPJ_PROPRIEDADE IS NULL AND LENGTH(%2) < 14 THEN %2 END CPF_E03,"
             " CASE WHEN NOT %1 THEN NULL WHEN P.IDENTIFICACAO_AMBIENTE_NFCE = 2"
             "      THEN 'NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' ELSE CL.RAZAO_SOCIAL END "
             "XNOME_E04,")
             .arg(QLatin1String(kIdentificado), cpf, estrangeiro);
    // The lines follow the order of this table. The entries are bare expressions; the loop below
    // wraps each in endereco, so even the constant country code and name disappear when the
    // recipient has no address to show.
    const std::pair<const char*, QString> enderecoDestinatario[] = {
        {"XLGR_E06", QStringLiteral("TRIM(%1)").arg(deUm("PR.ENDERECO", "CL.ENDERECO"))},
        {"NRO_E07", QStringLiteral("NVL(TRIM(%1), 'SN')").arg(deUm("PR.NUMERO", "CL.NUMERO"))},
        {"XCPL_E08", deUm("PR.COMPLEMENTO", "CL.COMPLEMENTO")},
        {"XBAIRRO_E09", deUm("PR.BAIRRO", "CL.BAIRRO")},
        {"CMUN_E10", deUm("CEPP.CODIGO_MUNICIPIO", "CEPC.CODIGO_MUNICIPIO")},
        {"XMUN_E11", QStringLiteral("INITCAP(TRIM(%1))").arg(deUm("CEPP.CIDADE", "CEPC.CIDADE"))},
        {"UF_E12", deUm("CEPP.UF", "CEPC.UF")},
        {"CEP_E13", QStringLiteral("KEVRA_PDV.SO_NUMERO(%1)").arg(deUm("PR.CEP", "CL.CEP"))},
        {"CPAIS_E14", QStringLiteral("'1058'")},
        {"XPAIS_E15", QStringLiteral("'BRASIL'")},
        {"FONE_E16", QStringLiteral("KEVRA_PDV.SO_NUMERO(%1)").arg(deUm("PR.FONE", "CL.FONE"))},
    };
    for (const auto& [nome, valor] : enderecoDestinatario)
        s += QLatin1Char(' ') + endereco(valor) + QLatin1Char(' ') + QLatin1String(nome) + QLatin1Char(',');
    // The recipient's state registration: NF-e only, for a contributor that has one.
    const QString naoContribuinte =
        QStringLiteral("(LENGTH(%1) < 14 AND PR.CNPJ_PROPRIEDADE IS NULL) OR %2 OR NVL(CL.CONTRIBUINTE_ICMS, 1) = 0")
            .arg(cpf, estrangeiro);
    // ie is already trimmed and upper-cased, so "isento " matches. In Oracle a text of blanks
    // trims to NULL, so the first test also covers a registration that is only blanks.
    const QString isento = QStringLiteral("%1 IS NULL OR %1 IN ('ISENTO', 'ISENTA')").arg(ie);
    // The order of the WHENs decides INDIEDEST_E16A on an NF-e: a non-contributor gets 9 even if
    // its registration reads ISENTO, then an exempt one gets 2, and the rest get 1. IE_E17 repeats
    // the same two tests negated, so a number goes out just where the indicator is 1. Both texts
    // hold ORs at their top level, hence the brackets after NOT. An NFC-e gets 9, or nothing in
    // version 3.00.
    s += QStringLiteral(
             " CASE WHEN %1 AND :PTIPO_ENVIO = 'NFE' AND NOT (%2) AND NOT (%3) THEN KEVRA_PDV.SO_NUMERO(%4) END "
             "IE_E17,"
             " CASE WHEN NOT %1 THEN NULL"
             "      WHEN :PTIPO_ENVIO = 'NFCE' THEN CASE WHEN :PVERSAO_XML = '3.00' THEN NULL ELSE '9' END"
             "      WHEN %2 THEN '9' WHEN %3 THEN '2' ELSE '1' END INDIEDEST_E16A,"
             " CASE WHEN %1 THEN TRIM(CL.INSCRICAO_SUFRAMA) END ISUF_E18,")
             .arg(QLatin1String(kIdentificado), naoContribuinte, isento, ie);
    if (nativo) {
        // The delivery place belongs to the native text alone. Document and state registration
        // come from the property, and the coupon's CPF stands in when the property has no CNPJ;
        // the name falls back to the client's, and the e-mail is the client's. entrega wraps each
        // entry in the loop below.
        const std::pair<const char*, QString> lugarEntrega[] = {
            {"CNPJ_G02", QStringLiteral("KEVRA_PDV.SO_NUMERO(PR.CNPJ_PROPRIEDADE)")},
            {"CPF_G02a", QStringLiteral("CASE WHEN PR.CNPJ_PROPRIEDADE IS NULL THEN %1 END").arg(cpf)},
            {"xNome_G02b", QStringLiteral("NVL(PR.NOME, CL.RAZAO_SOCIAL)")},
            {"xLgr_G03", QStringLiteral("TRIM(PR.ENDERECO)")},
            {"nro_G04", QStringLiteral("NVL(TRIM(PR.NUMERO), 'SN')")},
            {"xCpl_G05", QStringLiteral("PR.COMPLEMENTO")},
            {"xBairro_G06", QStringLiteral("PR.BAIRRO")},
            {"cMun_G07", QStringLiteral("CEPP.CODIGO_MUNICIPIO")},
            {"xMun_G08", QStringLiteral("INITCAP(TRIM(CEPP.CIDADE))")},
            {"UF_G09", QStringLiteral("CEPP.UF")},
            {"CEP_G10", QStringLiteral("KEVRA_PDV.SO_NUMERO(PR.CEP)")},
            {"cPais_G11", QStringLiteral("'1058'")},
            {"xPais_G12", QStringLiteral("'BRASIL'")},
            {"fone_G13", QStringLiteral("KEVRA_PDV.SO_NUMERO(PR.FONE)")},
            {"email_G14", QStringLiteral("TRIM(CL.EMAIL)")},
            {"IE_G15", QStringLiteral("KEVRA_PDV.SO_NUMERO(PR.INSCRICAO_ESTADUAL)")},
        };
        for (const auto& [nome, valor] : lugarEntrega)
            s += QLatin1Char(' ') + entrega(valor) + QLatin1Char(' ') + QLatin1String(nome) + QLatin1Char(',');
    }
    // NVL sits outside the SUM, so a coupon whose items have no value in the column still gives a
    // formatted zero. fmt wraps the aggregate before somaItens takes it.
    s += QStringLiteral(
             " C.OBSERVACOES INFCPL_Z03,"
             " %1 VICMSDESON_W04A, %2 VFCP_W04H,"
             " P.CNPJ_RESP_TECNICO CNPJ_ZD02, P.NOME_RESP_TECNICO XCONTATO_ZD04, P.EMAIL_RESP_TECNICO EMAIL_ZD05,"
             " P.FONE_RESP_TECNICO FONE_ZD06,"
             " C.ID_CUPOM")
             .arg(somaItens.arg(fmt(QStringLiteral("NVL(SUM(I.ICMS_DESONERADO_VALOR), 0)"))),
                  somaItens.arg(fmt(QStringLiteral("NVL(SUM(I.FCP_VALOR), 0)"))));
    s += QLatin1String(kJuncoesCupom) + QStringLiteral(" WHERE C.ID_CUPOM = :P_ID_CUPOM");
    return {s};
}

// The reform's totals: only while the reform is in force and for a coupon with items that carry
// its taxes (else every column is NULL and nothing is written).
QString totaisReforma() {
    // COUNT of a column skips NULLs, so one item with an IBS/CBS situation is enough to write the
    // whole group, and a coupon with none writes nothing even while the reform is in force. The
    // bind exists only in the native text, which is why montarTX2Cupom sets it only there.
    const QString com =
        QStringLiteral("CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND COUNT(I.IBSCBS_CST) > 0 THEN %1 END");
    // A template with its %1 still open: each use puts a per-item expression inside the SUM, and
    // the result is formatted once, after the addition.
    const QString soma = fmt(QStringLiteral("NVL(SUM(%1), 0)"));
    const QString zero = QStringLiteral("'0.00'");
    // A total with no source column is a constant zero and still appears when the group does; the
    // single-phase ones are NULL and leave no line. vNFTot_W60 is the note's total with the new
    // taxes on top: an item of 100.00 with a discount of 5.00, state IBS of 0.10 and CBS of 0.90
    // gives 96.00, while VNF_W16 gives 95.00 for it.
    const std::pair<const char*, QString> campos[] = {
        {"vIS_W33", zero},
        {"vBCIBSCBS", soma.arg(QStringLiteral("I.IBSCBS_BASE"))},
        {"vDif_W38", zero},
        {"vDevTrib_W39", zero},
        {"vIBSUF_W41", soma.arg(QStringLiteral("I.IBS_UF_VALOR"))},
        {"vDif_W43", zero},
        {"vDevTrib_W44", zero},
        {"vIBSMun_W46", soma.arg(QStringLiteral("I.IBS_MUN_VALOR"))},
        {"vIBS_W47", soma.arg(QStringLiteral("NVL(I.IBS_UF_VALOR, 0) + NVL(I.IBS_MUN_VALOR, 0)"))},
        {"vCredPres_W48", zero},
        {"vCredPresCondSus_W49", zero},
        {"vCredPres_W56a", zero},
        {"vCredPresCondSus_W56b", zero},
        {"vDif_W53", zero},
        {"vDevTrib_W54", zero},
        {"vCBS_W56", soma.arg(QStringLiteral("I.CBS_VALOR"))},
        // No coupon item carries the single-phase taxes.
        {"vIBSMono_W58", QStringLiteral("NULL")},
        {"vCBSMono_W59", QStringLiteral("NULL")},
        {"vIBSMonoReten_W59a", QStringLiteral("NULL")},
        {"vCBSMonoReten_W59b", QStringLiteral("NULL")},
        {"vIBSMonoRet_W59c", QStringLiteral("NULL")},
        {"vCBSMonoRet_W59d", QStringLiteral("NULL")},
        {"vNFTot_W60",
         soma.arg(QStringLiteral("%1 - %2 + %3 + NVL(I.ICMS_ST_VALOR, 0) + NVL(I.IPI_VALOR, 0) + "
                                 "NVL(I.IBS_UF_VALOR, 0) + NVL(I.IBS_MUN_VALOR, 0) + NVL(I.CBS_VALOR, 0)")
                      .arg(QLatin1String(kValorItem), QLatin1String(kDescontoItem), QLatin1String(kAcrescimoItem)))},
    };
    QString colunas;
    for (const auto& [nome, valor] : campos)
        colunas += QLatin1Char(' ') + com.arg(valor) + QLatin1Char(' ') + QLatin1String(nome) + QLatin1Char(',');
    return colunas;
}

// One row of sums over the coupon's items. There is no GROUP BY, so a row comes back even without
// items, with zeros from the NVLs, and the company's regime has to go through MAX although the
// rows share one company. nativo adds the reform's totals and, with them, their bind.
QStringList Q_TagsNFCe_Soma_Totais(bool nativo) {
    const QString v = QString::fromLatin1(kValorItem);
    const QString desconto = QString::fromLatin1(kDescontoItem);
    const QString acrescimo = QString::fromLatin1(kAcrescimoItem);
    const QString soma = fmt(QStringLiteral("NVL(SUM(%1), 0)"));
    // PIS and COFINS carry a value for every situation but the exempt ones.
    const QString comValor =
        QStringLiteral("CASE WHEN NVL(%1, '--') NOT IN ('04','05','06','07','08','09') THEN %2 END");
    // VBC_W03 is forced to 0.00 when the base adds up to nothing, and also under regime 1 unless
    // PEXISTECST900 says that an item has situation 900. In the PIS and COFINS sums, NVL turns a
    // missing situation into '--', which is not on the exempt list, so its value still counts. For
    // VNF_W16, an item of 2 x 10.00 with 1.50 discount, 0.80 ICMS-ST and 0.20 addition gives
    // 19.50.
    return {
        QStringLiteral("SELECT CASE WHEN NVL(SUM(CASE WHEN I.ICMS_CST IN %1 THEN I.ICMS_BASE END), 0) = 0"
                       "   OR (MAX(E.REGIME_TRIBUTARIO) = 1 AND :PEXISTECST900 = 0) THEN '0.00'"
                       "   ELSE %2 END VBC_W03,")
            .arg(QLatin1String(kCstComBase), fmt(QStringLiteral("SUM(CASE WHEN I.ICMS_CST IN %1 THEN I.ICMS_BASE END)")
                                                     .arg(QLatin1String(kCstComBase)))) +
        QStringLiteral(" %1 VICMS_W04,").arg(soma.arg(QStringLiteral("I.ICMS_VALOR"))) +
        QStringLiteral(" %1 VBCST_W05,").arg(soma.arg(QStringLiteral("I.ICMS_ST_BASE"))) +
        QStringLiteral(" %1 VST_W06,").arg(soma.arg(QStringLiteral("I.ICMS_ST_VALOR"))) +
        QStringLiteral(" %1 VFCPST_W06A,").arg(soma.arg(QStringLiteral("I.FCP_ST_VALOR"))) +
        QStringLiteral(" %1 VFCPSTRET_W06B,").arg(soma.arg(QStringLiteral("I.FCP_ST_RETIDO_VALOR"))) +
        QStringLiteral(" %1 VPROD_W07,").arg(soma.arg(v)) + QStringLiteral(" '0.00' VII_W11,") +
        QStringLiteral(" %1 VIPI_W12,").arg(soma.arg(QStringLiteral("I.IPI_VALOR"))) +
        QStringLiteral(" '0.00' VIPIDEVOL_W12A,") +
        QStringLiteral(" %1 VPIS_W13,")
            .arg(soma.arg(comValor.arg(QStringLiteral("I.PIS_CST"), QStringLiteral("I.PIS_VALOR")))) +
        QStringLiteral(" %1 VCOFINS_W14,")
            .arg(soma.arg(comValor.arg(QStringLiteral("I.COFINS_CST"), QStringLiteral("I.COFINS_VALOR")))) +
        QStringLiteral(" %1 VOUTRO_W15,").arg(soma.arg(acrescimo)) +
        QStringLiteral(" %1 VDESC_W10,").arg(soma.arg(desconto)) +
        // The note's total: the goods less their discounts, plus the ICMS-ST, the additions and
        // the IPI.
        QStringLiteral(" %1 VNF_W16,")
            .arg(soma.arg(QStringLiteral("%1 - %2 + NVL(I.ICMS_ST_VALOR, 0) + %3 + NVL(I.IPI_VALOR, 0)")
                              .arg(v, desconto, acrescimo))) +
        QStringLiteral(" %1 vTotTrib_W16a,")
            .arg(soma.arg(QStringLiteral("CASE WHEN NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN "
                                         "I.VALOR_APROXIMADO_TRIBUTOS ELSE NVL(I.VALOR_TOTAL_TRIBUTOS, "
                                         "I.VALOR_TRIBUTOS) END"))) +
        QStringLiteral(" %1 vICMSDeson_W04a,").arg(soma.arg(QStringLiteral("I.ICMS_DESONERADO_VALOR"))) +
        QStringLiteral(" %1 VFCP_W04H,").arg(soma.arg(QStringLiteral("I.FCP_VALOR"))) +
        QStringLiteral(" '0.00' VFRETE_W08, '0.00' VSEG_W09,") + (nativo ? totaisReforma() : QString()) +
        QStringLiteral(" 9 MODFRETE_X02,"
                       " MAX(I.ID_CUPOM) ID_CUPOM"
                       " FROM KEVRA_PDV.CUPOM_ITEM I, KEVRA_PDV.CUPOM C, KEVRA_PDV.EMPRESA E"
                       " WHERE I.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = I.ID_CUPOM AND E.CODIGO_EMPRESA = "
                       "C.CODIGO_EMPRESA")};
}

// The reform's groups of an item (the selective tax, the classification, base, the state's and
// the city's IBS and the CBS), while the reform is in force and for an item that carries the
// taxes; the groups no coupon item feeds stay NULL.
QString itemReforma() {
    // The test is per item here, not per coupon as in the totals, so one coupon can hold items
    // with and without the groups.
    const QString com =
        QStringLiteral("CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND I.IBSCBS_CST IS NOT NULL THEN %1 END");
    // Doubles as a marker: the loop below compares the pointer, not the text, so an entry must use
    // this variable, and not a literal of its own, to be taken as empty.
    const char* const nenhum = "NULL";
    // Values are formatted with 2 decimals and rates with 4. vIBS_UB107 adds the state's and the
    // city's share, 0.10 and 0.05 giving 0.15, with NVL on each so that one missing share does not
    // blank the sum. Both variants of the item query take this same list, which keeps their
    // columns aligned.
    const std::pair<const char*, const char*> campos[] = {
        {"CSTIS_UB02", nenhum},
        {"cClassTribIS_UB03", nenhum},
        {"vBCIS_UB05", nenhum},
        {"pIS_UB06", nenhum},
        {"pISEspec_UB07", nenhum},
        {"uTrib_UB09", nenhum},
        {"qTrib_UB10", nenhum},
        {"vIS_UB11", nenhum},
        {"CST_UB13", "I.IBSCBS_CST"},
        {"cClassTrib_UB14", "I.IBSCBS_CLASSIFICACAO"},
        {"vBC_UB16", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBSCBS_BASE, 0), 2)"},
        {"pIBSUF_UB18", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_UF_ALIQUOTA, 0), 4)"},
        {"pDif_UB22", nenhum},
        {"vDif_UB23", nenhum},
        {"vDevTrib_UB25", nenhum},
        {"pRedAliq_UB27", nenhum},
        {"pAliqEfet_UB28", nenhum},
        {"vIBSUF_UB35", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_UF_VALOR, 0), 2)"},
        {"pIBSMun_UB37", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_MUN_ALIQUOTA, 0), 4)"},
        {"pDif_UB41", nenhum},
        {"vDif_UB42", nenhum},
        {"vDevTrib_UB44", nenhum},
        {"pRedAliq_UB46", nenhum},
        {"pAliqEfet_UB47", nenhum},
        {"vIBSMun_UB54", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_MUN_VALOR, 0), 2)"},
        {"pCBS_UB56", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.CBS_ALIQUOTA, 0), 4)"},
        {"pDif_UB60", nenhum},
        {"vDif_UB61", nenhum},
        {"vDevTrib_UB63", nenhum},
        {"pRedAliq_UB65", nenhum},
        {"pAliqEfet_UB66", nenhum},
        {"vCBS_UB67", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.CBS_VALOR, 0), 2)"},
        {"CSTReg_UB69", nenhum},
        {"cClassTribReg_UB70", nenhum},
        {"pAliqEfetRegIBSUF_UB71", nenhum},
        {"vTribRegIBSUF_UB72", nenhum},
        {"pAliqEfetRegIBSMun_UB72a", nenhum},
        {"vTribRegIBSMun_UB72b", nenhum},
        {"pAliqEfetRegCBS_UB72c", nenhum},
        {"vTribRegCBS_UB72d", nenhum},
        {"cCredPres_UB74", nenhum},
        {"pCredPres_UB75", nenhum},
        {"vCredPres_UB76", nenhum},
        {"vCredPresCondSus_UB77", nenhum},
        {"cCredPres_UB79", nenhum},
        {"pCredPres_UB80", nenhum},
        {"vCredPres_UB81", nenhum},
        {"vCredPresCondSus_UB82", nenhum},
        {"pAliqIBSUF_UB82b", nenhum},
        {"vTribIBSUF_UB82c", nenhum},
        {"pAliqIBSMun_UB82d", nenhum},
        {"vTribIBSMun_UB82e", nenhum},
        {"pAliqCBS_UB82f", nenhum},
        {"vTribCBS_UB82g", nenhum},
        {"vItem_VB01", nenhum},
        {"qBCMono_UB85", nenhum},
        {"adRemIBS_UB86", nenhum},
        {"vIBS_UB107", "KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.IBS_UF_VALOR, 0) + NVL(I.IBS_MUN_VALOR, 0), 2)"},
        {"vCBS_UB108", nenhum},
    };
    QString colunas;
    for (const auto& [nome, valor] : campos)
        colunas += QLatin1Char(' ') + (valor == nenhum ? QStringLiteral("NULL") : com.arg(QLatin1String(valor))) +
                   QLatin1Char(' ') + QLatin1String(nome) + QLatin1Char(',');
    return colunas;
}

// One of the two variants of the item query: the later layouts' (layout3 false) or the 3.x
// layout's, which has no scale, manufacturer, tax benefit, FCP or retained-ST fields.
QString itemVariante(bool nativo, bool layout3) {
    // A field that layout 3 lacks becomes NULL but keeps its column. The two variants are joined
    // by UNION ALL, which needs the same number of columns in the same order, so a column added
    // for one layout must exist in the other as well.
    const auto so4 = [layout3](const QString& valor) { return layout3 ? QStringLiteral("NULL") : valor; };
    const QString v = QString::fromLatin1(kValorItem);
    // The ICMS situation (two digits, the origin left out) or the CSOSN of the item.
    const QString cst = QStringLiteral("SUBSTR(I.ICMS_CST, 2, 2)");
    // Codes of both regimes share ICMS_CST, and this test has to separate them before two digits
    // are cut out: '060' is origin 0 with situation 60, but the Simples code '500' would be read
    // as situation 00. '900' is on this list, so conditions that want it name it on its own.
    const QString csosn = QStringLiteral("I.ICMS_CST IN %1").arg(QLatin1String(kCsosn));
    const QString normal = QStringLiteral("NOT (%1)").arg(csosn);
    // "campo" only for the situations whose ICMS group carries it.
    const auto se = [](const QString& condicao, const QString& valor) {
        return QStringLiteral("CASE WHEN %1 THEN %2 END").arg(condicao, valor);
    };
    // Regular situations are compared by their last two digits, so '010' and '110' both match '10'
    // whatever the origin. Of the Simples codes only '900' has a base of its own.
    const QString comBase =
        QStringLiteral("(%1 AND %2 IN ('00','10','20','51','70','90')) OR I.ICMS_CST = '900'").arg(normal, cst);
    // Kept as a plain chain of ANDs so that the table below can append one more condition, as it
    // does for the base in situation 00. With an OR at the top level the addition would bind to
    // the last part alone.
    const QString comFcp =
        QStringLiteral("%1 AND %2 IN ('00','10','20','70','90') AND NVL(I.FCP_VALOR, 0) > 0").arg(normal, cst);
    // Situations 10, 30 and 70 have the ST group even when the base is empty, and then show zeros.
    // For 90, 201, 202, 203 and 900 the group is optional and appears only when the item has an ST
    // base.
    const QString comSt = QStringLiteral(
                              "((%1 AND %2 IN ('10','30','70','90')) OR I.ICMS_CST IN ('201','202','203','900'))"
                              " AND (I.ICMS_ST_BASE IS NOT NULL OR (%1 AND %2 IN ('10','30','70')))")
                              .arg(normal, cst);
    const QString comFcpSt = QStringLiteral("(%1) AND NVL(I.FCP_ST_VALOR, 0) > 0").arg(comSt);
    // Retained ST belongs to situation 60 and to Simples code 500, and only when the item recorded
    // the rate; otherwise both columns fed by this test stay NULL.
    const QString retido =
        QStringLiteral("((%1 AND %2 = '60') OR I.ICMS_CST = '500') AND I.ICMS_ST_RETIDO_ALIQUOTA IS NOT NULL")
            .arg(normal, cst);
    // The group needs a relieved value above zero as well as the situation, so value and reason
    // appear together or not at all.
    const QString desonerado = QStringLiteral(
                                   "%1 AND %2 IN ('20','30','40','41','50','70','90') AND "
                                   "NVL(I.ICMS_DESONERADO_VALOR, 0) > 0")
                                   .arg(normal, cst);
    // The reduction is part of the groups of CST 20 and 70, and optional in 51 and 90.
    const QString reducao = QStringLiteral(
                                "(%1 AND %2 IN ('20','70')) OR ((%1 AND %2 IN ('51','90')) OR I.ICMS_CST = '900') AND "
                                "I.ICMS_REDUCAO_BASE IS NOT NULL")
                                .arg(normal, cst);
    // Codes 101 and 201 write the credit even when it is zero. For 900 it is optional, and a
    // filled rate is the sign that the item has it.
    const QString creditoSn =
        QStringLiteral("I.ICMS_CST IN ('101','201') OR (I.ICMS_CST = '900' AND I.SN_CREDITO_ALIQUOTA IS NOT NULL)");
    // PIS and COFINS: base, rate and value for the taxed situations, the value also by quantity.
    const auto contribuicao = [&](const char* t, const char* baseId, const char* aliquotaId, const char* valorId,
                                  const char* qtdId, const char* aliqProdId, const char* cstId) {
        const QString c = QStringLiteral("I.%1_CST").arg(QLatin1String(t));
        // NVL sends an item without a situation down the by-value path: '--' is not on the list,
        // while a bare NULL would make the test unknown and drop the columns.
        const QString porValor = QStringLiteral("NVL(%1, '--') NOT IN ('03','04','06','07','08','09')").arg(c);
        const QString porQtde = QStringLiteral("%1 = '03'").arg(c);
        // Writes six columns for one contribution, with the ids given because PIS and COFINS
        // number them differently. Situation 01 fills base, rate and value; 03 fills value,
        // quantity and rate per unit; 07 leaves only the situation. The ALIQUOTA column feeds both
        // rates, as a percentage rate or as the one per unit, and the situation says which column
        // gets it.
        return QStringLiteral(" %1 %2,").arg(c, QLatin1String(cstId)) +
               QStringLiteral(" %1 %2,").arg(
                   se(porValor, fmt(QStringLiteral("NVL(I.%1_BASE, 0)").arg(QLatin1String(t)))),
                   QLatin1String(baseId)) +
               QStringLiteral(" %1 %2,").arg(
                   se(porValor, fmt(QStringLiteral("NVL(I.%1_ALIQUOTA, 0)").arg(QLatin1String(t)), 4)),
                   QLatin1String(aliquotaId)) +
               QStringLiteral(" %1 %2,").arg(se(porValor + QStringLiteral(" OR ") + porQtde,
                                                fmt(QStringLiteral("NVL(I.%1_VALOR, 0)").arg(QLatin1String(t)))),
                                             QLatin1String(valorId)) +
               QStringLiteral(" %1 %2,").arg(se(porQtde, fmt(QStringLiteral("I.QUANTIDADE"), 4)),
                                             QLatin1String(qtdId)) +
               QStringLiteral(" %1 %2,").arg(
                   se(porQtde, fmt(QStringLiteral("NVL(I.%1_ALIQUOTA, 0)").arg(QLatin1String(t)), 4)),
                   QLatin1String(aliqProdId));
    };
    const QString nfe = QStringLiteral("C.TIPO_NOTA = 'NFE'");
    // Both conditions are needed: an NFC-e writes no IPI even if its item has a value, and an NF-e
    // item without IPI has only CENQ_O06.
    const QString ipi = QStringLiteral("%1 AND NVL(I.IPI_VALOR, 0) > 0").arg(nfe);
    // The item number is a count of the sequences up to its own, so gaps left by removed items
    // close up: sequences 1, 3 and 7 become 1, 2 and 3. In environment 2 the first item's
    // description gives way to the fixed test text. The NCM is padded to 8 digits, except 99,
    // which must stay as two.
    QString s = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM KEVRA_PDV.CUPOM_ITEM X WHERE X.ID_CUPOM = I.ID_CUPOM AND X.SEQUENCIA <= "
        "I.SEQUENCIA) NITEM_H02,"
        " ' ' CEAN_I03, I.CODIGO_PRODUTO CPROD_I02,"
        " CASE WHEN I.SEQUENCIA = (SELECT MIN(X.SEQUENCIA) FROM KEVRA_PDV.CUPOM_ITEM X WHERE X.ID_CUPOM = "
        "I.ID_CUPOM) AND P.IDENTIFICACAO_AMBIENTE_NFCE = 2"
        "      THEN 'NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL' ELSE I.DESCRICAO END "
        "XPROD_I04,"
        " CASE WHEN KEVRA_PDV.SO_NUMERO(I.NCM) = '99' THEN '99' ELSE LPAD(KEVRA_PDV.SO_NUMERO(I.NCM), 8, '0') "
        "END NCM_I05,"
        " I.CEST CEST_I05c,");
    s += QStringLiteral(" %1 indEscala_I05d, %2 CNPJFab_I05e, %3 cBenef_I05f,")
             .arg(so4(QStringLiteral("I.INDICADOR_ESCALA")),
                  so4(QStringLiteral("KEVRA_PDV.SO_NUMERO(I.CNPJ_FABRICANTE)")),
                  so4(QStringLiteral("I.CODIGO_BENEFICIO")));
    s += QStringLiteral(" I.EXTIPI EXTIPI_I06, I.CODIGO_NATUREZA_OPERACAO CFOP_I08, I.CODIGO_UNIDADE_MEDIDA UCOM_I09,");
    // VPROD_I11 is rounded per item, and the total sums these same rounded values, so note and
    // items agree to the cent. Two items of 1.5 x 3.33 give 4.995 each, which round to 5.00 and
    // add up to 10.00; rounding the sum instead would give 9.99.
    s += QStringLiteral(" %1 QCOM_I10, %2 VUNCOM_I10A, %3 VPROD_I11,")
             .arg(fmt(QStringLiteral("I.QUANTIDADE"), 4), fmt(QStringLiteral("I.VALOR_UNITARIO")), fmt(v));
    // The taxable unit repeats the commercial one, quantity and price included, so the two groups
    // cannot differ.
    s += QStringLiteral(" ' ' cEANTrib_I12, I.CODIGO_UNIDADE_MEDIDA UTRIB_I13, %1 QTRIB_I14, %2 VUNTRIB_I14A,")
             .arg(fmt(QStringLiteral("I.QUANTIDADE"), 4), fmt(QStringLiteral("I.VALOR_UNITARIO")));
    // '110' splits into origin 1 and situation 10. A Simples code has no origin digit, so it gets
    // a fixed 0 and no CST; CSOSN_N12A in the table below carries it whole.
    s += QStringLiteral(
             " CASE WHEN %1 THEN '0' ELSE SUBSTR(I.ICMS_CST, 1, 1) END ORIG_N11,"
             " CASE WHEN %1 THEN NULL ELSE %2 END CST_N12,")
             .arg(csosn, cst);
    // Pairs a TX2 field with the expression that feeds it. A CASE without ELSE gives NULL outside
    // the field's situations, so the conditions above decide which ICMS fields an item shows. The
    // order of the table is the order of the columns, the same for both variants.
    const std::pair<const char*, QString> icms[] = {
        {"MODBC_N13", se(comBase, QStringLiteral("3"))},
        {"VBC_N15", se(comBase, fmt(QStringLiteral("NVL(I.ICMS_BASE, 0)")))},
        {"PICMS_N16", se(comBase, fmt(QStringLiteral("NVL(I.ICMS_ALIQUOTA, 0)"), 4))},
        {"VICMS_N17", se(comBase, fmt(QStringLiteral("NVL(I.ICMS_VALOR, 0)")))},
        {"vBCFCP_N17a", se(comFcp + QStringLiteral(" AND ") + cst + QStringLiteral(" <> '00'"),
                           fmt(QStringLiteral("NVL(I.FCP_BASE, I.ICMS_BASE)")))},
        {"pFCP_N17b", se(comFcp, fmt(QStringLiteral("NVL(I.FCP_ALIQUOTA, 0)"), 4))},
        {"vFCP_N17c", se(comFcp, fmt(QStringLiteral("I.FCP_VALOR")))},
        {"vBCFCPST_N23a", se(comFcpSt, fmt(QStringLiteral("NVL(I.FCP_ST_BASE, I.ICMS_ST_BASE)")))},
        {"pFCPST_N23b", se(comFcpSt, fmt(QStringLiteral("NVL(I.FCP_ST_ALIQUOTA, 0)"), 4))},
        {"vFCPST_N23d", se(comFcpSt, fmt(QStringLiteral("I.FCP_ST_VALOR")))},
        {"pST_N26a", se(retido, fmt(QStringLiteral("I.ICMS_ST_RETIDO_ALIQUOTA"), 4))},
        {"vICMSSubstituto_N26b", se(retido, QStringLiteral("'0.00'"))},
        // No coupon item records the retained FCP-ST.
        {"vBCFCPSTRet_N27a", QStringLiteral("NULL")},
        {"pFCPSTRet_N27b", QStringLiteral("NULL")},
        {"vFCPSTRet_N27d", QStringLiteral("NULL")},
        {"vICMSDeson_N28a", se(desonerado, fmt(QStringLiteral("I.ICMS_DESONERADO_VALOR")))},
        {"MOTDESICMS_N28", se(desonerado, QStringLiteral("I.ICMS_DESONERADO_MOTIVO"))},
        {"MODBCST_N18", se(comSt, QStringLiteral("NVL(I.ICMS_ST_MODALIDADE, 4)"))},
        {"PMVAST_N19",
         se(comSt + QStringLiteral(" AND I.ICMS_ST_MVA IS NOT NULL"), fmt(QStringLiteral("I.ICMS_ST_MVA"), 4))},
        {"VBCST_N21", se(comSt, fmt(QStringLiteral("NVL(I.ICMS_ST_BASE, 0)")))},
        {"PICMSST_N22", se(comSt, fmt(QStringLiteral("NVL(I.ICMS_ST_ALIQUOTA, 0)"), 4))},
        {"VICMSST_N23", se(comSt, fmt(QStringLiteral("NVL(I.ICMS_ST_VALOR, 0)")))},
        {"PREDBC_N14", se(reducao, fmt(QStringLiteral("NVL(I.ICMS_REDUCAO_BASE, 0)"), 4))},
        {"CSOSN_N12A", se(csosn, QStringLiteral("I.ICMS_CST"))},
        {"PCREDSN_N29", se(creditoSn, fmt(QStringLiteral("NVL(I.SN_CREDITO_ALIQUOTA, 0)"), 4))},
        {"VCREDICMSSN_N30", se(creditoSn, fmt(QStringLiteral("NVL(I.SN_CREDITO_VALOR, 0)")))},
        // IPI: an NF-e of the point of sale only.
        {"CENQ_O06", se(nfe, QStringLiteral("'999'"))},
        {"CST_O09", se(ipi, QStringLiteral("SUBSTR(I.IPI_CST, 2, 2)"))},
        {"vBC_O10", se(ipi, fmt(QStringLiteral("NVL(I.IPI_BASE, 0)")))},
        {"pIPI_O13", se(ipi, fmt(QStringLiteral("NVL(I.IPI_ALIQUOTA, 0)"), 4))},
        {"vIPI_O14", se(ipi, fmt(QStringLiteral("I.IPI_VALOR")))},
    };
    // Names the table's entries that go through so4 in the loop below. The look-up is exact and
    // case-sensitive, so a field renamed in the table has to be renamed here too, or it would keep
    // its value in layout 3.
    static const QStringList soLayout4{QStringLiteral("vBCFCP_N17a"),      QStringLiteral("pFCP_N17b"),
                                       QStringLiteral("vFCP_N17c"),        QStringLiteral("vBCFCPST_N23a"),
                                       QStringLiteral("pFCPST_N23b"),      QStringLiteral("vFCPST_N23d"),
                                       QStringLiteral("pST_N26a"),         QStringLiteral("vICMSSubstituto_N26b"),
                                       QStringLiteral("vBCFCPSTRet_N27a"), QStringLiteral("pFCPSTRet_N27b"),
                                       QStringLiteral("vFCPSTRet_N27d")};
    for (const auto& [nome, valor] : icms)
        s += QLatin1Char(' ') + (soLayout4.contains(QLatin1String(nome)) ? so4(valor) : valor) + QLatin1Char(' ') +
             QLatin1String(nome) + QLatin1Char(',');
    s += contribuicao("PIS", "VBC_Q07", "PPIS_Q08", "VPIS_Q09", "QBCPROD_Q10", "VALIQPROD_Q11", "CST_Q06");
    s += contribuicao("COFINS", "VBC_S07", "PCOFINS_S08", "VCOFINS_S11", "QBCPROD_S09", "VALIQPROD_S10", "CST_S06");
    // Goes into both variants alike, since the test is on the transport and not on the layout; in
    // only one of them it would break the UNION.
    if (nativo)
        s += itemReforma();
    // Discount and addition are left out when zero instead of being written as 0.00. The totals
    // add up the same two expressions, so items and totals come from the same amounts.
    s += QStringLiteral(" %1 VDESC_I17, %2 VOUTRO_I17A, 1 INDTOT_I17B,")
             .arg(se(QString::fromLatin1(kDescontoItem) + QStringLiteral(" > 0"),
                     fmt(QString::fromLatin1(kDescontoItem))),
                  se(QString::fromLatin1(kAcrescimoItem) + QStringLiteral(" > 0"),
                     fmt(QString::fromLatin1(kAcrescimoItem))));
    // The approximate tax of the item has priority when it is above zero; otherwise the total of
    // taxes is used, then the plain tax value. The totals query makes the same choice for
    // vTotTrib_W16a, and the two should change together.
    s += QStringLiteral(
        " CASE WHEN NVL(I.VALOR_APROXIMADO_TRIBUTOS, 0) > 0 THEN "
        "KEVRA_PDV.FORMAT_VALOR_NFCE(I.VALOR_APROXIMADO_TRIBUTOS,"
        " 2) ELSE KEVRA_PDV.FORMAT_VALOR_NFCE(NVL(I.VALOR_TOTAL_TRIBUTOS, I.VALOR_TRIBUTOS), 2) END vTotTrib_M02,"
        " I.ID_CUPOM"
        " FROM KEVRA_PDV.CUPOM_ITEM I, KEVRA_PDV.CUPOM C, KEVRA_PDV.PARAMETROS P"
        " WHERE I.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = I.ID_CUPOM AND P.CODIGO_EMPRESA = C.CODIGO_EMPRESA");
    // The coupon's layout: the NF-e's for a coupon issued as an NF-e, else the NFC-e's.
    s += QStringLiteral(
             " AND %1SUBSTR(NVL(DECODE(C.TIPO_NOTA, 'NFE', P.VERSAO_XML, P.VERSAO_XML_NFCE), '4'), 1, 1) = '3'")
             .arg(layout3 ? QString() : QStringLiteral("NOT "));
    return s;
}

QStringList Q_TagsNFCeItem(bool nativo) {
    // The variants' last filters are opposites: a version such as 3.10 passes only the layout 3
    // half, 4.00 only the other. A missing version counts as 4, so the test is never NULL and a
    // row of the coupon comes from exactly one half. The order is given by position, the item
    // number being the first column.
    return {itemVariante(nativo, false) + QStringLiteral(" UNION ALL ") + itemVariante(nativo, true) +
            QStringLiteral(" ORDER BY 1")};
}

// Integrated card payments first (a terminal's card operation not undone), then the manual
// receipts; code 01 carries the change on top of the value paid.
QStringList Q_ParteNFCe(bool nativo) {
    // For code 01 outside version 3, the change is added back to the receipt: a receipt of 42.50
    // with 7.50 change goes out as 50.00 paid, and vTroco_YA09 shows 7.50. In version 3 the
    // receipt stays 42.50 and that column is NULL.
    const QString troco = QStringLiteral(
        "CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '01' AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3' THEN "
        "NVL(C.VALOR_TROCO, 0) ELSE 0 END");
    // The description of a payment of code 99 while the note's version that asks for it is in
    // force; the receiver's CNPJ and state while the instant-payment note is (a company, not a
    // natural person).
    const QString descricao = QStringLiteral(
        "CASE WHEN :NOTA_XPAG = 1 AND F.CODIGO_FORMA_PGTO_SEFAZ = '99' THEN NVL(C.DESC_MEIO_PAGAMENTO_SEFAZ, "
        "F.DESC_MEIO_PAGAMENTO_SEFAZ) END");
    // A template for the CNPJ and the state alike. A registration that does not have exactly 14
    // digits gives NULL, so both columns disappear together.
    const QString recebedor = QStringLiteral(
        "CASE WHEN :NOTA_PAGAMENTO_INSTANTANEO = 1 AND LENGTH(KEVRA_PDV.SO_NUMERO(E.CGC)) = 14 THEN %1 END");
    // The column list of both halves of the UNION, with six open places that each half fills in
    // its own way in a single arg call. The native columns fill their own %1 and %2 before being
    // joined on, so those do not clash with the numbers used here.
    const QString colunas =
        QStringLiteral(
            "F.CODIGO_FORMA_PGTO_SEFAZ tPag_YA02, %6 xPag_YA02a,"
            " KEVRA_PDV.FORMAT_VALOR_NFCE(R.VALOR + %1, 2) vPag_YA03, %2 tpIntegra_YA04a,"
            " %5 CNPJ_YA05, %3 tBand_YA06, %4 cAut_YA07,"
            " CASE WHEN F.CODIGO_FORMA_PGTO_SEFAZ = '01' AND SUBSTR(:PVERSAO_XML, 1, 1) <> '3' AND "
            "NVL(C.VALOR_TROCO, 0) > 0 THEN KEVRA_PDV.FORMAT_VALOR_NFCE(C.VALOR_TROCO, 2) END vTroco_YA09,") +
        (nativo ? QStringLiteral(" %1 CNPJPag_YA03c, %2 UFPag_YA03d, %1 CNPJReceb_YA07a,")
                      .arg(recebedor.arg(QStringLiteral("LPAD(KEVRA_PDV.SO_NUMERO(E.CGC), 14, '0')")),
                           recebedor.arg(QStringLiteral("E.UF")))
                : QString()) +
        QStringLiteral(" R.ID_CUPOM");
    // The brand is recognised in the operator's name, and in the administrator's when the operator
    // is blank.
    const QString bandeira = SqlBandeiraCartao(QStringLiteral("NVL(TRIM(R.OPERADORA), R.ADMINISTRADORA)"));
    const QString cartaoManual = QStringLiteral("F.CODIGO_FORMA_PGTO_SEFAZ IN ('03','04')");
    // A manual receipt names the card's brand and operator for a credit card only.
    const QString credito = QStringLiteral("F.CODIGO_FORMA_PGTO_SEFAZ = '03'");
    // While the intermediary's note is in force: the intermediary's CNPJ for a sale through one,
    // else the card operator's.
    const QString cnpjCartao = QStringLiteral(
        "CASE WHEN :NOTA_INTERMEDIADOR = 1 THEN CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED ELSE "
        "R.CNPJ_OPERADORA END END");
    // Source and join shared by both halves; each then adds its own test on the receipt's origin.
    const QString de = QStringLiteral(
        " FROM KEVRA_PDV.CUPOM_RECEBIMENTO R, KEVRA_PDV.FORMA_PAGAMENTO F, KEVRA_PDV.CUPOM C, KEVRA_PDV.EMPRESA E"
        " WHERE R.ID_CUPOM = :P_ID_CUPOM AND C.ID_CUPOM = R.ID_CUPOM AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA"
        "   AND F.CODIGO_FORMA_PAGAMENTO = R.CODIGO_FORMA_PAGAMENTO");
    // The outer SELECT names the columns again to leave out ORDEM and ID_CUPOM_RECEBIMENTO, which
    // exist only for sorting; otherwise they would reach adicionarCamposTX2 as fields of the
    // payment. The list must match colunas, the native additions included.
    const QString nomes = QStringLiteral(
                              "tPag_YA02, xPag_YA02a, vPag_YA03, tpIntegra_YA04a, CNPJ_YA05, tBand_YA06, cAut_YA07, "
                              "vTroco_YA09,") +
                          (nativo ? QStringLiteral(" CNPJPag_YA03c, UFPag_YA03d, CNPJReceb_YA07a,") : QString()) +
                          QStringLiteral(" ID_CUPOM");
    // The first half takes receipts of origin T that have a CRT operation and no CNC one, so an
    // undone card payment appears in neither half. The second takes origin M, a missing origin
    // counting as M. Integration is 1 in the first half; in the second it is 2 for codes 03 and 04
    // and NULL for the others. A manual 04 keeps its authorisation but has no brand and no CNPJ,
    // which only 03 receives.
    return {QStringLiteral("SELECT ") + nomes + QStringLiteral(" FROM (SELECT ") +
            colunas.arg(troco, QStringLiteral("1"), bandeira, QStringLiteral("R.AUTORIZACAO"), cnpjCartao, descricao) +
            QStringLiteral(", 1 ORDEM, R.ID_CUPOM_RECEBIMENTO") + de +
            QStringLiteral("   AND R.ORIGEM = 'T'"
                           "   AND EXISTS (SELECT 1 FROM KEVRA_PDV.CUPOM_TEF T WHERE T.ID_CUPOM_RECEBIMENTO = "
                           "R.ID_CUPOM_RECEBIMENTO AND T.TIPO_OPERACAO = 'CRT')"
                           "   AND NOT EXISTS (SELECT 1 FROM KEVRA_PDV.CUPOM_TEF T WHERE T.ID_CUPOM_RECEBIMENTO = "
                           "R.ID_CUPOM_RECEBIMENTO AND T.TIPO_OPERACAO = 'CNC')"
                           " UNION ALL SELECT ") +
            colunas.arg(troco, QStringLiteral("CASE WHEN %1 THEN 2 END").arg(cartaoManual),
                        QStringLiteral("CASE WHEN %1 THEN %2 END").arg(credito, bandeira),
                        QStringLiteral("CASE WHEN %1 THEN R.AUTORIZACAO END").arg(cartaoManual),
                        QStringLiteral("CASE WHEN %1 THEN %2 END").arg(credito, cnpjCartao), descricao) +
            QStringLiteral(", 2 ORDEM, R.ID_CUPOM_RECEBIMENTO") + de +
            QStringLiteral("   AND NVL(R.ORIGEM, 'M') = 'M')"
                           " ORDER BY ORDEM, ID_CUPOM_RECEBIMENTO")};
}

QStringList Q_TagsNFCeExtra() {
    return {
        QStringLiteral("SELECT KEVRA_PDV.FORMAT_VALOR_NFCE(VALOR_TROCO, 2) ValorTroco, ID_CUPOM FROM KEVRA_PDV.CUPOM "
                       "WHERE ID_CUPOM = :P_ID_CUPOM")};
}

QStringList Q_existeCST900_NFCe() {
    // MAX returns a row even when no item matches, with NULL in it, so the caller tests the column
    // and not whether the query is empty.
    return {QStringLiteral(
        "SELECT MAX(ID_CUPOM) EXISTE FROM KEVRA_PDV.CUPOM_ITEM WHERE ID_CUPOM = :P_ID_CUPOM AND ICMS_CST = '900'")};
}

QStringList Qr_ReformaTributariaAtiva_NFCe() {
    // The reform is judged on the coupon's issue date, cut to the day, and not on the day the text
    // is built, so rebuilding an old coupon gives the same answer for its date.
    return {
        QStringLiteral("SELECT KEVRA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA(TRUNC(DATA_EMISSAO)) "
                       "TRIBUTARIA_ATIVA FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM")};
}

}  // namespace montagemCupom

QString SqlBandeiraCartao(const QString& expressao) {
    // The first pattern the upper-cased description holds wins, in the published table's order;
    // ALELO is asked before ELO, which it holds.
    static const char* const bandeiras[][2] = {{"VISA", "01"},        {"MASTERCARD", "02"},  {"AMERICAN%EXPRESS", "03"},
                                               {"SOROCRED", "04"},    {"DINERS%CLUB", "05"}, {"ALELO", "10"},
                                               {"ELO", "06"},         {"HIPERCARD", "07"},   {"AURA", "08"},
                                               {"CABAL", "09"},       {"BANES CARD", "11"},  {"CALCARD", "12"},
                                               {"CREDZ", "13"},       {"DISCOVER", "14"},    {"GOODCARD", "15"},
                                               {"GREENCARD", "16"},   {"HIPER", "17"},       {"JCB", "18"},
                                               {"MAIS", "19"},        {"MAXVAN", "20"},      {"POLICARD", "21"},
                                               {"REDECOMPRAS", "22"}, {"SODEXO", "23"},      {"VALECARD", "24"},
                                               {"VEROCHEQUE", "25"},  {"VR", "26"},          {"TICKET", "27"}};
    const QString texto = QStringLiteral("UPPER(%1)").arg(expressao);
    QString sql = QStringLiteral("CASE");
    // The literal '%%2%' is a percent sign, the place for the pattern and another percent sign, so
    // VISA becomes '%VISA%' and "VISA ELECTRON" gives 01. A percent sign inside a pattern lets
    // other text stand between the words. Order also matters for HIPER, which has to come after
    // HIPERCARD. An empty description matches nothing and ends in 99.
    for (const auto& b : bandeiras)
        sql += QStringLiteral(" WHEN %1 LIKE '%%2%' THEN '%3'").arg(texto, QLatin1String(b[0]), QLatin1String(b[1]));
    return sql + QStringLiteral(" ELSE '99' END");
}

TMontadorTX2Cupom::TMontadorTX2Cupom(Contexto contexto) : c_(std::move(contexto)) {
    // The test reads c_ because contexto has been moved from by now. Refusing a missing connection
    // here spares each query a check of its own.
    if (!c_.conexaoPDV)
        throw Exception(QStringLiteral("Atenção! A conexão do ponto de venda não foi informada."));
}

// Returns a query on the point-of-sale connection, with its text set but not yet opened. The
// caller owns it and must hold it in a unique_ptr, as the callers below do, binding the parameters
// before opening.
TQuery* TMontadorTX2Cupom::consulta(const QStringList& sql) {
    auto* q = new TQuery();
    q->SetDatabase(c_.conexaoPDV);
    q->SQL = sql;
    return q;
}

void TMontadorTX2Cupom::adicionarCamposTX2Cupom(QStringList& lista, TDataSet* query) {
    adicionarCamposTX2(lista, query);
}

// An environment that is not known counts as P for the payments' effective dates. The header
// deliberately passes the bare first letter, so there an unknown environment stays empty.
QString TMontadorTX2Cupom::letraAmbiente() const {
    return c_.ambiente.isEmpty() ? QStringLiteral("P") : c_.ambiente.left(1);
}

int TMontadorTX2Cupom::empresaDoCupom(double idCupom) {
    std::unique_ptr<TQuery> q(
        consulta({QStringLiteral("SELECT CODIGO_EMPRESA FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :CUPOM")}));
    q->ParamByName(QStringLiteral("CUPOM"))->SetAsFloat(idCupom);
    q->Open();
    return q->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsInteger();
}

// Gives the document model's code, or an empty text when the coupon has no matching model. The
// result goes into modelo_ and from there into the effective-date query.
QString TMontadorTX2Cupom::modeloDocumentoCupom(double idCupom) {
    std::unique_ptr<TQuery> q(consulta(
        {QStringLiteral("SELECT M.CODIGO FROM KEVRA_PDV.CUPOM C, KEVRA_PDV.MODELO_DOCUMENTO_EFD M WHERE C.ID_CUPOM = "
                        ":CUPOM AND M.ID_MODELO_DOCUMENTO_EFD = C.ID_MODELO_DOCUMENTO_EFD")}));
    q->ParamByName(QStringLiteral("CUPOM"))->SetAsFloat(idCupom);
    q->Open();
    return q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("CODIGO"))->AsString();
}

double TMontadorTX2Cupom::buscarCategoriaCupom(double idCupom) {
    std::unique_ptr<TQuery> q(
        consulta({QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_PEDIDO FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :CUPOM")}));
    q->ParamByName(QStringLiteral("CUPOM"))->SetAsFloat(idCupom);
    q->Open();
    return q->FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_PEDIDO"))->AsFloat();
}

namespace {
QString campoCategoria(double categoria, const QString& coluna) {
    // Zero or less means that the coupon has no category, and the answer is empty without a query.
    // coluna is pasted into the SQL as it is, so it must be a column name fixed in the code, as in
    // the two calls below, and never a value from data; the category itself is bound.
    if (categoria <= 0)
        return {};
    auto q = NovaConsulta({QStringLiteral("SELECT ") + coluna +
                           QStringLiteral(" VALOR FROM KEVRA_PDV.CATEGORIA_PEDIDO WHERE SEQUENCIAL_CATEGORIA_PEDIDO = "
                                          ":CATEGORIA")});
    q->ParamByName(QStringLiteral("CATEGORIA"))->SetAsFloat(categoria);
    q->Open();
    return q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("VALOR"))->AsString().trimmed();
}
}  // namespace

QString TMontadorTX2Cupom::buscarCNPJIntermediadorCategoriaPDV(double categoria) {
    return campoCategoria(categoria, QStringLiteral("CNPJ_INTERMEDIADOR"));
}

QString TMontadorTX2Cupom::buscarPerfilCategoriaPDV(double categoria) {
    return campoCategoria(categoria, QStringLiteral("IDENTIFICACAO_PERFIL"));
}

TDateTime TMontadorTX2Cupom::dataVigenciaNotaTecnicaNFCe(const QString& nota, const QString& modelo,
                                                         const QString& ambiente, double versao, int empresa) {
    std::unique_ptr<TQuery> q(
        consulta({QStringLiteral("SELECT KEVRA_PDV.DATAVIGENCIANOTATECNICA(:CODTECNICO, :EMPRESA, :MODELO_DOCUMENTO, "
                                 ":VERSAO, :AMBIENTE) AS DATA_VIGENCIA FROM DUAL")}));
    q->ParamByName(QStringLiteral("CODTECNICO"))->SetAsString(nota);
    q->ParamByName(QStringLiteral("EMPRESA"))->SetAsInteger(empresa);
    q->ParamByName(QStringLiteral("MODELO_DOCUMENTO"))->SetAsString(modelo);
    q->ParamByName(QStringLiteral("VERSAO"))->SetAsFloat(versao);
    q->ParamByName(QStringLiteral("AMBIENTE"))->SetAsString(ambiente);
    q->Open();
    TField* f = q->FieldByName(QStringLiteral("DATA_VIGENCIA"));
    // A note without a date gives a default TDateTime, which emVigor rejects because it lies far
    // before its floor.
    return f->IsNull() ? TDateTime() : f->AsDateTime();
}

// Reads modelo_ and empresa_, so both must have been loaded for the coupon at hand before the
// first call.
TDateTime TMontadorTX2Cupom::vigenciaNota(const QString& nota, double versao, const QString& ambiente) {
    return dataVigenciaNotaTecnicaNFCe(nota, modelo_, ambiente, versao, empresa_);
}

// The floor, which is itself excluded, turns away empty and placeholder dates, so "no date" never
// reads as "in force for ages". The upper end is included: a note that starts at the very moment
// held in agora is in force.
bool TMontadorTX2Cupom::emVigor(TDateTime data) const {
    return data > EncodeDate(2021, 1, 1) && data <= c_.agora;
}

int TMontadorTX2Cupom::reformaAtiva(double idCupom) {
    // A build that is not native has no reform columns, so it saves itself the query. Otherwise
    // only an answer of exactly 1 counts as active; EAbort passes through because it is a stop and
    // not a failed query.
    if (!c_.nativo)
        return 0;
    try {
        std::unique_ptr<TQuery> q(consulta(montagemCupom::Qr_ReformaTributariaAtiva_NFCe()));
        q->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(idCupom);
        q->Open();
        return q->FieldByName(QStringLiteral("TRIBUTARIA_ATIVA"))->AsInteger() == 1 ? 1 : 0;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        return 0;  // a reform that cannot be asked about is not in force
    }
}

void TMontadorTX2Cupom::montarTX2NFCe(TNFCe& cupom) {
    montarTX2Cupom(cupom);
}

void TMontadorTX2Cupom::adicionarItensNFCe(QStringList& lista, double idCupom) {
    // Items use reforma_ as it stands; this call does not ask again for the coupon given.
    // montarTX2Cupom is what sets it.
    montarItensTX2Cupom(lista, idCupom);
}

void TMontadorTX2Cupom::adicionarPagamentosNFCe(QStringList& lista, double idCupom) {
    montarPagamentoTX2Cupom(lista, idCupom);
}

void TMontadorTX2Cupom::adicionarEmailNFCe(QStringList& lista, TTipoEnvioNFCe tipo, double idCupom) {
    montarEmailTX2Cupom(lista, tipo, idCupom);
}

void TMontadorTX2Cupom::montarTX2Cupom(TNFCe& cupom) {
    // Only teNFCE is treated as an NFC-e; the other two send types follow the NF-e path in the
    // header, the key and the e-mail text.
    const bool nfce = cupom.TipoEnvio == teNFCE;
    const QString versaoNFe = c_.parametros.value(QStringLiteral("VERSAO_XML"));
    const QString versaoNFCe = c_.parametros.value(QStringLiteral("VERSAO_XML_NFCE"));
    const double id = cupom.id_NFCe;
    QStringList linhas{QStringLiteral("INCLUIR")};
    // Loaded anew for each coupon, and before the header's binds, where vigenciaNota already needs
    // both. Values left from an earlier coupon would date the notes for the wrong company or
    // model.
    empresa_ = empresaDoCupom(id);
    modelo_ = modeloDocumentoCupom(id);

    std::unique_ptr<TQuery> cst900(consulta(montagemCupom::Q_existeCST900_NFCe()));
    cst900->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
    cst900->Open();
    // The query returns a row either way, so a NULL means that no item has situation 900.
    const int existeCST900 = cst900->FieldByName(QStringLiteral("EXISTE"))->IsNull() ? 0 : 1;
    reforma_ = reformaAtiva(id);

    std::unique_ptr<TQuery> tags(consulta(montagemCupom::Q_TagsNFCe(c_.nativo)));
    tags->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
    // The header's environment is the known one only: none when neither the label nor the
    // status names it.
    tags->ParamByName(QStringLiteral("NOTA_INTERMEDIADOR"))
        ->SetAsInteger(emVigor(vigenciaNota(QStringLiteral("2020.006"), 1.10, c_.ambiente.left(1))) ? 1 : 0);
    tags->ParamByName(QStringLiteral("PVERSAO_XML"))->SetAsString(versaoNFCe);
    tags->ParamByName(QStringLiteral("PVERSAO_XML_NFE"))->SetAsString(versaoNFe);
    tags->ParamByName(QStringLiteral("PTIPO_ENVIO"))
        ->SetAsString(nfce ? QStringLiteral("NFCE") : QStringLiteral("NFE"));
    tags->Open();
    // The header's inner joins are what can leave it without a row, as the message says. Going on
    // would give a text without its header and a coupon without a key.
    if (tags->IsEmpty())
        throw Exception(
            QStringLiteral("Atenção! Cupom %1 sem empresa ou parâmetros do ponto de venda.").arg(id, 0, 'f', 0));
    adicionarCamposTX2Cupom(linhas, tags.get());
    const QString idA03 = tags->FieldByName(QStringLiteral("ID_A03"))->AsString();
    // The send type stands before the key, 4 letters for NFCE and 3 for NFE, so the cut starts at
    // 4 or at 3 and takes 44 characters. The key is set on the coupon now, and stays set even if a
    // later step fails.
    cupom.chave_acesso = idA03.mid(nfce ? 4 : 3, 44);
    tags->Close();

    std::unique_ptr<TQuery> totais(consulta(montagemCupom::Q_TagsNFCe_Soma_Totais(c_.nativo)));
    totais->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
    totais->ParamByName(QStringLiteral("PEXISTECST900"))->SetAsInteger(existeCST900);
    // Bound only for the native text, because the other one does not contain this parameter.
    if (c_.nativo)
        totais->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))->SetAsInteger(reforma_);
    totais->Open();
    adicionarCamposTX2Cupom(linhas, totais.get());

    montarItensTX2Cupom(linhas, id);
    // An NFC-e has its payments in either version; an NF-e has them only in 4.00. The step runs
    // after the header lines are in the list, because it reads the intermediary's indicator back
    // from them and may remove that line.
    if (nfce || versaoNFe == QLatin1String("4.00"))
        montarPagamentoTX2Cupom(linhas, id);
    const QString impressora = c_.parametros.value(QStringLiteral("NFCE_IMPRESSORA")).trimmed();
    // The printer line needs three things: an NFC-e, printing mode E and a printer name that is
    // not blank.
    if (nfce && c_.parametros.value(QStringLiteral("FORMA_IMPRESSAO")) == QLatin1String("E") && !impressora.isEmpty())
        linhas << QStringLiteral("Impressora=") + impressora;
    montarEmailTX2Cupom(linhas, cupom.TipoEnvio, id);
    linhas << QStringLiteral("SALVAR");
    // The change goes after SALVAR, outside the document's own block, and only when the NF-e
    // version is 3.10.
    if (versaoNFe == QLatin1String("3.10")) {
        std::unique_ptr<TQuery> extra(consulta(montagemCupom::Q_TagsNFCeExtra()));
        extra->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(id);
        extra->Open();
        adicionarCamposTX2Cupom(linhas, extra.get());
    }
    // Assigned last, so a failure in an earlier step leaves the coupon's previous lines untouched.
    cupom.NFCe = linhas;
}

void TMontadorTX2Cupom::gravarTX2Cupom(const TNFCe& cupom) {
    try {
        std::unique_ptr<TQuery> u(
            consulta({QStringLiteral("UPDATE KEVRA_PDV.CUPOM SET TXT2 = :PTXT2 WHERE ID_CUPOM = :PID_CUPOM")}));
        // Bound as a memo because the text of a coupon with many items outgrows an ordinary string
        // bind.
        u->ParamByName(QStringLiteral("PTXT2"))->SetAsMemo(textoTX2(cupom.NFCe));
        u->ParamByName(QStringLiteral("PID_CUPOM"))->SetAsFloat(cupom.id_NFCe);
        u->ExecSQL();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        // The stored text only documents the send.
    }
}

void TMontadorTX2Cupom::montarItensTX2Cupom(QStringList& lista, double idCupom) {
    std::unique_ptr<TQuery> itens(consulta(montagemCupom::Q_TagsNFCeItem(c_.nativo)));
    itens->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(idCupom);
    if (c_.nativo)
        itens->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))->SetAsInteger(reforma_);
    itens->Open();
    // Appends one bracketed block per row, in the order of the query. The opening and closing
    // lines have to surround each item's fields, since the field names repeat from item to item
    // and only the block tells them apart.
    for (; !itens->Eof(); itens->Next()) {
        lista << QStringLiteral("INCLUIRITEM");
        adicionarCamposTX2Cupom(lista, itens.get());
        lista << QStringLiteral("SALVARITEM");
    }
}

void TMontadorTX2Cupom::montarPagamentoTX2Cupom(QStringList& lista, double idCupom) {
    // The intermediary: declared by the header's indicator line, and only while the note that
    // asks for it is in force (else the line goes).
    const auto linhaIndicador = [&]() -> qsizetype {
        // Compares without case because the header's alias has a small b in "b25c", and the
        // database may return column names in capitals. Gives -1 when the header wrote no such
        // line.
        for (qsizetype i = 0; i < lista.size(); ++i)
            if (lista[i].startsWith(QLatin1String("indIntermed_B25c="), Qt::CaseInsensitive))
                return i;
        return -1;
    };
    QString indicador = QStringLiteral("0");
    // Takes what follows the first equals sign: "indIntermed_B25c=1" gives "1". Anything that does
    // not read as the number 1, text included, counts as 0, and so does a missing line.
    if (const qsizetype i = linhaIndicador(); i >= 0)
        indicador =
            lista[i].section(QLatin1Char('='), 1).trimmed().toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    const double categoria = buscarCategoriaCupom(idCupom);
    const QString letra = letraAmbiente();
    // Covers a call through adicionarPagamentosNFCe without a full build before it. Values already
    // loaded are kept, so on its own this does not notice a change of coupon.
    if (empresa_ == 0 && modelo_.isEmpty()) {
        empresa_ = empresaDoCupom(idCupom);
        modelo_ = modeloDocumentoCupom(idCupom);
    }
    const TDateTime vigencia = vigenciaNota(QStringLiteral("2020.006"), 1, letra);
    // The line cannot stay in the list before the note is in force, and the indicator goes back to
    // 0 with it. From there the card's CNPJ is no longer the intermediary's and the YB group is
    // skipped. The position is looked up again just before the removal, so it is valid for the
    // list as it stands.
    if (!emVigor(vigencia)) {
        if (const qsizetype i = linhaIndicador(); i >= 0)
            lista.removeAt(i);
        indicador = QStringLiteral("0");
    }
    const QString cnpjIntermediador = buscarCNPJIntermediadorCategoriaPDV(categoria);
    const QString perfil = buscarPerfilCategoriaPDV(categoria);
    std::unique_ptr<TQuery> pagamentos(consulta(montagemCupom::Q_ParteNFCe(c_.nativo)));
    pagamentos->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(idCupom);
    pagamentos->ParamByName(QStringLiteral("PVERSAO_XML"))
        ->SetAsString(c_.parametros.value(QStringLiteral("VERSAO_XML_NFCE")));
    // The operator's CNPJ is asked by the note's version 1.10, the description of code 99 by 1.20.
    pagamentos->ParamByName(QStringLiteral("NOTA_INTERMEDIADOR"))
        ->SetAsInteger(emVigor(vigenciaNota(QStringLiteral("2020.006"), 1.10, letra)) ? 1 : 0);
    // The same note is asked about in several versions, each with its own effective date, so one
    // column can already be active while another still waits.
    pagamentos->ParamByName(QStringLiteral("NOTA_XPAG"))
        ->SetAsInteger(emVigor(vigenciaNota(QStringLiteral("2020.006"), 1.20, letra)) ? 1 : 0);
    if (c_.nativo)
        pagamentos->ParamByName(QStringLiteral("NOTA_PAGAMENTO_INSTANTANEO"))
            ->SetAsInteger(emVigor(vigenciaNota(QStringLiteral("2023.004"), 1.11, letra)) ? 1 : 0);
    // With "1" the query writes the intermediary's CNPJ on the card payments, otherwise the
    // operator's. The value must come from the checked indicator and not straight from the header
    // line.
    pagamentos->ParamByName(QStringLiteral("ENVIOU_B25C"))->SetAsString(indicador);
    pagamentos->ParamByName(QStringLiteral("CNPJ_INTERMED"))->SetAsString(cnpjIntermediador);
    pagamentos->Open();
    // The payment codes of the note's later version wait for the day it comes into force.
    const int primeiroCodigo = pagamentos->FieldByName(QStringLiteral("tPag_YA02"))->AsString().toInt();
    // Stops only when the date is known and still ahead: with a date of 1 September, code 17 is
    // refused on 31 August and accepted on the day itself. A note without a date stops nothing,
    // and neither does a coupon without payments. The comparison is by day, against today's date.
    if (!pagamentos->IsEmpty() && primeiroCodigo >= 16 && primeiroCodigo <= 19 && vigencia > 0 && Date() < vigencia) {
        const QString aviso = QStringLiteral(
                                  "Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a "
                                  "partir do dia ") +
                              DateTimeToStr(vigencia) + QStringLiteral(" para o ambiente de ") + c_.ambiente +
                              QLatin1Char('.');
        // The log is an optional callback; without one the notice still travels in the EAbort.
        if (c_.exibirLog)
            c_.exibirLog(aviso, clRed);
        // A silent stop that carries the notice, for the send's own line on the tape.
        throw EAbort(aviso);
    }
    for (; !pagamentos->Eof(); pagamentos->Next()) {
        // Each receipt becomes its own YA part, in the query's order: integrated cards first, then
        // the manual ones.
        lista << QStringLiteral("INCLUIRPARTE=YA");
        adicionarCamposTX2Cupom(lista, pagamentos.get());
        lista << QStringLiteral("SALVARPARTE=YA");
    }
    // The indicator is 1 only if the header said so and the note is in force. The fields are
    // gathered in a list of their own first, because the opening line may be written only once it
    // is known that something will follow it.
    if (indicador == QLatin1String("1")) {
        auto yb = NovaConsulta(sqlParteYB());
        yb->ParamByName(QStringLiteral("ENVIOU_B25C"))->SetAsString(indicador);
        yb->ParamByName(QStringLiteral("CNPJ_INTERMED"))->SetAsString(cnpjIntermediador);
        yb->ParamByName(QStringLiteral("ID_PERFIL"))->SetAsString(perfil);
        yb->Open();
        QStringList campos;
        if (!yb->IsEmpty())
            adicionarCamposTX2Cupom(campos, yb.get());
        // A category that names no intermediary gives no empty group.
        if (!campos.isEmpty())
            lista << QStringLiteral("INCLUIRPARTE=YB") << campos << QStringLiteral("SALVARPARTE=YB");
    }
}

void TMontadorTX2Cupom::montarEmailTX2Cupom(QStringList& lista, TTipoEnvioNFCe tipo, double idCupom) {
    std::unique_ptr<TQuery> email(
        consulta({QStringLiteral("SELECT EMAIL FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM")}));
    email->ParamByName(QStringLiteral("P_ID_CUPOM"))->SetAsFloat(idCupom);
    email->Open();
    const QString endereco = email->FieldByName(QStringLiteral("EMAIL"))->AsString().trimmed();
    // Without an address none of the e-mail lines is written, the PDF option included. With one,
    // subject and text name the kind of document sent, and the option comes last for both kinds.
    if (endereco.isEmpty())
        return;
    lista << QStringLiteral("EmailDestinatario=") + endereco;
    if (tipo == teNFCE)
        lista << QStringLiteral("Assunto= Você recebeu uma NFC-e!")
              << QStringLiteral("Texto=Segue em anexo o XML e o PDF da NFC-e");
    else
        lista << QStringLiteral("Assunto= Você recebeu uma NF-e!")
              << QStringLiteral("Texto=Segue em anexo o XML e o PDF da NF-e");
    lista << QStringLiteral("AnexaPDF=1");
}
