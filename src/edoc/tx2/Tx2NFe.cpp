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

// Digits only of a CNPJ, CPF or registration as typed ("11.222.333/0001-81").
QString digitos(const QString& expr) {
    return QStringLiteral("REPLACE(REPLACE(REPLACE(REPLACE(%1, '.', ''), '/', ''), '-', ''), ' ', '')").arg(expr);
}

// A plate as the layout wants it: without "-", blanks or dots.
QString placa(const QString& expr) {
    return QStringLiteral("UPPER(REPLACE(REPLACE(REPLACE(%1, '-', ''), ' ', ''), '.', ''))").arg(expr);
}

QStringList sqlTagsNFe() {
    // The emission is the workstation's clock, written with that clock's offset.
    const QString dataHora = QStringLiteral(
        "TO_CHAR(n.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(n.DATA_EMISSAO, 'HH24:MI:SS') || SESSIONTIMEZONE");
    const QString saida = QStringLiteral(
        "TO_CHAR(n.DATA_SAIDA_ENTRADA, 'YYYY-MM-DD') || 'T' || TO_CHAR(n.DATA_SAIDA_ENTRADA, 'HH24:MI:SS') || "
        "SESSIONTIMEZONE");
    const QString exporta = QStringLiteral(
        "CASE WHEN n.TIPO_DOCUMENTO = 1 AND n.UF_EMBARQUE IS NOT NULL AND n.LOCAL_EMBARQUE IS NOT NULL AND EXISTS "
        "(select 1 from KEVRA_NFE.ITEM_NOTA x where x.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL and x.CFOP LIKE '7%') THEN");
    // ICMS base and value are declared zero for a simplified-regime emitter without CST 900,
    // with a deferral (CST 51) or a single-phase item.
    const QString icmsZero = QStringLiteral(
        "CASE WHEN NVL(n.VALOR_BASE_ICMS, 0) = 0 OR (NVL(e.REGIME_TRIBUTARIO, 3) = 1 AND :existeCST900 = 0)"
        " OR :existeCST51 = 1 OR :existeCSTMonofasica = 1 THEN '0' ELSE %1 END");
    const QString transp = QStringLiteral("CASE WHEN :NAO_ENVIA_TRANSP = 0 THEN %1 END");
    const QString td = digitos(QStringLiteral("te.CPF_CNPJ"));
    const QString reforma = QStringLiteral("CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 THEN %1 END");
    const QString estrangeiro = QStringLiteral("NVL(d.TIPO_ENTIDADE, 'J') = 'E'");
    const QString compraGoverno =
        QStringLiteral("CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND NVL(c.TPENTEGOV, 0) > 0 THEN %1 END");
    // The recipient client's indicator; a recipient without a client row is a contributor when
    // it has a state registration.
    const QString indicadorIE = QStringLiteral(
                                    "NVL(c.INDICADOR_IE_DESTINATARIO, CASE WHEN %1 OR d.INSCRICAO_ESTADUAL IS NULL OR "
                                    "UPPER(d.INSCRICAO_ESTADUAL) = 'ISENTO' THEN 9 ELSE 1 END)")
                                    .arg(estrangeiro);
    return {
        QStringLiteral("select '4.00' versao_A02, 'NFe' || n.CHAVE_ACESSO ID_A03, uf.CODIGO_IBGE cUF_B02,"),
        QStringLiteral(
            " LPAD(NVL(n.SENHA_CHAVE_ACESSO, n.ID_NOTA_FISCAL), 8, '0') cNF_B03, n.NATUREZA_OPERACAO natOp_B04,"),
        QStringLiteral(" NVL(n.MODELO, '55') mod_B06, n.SERIE serie_B07, n.NUMERO_DOCUMENTO nNF_B08,"),
        QStringLiteral(" %1 dhEmi_B09, CASE WHEN n.DATA_SAIDA_ENTRADA IS NOT NULL THEN %2 END dhSaiEnt_B10,")
            .arg(dataHora, saida),
        QStringLiteral(" n.TIPO_DOCUMENTO tpNF_B11, CASE WHEN %1 OR n.UF_DEST = 'EX' THEN 3"
                       " WHEN n.UF_DEST = e.UF THEN 1 ELSE 2 END idDest_B11a,")
            .arg(estrangeiro),
        QStringLiteral(" n.CODIGO_MUNICIPIO_EMIT cMunFG_B12, 1 tpImp_B21,"),
        QStringLiteral(" n.FORMA_EMISSAO tpEmis_B22, SUBSTR(n.CHAVE_ACESSO, 44, 1) cDV_B23,"),
        QStringLiteral(" NVL(p.IDENTIFICACAO_AMBIENTE, 2) tpAmb_B24, NVL(n.FINALIDADE_EMISSAO, 1) finNFe_B25,"),
        QStringLiteral(" n.IND_CONSUMIDOR_FINAL indFinal_B25a,"),
        // A government purchase, while the reform is in force, for a client that is a public entity.
        QStringLiteral(" %1 tpEnteGov_B32, %2 pRedutor_B33, %3 tpOperGov_B34,")
            .arg(compraGoverno.arg(QStringLiteral("c.TPENTEGOV")),
                 compraGoverno.arg(dec("n.PERCENTUAL_REDUTOR_GOV", "FM990.0000")),
                 compraGoverno.arg(QStringLiteral("n.TIPO_OPERACAO_GOV"))),
        QStringLiteral(" n.IND_PRESENCA indPres_B25b,"),
        QStringLiteral(" n.INDICADOR_INTERMEDIADOR indIntermed_b25c, 0 procEmi_B26, 'KEVRA 1.0' verProc_B27,"),
        QStringLiteral(" DECODE(n.FORMA_EMISSAO, 1, NULL, %1) dhCont_B28,").arg(dataHora),
        QStringLiteral(" DECODE(n.FORMA_EMISSAO, 1, NULL, n.MOTIVO_CONTINGENCIA) xJust_B29,"),
        QStringLiteral(" e.CGC CNPJ_C02, e.RAZAO_SOCIAL xNome_C03, e.NOME_FANTASIA xFant_C04, ee.ENDERECO xLgr_C06,"),
        QStringLiteral(" ee.ENDERECO_NUMERO nro_C07, ee.BAIRRO xBairro_C09, n.CODIGO_MUNICIPIO_EMIT cMun_C10,"),
        QStringLiteral(" ee.MUNICIPIO xMun_C11, e.UF UF_C12, ee.CEP CEP_C13, 1058 cPais_C14, 'BRASIL' xPais_C15,"),
        QStringLiteral(" ee.FONE fone_C16, e.INSCRICAO_ESTADUAL IE_C17, e.REGIME_TRIBUTARIO CRT_C21,"),
        QStringLiteral(" CASE WHEN NOT %1 AND LENGTH(n.CNPJ_CPF_DEST) = 14 THEN n.CNPJ_CPF_DEST END CNPJ_E02,")
            .arg(estrangeiro),
        QStringLiteral(" CASE WHEN NOT %1 AND LENGTH(n.CNPJ_CPF_DEST) = 11 THEN n.CNPJ_CPF_DEST END CPF_E03,")
            .arg(estrangeiro),
        QStringLiteral(" CASE WHEN %1 THEN NVL(d.CPF_CNPJ, ' ') END idEstrangeiro_E03a, n.NOME_DEST xNome_E04,")
            .arg(estrangeiro),
        QStringLiteral(" %1 indIEDest_E16a, d.ENDERECO xLgr_E06, d.ENDERECO_NUMERO nro_E07,").arg(indicadorIE),
        QStringLiteral(" d.COMPLEMENTO xCpl_E08, d.BAIRRO xBairro_E09,"),
        QStringLiteral(" CASE WHEN %1 THEN 9999999 ELSE n.CODIGO_MUNICIPIO_DEST END cMun_E10,").arg(estrangeiro),
        QStringLiteral(" CASE WHEN %1 THEN 'EXTERIOR' ELSE n.MUNICIPIO_DEST END xMun_E11,").arg(estrangeiro),
        QStringLiteral(" CASE WHEN %1 THEN 'EX' ELSE n.UF_DEST END UF_E12, CASE WHEN NOT %1 THEN d.CEP END CEP_E13,")
            .arg(estrangeiro),
        QStringLiteral(" NVL(pa.CODIGO_PAIS, 1058) cPais_E14, NVL(pa.DESCRICAO, 'BRASIL') xPais_E15,"),
        QStringLiteral(" CASE WHEN %1 = 1 THEN %2 END IE_E17, c.INSCRICAO_SUFRAMA ISUF_E18,")
            .arg(indicadorIE, digitos(QStringLiteral("NVL(c.INSCRICAO_ESTADUAL, d.INSCRICAO_ESTADUAL)"))),
        QStringLiteral(" d.EMAIL email_E19,"),
        QStringLiteral(" %1 vBC_W03, %2 vICMS_W04,")
            .arg(icmsZero.arg(dec("n.VALOR_BASE_ICMS")), icmsZero.arg(dec("n.VALOR_ICMS"))),
        QStringLiteral(" %1 vBCST_W05, %2 vST_W06,")
            .arg(dec("NVL(n.VALOR_BASE_ICMS_ST, 0)"), dec("NVL(n.VALOR_ICMS_ST, 0)")),
        QStringLiteral(" %1 vProd_W07, %2 vFrete_W08, %3 vSeg_W09, %4 vDesc_W10,")
            .arg(dec("NVL(n.VALOR_PRODUTOS, 0)"), dec("NVL(n.VALOR_FRETE, 0)"), dec("NVL(n.VALOR_SEGURO, 0)"),
                 dec("NVL(n.VALOR_DESCONTO, 0)")),
        QStringLiteral(" %1 vIPI_W12, %2 vPIS_W13, %3 vCOFINS_W14, %4 vOutro_W15, %5 vNF_W16,")
            .arg(dec("NVL(n.VALOR_IPI, 0)"), dec("NVL(n.VALOR_PIS, 0)"), dec("NVL(n.VALOR_COFINS, 0)"),
                 dec("NVL(n.VALOR_OUTRAS_DESPESAS, 0)"), dec("n.VALOR_TOTAL")),
        QStringLiteral(" CASE WHEN n.VALOR_TOTAL_TRIBUTOS IS NOT NULL THEN %1 END vTotTrib_W16a,")
            .arg(dec("n.VALOR_TOTAL_TRIBUTOS")),
        // The consumption-tax reform's totals, while it is in force and where the note has them.
        QStringLiteral(" %1 vBCIBSCBS_W35, %2 vIBSUF_W41, %3 vIBSMun_W46,")
            .arg(reforma.arg(dec("n.VALOR_BC_IBS_CBS")), reforma.arg(dec("n.VALOR_IBS_UF")),
                 reforma.arg(dec("n.VALOR_IBS_MUN"))),
        QStringLiteral(" %1 vIBS_W47, %2 vCBS_W56, %3 vNFTot_W60,")
            .arg(reforma.arg(dec("n.VALOR_IBS")), reforma.arg(dec("n.VALOR_CBS")),
                 reforma.arg(dec("n.VALOR_TOTAL_NF_REFORMA"))),
        // Transport: the freight mode, the carrier of the note's exit and the plates of its load
        // (the trailer's from the master load), unless the sales parameters leave it out.
        QStringLiteral(" n.MODALIDADE_FRETE modFrete_X02,"),
        QStringLiteral(" %1 CNPJ_X04,")
            .arg(transp.arg(QStringLiteral("CASE WHEN LENGTH(%1) = 14 THEN %1 END").arg(td))),
        QStringLiteral(" %1 CPF_X05,").arg(transp.arg(QStringLiteral("CASE WHEN LENGTH(%1) = 11 THEN %1 END").arg(td))),
        QStringLiteral(" %1 xNome_X06, %2 IE_X07,")
            .arg(transp.arg(QStringLiteral("te.NOME")),
                 transp.arg(QStringLiteral("CASE WHEN te.INSCRICAO_ESTADUAL IS NOT NULL THEN %1 END")
                                .arg(digitos(QStringLiteral("te.INSCRICAO_ESTADUAL"))))),
        QStringLiteral(" %1 xEnder_X08, %2 xMun_X09, %3 UF_X10,")
            .arg(transp.arg(QStringLiteral("CASE WHEN te.ENDERECO IS NOT NULL THEN SUBSTR(te.ENDERECO || "
                                           "NVL2(te.ENDERECO_NUMERO, ', ' || te.ENDERECO_NUMERO, ''), 1, 60) END")),
                 transp.arg(QStringLiteral("te.MUNICIPIO")), transp.arg(QStringLiteral("te.UF"))),
        QStringLiteral(" %1 placa_X19, %2 UF_X20, %3 RNTC_X21,")
            .arg(transp.arg(placa(QStringLiteral("r.PLACA_VEICULO"))),
                 transp.arg(QStringLiteral("CASE WHEN r.PLACA_VEICULO IS NOT NULL THEN "
                                           "KEVRA_FRO.PKG_EQUIPAMENTO.UF_PLACA(%1) END")
                                .arg(placa(QStringLiteral("r.PLACA_VEICULO")))),
                 transp.arg(QStringLiteral("CASE WHEN r.PLACA_VEICULO IS NOT NULL THEN tr.RNTRC END"))),
        QStringLiteral(" %1 placa_X23, %2 UF_X24,")
            .arg(transp.arg(placa(QStringLiteral("rm.PLACA_VEICULO"))),
                 transp.arg(QStringLiteral("CASE WHEN rm.PLACA_VEICULO IS NOT NULL THEN "
                                           "KEVRA_FRO.PKG_EQUIPAMENTO.UF_PLACA(%1) END")
                                .arg(placa(QStringLiteral("rm.PLACA_VEICULO"))))),
        QStringLiteral(" n.QUANTIDADE_VOLUMES qVol_X27, n.ESPECIE_VOLUMES esp_X28, n.MARCA_VOLUMES marca_X29,"),
        QStringLiteral(" CASE WHEN n.PESO_LIQUIDO IS NOT NULL THEN %1 END pesoL_X31, %2 pesoB_X32,")
            .arg(dec("n.PESO_LIQUIDO", "FM999999999990.000"), dec("n.PESO_BRUTO", "FM999999999990.000")),
        QStringLiteral(" r.NUMERO_LACRE nLacre_X34, n.INFORMACOES_FISCO infAdFisco_Z02,"),
        QStringLiteral(" n.INFORMACOES_COMPLEMENTARES infCpl_Z03,"),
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
        // The printer of the person's e-document preference.
        QStringLiteral(" :impressora_edoc impressora,"),
        QStringLiteral(" n.ID_NOTA_FISCAL"),
        // The note with the sums of its items.
        QStringLiteral("  from (select x.*,"),
        QStringLiteral(
            "   (select SUM(i.BASE_ICMS) from KEVRA_NFE.ITEM_NOTA i where i.ID_NOTA_FISCAL = x.ID_NOTA_FISCAL) "
            "VALOR_BASE_ICMS,"),
        QStringLiteral(
            "   (select SUM(i.VALOR_ICMS) from KEVRA_NFE.ITEM_NOTA i where i.ID_NOTA_FISCAL = x.ID_NOTA_FISCAL) "
            "VALOR_ICMS,"),
        QStringLiteral(
            "   (select SUM(i.VALOR_TOTAL) from KEVRA_NFE.ITEM_NOTA i where i.ID_NOTA_FISCAL = x.ID_NOTA_FISCAL) "
            "VALOR_PRODUTOS,"),
        QStringLiteral(
            "   (select SUM(i.VALOR_PIS) from KEVRA_NFE.ITEM_NOTA i where i.ID_NOTA_FISCAL = x.ID_NOTA_FISCAL) "
            "VALOR_PIS,"),
        QStringLiteral("   (select SUM(i.VALOR_COFINS) from KEVRA_NFE.ITEM_NOTA i where i.ID_NOTA_FISCAL = "
                       "x.ID_NOTA_FISCAL) VALOR_COFINS"),
        QStringLiteral("   from KEVRA_NFE.NOTA_FISCAL x where x.ID_NOTA_FISCAL = :id_nota) n"),
        QStringLiteral("  join KEVRA_FIS.EMPRESA e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_MAT.ESTADO uf on uf.UF = e.UF"),
        QStringLiteral("  left join KEVRA_VEN.ENTIDADE ee on ee.ID_ENTIDADE = e.ID_ENTIDADE"),
        QStringLiteral("  left join KEVRA_VEN.ENTIDADE d on d.ID_ENTIDADE = n.ID_ENTIDADE_DEST"),
        QStringLiteral("  left join KEVRA_FIS.PAIS pa on pa.ID_PAIS = d.ID_PAIS"),
        QStringLiteral("  left join KEVRA_FIN.CLIENTE c on c.CODIGO_CLIENTE = n.CODIGO_CLIENTE"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral(
            "  left join KEVRA_MAT.NOTA_SAIDA s on s.SEQUENCIAL_NOTA_SAIDA = (select MIN(s2.SEQUENCIAL_NOTA_SAIDA)"),
        QStringLiteral("       from KEVRA_MAT.NOTA_SAIDA s2 where s2.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL)"),
        QStringLiteral(
            "  left join KEVRA_VEN.TRANSPORTADORA tr on tr.SEQUENCIAL_TRANSPORTADORA = s.SEQUENCIAL_TRANSPORTADORA"),
        QStringLiteral("  left join KEVRA_VEN.ENTIDADE te on te.ID_ENTIDADE = tr.ID_ENTIDADE"),
        QStringLiteral("  left join KEVRA_VEN.ROMANEIO r on r.SEQUENCIAL_ROMANEIO = s.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("  left join KEVRA_VEN.ROMANEIO rm on rm.SEQUENCIAL_ROMANEIO = r.SEQUENCIAL_ROMANEIO_MESTRE"),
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
    const QString reformaItem = QStringLiteral(
        "CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND i.CST_IBS_CBS IS NOT NULL AND %1 IS NOT NULL THEN %1 END");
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
        // The consumption-tax reform's IBS/CBS of an item with its situation code, while in force.
        QStringLiteral(" %1 CST_UB13, %2 cClassTrib_UB14, %3 vBC_UB16,")
            .arg(reformaItem.arg(QStringLiteral("i.CST_IBS_CBS")), reformaItem.arg(QStringLiteral("i.CCLASS_TRIB")),
                 reformaItem.arg(dec("i.BASE_IBS_CBS"))),
        QStringLiteral(" %1 pIBSUF_UB18, %2 vIBSUF_UB35, %3 pIBSMun_UB37,")
            .arg(reformaItem.arg(dec("i.ALIQUOTA_IBS_UF", "FM990.0000")), reformaItem.arg(dec("i.VALOR_IBS_UF")),
                 reformaItem.arg(dec("i.ALIQUOTA_IBS_MUN", "FM990.0000"))),
        QStringLiteral(" %1 vIBSMun_UB54, %2 vIBS_UB54a, %3 pCBS_UB56, %4 vCBS_UB67,")
            .arg(reformaItem.arg(dec("i.VALOR_IBS_MUN")), reformaItem.arg(dec("i.VALOR_IBS")),
                 reformaItem.arg(dec("i.ALIQUOTA_CBS", "FM990.0000")), reformaItem.arg(dec("i.VALOR_CBS"))),
        QStringLiteral(" i.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral(" where i.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral(" order by i.NUMERO_ITEM"),
    };
}

QStringList sqlTagsNFeAutorizaXML() {
    const QString d = digitos(QStringLiteral("a.CNPJ_CPF"));
    return {
        // Fourteen digits are a CNPJ; any shorter document is a CPF.
        QStringLiteral("select CASE WHEN LENGTH(%1) = 14 THEN %1 END CNPJ_GA02,").arg(d),
        QStringLiteral(" CASE WHEN LENGTH(%1) < 11 THEN LPAD(%1, 11, '0') WHEN LENGTH(%1) < 14 THEN %1 END CPF_GA03,")
            .arg(d),
        QStringLiteral(" a.ID_NOTA_FISCAL"),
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

// The export records of an item of an outgoing note whose order category is an export ("EXP"),
// for a company whose layout is not version 2: the item's own records, then the containers of
// the order's indirect export, among which the item's quantity is shared (four decimals, the
// remainder on the first container).
QStringList sqlDetExportIndireta() {
    const QString exportacao = QStringLiteral(
        "  join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"
        "  join KEVRA_VEN.CATEGORIA_PEDIDO cp on cp.SEQUENCIAL_CATEGORIA_PEDIDO = n.CATEGORIA"
        "  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"
        " where i.ID_ITEM_NOTA = :id_item_nota and n.TIPO_DOCUMENTO = 1 and cp.SUB_OPERACAO = 'EXP'"
        "   and SUBSTR(NVL(p.VERSAO_XML, '4'), 1, 1) <> '2'");
    const QString conteineres = QStringLiteral(
        "(select count(*) from KEVRA_VEN.CONTAINER_EXPORT_INDIRETA c2 where c2.SEQUENCIAL_PEDIDO = "
        "c.SEQUENCIAL_PEDIDO)");
    const QString parte = QStringLiteral("TRUNC(i.QUANTIDADE / %1, 4)").arg(conteineres);
    const QString primeiro = QStringLiteral(
        "(select MIN(c3.ID_CONTAINER_EXPORT_INDIRETA) from KEVRA_VEN.CONTAINER_EXPORT_INDIRETA c3 "
        "where c3.SEQUENCIAL_PEDIDO = c.SEQUENCIAL_PEDIDO)");
    const QString quantidade = QStringLiteral(
                                   "%1 + CASE WHEN c.ID_CONTAINER_EXPORT_INDIRETA = %2 THEN i.QUANTIDADE - "
                                   "%1 * %3 ELSE 0 END")
                                   .arg(parte, primeiro, conteineres);
    return {
        QStringLiteral("select nRE_I53, chNFe_I54, %1 qExport_I55, ID_REGISTRO from (")
            .arg(dec("QUANTIDADE_EXPORTADA", "FM99999999990.0000")),
        QStringLiteral(
            "select LPAD(SUBSTR(x.NUMERO_REGISTRO, 1, 12), 12, '0') nRE_I53, x.CHAVE_ACESSO_ENTRADA chNFe_I54,"),
        QStringLiteral(" x.QUANTIDADE QUANTIDADE_EXPORTADA, 1 ORIGEM, x.ID_ITEM_NOTA_EXPORTACAO ID_REGISTRO"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA_EXPORTACAO x"),
        QStringLiteral("  join KEVRA_NFE.ITEM_NOTA i on i.ID_ITEM_NOTA = x.ID_ITEM_NOTA"),
        exportacao,
        QStringLiteral("union all"),
        QStringLiteral("select LPAD(SUBSTR(c.NUMERO_REGISTRO_EXPORTACAO, 1, 12), 12, '0'), c.CHAVE_ACESSO_NFE,"),
        QStringLiteral(" %1, 2, c.ID_CONTAINER_EXPORT_INDIRETA").arg(quantidade),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL nc on nc.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral("  join KEVRA_VEN.CONTAINER_EXPORT_INDIRETA c on c.SEQUENCIAL_PEDIDO = nc.SEQUENCIAL_PEDIDO"),
        exportacao,
        QStringLiteral(") order by ORIGEM, ID_REGISTRO"),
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

// The livestock transit guide of the cattle purchase behind the note, when the company's cattle
// parameters send it in the XML and do not keep it per slaughter batch.
QStringList sqlNFeTagsGTA() {
    return {
        QStringLiteral("select 1 tpGuia_ZF05, g.UF UFGuia_ZF06, g.SERIE serieGuia_ZF07, g.NUMERO_GTA nGuia_ZF08,"),
        QStringLiteral(" n.ID_NOTA_FISCAL"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  join KEVRA_PEC.PARAMETRO_ORDEM_COMPRA_GADO pg on pg.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  join KEVRA_PEC.GTA g on g.ID_GTA = (select MIN(g2.ID_GTA) from KEVRA_PEC.GTA g2"),
        QStringLiteral("       where g2.ID_ORDEM_COMPRA_GADO = n.ID_ORDEM_COMPRA_GADO)"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :ID_NOTA_FISCAL and NVL(pg.ENVIA_GTA_XML_NFE, 0) = 1"),
        QStringLiteral("   and NVL(pg.GTA_POR_LOTE_ABATE, 0) = 0"),
    };
}

QStringList sqlObsCont() {
    return {
        QStringLiteral("select o.CAMPO xCampo_Z05, o.TEXTO xTexto_Z06, o.ID_NOTA_FISCAL"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL_OBS_CONT o"),
        QStringLiteral(" where o.ID_NOTA_FISCAL = :id_nota"),
        QStringLiteral(" order by o.SEQUENCIA"),
    };
}

// The note a returned item came from and the item's number there.
QStringList sqlTagsNFeItemDfeRef() {
    return {
        QStringLiteral("select o.CHAVE_ACESSO chaveAcesso_VC02,"),
        QStringLiteral(" KEVRA_NFE.PKG_ITEM_NOTA.NITEMNFE(oi.ID_ITEM_NOTA) nitem_VC03, i.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral("  join KEVRA_NFE.ITEM_NOTA oi on oi.ID_ITEM_NOTA = i.ID_ITEM_NOTA_ORIGEM"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL o on o.ID_NOTA_FISCAL = oi.ID_NOTA_FISCAL"),
        QStringLiteral(" where i.ID_ITEM_NOTA = :id_item_nota and o.CHAVE_ACESSO is not null"),
    };
}

QStringList sqlTagsNfeItemRastro() {
    return {
        QStringLiteral("select r.NUMERO_LOTE nLote_I81, %1 qLote_I82,")
            .arg(dec("r.QUANTIDADE_LOTE", "FM99999999990.000")),
        QStringLiteral(" TO_CHAR(r.DATA_FABRICACAO, 'YYYY-MM-DD') dFab_I83,"),
        QStringLiteral(" TO_CHAR(r.DATA_VALIDADE, 'YYYY-MM-DD') dVal_I84, r.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA_RASTRO r"),
        QStringLiteral(" where r.ID_ITEM_NOTA = :id_item_nota"),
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
        QStringLiteral("VISA"),        QStringLiteral("MASTERCARD"),  QStringLiteral("AMEREICAN EXPRESS"),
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
        // The receiver is the company: its document as typed in an installation of country 5860, no
        // receiver for a natural-person company, else its CNPJ in 14 digits.
        QStringLiteral(" CASE WHEN :NT_2023 = 1 THEN CASE WHEN (select MAX(k.CODIGO_PAIS_EMPRESA) from "
                       "KEVRA.CONFIG_KEVRA k) = 5860 THEN %1")
            .arg(empresa),
        QStringLiteral(
            "      WHEN NVL(v.TIPO_PESSOA, 'J') = 'F' THEN NULL ELSE LPAD(%1, 14, '0') END END CNPJReceb_YA07a,")
            .arg(empresa),
        QStringLiteral(" '0.00' VTROCO_YA09, n.ID_NOTA_FISCAL"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  join KEVRA_FIS.EMPRESA e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  join KEVRA_VEN.PEDIDO pd on pd.SEQUENCIAL_PEDIDO = n.SEQUENCIAL_PEDIDO"),
        QStringLiteral("  join KEVRA_FIN.ESPECIE_COBRANCA es on es.ID_ESPECIE_COBRANCA = pd.ID_ESPECIE_COBRANCA"),
        QStringLiteral("  left join KEVRA_VEN.PARAMETROS v on v.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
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
    TDateTime emissao;
    bool enviaHash = false;
    QString csrt;
    bool emitentePessoaFisica = false;
    int naoEnviaTransp = 0;
};

DadosNota dadosNota(int idNota, const QString& legendaAmbiente) {
    auto q = NovaConsulta({
        QStringLiteral("select n.CODIGO_EMPRESA, NVL(n.MODELO, '55') MODELO, n.TIPO_DOCUMENTO, n.CHAVE_ACESSO,"),
        QStringLiteral(" n.DATA_EMISSAO, NVL(p.IDENTIFICACAO_AMBIENTE, 2) AMBIENTE,"),
        QStringLiteral(" NVL(p.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH, p.CSRT_RESP_TECNICO,"),
        QStringLiteral(" v.TIPO_PESSOA, NVL(v.NAO_ENVIAR_TRANSP_OP_INTERMUN, 0) NAO_ENVIA_TRANSP"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_VEN.PARAMETROS v on v.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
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
    d.emissao = q->FieldByName(QStringLiteral("DATA_EMISSAO"))->AsDateTime();
    // The environment is the centre's label; without one, the company's NF-e environment.
    if (!legendaAmbiente.trimmed().isEmpty()) {
        d.textoAmbiente = legendaAmbiente.trimmed();
    } else {
        const bool producao = q->FieldByName(QStringLiteral("AMBIENTE"))->AsInteger() == 1;
        d.textoAmbiente = producao ? QStringLiteral("Produção") : QStringLiteral("Homologação");
    }
    d.letraAmbiente = d.textoAmbiente.left(1).toUpper();
    d.enviaHash = q->FieldByName(QStringLiteral("ENVIA_HASH"))->AsInteger() == 1;
    d.csrt = q->FieldByName(QStringLiteral("CSRT_RESP_TECNICO"))->AsString().trimmed();
    d.emitentePessoaFisica = q->FieldByName(QStringLiteral("TIPO_PESSOA"))->AsString().trimmed() == QLatin1String("F");
    d.naoEnviaTransp = q->FieldByName(QStringLiteral("NAO_ENVIA_TRANSP"))->AsInteger();
    return d;
}

// 1 when the note has an item with one of the ICMS situation codes, else 0.
int existeCST(int idNota, const char* lista) {
    auto q = NovaConsulta(
        {QStringLiteral("select max(ID_NOTA_FISCAL) from KEVRA_NFE.ITEM_NOTA"),
         QStringLiteral(" where ID_NOTA_FISCAL = :id_nota and CST_ICMS in (%1)").arg(QLatin1String(lista))});
    q->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(idNota);
    q->Open();
    return q->Fields().at(0)->IsNull() ? 0 : 1;
}

// The printer of the person's e-document preference (the staff record of the database user),
// empty unless the preference says the centre prints.
QString impressoraEdoc() {
    auto q =
        NovaConsulta({QStringLiteral("select UTILIZA_IMPRESSAO_EDOC, IMPRESSORA from KEVRA.USUARIO_PREFERENCIAS"),
                      QStringLiteral(" where ID_USUARIO_PREFERENCIAS is not null"),
                      QStringLiteral("   and ID_ENTIDADE = nvl((select max(ID_ENTIDADE) from KEVRA_RH.FUNCIONARIO"),
                      QStringLiteral("                          where upper(USERNAME) = TRIM(USER)), 0)")});
    q->Open();
    if (q->IsEmpty() || q->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->AsInteger() != 1)
        return QString();
    return q->FieldByName(QStringLiteral("IMPRESSORA"))->AsString().trimmed();
}

// The consumption-tax reform on the note's day; 0 when it cannot be read.
int reformaTributariaAtiva(TDateTime emissao) {
    try {
        auto q =
            NovaConsulta({QStringLiteral("select KEVRA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO."
                                         "REFORMA_TRIBUTARIA_ATIVA(:data) TRIBUTARIA_ATIVA from DUAL")});
        q->ParamByName(QStringLiteral("data"))->SetAsDateTime(emissao);
        q->Open();
        return q->FieldByName(QStringLiteral("TRIBUTARIA_ATIVA"))->AsInteger();
    } catch (const std::exception&) {
        return 0;
    }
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

TMontadorTX2NFe::TMontadorTX2NFe() : TMontadorTX2NFe(Contexto{}) {}

TMontadorTX2NFe::TMontadorTX2NFe(Contexto contexto) : c_(std::move(contexto)) {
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
    consulta(Q_NFeTagsGTA, sqlNFeTagsGTA());
    consulta(Q_ObsCont, sqlObsCont());
    consulta(Q_TagsNFeItemDfeRef, sqlTagsNFeItemDfeRef());
    consulta(Q_TagsNfeItemRastro, sqlTagsNfeItemRastro());
}

void TMontadorTX2NFe::exibirLog(const QString& texto, TColor cor) const {
    if (c_.exibirLog)
        c_.exibirLog(texto, cor);
}

void TMontadorTX2NFe::validarCategoriaNotaEntrada(int tpNF, int idNota) {
    if (tpNF != 0)
        return;
    exibirLog(QStringLiteral("Validando Categoria da Nota de Entrada"), clBlack);
    auto q = NovaConsulta(
        {QStringLiteral("select c.SEQUENCIAL_CATEGORIA_ENTRADA, c.DESCRICAO from KEVRA_NFE.NOTA_FISCAL n"),
         QStringLiteral("  join KEVRA_MAT.CATEGORIA_NOTA_ENTRADA c on c.SEQUENCIAL_CATEGORIA_ENTRADA = n.CATEGORIA"),
         QStringLiteral(" where c.ATUALIZA_ESTOQUE_ENTRADA = 'N' and c.TIPO_MOVIMENTACAO_CANCELAMENTO is null"),
         QStringLiteral("   and n.ORIGEM = 'ES' and n.ID_NOTA_FISCAL = :id_nota")});
    q->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(idNota);
    q->Open();
    if (!q->IsEmpty())
        throw Exception(
            QStringLiteral("Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de "
                           "Estorno(Saída) na Categoria da Nota!\rCategoria de Entrada: ") +
            q->FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"))->AsString() + QStringLiteral("-") +
            q->FieldByName(QStringLiteral("DESCRICAO"))->AsString());
    exibirLog(QStringLiteral("Categoria da Nota de Entrada Validada!!"), clBlack);
}

void TMontadorTX2NFe::buscarEmailsNota(int idNota, QString& destinatarios, QString& numero, QString& transportadoras) {
    auto q = NovaConsulta(
        {QStringLiteral("select 'D' TIPO, ee.EMAIL from KEVRA_NFE.NOTA_FISCAL n"),
         QStringLiteral("  join KEVRA_VEN.ENTIDADE_EMAIL ee on ee.ID_ENTIDADE = n.ID_ENTIDADE_DEST"),
         QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota and ee.TIPO = 'FA'"), QStringLiteral("union all"),
         QStringLiteral("select 'T' TIPO, ee.EMAIL from KEVRA_NFE.NOTA_FISCAL n"),
         QStringLiteral("  join KEVRA_MAT.NOTA_SAIDA s on s.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
         QStringLiteral(
             "  join KEVRA_VEN.TRANSPORTADORA tr on tr.SEQUENCIAL_TRANSPORTADORA = s.SEQUENCIAL_TRANSPORTADORA"),
         QStringLiteral("  join KEVRA_VEN.ENTIDADE_EMAIL ee on ee.ID_ENTIDADE = tr.ID_ENTIDADE"),
         QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota and ee.TIPO = 'FA'"), QStringLiteral(" order by 1, 2")});
    q->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(idNota);
    q->Open();
    QStringList d, t;
    for (; !q->Eof(); q->Next())
        (q->FieldByName(QStringLiteral("TIPO"))->AsString() == QLatin1String("D") ? d : t)
            << q->FieldByName(QStringLiteral("EMAIL"))->AsString().trimmed();
    destinatarios = d.join(QLatin1Char(','));
    transportadoras = t.join(QLatin1Char(','));
    auto n = NovaConsulta(
        {QStringLiteral("select NUMERO_DOCUMENTO from KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = :id_nota")});
    n->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(idNota);
    n->Open();
    numero = n->IsEmpty() ? QString() : n->Fields().at(0)->AsString();
}

void TMontadorTX2NFe::incluirEmailsTX2NFe(TNFe& nota) {
    QString d, numero, t;
    buscarEmailsNota(nota.id_nota, d, numero, t);
    const bool temD = !d.trimmed().isEmpty();
    const bool temT = !t.trimmed().isEmpty();
    if (temD && temT)
        nota.NFe << QStringLiteral("EmailDestinatario=") + d << QStringLiteral("EmailCCo=") + t;
    else if (temD || temT)
        nota.NFe << QStringLiteral("EmailDestinatario=") + (temD ? d : t);
    else
        return;
    nota.NFe << QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : ") + numero
             << QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ")
             << QStringLiteral("AnexaPDF=1");
}

TMontadorTX2NFe::~TMontadorTX2NFe() = default;

QString TMontadorTX2NFe::buscarCNPJIntermediadorNota(int idNota) {
    return textoCategoria(idNota, "CNPJ_INTERMEDIADOR");
}

QString TMontadorTX2NFe::buscarPerfilNota(int idNota) {
    return textoCategoria(idNota, "IDENTIFICACAO_PERFIL");
}

void TMontadorTX2NFe::montarTX2NFeExportacao(QStringList& TX2, int id_item_nota) {
    // The drawback act of the item's service item, else of the order item of its outgoing note.
    auto drawback = NovaConsulta(
        {QStringLiteral("select sv.NUMERO_DRAWNBACK, 1 ORDEM from KEVRA_MAT.ITEM_NOTA_SERVICO sv"),
         QStringLiteral(" where sv.ID_ITEM_NOTA = :id_item_nota and sv.NUMERO_DRAWNBACK is not null"),
         QStringLiteral("union all"), QStringLiteral("select ip.NUMERO_DRAWNBACK, 2 from KEVRA_NFE.ITEM_NOTA i"),
         QStringLiteral("  join KEVRA_MAT.NOTA_SAIDA s on s.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
         QStringLiteral("  join KEVRA_VEN.PRODUTO pr on pr.CODIGO_PRODUTO = i.CODIGO_PRODUTO"),
         QStringLiteral("  join KEVRA_VEN.ITEM_PEDIDO ip on ip.SEQUENCIAL_PEDIDO = s.SEQUENCIAL_PEDIDO"),
         QStringLiteral("   and ip.SEQUENCIAL_PRODUTO = pr.SEQUENCIAL_PRODUTO"),
         QStringLiteral(" where i.ID_ITEM_NOTA = :id_item_nota and ip.NUMERO_DRAWNBACK is not null"),
         QStringLiteral(" order by 2")});
    drawback->ParamByName(QStringLiteral("id_item_nota"))->SetAsInteger(id_item_nota);
    drawback->Open();
    const QString numero = drawback->IsEmpty()
                               ? QString()
                               : drawback->FieldByName(QStringLiteral("NUMERO_DRAWNBACK"))->AsString().trimmed();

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
    const DadosNota d = dadosNota(id_nota_fiscal, c_.legendaAmbiente);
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
        if (codigo < 16 || codigo > 19 || Now() >= inicio)
            return;
        const QString hora = FormatDateTime(QStringLiteral("hh:nn:ss"), inicio);
        exibirLog(QStringLiteral("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a "
                                 "partir do dia ") +
                      FormatDateTime(QStringLiteral("dd/mm/yyyy"), inicio) +
                      (hora == QLatin1String("00:00:00") ? QString() : QStringLiteral(" ") + hora) +
                      QStringLiteral(" para o ambiente de ") + d.textoAmbiente + QStringLiteral("."),
                  clRed);
        if (c_.setarSituacaoNFeDigitacao) {
            c_.setarSituacaoNFeDigitacao(id_nota_fiscal);
        } else {
            auto digitacao = NovaConsulta({QStringLiteral(
                "update KEVRA_NFE.NOTA_FISCAL set SITUACAO = 'D' where ID_NOTA_FISCAL = :id_nota_fiscal")});
            digitacao->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsInteger(id_nota_fiscal);
            digitacao->ExecSQL();
        }
        Abort();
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
    const DadosNota dados = dadosNota(nota.id_nota, c_.legendaAmbiente);
    QString hash;
    if (dados.enviaHash && emVigor(vigencia(dados, "2020.005", 1.20)) && dados.chave.size() == 44) {
        if (dados.csrt.isEmpty())
            throw Exception(
                QStringLiteral("Atenção! O código CSRT do responsável técnico não está informado nos "
                               "parâmetros da empresa!"));
        hash = TMontadorTX2MDFe::hashCSRT(dados.csrt, dados.chave);
    }
    const int reforma = reformaTributariaAtiva(dados.emissao);
    TQuery* tags = Q_TagsNFe;
    tags->Close();
    tags->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(nota.id_nota);
    semValorNulo(tags, "hashCSRT", hash);
    tags->ParamByName(QStringLiteral("existeCST900"))->SetAsInteger(existeCST(nota.id_nota, "'900'"));
    tags->ParamByName(QStringLiteral("existeCST51"))->SetAsInteger(existeCST(nota.id_nota, "'051', '151', '251'"));
    tags->ParamByName(QStringLiteral("existeCSTMonofasica"))
        ->SetAsInteger(existeCST(nota.id_nota, "'002', '015', '053'"));
    semValorNulo(tags, "impressora_edoc", impressoraEdoc());
    tags->ParamByName(QStringLiteral("NAO_ENVIA_TRANSP"))->SetAsInteger(dados.naoEnviaTransp);
    tags->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))->SetAsInteger(reforma);
    tags->Open();
    const FecharConsulta fecharTags{tags};
    nota.chave_acesso = tags->FieldByName(QStringLiteral("ID_A03"))->AsString().mid(3, 44);
    if (nota.chave_acesso.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    const ChavesReferenciadas chaves;
    for (; !tags->Eof(); tags->Next()) {
        validarCategoriaNotaEntrada(tags->FieldByName(QStringLiteral("tpNF_B11"))->AsInteger(), nota.id_nota);
        // A natural-person emitter issues only in the series 920 to 969.
        const int serie = tags->FieldByName(QStringLiteral("serie_B07"))->AsInteger();
        if (dados.emitentePessoaFisica && (serie < 920 || serie > 969))
            throw Exception(
                QStringLiteral("Atenção! Série ") + QString::number(serie) +
                QStringLiteral(" não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série "
                               "entre 920 e 969"));
        adicionarCamposTX2(nota.NFe, tags);
        TQuery* gta = Q_NFeTagsGTA;
        abrir(gta, "ID_NOTA_FISCAL", nota.id_nota);
        {
            const FecharConsulta fecharGTA{gta};
            if (!gta->IsEmpty())
                adicionarCamposTX2(nota.NFe, gta);
        }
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
        partes(nota.NFe, Q_ObsCont, "id_nota", nota.id_nota, QStringLiteral("OBSCONT"));
        partes(nota.NFe, Q_TagsNFeAutorizaXML, "id_nota", nota.id_nota, QStringLiteral("AUTXML"));
    }

    const bool creditoPresumido = TSeguimentosNFe::enviaGrupoCreditoPresumido(dados.empresa) == 1;
    TQuery* itens = Q_TagsNFeItem;
    itens->Close();
    itens->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsInteger(nota.id_nota);
    itens->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))->SetAsInteger(reforma);
    itens->Open();
    const FecharConsulta fecharItens{itens};
    for (; !itens->Eof(); itens->Next()) {
        const int item = itens->FieldByName(QStringLiteral("ID_ITEM_NOTA"))->AsInteger();
        nota.NFe << QStringLiteral("INCLUIRITEM");
        adicionarCamposTX2(nota.NFe, itens);
        // The note a returned item came from.
        LimpaClausulaIn(33);
        TQuery* dfe = Q_TagsNFeItemDfeRef;
        abrir(dfe, "id_item_nota", item);
        {
            const FecharConsulta fecharDfe{dfe};
            if (!dfe->IsEmpty()) {
                InsereClausulaIn(33, dfe->FieldByName(QStringLiteral("chaveAcesso_VC02"))->AsString());
                adicionarCamposTX2(nota.NFe, dfe);
            }
        }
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
        partes(nota.NFe, Q_TagsNfeItemRastro, "id_item_nota", item, QStringLiteral("I80"));
        nota.NFe << QStringLiteral("SALVARITEM");
    }
    itens->Close();

    montarTX2NFeReferencias(nota.NFe, nota.id_nota);
    montarTX2NFePagamento(nota.NFe, nota.id_nota);
    incluirEmailsTX2NFe(nota);
    nota.NFe << QStringLiteral("SALVAR");

    // The text is kept with the note; a failure to keep it never stops the send.
    try {
        auto grava = NovaConsulta(
            {QStringLiteral("update KEVRA_NFE.NOTA_FISCAL set ARQUIVO_TX2 = :tx2 where ID_NOTA_FISCAL = :id_nota")});
        grava->ParamByName(QStringLiteral("tx2"))->SetAsString(textoTX2(nota.NFe));
        grava->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(nota.id_nota);
        grava->ExecSQL();
    } catch (const std::exception&) {
    }
}
