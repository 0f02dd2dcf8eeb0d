#include "edoc/tx2/Tx2NFe.h"

#include "edoc/tx2/Tx2MDFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TDateTime.h"
#include "shared/U_KEVRA.h"
#include "platform/rtl/RtlMessages.h"

namespace {

// Decimal texts as the layout wants them: point separator, fixed places.
QString dec(const char* expr, const char* mask = "FM9999999999990.00") {
    return QStringLiteral("REPLACE(TO_CHAR(%1, '%2'), ',', '.')").arg(QLatin1String(expr), QLatin1String(mask));
}

QString somaItens(const char* column) {
    return QStringLiteral("(SELECT %1 FROM KEVRA_NFE.ITEM_NOTA i WHERE i.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL)")
        .arg(dec(QStringLiteral("NVL(SUM(i.%1), 0)").arg(QLatin1String(column)).toLatin1().constData()));
}

QStringList sqlTagsNFe() {
    // The emission is the workstation's clock, written with that clock's offset.
    const QString dataHora = QStringLiteral(
        "TO_CHAR(n.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(n.DATA_EMISSAO, 'HH24:MI:SS') || SESSIONTIMEZONE");
    const QString exporta = QStringLiteral(
        "CASE WHEN n.TIPO_DOCUMENTO = 1 AND n.UF_EMBARQUE IS NOT NULL AND n.LOCAL_EMBARQUE IS NOT NULL AND EXISTS "
        "(select 1 from KEVRA_NFE.ITEM_NOTA x where x.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL and x.CFOP LIKE '7%') THEN");
    return {
        QStringLiteral("select '4.00' versao_A02, 'NFe' || n.CHAVE_ACESSO ID_A03, uf.CODIGO_IBGE cUF_B02,"),
        QStringLiteral(
            " LPAD(NVL(n.SENHA_CHAVE_ACESSO, n.ID_NOTA_FISCAL), 8, '0') cNF_B03, n.NATUREZA_OPERACAO natOp_B04,"),
        QStringLiteral(" NVL(n.MODELO, '55') mod_B06, n.SERIE serie_B07, n.NUMERO_DOCUMENTO nNF_B08,"),
        QStringLiteral(" %1 dhEmi_B09, n.TIPO_DOCUMENTO tpNF_B11,").arg(dataHora),
        QStringLiteral(" DECODE(n.UF_DEST, e.UF, 1, 2) idDest_B11a, n.CODIGO_MUNICIPIO_EMIT cMunFG_B12, 1 tpImp_B21,"),
        QStringLiteral(" n.FORMA_EMISSAO tpEmis_B22, SUBSTR(n.CHAVE_ACESSO, 44, 1) cDV_B23,"),
        QStringLiteral(" NVL(p.IDENTIFICACAO_AMBIENTE, 2) tpAmb_B24, NVL(n.FINALIDADE_EMISSAO, 1) finNFe_B25,"),
        QStringLiteral(" 0 indFinal_B25a, 1 indPres_B25b, n.INDICADOR_INTERMEDIADOR indIntermed_b25c,"),
        QStringLiteral(" 0 procEmi_B26, 'KEVRA 1.0' verProc_B27,"),
        QStringLiteral(" DECODE(n.FORMA_EMISSAO, 1, NULL, %1) dhCont_B28,").arg(dataHora),
        QStringLiteral(" DECODE(n.FORMA_EMISSAO, 1, NULL, n.MOTIVO_CONTINGENCIA) xJust_B29,"),
        QStringLiteral(" e.CGC CNPJ_C02, e.RAZAO_SOCIAL xNome_C03, e.NOME_FANTASIA xFant_C04, ee.ENDERECO xLgr_C06,"),
        QStringLiteral(" ee.ENDERECO_NUMERO nro_C07, ee.BAIRRO xBairro_C09, n.CODIGO_MUNICIPIO_EMIT cMun_C10,"),
        QStringLiteral(" ee.MUNICIPIO xMun_C11, e.UF UF_C12, ee.CEP CEP_C13, 1058 cPais_C14, 'BRASIL' xPais_C15,"),
        QStringLiteral(" ee.FONE fone_C16, e.INSCRICAO_ESTADUAL IE_C17, 3 CRT_C21,"),
        QStringLiteral(" DECODE(LENGTH(n.CNPJ_CPF_DEST), 14, n.CNPJ_CPF_DEST) CNPJ_E02,"),
        QStringLiteral(" DECODE(LENGTH(n.CNPJ_CPF_DEST), 11, n.CNPJ_CPF_DEST) CPF_E03, n.NOME_DEST xNome_E04,"),
        QStringLiteral(" d.ENDERECO xLgr_E06, d.ENDERECO_NUMERO nro_E07, d.BAIRRO xBairro_E09,"),
        QStringLiteral(
            " n.CODIGO_MUNICIPIO_DEST cMun_E10, n.MUNICIPIO_DEST xMun_E11, n.UF_DEST UF_E12, d.CEP CEP_E13,"),
        QStringLiteral(" 1058 cPais_E14, 'BRASIL' xPais_E15, 9 indIEDest_E16a, d.EMAIL email_E19,"),
        QStringLiteral(" %1 vBC_W03, %2 vICMS_W04,").arg(somaItens("BASE_ICMS"), somaItens("VALOR_ICMS")),
        QStringLiteral(" %1 vProd_W07, %2 vPIS_W13, %3 vCOFINS_W14, %4 vNF_W16,")
            .arg(somaItens("VALOR_TOTAL"), somaItens("VALOR_PIS"), somaItens("VALOR_COFINS"), dec("n.VALOR_TOTAL")),
        QStringLiteral(" 9 modFrete_X02, %1 pesoB_X32,").arg(dec("n.PESO_BRUTO", "FM999999999990.000")),
        QStringLiteral(" p.CNPJ_RESP_TECNICO CNPJ_ZD02, DECODE(p.CNPJ_RESP_TECNICO, NULL, NULL, p.NOME_RESP_TECNICO) "
                       "XCONTATO_ZD04,"),
        QStringLiteral(" DECODE(p.CNPJ_RESP_TECNICO, NULL, NULL, p.EMAIL_RESP_TECNICO) EMAIL_ZD05,"),
        QStringLiteral(" DECODE(p.CNPJ_RESP_TECNICO, NULL, NULL, p.FONE_RESP_TECNICO) FONE_ZD06,"),
        QStringLiteral(" CASE WHEN p.CNPJ_RESP_TECNICO IS NOT NULL AND :hashCSRT IS NOT NULL"),
        QStringLiteral("      THEN LPAD(p.ID_CSRT_RESP_TECNICO, 2, '0') END idCSRT_ZD08,"),
        QStringLiteral(" CASE WHEN p.CNPJ_RESP_TECNICO IS NOT NULL THEN :hashCSRT END hashCSRT_ZD09,"),
        // A note leaving the country names where it is shipped from.
        QStringLiteral(" %1 n.UF_EMBARQUE END UFSaidaPais_ZA02, %1 n.LOCAL_EMBARQUE END xLocExporta_ZA03,")
            .arg(exporta),
        QStringLiteral(" %1 n.LOCAL_DESPACHO END xLocDespacho_ZA04,").arg(exporta),
        QStringLiteral(" n.ID_NOTA_FISCAL"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  join KEVRA_FIS.EMPRESA e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_MAT.ESTADO uf on uf.UF = e.UF"),
        QStringLiteral("  left join KEVRA_VEN.ENTIDADE ee on ee.ID_ENTIDADE = e.ID_ENTIDADE"),
        QStringLiteral("  left join KEVRA_VEN.ENTIDADE d on d.ID_ENTIDADE = n.ID_ENTIDADE_DEST"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota and NVL(n.VISUALIZAR, 1) = 1"),
    };
}

QStringList sqlTagsNFeFatura() {
    return {
        QStringLiteral(
            "select n.NUMERO_DOCUMENTO nFat_Y03, %1 vOrig_Y04, '0.00' vDesc_Y05, %1 vLiq_Y06, n.ID_NOTA_FISCAL")
            .arg(dec("SUM(f.VALOR)")),
        QStringLiteral(
            "  from KEVRA_NFE.DUPLICATA_NOTA f join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = f.ID_NOTA_FISCAL"),
        QStringLiteral(" where f.ID_NOTA_FISCAL = :id_nota and f.VALOR > 0"),
        QStringLiteral(" group by n.NUMERO_DOCUMENTO, n.ID_NOTA_FISCAL"),
    };
}

QStringList sqlTagsNFeDuplicatas() {
    // An instalment is written when it falls due after the issue or when there are several.
    return {
        QStringLiteral("select LPAD(f.NUMERO, 3, '0') nDup_Y08, TO_CHAR(f.VENCIMENTO, 'YYYY-MM-DD') dVenc_Y09,"),
        QStringLiteral(" %1 vDup_Y10, f.ID_NOTA_FISCAL").arg(dec("f.VALOR")),
        QStringLiteral(
            "  from KEVRA_NFE.DUPLICATA_NOTA f join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = f.ID_NOTA_FISCAL"),
        QStringLiteral(" where f.ID_NOTA_FISCAL = :id_nota and f.VALOR > 0"),
        QStringLiteral("   and (TRUNC(f.VENCIMENTO) > TRUNC(n.DATA_EMISSAO)"),
        QStringLiteral("        or (select count(*) from KEVRA_NFE.DUPLICATA_NOTA g where g.ID_NOTA_FISCAL = "
                       "f.ID_NOTA_FISCAL and g.VALOR > 0) > 1)"),
        QStringLiteral(" order by f.NUMERO, f.VENCIMENTO, f.VALOR"),
    };
}

QStringList sqlTagsNFeItem() {
    const QString tributado =
        QStringLiteral("CASE WHEN i.CST_ICMS IN ('00', '10', '20', '51', '70', '90') THEN %1 END");
    const QString aliquota = QStringLiteral("CASE WHEN i.%1 IN ('01', '02') THEN %2 END");
    return {
        QStringLiteral("select i.NUMERO_ITEM nItem_H02, i.CODIGO_PRODUTO cProd_I02, 'SEM GTIN' cEAN_I03,"),
        QStringLiteral(" i.DESCRICAO xProd_I04, i.NCM NCM_I05, i.CFOP CFOP_I08, i.UNIDADE uCom_I09,"),
        QStringLiteral(" %1 qCom_I10, %2 vUnCom_I10a, %3 vProd_I11,")
            .arg(dec("i.QUANTIDADE", "FM99999999990.0000"), dec("i.VALOR_UNITARIO", "FM99999999990.0000000000"),
                 dec("i.VALOR_TOTAL")),
        QStringLiteral(" 'SEM GTIN' cEANTrib_I12, i.UNIDADE uTrib_I13, %1 qTrib_I14, %2 vUnTrib_I14a, 1 indTot_I17b,")
            .arg(dec("i.QUANTIDADE", "FM99999999990.0000"), dec("i.VALOR_UNITARIO", "FM99999999990.0000000000")),
        QStringLiteral(" i.ORIGEM orig_N11, i.CST_ICMS CST_N12, %1 modBC_N13, %2 vBC_N15, %3 pICMS_N16, %4 vICMS_N17,")
            .arg(tributado.arg(QStringLiteral("3")), tributado.arg(dec("i.BASE_ICMS")),
                 tributado.arg(dec("i.ALIQUOTA_ICMS", "FM990.0000")), tributado.arg(dec("i.VALOR_ICMS"))),
        QStringLiteral(" i.CST_PIS CST_Q06, %1 vBC_Q07, %2 pPis_Q08, %3 vPIS_Q09,")
            .arg(aliquota.arg(QStringLiteral("CST_PIS"), dec("i.VALOR_TOTAL")),
                 aliquota.arg(QStringLiteral("CST_PIS"), dec("i.ALIQUOTA_PIS", "FM990.0000")),
                 aliquota.arg(QStringLiteral("CST_PIS"), dec("i.VALOR_PIS"))),
        QStringLiteral(" i.CST_COFINS CST_S06, %1 vBC_S07, %2 pcofins_S08, %3 vcofins_S11,")
            .arg(aliquota.arg(QStringLiteral("CST_COFINS"), dec("i.VALOR_TOTAL")),
                 aliquota.arg(QStringLiteral("CST_COFINS"), dec("i.ALIQUOTA_COFINS", "FM990.0000")),
                 aliquota.arg(QStringLiteral("CST_COFINS"), dec("i.VALOR_COFINS"))),
        // Fuel: the ANP product, the consuming state (the recipient's unless told) and the biofuel share.
        QStringLiteral(
            " i.CODIGO_ANP cProdANP_LA02, CASE WHEN i.CODIGO_ANP IS NOT NULL THEN i.DESCRICAO_ANP END descANP_LA03,"),
        QStringLiteral(" CASE WHEN i.CODIGO_ANP IS NOT NULL THEN NVL(i.UF_CONSUMO, n.UF_DEST) END UFCons_LA06,"),
        QStringLiteral(" CASE WHEN i.CODIGO_ANP IS NOT NULL THEN %1 END pBio_LA17,")
            .arg(dec("i.PERCENTUAL_BIO", "FM9990.0000")),
        QStringLiteral(" i.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral(" where i.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral(" order by i.NUMERO_ITEM"),
    };
}

// Digits only of a CNPJ or CPF as typed ("11.222.333/0001-81").
QString digitos(const QString& expr) {
    return QStringLiteral("REPLACE(REPLACE(REPLACE(%1, '.', ''), '/', ''), '-', '')").arg(expr);
}

QStringList sqlTagsNFeAutorizaXML() {
    const QString d = digitos(QStringLiteral("a.CNPJ_CPF"));
    return {
        QStringLiteral("select CASE WHEN LENGTH(%1) > 11 THEN LPAD(%1, 14, '0') END CNPJ_GA02,").arg(d),
        QStringLiteral(" CASE WHEN LENGTH(%1) <= 11 THEN LPAD(%1, 11, '0') END CPF_GA03, a.ID_NOTA_FISCAL").arg(d),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL_AUTORIZA_XML a"),
        QStringLiteral(" where a.ID_NOTA_FISCAL = :id_nota"),
        QStringLiteral(" order by a.CNPJ_CPF"),
    };
}

QStringList sqlTagsNFeItemDI() {
    return {
        QStringLiteral("select d.NUMERO_DI nDI_I19, TO_CHAR(d.DATA_DI, 'YYYY-MM-DD') dDI_I20,"),
        QStringLiteral(" d.LOCAL_DESEMBARACO xLocDesemb_I21, d.UF_DESEMBARACO UFDesemb_I22,"),
        QStringLiteral(" TO_CHAR(d.DATA_DESEMBARACO, 'YYYY-MM-DD') dDesemb_I23, d.VIA_TRANSPORTE tpViaTransp_I23a,"),
        QStringLiteral(" %1 vAFRMM_I23b, d.FORMA_INTERMEDIO tpIntermedio_I23c,").arg(dec("d.VALOR_AFRMM")),
        QStringLiteral(" CASE WHEN d.FORMA_INTERMEDIO <> 1 THEN d.CNPJ_ADQUIRENTE END cnpj_I23d,"),
        QStringLiteral(" CASE WHEN d.FORMA_INTERMEDIO <> 1 THEN d.UF_TERCEIRO END ufTerceiro_I23e,"),
        QStringLiteral(" d.CODIGO_EXPORTADOR cExportador_I24, d.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA_DI d"),
        QStringLiteral(" where d.ID_ITEM_NOTA = :id_item_nota"),
    };
}

// The item's presumed credit, when it has a positive amount.
QStringList sqlTagsNFeItemCredPresumido() {
    return {
        QStringLiteral("select i.CODIGO_CREDITO_PRESUMIDO cCredPresumido_I05h,"),
        QStringLiteral(" %1 pCredPresumido_I05i,").arg(dec("i.PERCENTUAL_CREDITO_PRESUMIDO", "FM990.0000")),
        QStringLiteral(" %1 vCredPresumido_I05j, i.ID_ITEM_NOTA").arg(dec("i.VALOR_CREDITO_PRESUMIDO")),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral(" where i.ID_ITEM_NOTA = :id_item_nota and NVL(i.VALOR_CREDITO_PRESUMIDO, 0) > 0"),
    };
}

QStringList sqlTagsNFeItemDIAdicoes() {
    return {
        QStringLiteral("select a.NUMERO_ADICAO nAdicao_I26,"),
        QStringLiteral(" (select count(*) from KEVRA_NFE.ITEM_NOTA_DI_ADICAO b where b.ID_ITEM_NOTA = a.ID_ITEM_NOTA"),
        QStringLiteral("   and b.NUMERO_ADICAO <= a.NUMERO_ADICAO) nSeqAdic_I27,"),
        QStringLiteral(" a.CODIGO_FABRICANTE cFabricante_I28,"),
        QStringLiteral(" CASE WHEN NVL(a.VALOR_DESCONTO, 0) <> 0 THEN %1 END vDescDI_I29,")
            .arg(dec("a.VALOR_DESCONTO")),
        QStringLiteral(" a.NUMERO_DRAWBACK nDraw_I29a, a.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA_DI_ADICAO a"),
        QStringLiteral(" where a.ID_ITEM_NOTA = :id_item_nota"),
        QStringLiteral(" order by a.NUMERO_ADICAO"),
    };
}

// The export records of an exported item of an outgoing note.
QStringList sqlDetExportIndireta() {
    return {
        QStringLiteral(
            "select LPAD(SUBSTR(x.NUMERO_REGISTRO, 1, 12), 12, '0') nRE_I53, x.CHAVE_ACESSO_ENTRADA chNFe_I54,"),
        QStringLiteral(" %1 qExport_I55, x.ID_ITEM_NOTA_EXPORTACAO").arg(dec("x.QUANTIDADE", "FM99999999990.0000")),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA_EXPORTACAO x"),
        QStringLiteral("  join KEVRA_NFE.ITEM_NOTA i on i.ID_ITEM_NOTA = x.ID_ITEM_NOTA"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral(" where x.ID_ITEM_NOTA = :id_item_nota and n.TIPO_DOCUMENTO = 1"),
        QStringLiteral(" order by x.ID_ITEM_NOTA_EXPORTACAO"),
    };
}

QStringList sqlTagsNFeItemIndicadorOrigemCombustivel() {
    return {
        QStringLiteral("select NVL(o.INDICADOR_IMPORTACAO, 0) indImport_LA19, uf.CODIGO_ORGAO_SEFAZ cUFOrig_LA20,"),
        QStringLiteral(" %1 pOrig_LA21, i.ID_ITEM_NOTA").arg(dec("o.PERCENTUAL", "FM9990.0000")),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral("  join KEVRA_VEN.PRODUTO_ORIGEM_COMBUSTIVEL o on o.CODIGO_PRODUTO = i.CODIGO_PRODUTO"),
        QStringLiteral("  join KEVRA_MAT.ESTADO uf on uf.UF = o.UF"),
        QStringLiteral(" where i.ID_ITEM_NOTA = :id_item_nota and i.CODIGO_ANP IS NOT NULL"),
        QStringLiteral(" order by NVL(o.INDICADOR_IMPORTACAO, 0), uf.CODIGO_ORGAO_SEFAZ"),
    };
}

// The documents a note refers to, by where the reference came from. A key already written
// (hand-over key 33) is not written again.
const char* const kJaReferenciada =
    " and (r.CHAVE_ACESSO is null or r.CHAVE_ACESSO not in (select c.CARACTER from KEVRA.CLAUSULA_IN c"
    " where c.CHAVE = 33 and c.CARACTER is not null))";

QStringList sqlTagsNFeRef(bool apenasChave) {
    const QString papel = QStringLiteral("CASE WHEN r.CHAVE_ACESSO IS NULL AND r.IE IS NULL AND r.CPF IS NULL THEN");
    const QString produtor =
        QStringLiteral("CASE WHEN r.CHAVE_ACESSO IS NULL AND (r.IE IS NOT NULL OR r.CPF IS NOT NULL) THEN");
    return {
        QStringLiteral("select r.CHAVE_ACESSO refNFe_BA02,"),
        QStringLiteral(" %1 LPAD(r.UF, 2, '0') END cUF_BA04, %1 r.ANO_MES END AAMM_BA05, %1 r.CNPJ END CNPJ_BA06,")
            .arg(papel),
        QStringLiteral(" %1 LPAD(r.MODELO, 2, '0') END mod_BA07, %1 r.SERIE END serie_BA08, %1 r.NUMERO END nNF_BA09,")
            .arg(papel),
        QStringLiteral(" %1 LPAD(r.UF, 2, '0') END cUF_BA11, %1 r.ANO_MES END AAMM_BA12, %1 r.CNPJ END CNPJ_BA13,")
            .arg(produtor),
        QStringLiteral(
            " %1 r.CPF END CPF_BA14, %1 NVL(r.IE, 'ISENTO') END IE_BA15, %1 LPAD(r.MODELO, 2, '0') END mod_BA16,")
            .arg(produtor),
        QStringLiteral(" %1 r.SERIE END serie_BA17, %1 r.NUMERO END nNF_BA18, r.SEQUENCIA").arg(produtor),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL_REFERENCIA r"),
        QStringLiteral(" where r.ID_NOTA_FISCAL = :id_nota and r.ORIGEM = :origem%1%2")
            .arg(apenasChave ? QStringLiteral(" and r.CHAVE_ACESSO is not null") : QString(),
                 QLatin1String(kJaReferenciada)),
        QStringLiteral(" order by r.SEQUENCIA"),
    };
}

QStringList sqlTagsNFeRefECF() {
    return {
        QStringLiteral(
            "select r.MODELO mod_BA21, LPAD(r.NUMERO_ECF, 3, '0') nECF_BA22, LPAD(r.NUMERO_COO, 6, '0') nCOO_BA23,"),
        QStringLiteral(" r.SEQUENCIA from KEVRA_NFE.NOTA_FISCAL_REFERENCIA r"),
        QStringLiteral(" where r.ID_NOTA_FISCAL = :id_nota and r.ORIGEM = 'EC' order by r.SEQUENCIA"),
    };
}

// The card payment of a note whose order is collected by card: the acquirer of the species,
// the order's latest card transaction.
QStringList sqlTagsNFePagamentoCartao() {
    const QString credenciadora = digitos(QStringLiteral("es.CNPJ_CREDENCIADORA"));
    const QString empresa = digitos(QStringLiteral("e.CGC"));
    const QStringList bandeiras{
        QStringLiteral("VISA"),        QStringLiteral("MASTERCARD"),  QStringLiteral("AMERICAN EXPRESS"),
        QStringLiteral("SOROCRED"),    QStringLiteral("DINERS CLUB"), QStringLiteral("ELO"),
        QStringLiteral("HIPERCARD"),   QStringLiteral("AURA"),        QStringLiteral("CABAL"),
        QStringLiteral("ALELO"),       QStringLiteral("BANES CARD"),  QStringLiteral("CALCARD"),
        QStringLiteral("CREDZ"),       QStringLiteral("DISCOVER"),    QStringLiteral("GOODCARD"),
        QStringLiteral("GREENCARD"),   QStringLiteral("HIPER"),       QStringLiteral("JCB"),
        QStringLiteral("MAIS"),        QStringLiteral("MAXVAN"),      QStringLiteral("POLICARD"),
        QStringLiteral("REDECOMPRAS"), QStringLiteral("SODEXO"),      QStringLiteral("VALECARD"),
        QStringLiteral("VEROCHEQUE"),  QStringLiteral("VR"),          QStringLiteral("TICKET")};
    QString bandeira = QStringLiteral(" CASE UPPER(TRIM(t.BANDEIRA))");
    for (int i = 0; i < bandeiras.size(); ++i)
        bandeira += QStringLiteral(" WHEN '%1' THEN '%2'").arg(bandeiras[i]).arg(i + 1, 2, 10, QLatin1Char('0'));
    bandeira += QStringLiteral(" ELSE '99' END TBAND_YA06,");
    return {
        QStringLiteral("select NVL(n.FORMA_PGTO_SEFAZ, '03') TPAG_YA02,"),
        QStringLiteral(
            " CASE WHEN :NT_120 = 1 AND NVL(n.FORMA_PGTO_SEFAZ, '03') = '99' THEN n.DESC_MEIO_PAGAMENTO_SEFAZ"),
        QStringLiteral("      END xPag_YA02a, %1 VPAG_YA03,").arg(dec("n.VALOR_TOTAL", "FM999999999999990.00")),
        QStringLiteral(" CASE WHEN :NT_2023 = 1 AND LENGTH(%1) > 11 THEN LPAD(%1, 14, '0') END CNPJPag_YA03c,")
            .arg(credenciadora),
        QStringLiteral(" CASE WHEN :NT_2023 = 1 AND LENGTH(%1) > 11 THEN (select MIN(en.UF) from KEVRA_VEN.ENTIDADE en")
            .arg(credenciadora),
        QStringLiteral("      where %1 = %2) END UFPag_YA03d,")
            .arg(digitos(QStringLiteral("en.CPF_CNPJ")), credenciadora),
        QStringLiteral(" CASE WHEN n.TIPO_DOCUMENTO = 1 THEN '1' END TPINTEGRA_YA04A,"),
        QStringLiteral(" CASE WHEN :NT_110 = 1 THEN CASE WHEN n.TIPO_DOCUMENTO = 1 THEN CASE WHEN :ENVIOU_B25C = '1'"),
        QStringLiteral("      THEN :CNPJ_INTERMED ELSE %1 END END ELSE %1 END CNPJ_YA05,").arg(credenciadora),
        bandeira,
        QStringLiteral(" t.CODIGO_AUTORIZACAO CAUT_YA07,"),
        QStringLiteral(" CASE WHEN :NT_2023 = 1 THEN LPAD(%1, 14, '0') END CNPJReceb_YA07a,").arg(empresa),
        QStringLiteral(" '0.00' VTROCO_YA09, n.ID_NOTA_FISCAL"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  join KEVRA_FIS.EMPRESA e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  join KEVRA_VEN.PEDIDO pd on pd.SEQUENCIAL_PEDIDO = n.SEQUENCIAL_PEDIDO"),
        QStringLiteral("  join KEVRA_FIN.ESPECIE_COBRANCA es on es.ID_ESPECIE_COBRANCA = pd.ID_ESPECIE_COBRANCA"),
        QStringLiteral(
            "  left join KEVRA_VEN.PEDIDO_TRANSACAO_CARTAO t on t.ID_TRANSACAO = (select MAX(u.ID_TRANSACAO)"),
        QStringLiteral(
            "       from KEVRA_VEN.PEDIDO_TRANSACAO_CARTAO u where u.SEQUENCIAL_PEDIDO = pd.SEQUENCIAL_PEDIDO)"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota_fiscal and es.TIPO = 'CT'"),
    };
}

// A column of the agency of the bank account of the note's first receivable title.
QString agencia(const QString& coluna) {
    return QStringLiteral(
               "(select ag.%1 from KEVRA_FIN.TITULO_RECEBER t"
               " join KEVRA_FIN.CONTA_CORRENTE cc on cc.SEQUENCIAL_CONTA_CORRENTE = t.SEQUENCIAL_CONTA_CORRENTE"
               " join KEVRA_FIN.AGENCIA ag on ag.SEQUENCIAL_AGENCIA = cc.SEQUENCIAL_AGENCIA"
               " where t.SEQUENCIAL_TITULO_RECEBER = (select MIN(r.SEQUENCIAL_TITULO_RECEBER)"
               " from KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER r"
               " join KEVRA_MAT.NOTA_SAIDA s on s.SEQUENCIAL_NOTA_SAIDA = r.SEQUENCIAL_NOTA_SAIDA"
               " where s.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL))")
        .arg(coluna);
}

// The payment of any other note: its stated form, else the form of its order's species.
QStringList sqlParteNFe() {
    const QString forma = QStringLiteral(
        "CASE WHEN NVL(n.FINALIDADE_EMISSAO, 1) <> 1 THEN NVL(n.FORMA_PGTO_SEFAZ, '90')"
        " WHEN n.TIPO_DOCUMENTO = 0 THEN NVL(n.FORMA_PGTO_SEFAZ, '99')"
        " ELSE NVL(n.FORMA_PGTO_SEFAZ, DECODE(es.TIPO, 'AV', '01', 'CH', '02', 'CA', '05', 'CO', '15', '99')) END");
    return {
        QStringLiteral("select %1 TPAG_YA02,").arg(forma),
        QStringLiteral(" CASE WHEN :NT_120 = 1 THEN n.DESC_MEIO_PAGAMENTO_SEFAZ END xPag_YA02a,"),
        QStringLiteral(" CASE WHEN %1 = '90' OR NVL(n.FINALIDADE_EMISSAO, 1) <> 1 THEN '0.00' ELSE %2 END VPAG_YA03,")
            .arg(forma, dec("n.VALOR_TOTAL", "FM999999999999990.00")),
        QStringLiteral(
            " CASE WHEN n.TIPO_DOCUMENTO = 1 AND (n.FORMA_PGTO_SEFAZ IN ('03', '04') OR :ENVIOU_B25C = '1')"),
        QStringLiteral("      THEN '1' END TPINTEGRA_YA04a,"),
        QStringLiteral(
            " CASE WHEN :NT_110 = 1 AND n.TIPO_DOCUMENTO = 1 AND :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END"),
        QStringLiteral("      CNPJ_YA05,"),
        // A bank slip names the agency of the account that collects the note's first title.
        QStringLiteral(" CASE WHEN :NT_2023 = 1 AND %1 = '15' AND LENGTH(%2) > 11 THEN LPAD(%2, 14, '0') END"
                       " CNPJPag_YA03c,")
            .arg(forma, digitos(agencia(QStringLiteral("CNPJ")))),
        QStringLiteral(" CASE WHEN :NT_2023 = 1 AND %1 = '15' THEN %2 END UFPag_YA03d, n.ID_NOTA_FISCAL")
            .arg(forma, agencia(QStringLiteral("UF"))),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  left join KEVRA_VEN.PEDIDO pd on pd.SEQUENCIAL_PEDIDO = n.SEQUENCIAL_PEDIDO"),
        QStringLiteral("  left join KEVRA_FIN.ESPECIE_COBRANCA es on es.ID_ESPECIE_COBRANCA = pd.ID_ESPECIE_COBRANCA"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota_fiscal"),
    };
}

// Closes the query when the block ends, also when a step raised.
struct FecharConsulta {
    TQuery* q;
    ~FecharConsulta() { q->Close(); }
};

// The tag query opened again for one note or item.
void abrir(TQuery* q, const char* parametro, int id) {
    q->Close();
    q->ParamByName(QLatin1String(parametro))->SetAsInteger(id);
    q->Open();
}

void grupos(QStringList& lista, TQuery* q, const char* parametro, int id, const QString& abre, const QString& fecha) {
    abrir(q, parametro, id);
    const FecharConsulta fechar{q};
    for (; !q->Eof(); q->Next()) {
        lista << abre;
        adicionarCamposTX2(lista, q);
        lista << fecha;
    }
}

// "INCLUIRPARTE=<group>", the row's fields, "SALVARPARTE=<group>" for each row of the query.
void partes(QStringList& lista, TQuery* q, const char* parametro, int id, const QString& grupo) {
    grupos(lista, q, parametro, id, QStringLiteral("INCLUIRPARTE=") + grupo, QStringLiteral("SALVARPARTE=") + grupo);
}

// Hand-over key 33 holds the keys already referenced while a note is written; it is cleared
// before and after, also when the note fails.
struct ChavesReferenciadas {
    ChavesReferenciadas() { LimpaClausulaIn(33); }
    ~ChavesReferenciadas() {
        try {
            LimpaClausulaIn(33);
        } catch (...) {
        }
    }
};

}  // namespace

void TMontadorTX2NFe::montarTX2NFeReferencias(QStringList& lista, int idNota) {
    struct Origem {
        const char* codigo;
        bool apenasChave;
    };
    // In this order: the first source to name a key writes it.
    static const Origem origens[] = {{"CE", false}, {"EI", false}, {"DV", false}, {"EN", true}, {"SA", true},
                                     {"EC", false}, {"CF", true},  {"PR", false}, {"DE", true}};
    for (const Origem& o : origens) {
        const bool ecf = qstrcmp(o.codigo, "EC") == 0;
        TQuery* q = ecf ? Q_TagsNFeRefECF : o.apenasChave ? Q_TagsNFeRefChave : Q_TagsNFeRef;
        q->Close();
        q->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(idNota);
        if (!ecf)
            q->ParamByName(QStringLiteral("origem"))->SetAsString(QLatin1String(o.codigo));
        q->Open();
        const FecharConsulta fechar{q};
        for (; !q->Eof(); q->Next()) {
            lista << QStringLiteral("INCLUIRPARTE=Nref");
            adicionarCamposTX2(lista, q);
            lista << QStringLiteral("SALVARPARTE=Nref");
            if (!ecf && !q->FieldByName(QStringLiteral("refNFe_BA02"))->IsNull())
                InsereClausulaIn(33, q->FieldByName(QStringLiteral("refNFe_BA02"))->AsString());
        }
    }
}

namespace {

// A technical note counts as in force once its date is past 1 January 2021 and reached by
// the server's clock.
bool emVigor(TDateTime vigencia) {
    return vigencia > EncodeDate(2021, 1, 1) && vigencia <= DataHoraServidor();
}

struct DadosNota {
    double empresa = 0;
    QString modelo;
    QString letraAmbiente;
    QString textoAmbiente;
    int tipoDocumento = 1;
    QString chave;
    bool enviaHash = false;
    QString csrt;
};

DadosNota dadosNota(int idNota) {
    auto q = NovaConsulta({
        QStringLiteral("select n.CODIGO_EMPRESA, NVL(n.MODELO, '55') MODELO, n.TIPO_DOCUMENTO, n.CHAVE_ACESSO,"),
        QStringLiteral(" NVL(p.IDENTIFICACAO_AMBIENTE, 2) AMBIENTE, NVL(p.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH,"),
        QStringLiteral(" p.CSRT_RESP_TECNICO"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota"),
    });
    q->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(idNota);
    q->Open();
    DadosNota d;
    if (q->IsEmpty())
        return d;
    d.empresa = q->FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat();
    d.modelo = q->FieldByName(QStringLiteral("MODELO"))->AsString();
    d.tipoDocumento = q->FieldByName(QStringLiteral("TIPO_DOCUMENTO"))->AsInteger();
    d.chave = q->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString();
    const bool producao = q->FieldByName(QStringLiteral("AMBIENTE"))->AsInteger() == 1;
    d.textoAmbiente = producao ? QStringLiteral("Produção") : QStringLiteral("Homologação");
    d.letraAmbiente = producao ? QStringLiteral("P") : QStringLiteral("H");
    d.enviaHash = q->FieldByName(QStringLiteral("ENVIA_HASH"))->AsInteger() == 1;
    d.csrt = q->FieldByName(QStringLiteral("CSRT_RESP_TECNICO"))->AsString().trimmed();
    return d;
}

TDateTime vigencia(const DadosNota& d, const char* nota, double versao) {
    return TNotasTecnicasMDFe().dataVigenciaNotaTecnica(QLatin1String(nota), d.modelo, d.letraAmbiente, versao,
                                                        d.empresa);
}

QString textoCategoria(int idNota, const char* coluna) {
    auto q = NovaConsulta({QStringLiteral("select c.%1 from KEVRA_NFE.NOTA_FISCAL n").arg(QLatin1String(coluna)),
                           QStringLiteral("  join KEVRA_VEN.CATEGORIA_PEDIDO c on c.SEQUENCIAL_CATEGORIA_PEDIDO = "
                                          "n.CATEGORIA"),
                           QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota")});
    q->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(idNota);
    q->Open();
    return q->IsEmpty() ? QString() : q->Fields().at(0)->AsString().trimmed();
}

void semValorNulo(TQuery* q, const char* nome, const QString& texto) {
    if (texto.isEmpty())
        q->ParamByName(QLatin1String(nome))->SetValue(QVariant());
    else
        q->ParamByName(QLatin1String(nome))->SetAsString(texto);
}

}  // namespace

TMontadorTX2NFe::TMontadorTX2NFe() {
    const auto consulta = [this](TQuery*& q, const QStringList& sql) {
        consultas_.push_back(NovaConsulta(sql));
        q = consultas_.back().get();
    };
    consulta(Q_TagsNFe, sqlTagsNFe());
    consulta(Q_TagsNFeFatura, sqlTagsNFeFatura());
    consulta(Q_TagsNFeDuplicatas, sqlTagsNFeDuplicatas());
    consulta(Q_TagsNFeAutorizaXML, sqlTagsNFeAutorizaXML());
    consulta(Q_TagsNFeItem, sqlTagsNFeItem());
    consulta(Q_TagsNFeItemDI, sqlTagsNFeItemDI());
    consulta(Q_TagsNFeItemDIAdicoes, sqlTagsNFeItemDIAdicoes());
    consulta(Q_TagsNFeItemCredPresumido, sqlTagsNFeItemCredPresumido());
    consulta(Q_DetExportIndireta, sqlDetExportIndireta());
    consulta(Q_TagsNFeItemIndicadorOrigemCombustivel, sqlTagsNFeItemIndicadorOrigemCombustivel());
    consulta(Q_TagsNFeRef, sqlTagsNFeRef(false));
    consulta(Q_TagsNFeRefChave, sqlTagsNFeRef(true));
    consulta(Q_TagsNFeRefECF, sqlTagsNFeRefECF());
    consulta(Q_TagsNFePagamentoCartao, sqlTagsNFePagamentoCartao());
    consulta(Q_TagsNFeParte, sqlParteNFe());
}

TMontadorTX2NFe::~TMontadorTX2NFe() = default;

QString TMontadorTX2NFe::buscarCNPJIntermediadorNota(int idNota) {
    return textoCategoria(idNota, "CNPJ_INTERMEDIADOR");
}

QString TMontadorTX2NFe::buscarPerfilNota(int idNota) {
    return textoCategoria(idNota, "IDENTIFICACAO_PERFIL");
}

void TMontadorTX2NFe::montarTX2NFeExportacao(QStringList& TX2, int id_item_nota) {
    auto drawback =
        NovaConsulta({QStringLiteral("select NUMERO_DRAWBACK from KEVRA_NFE.ITEM_NOTA where "
                                     "ID_ITEM_NOTA = :id_item_nota")});
    drawback->ParamByName(QStringLiteral("id_item_nota"))->SetAsInteger(id_item_nota);
    drawback->Open();
    const QString numero = drawback->IsEmpty()
                               ? QString()
                               : drawback->FieldByName(QStringLiteral("NUMERO_DRAWBACK"))->AsString().trimmed();

    TQuery* registros = Q_DetExportIndireta;
    abrir(registros, "id_item_nota", id_item_nota);
    const FecharConsulta fechar{registros};
    if (registros->IsEmpty()) {
        if (!numero.isEmpty())
            TX2 << QStringLiteral("INCLUIRPARTE=detExport") << QStringLiteral("nDraw_I51=") + numero
                << QStringLiteral("SALVARPARTE=detExport");
        return;
    }
    for (; !registros->Eof(); registros->Next()) {
        TX2 << QStringLiteral("INCLUIRPARTE=detExport");
        if (!numero.isEmpty())
            TX2 << QStringLiteral("nDraw_I51=") + numero;
        TX2 << QStringLiteral("INCLUIRPARTE=ExportInd");
        adicionarCamposTX2(TX2, registros);
        TX2 << QStringLiteral("SALVARPARTE=ExportInd") << QStringLiteral("SALVARPARTE=detExport");
    }
}

void TMontadorTX2NFe::montarTX2NFeOrigemCombustivel(QStringList& TX2, int id_item_nota) {
    partes(TX2, Q_TagsNFeItemIndicadorOrigemCombustivel, "id_item_nota", id_item_nota, QStringLiteral("LA18"));
}

void TMontadorTX2NFe::montarTX2NFePagamento(QStringList& TX2, int id_nota_fiscal) {
    // The intermediary flag follows the header's indicator line.
    QString flag = QStringLiteral("0");
    int linhaIntermediador = -1;
    for (int i = 0; i < TX2.size(); ++i) {
        const int igual = TX2[i].indexOf(QLatin1Char('='));
        if (igual > 0 && TX2[i].left(igual).compare(QLatin1String("indIntermed_B25c"), Qt::CaseInsensitive) == 0) {
            linhaIntermediador = i;
            const QString valor = TX2[i].mid(igual + 1).trimmed();
            if (!valor.isEmpty()) {
                bool ok = false;
                const int v = valor.toInt(&ok);
                if (!ok)
                    throw EConvertError(rtl::messageText(rtl::Message::InvalidInteger).arg(valor));
                flag = v == 1 ? QStringLiteral("1") : QStringLiteral("0");
            }
            break;
        }
    }
    const DadosNota d = dadosNota(id_nota_fiscal);
    const TDateTime inicio = vigencia(d, "2020.006", 1);
    const bool nt110 = emVigor(vigencia(d, "2020.006", 1.10));
    const bool nt120 = emVigor(vigencia(d, "2020.006", 1.20));
    const bool nt2023 = emVigor(vigencia(d, "2023.004", 1.11));
    const QString cnpjIntermediador = buscarCNPJIntermediadorNota(id_nota_fiscal);
    const QString perfil = buscarPerfilNota(id_nota_fiscal);

    // Payment codes 16 to 19 before their date: the note goes back to typing and nothing is sent.
    const auto confereCodigo = [&](TQuery* q) {
        if (q->IsEmpty())
            return;
        const int codigo = q->FieldByName(QStringLiteral("TPAG_YA02"))->AsString().toInt();
        if (codigo < 16 || codigo > 19 || DataHoraServidor() >= inicio)
            return;
        auto digitacao = NovaConsulta(
            {QStringLiteral("update KEVRA_NFE.NOTA_FISCAL set SITUACAO = 'D' where ID_NOTA_FISCAL = :id_nota_fiscal")});
        digitacao->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsInteger(id_nota_fiscal);
        digitacao->ExecSQL();
        const QString hora = FormatDateTime(QStringLiteral("hh:nn:ss"), inicio);
        throw Exception(QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão "
                                       "válidos a partir do dia ") +
                        FormatDateTime(QStringLiteral("dd/mm/yyyy"), inicio) +
                        (hora == QLatin1String("00:00:00") ? QString() : QStringLiteral(" ") + hora) +
                        QStringLiteral(" para o ambiente de ") + d.textoAmbiente + QStringLiteral("."));
    };
    const auto abre = [&](TQuery* q) {
        q->Close();
        q->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsInteger(id_nota_fiscal);
        q->ParamByName(QStringLiteral("ENVIOU_B25C"))->SetAsString(flag);
        semValorNulo(q, "CNPJ_INTERMED", cnpjIntermediador);
        q->ParamByName(QStringLiteral("NT_110"))->SetAsInteger(nt110 ? 1 : 0);
        q->ParamByName(QStringLiteral("NT_120"))->SetAsInteger(nt120 ? 1 : 0);
        if (q->Params().FindParam(QStringLiteral("NT_2023")))
            q->ParamByName(QStringLiteral("NT_2023"))->SetAsInteger(nt2023 ? 1 : 0);
        q->Open();
    };
    const auto intermediador = [&] {
        if (flag != QLatin1String("1") || d.tipoDocumento != 1 || cnpjIntermediador.isEmpty())
            return;
        TX2 << QStringLiteral("INCLUIRPARTE=YB") << QStringLiteral("CNPJ_YB02=") + cnpjIntermediador;
        if (!perfil.isEmpty())
            TX2 << QStringLiteral("idCadIntTran_YB03=") + perfil;
        TX2 << QStringLiteral("SALVARPARTE=YB");
    };
    const auto pagamentos = [&](TQuery* q) {
        for (q->First(); !q->Eof(); q->Next()) {
            TX2 << QStringLiteral("INCLUIRPARTE=YA");
            adicionarCamposTX2(TX2, q);
            TX2 << QStringLiteral("SALVARPARTE=YA");
        }
    };

    TQuery* cartao = Q_TagsNFePagamentoCartao;
    abre(cartao);
    const FecharConsulta fecharCartao{cartao};
    if (!cartao->IsEmpty()) {
        confereCodigo(cartao);
        pagamentos(cartao);
        if (DataHoraServidor() >= inicio)
            intermediador();
        return;
    }
    // Before the intermediary's technical note the header does not declare one.
    if (!emVigor(inicio) && linhaIntermediador > 0) {
        TX2.removeAt(linhaIntermediador);
        flag = QStringLiteral("0");
    }
    TQuery* outro = Q_TagsNFeParte;
    abre(outro);
    const FecharConsulta fecharOutro{outro};
    confereCodigo(outro);
    pagamentos(outro);
    intermediador();
}

void TMontadorTX2NFe::montarTX2NFe(TNFe& nota) {
    nota.NFe = QStringList{QStringLiteral("INCLUIR")};
    // The technical responsible's hash: the CSRT itself is a secret of the company's settings
    // and only its digest, over the note's own key, leaves the program.
    const DadosNota dados = dadosNota(nota.id_nota);
    QString hash;
    if (dados.enviaHash && emVigor(vigencia(dados, "2020.005", 1.20)) && dados.chave.size() == 44) {
        if (dados.csrt.isEmpty())
            throw Exception(
                QStringLiteral("Atenção! O código CSRT do responsável técnico não está informado nos "
                               "parâmetros da empresa!"));
        hash = TMontadorTX2MDFe::hashCSRT(dados.csrt, dados.chave);
    }
    TQuery* tags = Q_TagsNFe;
    tags->Close();
    tags->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(nota.id_nota);
    semValorNulo(tags, "hashCSRT", hash);
    tags->Open();
    const FecharConsulta fecharTags{tags};
    nota.chave_acesso = tags->FieldByName(QStringLiteral("ID_A03"))->AsString().mid(3, 44);
    if (nota.chave_acesso.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    const ChavesReferenciadas chaves;
    for (; !tags->Eof(); tags->Next()) {
        adicionarCamposTX2(nota.NFe, tags);
        // Without an invoice no instalment is written.
        TQuery* fatura = Q_TagsNFeFatura;
        abrir(fatura, "id_nota", nota.id_nota);
        const FecharConsulta fecharFatura{fatura};
        if (!fatura->Eof()) {
            nota.NFe << QStringLiteral("INCLUIRCOBRANCA");
            adicionarCamposTX2(nota.NFe, fatura);
            nota.NFe << QStringLiteral("SALVARCOBRANCA");
            grupos(nota.NFe, Q_TagsNFeDuplicatas, "id_nota", nota.id_nota, QStringLiteral("INCLUIRCOBRANCA"),
                   QStringLiteral("SALVARCOBRANCA"));
        }
        partes(nota.NFe, Q_TagsNFeAutorizaXML, "id_nota", nota.id_nota, QStringLiteral("AUTXML"));
    }

    const bool creditoPresumido = TSeguimentosNFe::enviaGrupoCreditoPresumido(dados.empresa) == 1;
    TQuery* itens = Q_TagsNFeItem;
    abrir(itens, "id_nota_fiscal", nota.id_nota);
    const FecharConsulta fecharItens{itens};
    for (; !itens->Eof(); itens->Next()) {
        const int item = itens->FieldByName(QStringLiteral("ID_ITEM_NOTA"))->AsInteger();
        nota.NFe << QStringLiteral("INCLUIRITEM");
        adicionarCamposTX2(nota.NFe, itens);
        // The import declaration with its additions.
        TQuery* di = Q_TagsNFeItemDI;
        abrir(di, "id_item_nota", item);
        const FecharConsulta fecharDI{di};
        if (!di->IsEmpty()) {
            nota.NFe << QStringLiteral("INCLUIRPARTE=DI");
            adicionarCamposTX2(nota.NFe, di);
            partes(nota.NFe, Q_TagsNFeItemDIAdicoes, "id_item_nota", item, QStringLiteral("ADI"));
            nota.NFe << QStringLiteral("SALVARPARTE=DI");
        }
        if (creditoPresumido)
            partes(nota.NFe, Q_TagsNFeItemCredPresumido, "id_item_nota", item, QStringLiteral("I05G"));
        montarTX2NFeExportacao(nota.NFe, item);
        montarTX2NFeOrigemCombustivel(nota.NFe, item);
        nota.NFe << QStringLiteral("SALVARITEM");
    }
    itens->Close();

    montarTX2NFeReferencias(nota.NFe, nota.id_nota);
    montarTX2NFePagamento(nota.NFe, nota.id_nota);
    nota.NFe << QStringLiteral("SALVAR");

    auto grava = NovaConsulta(
        {QStringLiteral("update KEVRA_NFE.NOTA_FISCAL set ARQUIVO_TX2 = :tx2 where ID_NOTA_FISCAL = :id_nota")});
    grava->ParamByName(QStringLiteral("tx2"))->SetAsString(textoTX2(nota.NFe));
    grava->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(nota.id_nota);
    grava->ExecSQL();
}
