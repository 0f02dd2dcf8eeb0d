#include "edoc/tx2/Tx2NFe.h"

#include "edoc/tx2/Tx2MDFe.h"
#include "edoc/tx2/Tx2NFSe.h"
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
QString dec(const QString& expr, const char* mask = "FM9999999999990.00") {
    return QStringLiteral("REPLACE(TO_CHAR(%1, '%2'), ',', '.')").arg(expr, QLatin1String(mask));
}

QString dec(const char* expr, const char* mask = "FM9999999999990.00") {
    return dec(QLatin1String(expr), mask);
}

// Digits only of a CNPJ, CPF or registration as typed ("11.222.333/0001-81").
QString digitos(const QString& expr) {
    return QStringLiteral("REPLACE(REPLACE(REPLACE(REPLACE(%1, '.', ''), '/', ''), '-', ''), ' ', '')").arg(expr);
}

// A plate as the layout wants it: without "-", blanks or dots.
QString placa(const QString& expr) {
    return QStringLiteral("UPPER(REPLACE(REPLACE(REPLACE(%1, '-', ''), ' ', ''), '.', ''))").arg(expr);
}

// The document manager's text leaves the recipient's address complement out.
QStringList sqlTagsNFe(bool gerenciador) {
    // The emission is the workstation's clock, written with that clock's offset.
    const QString dataHora = QStringLiteral(
        "TO_CHAR(n.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(n.DATA_EMISSAO, 'HH24:MI:SS') || SESSIONTIMEZONE");
    const QString saida = QStringLiteral(
        "TO_CHAR(n.DATA_SAIDA_ENTRADA, 'YYYY-MM-DD') || 'T' || TO_CHAR(n.DATA_SAIDA_ENTRADA, 'HH24:MI:SS') || "
        "SESSIONTIMEZONE");
    // ICMS base and value are declared zero for a simplified-regime emitter without CST 900 or
    // with a single-phase item; a deferral (CST 51) zeroes the base alone.
    const QString icmsZero = QStringLiteral(
        "CASE WHEN NVL(n.VALOR_BASE_ICMS, 0) = 0 OR (NVL(e.REGIME_TRIBUTARIO, 3) = 1 AND :existeCST900 = 0)"
        " OR %1 = 1 OR :existeCSTMonofasica = 1 THEN '0' ELSE %2 END");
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
    // The company's layout: "3" the older one (payment indicator in the header, no poverty
    // fund, no technical responsible's hash), anything else 4.00.
    const QString leiaute3 = QStringLiteral("SUBSTR(NVL(p.VERSAO_XML, '4'), 1, 1) = '3'");
    const QString naoLeiaute3 = QStringLiteral("SUBSTR(NVL(p.VERSAO_XML, '4'), 1, 1) <> '3'");
    const QString leiaute4 = QStringLiteral("CASE WHEN %1 THEN %2 END").arg(naoLeiaute3);
    // The delivery place of the note's order.
    const QString entrega = QStringLiteral("CASE WHEN le.SEQUENCIAL_LOCAL_ENTREGA IS NOT NULL THEN %1 END");
    const QString monofasico = QStringLiteral("CASE WHEN :existeCSTMonofasica = 1 OR NVL(%1, 0) > 0 THEN %2 END");
    const QString retido = QStringLiteral("CASE WHEN n.VALOR_SERVICO_TRANSPORTE IS NOT NULL THEN %1 END");
    return {
        QStringLiteral("select CASE WHEN %1 THEN '3.10' ELSE '4.00' END versao_A02, 'NFe' || n.CHAVE_ACESSO ID_A03,")
            .arg(leiaute3),
        QStringLiteral(" uf.CODIGO_IBGE cUF_B02,"),
        QStringLiteral(
            " LPAD(NVL(n.SENHA_CHAVE_ACESSO, n.ID_NOTA_FISCAL), 8, '0') cNF_B03, n.NATUREZA_OPERACAO natOp_B04,"),
        // Layout 3: paid at sight (0) unless an instalment falls due after the issue (1).
        QStringLiteral(" CASE WHEN %1 THEN CASE WHEN EXISTS (select 1 from KEVRA_NFE.DUPLICATA_NOTA f where "
                       "f.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL and TRUNC(f.VENCIMENTO) > TRUNC(n.DATA_EMISSAO)) THEN 1 "
                       "ELSE 0 END END indPag_B05,")
            .arg(leiaute3),
        QStringLiteral(" NVL(n.MODELO, '55') mod_B06, n.SERIE serie_B07, n.NUMERO_DOCUMENTO nNF_B08,"),
        QStringLiteral(" %1 dhEmi_B09, CASE WHEN n.DATA_SAIDA_ENTRADA IS NOT NULL THEN %2 END dhSaiEnt_B10,")
            .arg(dataHora, saida),
        // The older layout also names the dates and the departure time apart.
        QStringLiteral(" CASE WHEN %1 THEN TO_CHAR(n.DATA_EMISSAO, 'YYYY-MM-DD') END dEmi_B09,").arg(leiaute3),
        QStringLiteral(" CASE WHEN %1 THEN TO_CHAR(n.DATA_SAIDA_ENTRADA, 'YYYY-MM-DD') END dSaiEnt_B10,").arg(leiaute3),
        QStringLiteral(" CASE WHEN %1 THEN TO_CHAR(n.DATA_SAIDA_ENTRADA, 'HH24:MI:SS') END hSaiEnt_B10a,")
            .arg(leiaute3),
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
        QStringLiteral(" %1 indIntermed_b25c, 0 procEmi_B26, 'KEVRA 1.0' verProc_B27,")
            .arg(leiaute4.arg(
                QStringLiteral("CASE WHEN :INTERMEDIADOR_VIGENTE = 1 THEN n.INDICADOR_INTERMEDIADOR END"))),
        QStringLiteral(" DECODE(n.FORMA_EMISSAO, 1, NULL, %1) dhCont_B28,").arg(dataHora),
        QStringLiteral(" DECODE(n.FORMA_EMISSAO, 1, NULL, n.MOTIVO_CONTINGENCIA) xJust_B29,"),
        // A natural-person emitter is named by its CPF.
        QStringLiteral(
            " CASE WHEN LENGTH(%1) = 14 THEN %1 END CNPJ_C02, CASE WHEN LENGTH(%1) = 11 THEN %1 END CPF_C02a,")
            .arg(digitos(QStringLiteral("e.CGC"))),
        QStringLiteral(" e.RAZAO_SOCIAL xNome_C03, e.NOME_FANTASIA xFant_C04, ee.ENDERECO xLgr_C06,"),
        QStringLiteral(" ee.ENDERECO_NUMERO nro_C07, ee.COMPLEMENTO xCpl_C08, ee.BAIRRO xBairro_C09,"),
        QStringLiteral(" n.CODIGO_MUNICIPIO_EMIT cMun_C10,"),
        QStringLiteral(" ee.MUNICIPIO xMun_C11, e.UF UF_C12, ee.CEP CEP_C13,"),
        // The emitter's country is its entity's (Brazil when the entity names none).
        QStringLiteral(" NVL(pe.CODIGO_PAIS, 1058) cPais_C14, NVL(pe.DESCRICAO, 'BRASIL') xPais_C15,"),
        // The emitter's registration as substitute taxpayer in the recipient's state.
        QStringLiteral(" ee.FONE fone_C16, e.INSCRICAO_ESTADUAL IE_C17, %1 IEST_C18, e.REGIME_TRIBUTARIO CRT_C21,")
            .arg(digitos(QStringLiteral("(select st.INSCRICAO_ESTADUAL_ST from KEVRA_FIS.EMPRESA_INSCRICAO_ST st where "
                                        "st.CODIGO_EMPRESA = n.CODIGO_EMPRESA and st.UF = n.UF_DEST)"))),
        QStringLiteral(" CASE WHEN NOT %1 AND LENGTH(n.CNPJ_CPF_DEST) = 14 THEN n.CNPJ_CPF_DEST END CNPJ_E02,")
            .arg(estrangeiro),
        QStringLiteral(" CASE WHEN NOT %1 AND LENGTH(n.CNPJ_CPF_DEST) = 11 THEN n.CNPJ_CPF_DEST END CPF_E03,")
            .arg(estrangeiro),
        QStringLiteral(" CASE WHEN %1 THEN NVL(d.CPF_CNPJ, ' ') END idEstrangeiro_E03a, n.NOME_DEST xNome_E04,")
            .arg(estrangeiro),
        QStringLiteral(" %1 indIEDest_E16a, d.ENDERECO xLgr_E06, d.ENDERECO_NUMERO nro_E07,").arg(indicadorIE),
        QStringLiteral(" %1 xCpl_E08, d.BAIRRO xBairro_E09,")
            .arg(gerenciador ? QStringLiteral("CAST(NULL AS VARCHAR2(60))") : QStringLiteral("d.COMPLEMENTO")),
        QStringLiteral(" CASE WHEN %1 THEN 9999999 ELSE n.CODIGO_MUNICIPIO_DEST END cMun_E10,").arg(estrangeiro),
        QStringLiteral(" CASE WHEN %1 THEN 'EXTERIOR' ELSE n.MUNICIPIO_DEST END xMun_E11,").arg(estrangeiro),
        QStringLiteral(" CASE WHEN %1 THEN 'EX' ELSE n.UF_DEST END UF_E12, CASE WHEN NOT %1 THEN d.CEP END CEP_E13,")
            .arg(estrangeiro),
        QStringLiteral(" NVL(pa.CODIGO_PAIS, 1058) cPais_E14, NVL(pa.DESCRICAO, 'BRASIL') xPais_E15,"),
        QStringLiteral(" %1 fone_E16,").arg(digitos(QStringLiteral("d.FONE"))),
        QStringLiteral(" CASE WHEN %1 = 1 THEN %2 END IE_E17, c.INSCRICAO_SUFRAMA ISUF_E18,")
            .arg(indicadorIE, digitos(QStringLiteral("NVL(c.INSCRICAO_ESTADUAL, d.INSCRICAO_ESTADUAL)"))),
        QStringLiteral(" d.EMAIL email_E19,"),
        QStringLiteral(" %1 CNPJ_G02, %2 CPF_G02a, %3 xNome_G02b,")
            .arg(entrega.arg(QStringLiteral("CASE WHEN LENGTH(le.CNPJ_CPF) = 14 THEN le.CNPJ_CPF END")),
                 entrega.arg(QStringLiteral("CASE WHEN LENGTH(le.CNPJ_CPF) = 11 THEN le.CNPJ_CPF END")),
                 entrega.arg(QStringLiteral("le.NOME"))),
        QStringLiteral(" %1 xLgr_G03, %2 nro_G04, %3 xCpl_G05, %4 xBairro_G06,")
            .arg(entrega.arg(QStringLiteral("le.ENDERECO")), entrega.arg(QStringLiteral("NVL(le.NUMERO, 'S/N')")),
                 entrega.arg(QStringLiteral("le.COMPLEMENTO")), entrega.arg(QStringLiteral("le.BAIRRO"))),
        QStringLiteral(" %1 cMun_G07, %2 xMun_G08, %3 UF_G09, %4 CEP_G10,")
            .arg(entrega.arg(QStringLiteral("le.CODIGO_MUNICIPIO")), entrega.arg(QStringLiteral("le.MUNICIPIO")),
                 entrega.arg(QStringLiteral("le.UF")), entrega.arg(QStringLiteral("le.CEP"))),
        QStringLiteral(" %1 cPais_G11, %2 xPais_G12, %3 fone_G13, %4 email_G14, %5 IE_G15,")
            .arg(entrega.arg(QStringLiteral("1058")), entrega.arg(QStringLiteral("'BRASIL'")),
                 entrega.arg(QStringLiteral("le.FONE")), entrega.arg(QStringLiteral("le.EMAIL")),
                 entrega.arg(digitos(QStringLiteral("le.INSCRICAO_ESTADUAL")))),
        QStringLiteral(" %1 vBC_W03, %2 vICMS_W04,")
            .arg(icmsZero.arg(QStringLiteral(":existeCST51"), dec("n.VALOR_BASE_ICMS")),
                 icmsZero.arg(QStringLiteral("0"), dec("n.VALOR_ICMS"))),
        // Totals of what only some items carry: no line when none does (the layout's zero).
        QStringLiteral(" %1 vICMSDeson_W04a, %2 vII_W11,")
            .arg(dec("n.VALOR_ICMS_DESONERADO_ITENS"), dec("n.VALOR_II_ITENS")),
        // The shared ICMS of sales to final consumers of other states and the poverty fund.
        QStringLiteral(" CASE WHEN n.VALOR_ICMS_UF_DEST_ITENS IS NOT NULL THEN %1 END vFCPUFDest_W04c,")
            .arg(dec("NVL(n.VALOR_FCP_UF_DEST_ITENS, 0)")),
        QStringLiteral(" %1 vICMSUFDest_W04e, %2 vICMSUFRemet_W04g,")
            .arg(QStringLiteral("CASE WHEN n.VALOR_ICMS_UF_DEST_ITENS IS NOT NULL THEN %1 END")
                     .arg(dec("n.VALOR_ICMS_UF_DEST_ITENS")),
                 QStringLiteral("CASE WHEN n.VALOR_ICMS_UF_DEST_ITENS IS NOT NULL THEN %1 END")
                     .arg(dec("NVL(n.VALOR_ICMS_UF_REMET_ITENS, 0)"))),
        QStringLiteral(" %1 vFCP_W04h,").arg(leiaute4.arg(dec("n.VALOR_FCP_ITENS"))),
        QStringLiteral(" %1 vBCST_W05, %2 vST_W06, %3 vFCPST_W06a, %4 vFCPSTRet_W06b,")
            .arg(dec("NVL(n.VALOR_BASE_ICMS_ST, NVL(n.BASE_ICMS_ST_ITENS, 0))"),
                 dec("NVL(n.VALOR_ICMS_ST, NVL(n.VALOR_ICMS_ST_ITENS, 0))"), leiaute4.arg(dec("n.VALOR_FCP_ST_ITENS")),
                 leiaute4.arg(dec("n.VALOR_FCP_ST_RET_ITENS"))),
        // The same retained poverty fund under the id's second spelling.
        QStringLiteral(" %1 vFCPSRRet_W06B,").arg(leiaute4.arg(dec("n.VALOR_FCP_ST_RET_ITENS"))),
        // The single-phase ICMS of fuels: with a single-phase item, or where the items carry some.
        QStringLiteral(" %1 qBCMono_W06b1, %2 vICMSMono_W06c,")
            .arg(monofasico.arg(QStringLiteral("n.QTDE_BC_MONO_ITENS"), dec("NVL(n.QTDE_BC_MONO_ITENS, 0)")),
                 monofasico.arg(QStringLiteral("n.VALOR_ICMS_MONO_ITENS"), dec("NVL(n.VALOR_ICMS_MONO_ITENS, 0)"))),
        QStringLiteral(" %1 qBCMonoReten_W06c1, %2 vICMSMonoReten_W06d,")
            .arg(
                monofasico.arg(QStringLiteral("n.QTDE_BC_MONO_RETEN_ITENS"), dec("NVL(n.QTDE_BC_MONO_RETEN_ITENS, 0)")),
                monofasico.arg(QStringLiteral("n.VALOR_ICMS_MONO_RETEN_ITENS"),
                               dec("NVL(n.VALOR_ICMS_MONO_RETEN_ITENS, 0)"))),
        QStringLiteral(" %1 qBCMonoRet_W06d1, %2 vICMSMonoRet_W06e,")
            .arg(monofasico.arg(QStringLiteral("n.QTDE_BC_MONO_RET_ITENS"), dec("NVL(n.QTDE_BC_MONO_RET_ITENS, 0)")),
                 monofasico.arg(QStringLiteral("n.VALOR_ICMS_MONO_RET_ITENS"),
                                dec("NVL(n.VALOR_ICMS_MONO_RET_ITENS, 0)"))),
        QStringLiteral(" %1 vProd_W07, %2 vFrete_W08, %3 vSeg_W09, %4 vDesc_W10,")
            .arg(dec("NVL(n.VALOR_PRODUTOS, 0)"), dec("NVL(n.VALOR_FRETE, 0)"), dec("NVL(n.VALOR_SEGURO, 0)"),
                 dec("NVL(n.VALOR_DESCONTO, 0)")),
        QStringLiteral(" %1 vIPIDevol_W12a,").arg(leiaute4.arg(dec("n.VALOR_IPI_DEVOLVIDO_ITENS"))),
        QStringLiteral(" %1 vIPI_W12, %2 vPIS_W13, %3 vCOFINS_W14, %4 vOutro_W15, %5 vNF_W16,")
            .arg(dec("NVL(n.VALOR_IPI, NVL(n.VALOR_IPI_ITENS, 0))"), dec("NVL(n.VALOR_PIS, 0)"),
                 dec("NVL(n.VALOR_COFINS, 0)"), dec("NVL(n.VALOR_OUTRAS_DESPESAS, 0)"), dec("n.VALOR_TOTAL")),
        QStringLiteral(" CASE WHEN n.VALOR_TOTAL_TRIBUTOS IS NOT NULL THEN %1 END vTotTrib_W16a,")
            .arg(dec("n.VALOR_TOTAL_TRIBUTOS")),
        // The consumption-tax reform's totals, while it is in force and where the note has them.
        QStringLiteral(" %1 vBCIBSCBS_W35, %2 vDif_W38, %3 vDevTrib_W39, %4 vIBSUF_W41,")
            .arg(reforma.arg(dec("n.VALOR_BC_IBS_CBS")), reforma.arg(dec("n.VALOR_DIF_IBS_UF")),
                 reforma.arg(dec("n.VALOR_DEV_TRIB_IBS_UF")), reforma.arg(dec("n.VALOR_IBS_UF"))),
        QStringLiteral(" %1 vDif_W43, %2 vDevTrib_W44, %3 vIBSMun_W46, %4 vIBS_W47,")
            .arg(reforma.arg(dec("n.VALOR_DIF_IBS_MUN")), reforma.arg(dec("n.VALOR_DEV_TRIB_IBS_MUN")),
                 reforma.arg(dec("n.VALOR_IBS_MUN")), reforma.arg(dec("n.VALOR_IBS"))),
        QStringLiteral(" %1 vCredPres_W48, %2 vCredPresCondSus_W49, %3 vCredPres_W56a, %4 vCredPresCondSus_W56b,")
            .arg(reforma.arg(dec("n.VALOR_CRED_PRES_IBS")), reforma.arg(dec("n.VALOR_CRED_PRES_COND_SUS_IBS")),
                 reforma.arg(dec("n.VALOR_CRED_PRES_CBS")), reforma.arg(dec("n.VALOR_CRED_PRES_COND_SUS_CBS"))),
        QStringLiteral(" %1 vDif_W53, %2 vDevTrib_W54, %3 vCBS_W56, %4 vNFTot_W60,")
            .arg(reforma.arg(dec("n.VALOR_DIF_CBS")), reforma.arg(dec("n.VALOR_DEV_TRIB_CBS")),
                 reforma.arg(dec("n.VALOR_CBS")), reforma.arg(dec("n.VALOR_TOTAL_NF_REFORMA"))),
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
        // The ICMS retained on the transport service of the note's goods.
        QStringLiteral(" %1 vServ_X12, %2 vBCRet_X13, %3 pICMSRet_X14, %4 vICMSRet_X15,")
            .arg(retido.arg(dec("n.VALOR_SERVICO_TRANSPORTE")), retido.arg(dec("NVL(n.BASE_ICMS_RET_TRANSPORTE, 0)")),
                 retido.arg(dec("NVL(n.ALIQUOTA_ICMS_RET_TRANSPORTE, 0)", "FM990.0000")),
                 retido.arg(dec("NVL(n.VALOR_ICMS_RET_TRANSPORTE, 0)"))),
        QStringLiteral(" %1 CFOP_X16, %2 cMunFG_X17,")
            .arg(retido.arg(QStringLiteral("n.CFOP_TRANSPORTE")),
                 retido.arg(QStringLiteral("n.CODIGO_MUNICIPIO_TRANSPORTE"))),
        QStringLiteral(" p.CNPJ_RESP_TECNICO CNPJ_ZD02, DECODE(p.CNPJ_RESP_TECNICO, NULL, NULL, p.NOME_RESP_TECNICO) "
                       "XCONTATO_ZD04,"),
        QStringLiteral(" DECODE(p.CNPJ_RESP_TECNICO, NULL, NULL, p.EMAIL_RESP_TECNICO) EMAIL_ZD05,"),
        QStringLiteral(" DECODE(p.CNPJ_RESP_TECNICO, NULL, NULL, p.FONE_RESP_TECNICO) FONE_ZD06,"),
        QStringLiteral(" CASE WHEN p.CNPJ_RESP_TECNICO IS NOT NULL AND :hashCSRT IS NOT NULL AND %1").arg(naoLeiaute3),
        QStringLiteral("      THEN LPAD(p.ID_CSRT_RESP_TECNICO, 2, '0') END idCSRT_ZD08,"),
        QStringLiteral(" CASE WHEN p.CNPJ_RESP_TECNICO IS NOT NULL AND %1 THEN :hashCSRT END hashCSRT_ZD09,")
            .arg(naoLeiaute3),
        // The printer of the person's e-document preference.
        QStringLiteral(" :impressora_edoc impressora,"),
        QStringLiteral(" n.ID_NOTA_FISCAL"),
        QStringLiteral("  from KEVRA_NFE.VW_NFE2 n"),
        QStringLiteral("  join KEVRA_FIS.EMPRESA e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_MAT.ESTADO uf on uf.UF = e.UF"),
        QStringLiteral("  left join KEVRA_VEN.ENTIDADE ee on ee.ID_ENTIDADE = e.ID_ENTIDADE"),
        QStringLiteral("  left join KEVRA_FIS.PAIS pe on pe.ID_PAIS = ee.ID_PAIS"),
        QStringLiteral("  left join KEVRA_VEN.ENTIDADE d on d.ID_ENTIDADE = n.ID_ENTIDADE_DEST"),
        QStringLiteral("  left join KEVRA_FIS.PAIS pa on pa.ID_PAIS = d.ID_PAIS"),
        QStringLiteral("  left join KEVRA_FIN.CLIENTE c on c.CODIGO_CLIENTE = n.CODIGO_CLIENTE"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_VEN.PEDIDO pd on pd.SEQUENCIAL_PEDIDO = n.SEQUENCIAL_PEDIDO"),
        QStringLiteral(
            "  left join KEVRA_FIN.V_LOCAL_ENTREGA le on le.SEQUENCIAL_LOCAL_ENTREGA = pd.SEQUENCIAL_LOCAL_ENTREGA"),
        QStringLiteral(
            "  left join KEVRA_MAT.NOTA_SAIDA s on s.SEQUENCIAL_NOTA_SAIDA = (select MIN(s2.SEQUENCIAL_NOTA_SAIDA)"),
        QStringLiteral("       from KEVRA_MAT.NOTA_SAIDA s2 where s2.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL)"),
        QStringLiteral(
            "  left join KEVRA_VEN.TRANSPORTADORA tr on tr.SEQUENCIAL_TRANSPORTADORA = s.SEQUENCIAL_TRANSPORTADORA"),
        QStringLiteral("  left join KEVRA_VEN.ENTIDADE te on te.ID_ENTIDADE = tr.ID_ENTIDADE"),
        QStringLiteral("  left join KEVRA_VEN.ROMANEIO r on r.SEQUENCIAL_ROMANEIO = s.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("  left join KEVRA_VEN.ROMANEIO rm on rm.SEQUENCIAL_ROMANEIO = r.SEQUENCIAL_ROMANEIO_MESTRE"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota and n.VISUALIZAR = 1"),
    };
}

QStringList sqlTagsNFeFatura() {
    return {
        // The invoice's discount ("0.00" without one) in homologation, from 03/09/2018 or when
        // there is one; the instalments hold the net amount.
        QStringLiteral("select n.NUMERO_DOCUMENTO nFat_Y03, %1 vOrig_Y04,")
            .arg(dec("SUM(f.VDUP) + NVL(MAX(n.DESCONTO_FATURA), 0)")),
        QStringLiteral(" CASE WHEN :ambiente = 2 OR SYSDATE >= TO_DATE('2018-09-03', 'YYYY-MM-DD') OR "
                       "NVL(MAX(n.DESCONTO_FATURA), 0) > 0 THEN NVL(TRIM(%1), '0.00') END vDesc_Y05,")
            .arg(dec("MAX(n.DESCONTO_FATURA)")),
        QStringLiteral(" %1 vLiq_Y06, n.ID_NOTA_FISCAL").arg(dec("SUM(f.VDUP)")),
        QStringLiteral(
            "  from KEVRA_NFE.VW_FATURA2 f join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = f.ID_NOTA_FISCAL"),
        QStringLiteral(" where f.ID_NOTA_FISCAL = :id_nota and f.VDUP > 0"),
        QStringLiteral(" group by n.NUMERO_DOCUMENTO, n.ID_NOTA_FISCAL"),
    };
}

QStringList sqlTagsNFeDuplicatas(bool gerenciador) {
    // An instalment is written when it falls due after the issue or when there are several (the
    // document manager's text: every instalment with a value); the ones written are numbered
    // from 001 on.
    const QStringList vencimento{
        QStringLiteral("   and (TRUNC(f.VENCIMENTO) > TRUNC(n.DATA_EMISSAO)"),
        QStringLiteral("        or (select count(*) from KEVRA_NFE.VW_FATURA2 g where g.ID_NOTA_FISCAL = "
                       "f.ID_NOTA_FISCAL and g.VDUP > 0) > 1)")};
    return QStringList{
               QStringLiteral(
                   "select LPAD(ROW_NUMBER() OVER (order by f.NUMERO, f.VENCIMENTO, f.VDUP), 3, '0') nDup_Y08,"),
               QStringLiteral(" TO_CHAR(f.VENCIMENTO, 'YYYY-MM-DD') dVenc_Y09, %1 vDup_Y10, f.ID_NOTA_FISCAL")
                   .arg(dec("f.VDUP")),
               QStringLiteral(
                   "  from KEVRA_NFE.VW_FATURA2 f join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = f.ID_NOTA_FISCAL"),
               QStringLiteral(" where f.ID_NOTA_FISCAL = :id_nota and f.VDUP > 0"),
           } +
           (gerenciador ? QStringList() : vencimento) +
           QStringList{QStringLiteral(" order by f.NUMERO, f.VENCIMENTO, f.VDUP")};
}

QStringList sqlTagsNFeItem() {
    // The ICMS situation without the origin some codes carry in front ("000", "151").
    const QString cst = QStringLiteral("SUBSTR(i.CST_ICMS, -2)");
    // The item's own ICMS (the simplified regime's 300, 400 and 500 have none).
    const QString proprio = QStringLiteral(
                                "CASE WHEN %1 IN ('00', '10', '20', '51', '70', '90') AND i.CST_ICMS NOT "
                                "IN ('300', '400', '500') THEN %2 END")
                                .arg(cst);
    // The ICMS-ST of the situations that carry it (normal regime and simplified regime).
    const QString st = QStringLiteral(
                           "CASE WHEN i.BASE_ICMS_ST IS NOT NULL AND (%1 IN ('10', '30', '70', '90') OR i.CST_ICMS IN "
                           "('201', '202', '203', '900')) THEN %2 END")
                           .arg(cst);
    const QString quando = QStringLiteral("CASE WHEN %1 IS NOT NULL THEN %2 END");
    const QString ipiTributado = QStringLiteral("CASE WHEN i.CST_IPI IN ('00', '49', '50', '99') THEN %1 END");
    const QString difal = QStringLiteral("CASE WHEN i.BASE_ICMS_UF_DEST IS NOT NULL THEN %1 END");
    // The reform's groups, the selective tax's among them, go with the item's IBS/CBS code.
    const QString reformaItem = QStringLiteral(
        "CASE WHEN :REFORMA_TRIBUTARIA_ATIVA = 1 AND i.CST_IBS_CBS IS NOT NULL AND %1 IS NOT NULL THEN %1 END");
    // The single-phase ICMS of a fuel item by its situation (02, 15, 53 and 61).
    const QString mono = QStringLiteral("CASE WHEN %1 IN (%2) AND %3 IS NOT NULL THEN %4 END").arg(cst);
    const auto monoQtde = [&](const char* csts, const char* coluna) {
        return mono.arg(QLatin1String(csts), QLatin1String(coluna), dec(coluna, "FM99999999990.0000"));
    };
    const auto monoValor = [&](const char* csts, const char* coluna, const char* mascara = "FM9999999999990.00") {
        return mono.arg(QLatin1String(csts), QLatin1String(coluna), dec(coluna, mascara));
    };
    // ICMS-ST charged earlier and passed on to the state of destination (41 and 60 with the
    // destination's base).
    const QString repassado = QStringLiteral("%1 IN ('41', '60') AND i.BASE_ICMS_ST_DEST IS NOT NULL").arg(cst);
    const QString repasse = QStringLiteral("CASE WHEN %1 THEN %2 END").arg(repassado);
    // ICMS charged earlier by substitution (60, 500 of the simplified regime, and a 41 that
    // passes it on).
    const QString retido =
        QStringLiteral("CASE WHEN (%1 = '60' OR i.CST_ICMS = '500' OR %2) AND %3 IS NOT NULL THEN %4 END")
            .arg(cst, repassado);
    // PIS and COFINS: by rate (01, 02) or by quantity (03); the other situations (49 to 99) by
    // quantity when the item has one, else by rate.
    const QString porAliquota =
        QStringLiteral("CASE WHEN i.%1 IN ('01', '02') OR (i.%1 >= '49' AND i.%2 IS NULL) THEN %3 END");
    const QString porQuantidade =
        QStringLiteral("CASE WHEN i.%1 = '03' OR (i.%1 >= '49' AND i.%2 IS NOT NULL) THEN %3 END");
    const QString contribuicao = QStringLiteral("CASE WHEN i.%1 IN ('01', '02', '03') OR i.%1 >= '49' THEN %2 END");
    // PIS and COFINS alike (tributo: "PIS" or "COFINS"): base, rate and value, then quantity
    // and amount a unit, each written where the situation carries it.
    const auto contribuicaoSocial = [&](const QString& aliquotaIds, const QString& quantidadeIds,
                                        const QString& tributo) {
        const QString situacao = QStringLiteral("CST_") + tributo;
        const QString qtde = QStringLiteral("QTDE_BC_") + tributo;
        const QString coluna = QStringLiteral("NVL(i.%1, 0)");
        return aliquotaIds.arg(porAliquota.arg(situacao, qtde, dec("i.VALOR_TOTAL")),
                               porAliquota.arg(situacao, qtde,
                                               dec(coluna.arg(QStringLiteral("ALIQUOTA_") + tributo), "FM990.0000")),
                               contribuicao.arg(situacao, dec(coluna.arg(QStringLiteral("VALOR_") + tributo)))) +
               quantidadeIds.arg(porQuantidade.arg(situacao, qtde, dec(coluna.arg(qtde), "FM99999999990.0000")),
                                 porQuantidade.arg(situacao, qtde,
                                                   dec(coluna.arg(QStringLiteral("ALIQUOTA_%1_QTDE").arg(tributo)),
                                                       "FM99999999990.0000")));
    };
    // The deferral of CST 51.
    const QString diferimento = QStringLiteral("CASE WHEN %1 = '51' AND %2 IS NOT NULL THEN %3 END").arg(cst);
    const auto percentual = [](const char* coluna) { return dec(coluna, "FM990.0000"); };
    // A simplified-regime emitter (CRT 1, or 4 for the individual micro-entrepreneur) declares
    // its items by CSOSN.
    const QString simples = QStringLiteral("NVL(e.REGIME_TRIBUTARIO, 3) IN (1, 4)");
    // The item's GTIN, else the product's for the company, else none.
    const QString gtin = QStringLiteral(
        "NVL(i.CODIGO_EAN, NVL((select MIN(pe.CODIGO_EAN) from KEVRA_VEN.PRODUTO_EAN pe where pe.CODIGO_PRODUTO = "
        "i.CODIGO_PRODUTO and pe.CODIGO_EMPRESA = n.CODIGO_EMPRESA), 'SEM GTIN'))");
    const QString importacao = QStringLiteral("CASE WHEN i.VALOR_II IS NOT NULL THEN %1 END");
    const QString combustivel = QStringLiteral("CASE WHEN i.CODIGO_ANP IS NOT NULL THEN %1 END");
    // The own bar code from the date its technical note came in force, for the note's company,
    // model and environment.
    const QString codigoBarras =
        QStringLiteral("KEVRA_PDV.DATAVIGENCIANOTATECNICA('2020.005', :EMPRESA, :MODELO_DOC, 1, :AMBIENTE) <= SYSDATE");
    const QString desoneracao = QStringLiteral("CASE WHEN i.VALOR_ICMS_DESONERADO IS NOT NULL THEN %1 END");
    // A company on the older layout.
    const QString antigo = QStringLiteral("CASE WHEN SUBSTR(NVL(p.VERSAO_XML, '4'), 1, 1) = '3' THEN %1 END");
    // The relieved ICMS's value is N27a in the ICMS-ST-only situation (30), N28a in the others.
    const QString desonerado30 =
        QStringLiteral("CASE WHEN i.VALOR_ICMS_DESONERADO IS NOT NULL AND %1 %2 '30' THEN %3 END").arg(cst);
    return {
        QStringLiteral("select i.NUMERO_ITEM nItem_H02, i.CODIGO_PRODUTO cProd_I02, %1 cEAN_I03,").arg(gtin),
        // The own bar code from the technical note that brought it in.
        QStringLiteral(" CASE WHEN %1 THEN i.CODIGO_BARRAS END cBarra_I03a,").arg(codigoBarras),
        QStringLiteral(" i.DESCRICAO xProd_I04, i.NCM NCM_I05, i.CEST CEST_I05c, CASE WHEN i.CEST IS NOT NULL THEN "
                       "i.INDICADOR_ESCALA END indEscala_I05d,"),
        QStringLiteral(" CASE WHEN i.CEST IS NOT NULL AND NVL(i.INDICADOR_ESCALA, 'S') = 'N' THEN %1 END CNPJFab_I05e,")
            .arg(digitos(QStringLiteral("i.CNPJ_FABRICANTE"))),
        QStringLiteral(" i.CODIGO_BENEFICIO_FISCAL cBenef_I05f, i.EXTIPI EXTIPI_I06,"),
        QStringLiteral(" i.CFOP CFOP_I08, i.UNIDADE uCom_I09,"),
        QStringLiteral(" %1 qCom_I10, %2 vUnCom_I10a, %3 vProd_I11,")
            .arg(dec("i.QUANTIDADE", "FM99999999990.0000"), dec("i.VALOR_UNITARIO", "FM99999999990.0000000000"),
                 dec("i.VALOR_TOTAL")),
        QStringLiteral(" %1 cEANTrib_I12,").arg(gtin),
        QStringLiteral(" CASE WHEN %1 THEN i.CODIGO_BARRAS END cBarraTrib_I71,").arg(codigoBarras),
        QStringLiteral(" i.UNIDADE uTrib_I13, %1 qTrib_I14, %2 vUnTrib_I14a,")
            .arg(dec("i.QUANTIDADE", "FM99999999990.0000"), dec("i.VALOR_UNITARIO", "FM99999999990.0000000000")),
        QStringLiteral(" %1 vFrete_I15, %2 vSeg_I16, %3 vDesc_I17, %4 vOutro_I17a, 1 indTot_I17b,")
            .arg(quando.arg(QStringLiteral("i.VALOR_FRETE"), dec("i.VALOR_FRETE")),
                 quando.arg(QStringLiteral("i.VALOR_SEGURO"), dec("i.VALOR_SEGURO")),
                 quando.arg(QStringLiteral("i.VALOR_DESCONTO"), dec("i.VALOR_DESCONTO")),
                 quando.arg(QStringLiteral("i.VALOR_OUTRAS_DESPESAS"), dec("i.VALOR_OUTRAS_DESPESAS"))),
        QStringLiteral(" i.INFORMACOES_ADICIONAIS infAdProd_V01,"),
        // ICMS: the item's own tax, its base reduction and its poverty-fund share.
        QStringLiteral(" i.ORIGEM orig_N11, CASE WHEN NOT %1 THEN i.CST_ICMS END CST_N12,").arg(simples),
        QStringLiteral(" %1 modBC_N13, %2 vBC_N15, %3 pICMS_N16, %4 vICMS_N17,")
            .arg(proprio.arg(QStringLiteral("NVL(i.MODALIDADE_BC, 3)")), proprio.arg(dec("i.BASE_ICMS")),
                 proprio.arg(percentual("i.ALIQUOTA_ICMS")), proprio.arg(dec("i.VALOR_ICMS"))),
        QStringLiteral(" %1 vBCFCP_N17a, %2 pFCP_N17b, %3 vFCP_N17c,")
            .arg(proprio.arg(quando.arg(QStringLiteral("i.VALOR_FCP"), dec("NVL(i.BASE_FCP, i.BASE_ICMS)"))),
                 proprio.arg(quando.arg(QStringLiteral("i.VALOR_FCP"), percentual("i.ALIQUOTA_FCP"))),
                 proprio.arg(quando.arg(QStringLiteral("i.VALOR_FCP"), dec("i.VALOR_FCP")))),
        // ICMS-ST with its margin, reduction and poverty-fund share.
        QStringLiteral(" %1 vBCFCPST_N23a, %2 pFCPST_N23b, %3 vFCPST_N23d,")
            .arg(st.arg(quando.arg(QStringLiteral("i.VALOR_FCP_ST"), dec("NVL(i.BASE_FCP_ST, i.BASE_ICMS_ST)"))),
                 st.arg(quando.arg(QStringLiteral("i.VALOR_FCP_ST"), percentual("i.ALIQUOTA_FCP_ST"))),
                 st.arg(quando.arg(QStringLiteral("i.VALOR_FCP_ST"), dec("i.VALOR_FCP_ST")))),
        QStringLiteral(" %1 modBCST_N18, %2 pMVAST_N19, %3 vBCST_N21, %4 pICMSST_N22, %5 vICMSST_N23,")
            .arg(st.arg(QStringLiteral("NVL(i.MODALIDADE_BC_ST, 4)")),
                 st.arg(quando.arg(QStringLiteral("i.MVA_ST"), percentual("i.MVA_ST"))), st.arg(dec("i.BASE_ICMS_ST")),
                 st.arg(percentual("NVL(i.ALIQUOTA_ICMS_ST, 0)")), st.arg(dec("NVL(i.VALOR_ICMS_ST, 0)"))),
        // The single-phase ICMS: own (02, 15, 53), retained by substitution (15) and retained
        // earlier (61); the reduction of 15 and the deferral of 53.
        QStringLiteral(" %1 qBCMono_N37a, %2 adRemICMS_N38, %3 vICMSMono_N39,")
            .arg(monoQtde("'02', '15', '53'", "i.QTDE_BC_MONO"),
                 monoValor("'02', '15', '53'", "i.ALIQUOTA_AD_REM", "FM990.0000"),
                 monoValor("'02', '15', '53'", "i.VALOR_ICMS_MONO")),
        QStringLiteral(" %1 qBCMonoReten_N39a, %2 adRemICMSReten_N40, %3 vICMSMonoReten_N41,")
            .arg(monoQtde("'15'", "i.QTDE_BC_MONO_RETEN"), monoValor("'15'", "i.ALIQUOTA_AD_REM_RETEN", "FM990.0000"),
                 monoValor("'15'", "i.VALOR_ICMS_MONO_RETEN")),
        QStringLiteral(" %1 pRedAdRem_N47, %2 motRedAdRem_N48,")
            .arg(monoValor("'15'", "i.PERCENTUAL_REDUCAO_AD_REM"),
                 mono.arg(QStringLiteral("'15'"), QStringLiteral("i.PERCENTUAL_REDUCAO_AD_REM"),
                          QStringLiteral("i.MOTIVO_REDUCAO_AD_REM"))),
        QStringLiteral(" %1 vICMSMonoOP_N41a, %2 pDif_n42, %3 vICMSMonoDif_N43,")
            .arg(monoValor("'53'", "i.VALOR_ICMS_MONO_OPERACAO"),
                 monoValor("'53'", "i.PERCENTUAL_DIFERIMENTO_MONO", "FM990.0000"),
                 monoValor("'53'", "i.VALOR_ICMS_MONO_DIFERIDO")),
        QStringLiteral(" %1 qBCMonoRet_N43a, %2 adRemICMSRet_N44, %3 vICMSMonoRet_N45,")
            .arg(monoQtde("'61'", "i.QTDE_BC_MONO_RET"), monoValor("'61'", "i.ALIQUOTA_AD_REM_RET", "FM990.0000"),
                 monoValor("'61'", "i.VALOR_ICMS_MONO_RET")),
        // ICMS charged earlier by substitution, with the consumer's rate and the poverty fund.
        QStringLiteral(" %1 vBCSTRet_N26, %2 pST_N26a, %3 vICMSSubstituto_N26b, %4 vICMSSTRet_N27,")
            .arg(retido.arg(QStringLiteral("i.BASE_ICMS_ST_RET"), dec("i.BASE_ICMS_ST_RET")),
                 retido.arg(QStringLiteral("i.ALIQUOTA_ST_CONSUMIDOR"), percentual("i.ALIQUOTA_ST_CONSUMIDOR")),
                 retido.arg(QStringLiteral("i.VALOR_ICMS_SUBSTITUTO"), dec("i.VALOR_ICMS_SUBSTITUTO")),
                 retido.arg(QStringLiteral("i.VALOR_ICMS_ST_RET"), dec("i.VALOR_ICMS_ST_RET"))),
        QStringLiteral(" %1 vBCSTDest_N31, %2 vICMSSTDest_N32, %3 vICMSDeson_N27a,")
            .arg(repasse.arg(dec("i.BASE_ICMS_ST_DEST")), repasse.arg(dec("NVL(i.VALOR_ICMS_ST_DEST, 0)")),
                 desonerado30.arg(QStringLiteral("="), dec("i.VALOR_ICMS_DESONERADO"))),
        QStringLiteral(" %1 vBCFCPSTRet_N27a, %2 pFCPSTRet_N27b, %3 vFCPSTRet_N27d,")
            .arg(retido.arg(QStringLiteral("i.VALOR_FCP_ST_RET"), dec("NVL(i.BASE_FCP_ST_RET, 0)")),
                 retido.arg(QStringLiteral("i.VALOR_FCP_ST_RET"), percentual("NVL(i.ALIQUOTA_FCP_ST_RET, 0)")),
                 retido.arg(QStringLiteral("i.VALOR_FCP_ST_RET"), dec("i.VALOR_FCP_ST_RET"))),
        QStringLiteral(" %1 pRedBC_N14, %2 pRedBCST_N20,")
            .arg(proprio.arg(quando.arg(QStringLiteral("i.REDUCAO_BC"), percentual("i.REDUCAO_BC"))),
                 st.arg(quando.arg(QStringLiteral("i.REDUCAO_BC_ST"), percentual("i.REDUCAO_BC_ST")))),
        QStringLiteral(" %1 cBenefRBC_N14a,")
            .arg(proprio.arg(quando.arg(QStringLiteral("i.REDUCAO_BC"), QStringLiteral("i.CODIGO_BENEFICIO_RBC")))),
        // The deferred ICMS of CST 51: the operation's tax, the share deferred and its value.
        QStringLiteral(" %1 VICMSOP_N16A, %2 PDIF_N16B, %3 VICMSDIF_N16C,")
            .arg(diferimento.arg(QStringLiteral("i.VALOR_ICMS_OPERACAO"), dec("i.VALOR_ICMS_OPERACAO")),
                 diferimento.arg(QStringLiteral("i.PERCENTUAL_DIFERIMENTO"), percentual("i.PERCENTUAL_DIFERIMENTO")),
                 diferimento.arg(QStringLiteral("i.VALOR_ICMS_DIFERIDO"), dec("i.VALOR_ICMS_DIFERIDO"))),
        // The ICMS relieved, its reason and whether it is taken off the item's value.
        QStringLiteral(" %1 vICMSDeson_N28a, %2 motDesICMS_N28, %3 indDeduzDeson_N28b,")
            .arg(desonerado30.arg(QStringLiteral("<>"), dec("i.VALOR_ICMS_DESONERADO")),
                 desoneracao.arg(QStringLiteral("i.MOTIVO_DESONERACAO")),
                 desoneracao.arg(QStringLiteral("i.IND_DEDUZ_DESONERACAO"))),
        // The simplified regime: the CSOSN and the credit the item grants.
        QStringLiteral(" CASE WHEN %1 THEN i.CST_ICMS END CSOSN_N12a,").arg(simples),
        QStringLiteral(" CASE WHEN %1 AND i.CST_ICMS IN ('101', '201', '900') AND i.VALOR_CREDITO_SN IS NOT NULL THEN "
                       "%2 END pCredSN_N29,")
            .arg(simples, percentual("NVL(i.ALIQUOTA_CREDITO_SN, 0)")),
        QStringLiteral(" CASE WHEN %1 AND i.CST_ICMS IN ('101', '201', '900') AND i.VALOR_CREDITO_SN IS NOT NULL THEN "
                       "%2 END vCredICMSSN_N30,")
            .arg(simples, dec("i.VALOR_CREDITO_SN")),
        // IPI: the framework code and, for the taxed situations, base, rate and value.
        QStringLiteral(" CASE WHEN i.CST_IPI IS NOT NULL THEN NVL(i.ENQUADRAMENTO_IPI, '999') END cEnq_O06,"),
        QStringLiteral(" i.CST_IPI CST_O09, %1 vBC_O10, %2 pIPI_O13, %3 vIPI_O14,")
            .arg(ipiTributado.arg(dec("NVL(i.BASE_IPI, 0)")), ipiTributado.arg(percentual("NVL(i.ALIQUOTA_IPI, 0)")),
                 ipiTributado.arg(dec("NVL(i.VALOR_IPI, 0)"))),
        // The import tax of an imported item.
        QStringLiteral(" %1 vBC_P02, %2 vDespAdu_P03, %3 vII_P04, %4 vIOF_P05,")
            .arg(importacao.arg(dec("NVL(i.BASE_II, 0)")), importacao.arg(dec("NVL(i.VALOR_DESPESAS_ADUANEIRAS, 0)")),
                 importacao.arg(dec("i.VALOR_II")), importacao.arg(dec("NVL(i.VALOR_IOF, 0)"))),
        contribuicaoSocial(QStringLiteral(" i.CST_PIS CST_Q06, %1 vBC_Q07, %2 pPis_Q08, %3 vPIS_Q09,"),
                           QStringLiteral(" %1 qBCProd_Q10, %2 vAliqProd_Q11,"), QStringLiteral("PIS")),
        contribuicaoSocial(QStringLiteral(" i.CST_COFINS CST_S06, %1 vBC_S07, %2 pcofins_S08, %3 vcofins_S11,"),
                           QStringLiteral(" %1 qBCProd_S09, %2 vAliqProd_S10,"), QStringLiteral("COFINS")),
        // A returned item: the share returned and the IPI returned with it.
        QStringLiteral(" %1 pDevol_UA02, %2 vIPIDevol_UA04,")
            .arg(quando.arg(QStringLiteral("i.PERCENTUAL_DEVOLUCAO"), dec("i.PERCENTUAL_DEVOLUCAO", "FM990.00")),
                 quando.arg(QStringLiteral("i.PERCENTUAL_DEVOLUCAO"), dec("NVL(i.VALOR_IPI_DEVOLVIDO, 0)"))),
        QStringLiteral(" %1 vTotTrib_M02,")
            .arg(quando.arg(QStringLiteral("i.VALOR_TOTAL_TRIBUTOS"), dec("i.VALOR_TOTAL_TRIBUTOS"))),
        // Fuel: the ANP product, the consuming state (the recipient's unless told) and the biofuel share.
        QStringLiteral(" i.CODIGO_ANP cProdANP_LA02, CASE WHEN i.CODIGO_ANP IS NOT NULL THEN i.DESCRICAO_ANP END "
                       "descANP_LA03,"),
        QStringLiteral(" CASE WHEN i.CODIGO_ANP IS NOT NULL THEN NVL(i.UF_CONSUMO, n.UF_DEST) END UFCons_LA06,"),
        QStringLiteral(" CASE WHEN i.CODIGO_ANP IS NOT NULL THEN %1 END pBio_LA17,")
            .arg(dec("i.PERCENTUAL_BIO", "FM9990.0000")),
        // The gas shares of LPG, the state's authorisation code and the RECOPI of paper free of tax.
        QStringLiteral(" %1 pGLP_LA03a, %2 pGNn_LA03b, %3 pGNi_LA03c, %4 vPart_LA03d,")
            .arg(combustivel.arg(dec("i.PERCENTUAL_GLP", "FM990.0000")),
                 combustivel.arg(dec("i.PERCENTUAL_GN_NACIONAL", "FM990.0000")),
                 combustivel.arg(dec("i.PERCENTUAL_GN_IMPORTADO", "FM990.0000")),
                 combustivel.arg(dec("i.VALOR_PARTIDA_GLP"))),
        QStringLiteral(" %1 CODIF_LA04, i.NUMERO_RECOPI nRECOPI_LB01,").arg(combustivel.arg(QStringLiteral("i.CODIF"))),
        // The ICMS owed to the state of a final consumer elsewhere, shared between the states.
        QStringLiteral(" %1 vBCUFDest_NA03, %2 vBCFCPUfDest_NA04, %3 pFCPUFDest_NA05,")
            .arg(difal.arg(dec("i.BASE_ICMS_UF_DEST")),
                 difal.arg(quando.arg(QStringLiteral("i.ALIQUOTA_FCP_UF_DEST"),
                                      dec("NVL(i.BASE_FCP_UF_DEST, i.BASE_ICMS_UF_DEST)"))),
                 difal.arg(quando.arg(QStringLiteral("i.ALIQUOTA_FCP_UF_DEST"), percentual("i.ALIQUOTA_FCP_UF_DEST")))),
        QStringLiteral(" %1 pICMSUFDest_NA07, %2 pICMSInter_NA09, %3 pICMSInterPart_NA11,")
            .arg(difal.arg(percentual("NVL(i.ALIQUOTA_ICMS_UF_DEST, 0)")),
                 difal.arg(dec("NVL(i.ALIQUOTA_ICMS_INTERESTADUAL, 0)", "FM90.00")),
                 difal.arg(percentual("NVL(i.PERCENTUAL_PARTILHA, 100)"))),
        QStringLiteral(" %1 vFCPUFDest_NA13, %2 vICMSUFDest_NA15, %3 vICMSUFRemet_NA17,")
            .arg(difal.arg(quando.arg(QStringLiteral("i.VALOR_FCP_UF_DEST"), dec("i.VALOR_FCP_UF_DEST"))),
                 difal.arg(dec("NVL(i.VALOR_ICMS_UF_DEST, 0)")), difal.arg(dec("NVL(i.VALOR_ICMS_UF_REMET, 0)"))),
        QStringLiteral(" i.NUMERO_PEDIDO_COMPRA xPED_I60, CASE WHEN i.NUMERO_PEDIDO_COMPRA IS NOT NULL THEN "
                       "i.ITEM_PEDIDO_COMPRA END nItemPed_I61,"),
        // The older layout's ids of the fuel's product and consuming state and of the buyer's order.
        QStringLiteral(" %1 cProdANP_L102, %2 UFCons_L120, %3 xPED_I30, %4 nItemPed_I31,")
            .arg(antigo.arg(QStringLiteral("i.CODIGO_ANP")),
                 antigo.arg(QStringLiteral("CASE WHEN i.CODIGO_ANP IS NOT NULL THEN NVL(i.UF_CONSUMO, n.UF_DEST) END")),
                 antigo.arg(QStringLiteral("i.NUMERO_PEDIDO_COMPRA")),
                 antigo.arg(
                     QStringLiteral("CASE WHEN i.NUMERO_PEDIDO_COMPRA IS NOT NULL THEN i.ITEM_PEDIDO_COMPRA END"))),
        // The consumption-tax reform: the selective tax and the IBS/CBS of an item with its
        // situation code, while the reform is in force.
        QStringLiteral(" %1 CSTIS_UB02, %2 cClassTribIS_UB03, %3 vBCIS_UB05, %4 pIS_UB06, %5 vIS_UB11,")
            .arg(reformaItem.arg(QStringLiteral("i.CST_IS")), reformaItem.arg(QStringLiteral("i.CCLASS_TRIB_IS")),
                 reformaItem.arg(dec("i.BASE_IS")), reformaItem.arg(percentual("i.ALIQUOTA_IS")),
                 reformaItem.arg(dec("i.VALOR_IS"))),
        QStringLiteral(" %1 CST_UB13, %2 cClassTrib_UB14, %3 vBC_UB16,")
            .arg(reformaItem.arg(QStringLiteral("i.CST_IBS_CBS")), reformaItem.arg(QStringLiteral("i.CCLASS_TRIB")),
                 reformaItem.arg(dec("i.BASE_IBS_CBS"))),
        // Deferral, returned tax and rate reduction of the state's IBS, the municipality's and the CBS.
        QStringLiteral(" %1 pDif_UB22, %2 vDif_UB23, %3 vDevTrib_UB25, %4 pRedAliq_UB27, %5 pAliqEfet_UB28,")
            .arg(reformaItem.arg(percentual("i.PERCENTUAL_DIF_IBS_UF")), reformaItem.arg(dec("i.VALOR_DIF_IBS_UF")),
                 reformaItem.arg(dec("i.VALOR_DEV_TRIB_IBS_UF")),
                 reformaItem.arg(percentual("i.PERCENTUAL_RED_IBS_UF")),
                 reformaItem.arg(percentual("i.ALIQUOTA_EFETIVA_IBS_UF"))),
        QStringLiteral(" %1 pDif_UB41, %2 vDif_UB42, %3 vDevTrib_UB44, %4 pRedAliq_UB46, %5 pAliqEfet_UB47,")
            .arg(reformaItem.arg(percentual("i.PERCENTUAL_DIF_IBS_MUN")), reformaItem.arg(dec("i.VALOR_DIF_IBS_MUN")),
                 reformaItem.arg(dec("i.VALOR_DEV_TRIB_IBS_MUN")),
                 reformaItem.arg(percentual("i.PERCENTUAL_RED_IBS_MUN")),
                 reformaItem.arg(percentual("i.ALIQUOTA_EFETIVA_IBS_MUN"))),
        QStringLiteral(" %1 pDif_UB60, %2 vDif_UB61, %3 vDevTrib_UB63, %4 pRedAliq_UB65, %5 pAliqEfet_UB66,")
            .arg(reformaItem.arg(percentual("i.PERCENTUAL_DIF_CBS")), reformaItem.arg(dec("i.VALOR_DIF_CBS")),
                 reformaItem.arg(dec("i.VALOR_DEV_TRIB_CBS")), reformaItem.arg(percentual("i.PERCENTUAL_RED_CBS")),
                 reformaItem.arg(percentual("i.ALIQUOTA_EFETIVA_CBS"))),
        QStringLiteral(" %1 pIBSUF_UB18, %2 vIBSUF_UB35, %3 pIBSMun_UB37,")
            .arg(reformaItem.arg(percentual("i.ALIQUOTA_IBS_UF")), reformaItem.arg(dec("i.VALOR_IBS_UF")),
                 reformaItem.arg(percentual("i.ALIQUOTA_IBS_MUN"))),
        QStringLiteral(" %1 vIBSMun_UB54, %2 vIBS_UB54a, %3 pCBS_UB56, %4 vCBS_UB67,")
            .arg(reformaItem.arg(dec("i.VALOR_IBS_MUN")), reformaItem.arg(dec("i.VALOR_IBS")),
                 reformaItem.arg(percentual("i.ALIQUOTA_CBS")), reformaItem.arg(dec("i.VALOR_CBS"))),
        QStringLiteral(" %1 pISEspec_UB07, %2 uTrib_UB09, %3 qTrib_UB10,")
            .arg(reformaItem.arg(dec("i.ALIQUOTA_IS_ESPECIFICA", "FM99999999990.0000")),
                 reformaItem.arg(QStringLiteral("i.UNIDADE_TRIB_IS")),
                 reformaItem.arg(dec("i.QTDE_TRIB_IS", "FM99999999990.0000"))),
        // The regular regime's taxation beside a special one: its situation, class, effective rates and taxes.
        QStringLiteral(" %1 CSTReg_UB69, %2 cClassTribReg_UB70, %3 pAliqEfetRegIBSUF_UB71, %4 vTribRegIBSUF_UB72,")
            .arg(reformaItem.arg(QStringLiteral("i.CST_REGULAR")),
                 reformaItem.arg(QStringLiteral("i.CCLASS_TRIB_REGULAR")),
                 reformaItem.arg(percentual("i.ALIQ_EFET_REG_IBS_UF")),
                 reformaItem.arg(dec("i.VALOR_TRIB_REG_IBS_UF"))),
        QStringLiteral(" %1 pAliqEfetRegIBSMun_UB72a, %2 vTribRegIBSMun_UB72b, %3 pAliqEfetRegCBS_UB72c, %4 "
                       "vTribRegCBS_UB72d,")
            .arg(reformaItem.arg(percentual("i.ALIQ_EFET_REG_IBS_MUN")),
                 reformaItem.arg(dec("i.VALOR_TRIB_REG_IBS_MUN")), reformaItem.arg(percentual("i.ALIQ_EFET_REG_CBS")),
                 reformaItem.arg(dec("i.VALOR_TRIB_REG_CBS"))),
        // A government purchase: the rates and taxes the purchase would bear.
        QStringLiteral(" %1 pAliqIBSUF_UB82b, %2 vTribIBSUF_UB82c, %3 pAliqIBSMun_UB82d,")
            .arg(reformaItem.arg(percentual("i.ALIQ_COMPRA_GOV_IBS_UF")),
                 reformaItem.arg(dec("i.VALOR_COMPRA_GOV_IBS_UF")),
                 reformaItem.arg(percentual("i.ALIQ_COMPRA_GOV_IBS_MUN"))),
        QStringLiteral(" %1 vTribIBSMun_UB82e, %2 pAliqCBS_UB82f, %3 vTribCBS_UB82g,")
            .arg(reformaItem.arg(dec("i.VALOR_COMPRA_GOV_IBS_MUN")),
                 reformaItem.arg(percentual("i.ALIQ_COMPRA_GOV_CBS")), reformaItem.arg(dec("i.VALOR_COMPRA_GOV_CBS"))),
        QStringLiteral(" %1 vItem_VB01,").arg(reformaItem.arg(dec("i.VALOR_ITEM_REFORMA"))),
        // The presumed credit of the IBS and of the CBS: the credit's code, rate and value, or
        // the value held under a suspensive condition.
        QStringLiteral(" %1 cCredPres_UB74, %2 pCredPres_UB75, %3 vCredPres_UB76, %4 vCredPresCondSus_UB77,")
            .arg(reformaItem.arg(QStringLiteral("i.CODIGO_CRED_PRES_IBS")),
                 reformaItem.arg(percentual("i.PERCENTUAL_CRED_PRES_IBS")),
                 reformaItem.arg(dec("i.VALOR_CRED_PRES_IBS")), reformaItem.arg(dec("i.VALOR_CRED_PRES_COND_SUS_IBS"))),
        QStringLiteral(" %1 cCredPres_UB79, %2 pCredPres_UB80, %3 vCredPres_UB81, %4 vCredPresCondSus_UB82,")
            .arg(reformaItem.arg(QStringLiteral("i.CODIGO_CRED_PRES_CBS")),
                 reformaItem.arg(percentual("i.PERCENTUAL_CRED_PRES_CBS")),
                 reformaItem.arg(dec("i.VALOR_CRED_PRES_CBS")), reformaItem.arg(dec("i.VALOR_CRED_PRES_COND_SUS_CBS"))),
        // A single-phase item: the quantity taxed, the IBS's ad rem rate and the item's IBS and CBS.
        QStringLiteral(" %1 qBCMono_UB85, %2 adRemIBS_UB86, %3 vIBS_UB107, %4 vCBS_UB108,")
            .arg(reformaItem.arg(dec("i.QTDE_BC_MONO_IBS_CBS", "FM99999999990.0000")),
                 reformaItem.arg(percentual("i.ALIQUOTA_AD_REM_IBS")), reformaItem.arg(dec("i.VALOR_IBS_MONO")),
                 reformaItem.arg(dec("i.VALOR_CBS_MONO"))),
        QStringLiteral(" i.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.VW_ITEM_NFE2 i"),
        QStringLiteral("  join KEVRA_NFE.VW_NFE2 n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral("  join KEVRA_FIS.EMPRESA e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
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

// The import declaration of an item of an entry note; the acquirer or the party it was ordered
// for (a CNPJ or a CPF) when the import went through one.
QStringList sqlTagsNFeItemDI() {
    const QString adquirente = digitos(QStringLiteral("d.CNPJ_ADQUIRENTE"));
    return {
        QStringLiteral("select d.NUMERO_DI nDI_I19, TO_CHAR(d.DATA_DI, 'YYYY-MM-DD') dDI_I20,"),
        QStringLiteral(" d.LOCAL_DESEMBARACO xLocDesemb_I21, d.UF_DESEMBARACO UFDesemb_I22,"),
        QStringLiteral(" CASE WHEN d.FORMA_INTERMEDIO <> 1 THEN d.UF_TERCEIRO END ufTerceiro_I23e,"),
        QStringLiteral(" TO_CHAR(d.DATA_DESEMBARACO, 'YYYY-MM-DD') dDesemb_I23, d.VIA_TRANSPORTE tpViaTransp_I23a,"),
        QStringLiteral(" %1 vAFRMM_I23b, d.FORMA_INTERMEDIO tpIntermedio_I23c,").arg(dec("d.VALOR_AFRMM")),
        QStringLiteral(" CASE WHEN d.FORMA_INTERMEDIO <> 1 AND LENGTH(%1) = 14 THEN %1 END cnpj_I23d,").arg(adquirente),
        QStringLiteral(" CASE WHEN d.FORMA_INTERMEDIO <> 1 AND LENGTH(%1) = 11 THEN %1 END CPF_I23d1,").arg(adquirente),
        QStringLiteral(" d.CODIGO_EXPORTADOR cExportador_I24, d.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA_DI d"),
        QStringLiteral("  join KEVRA_NFE.ITEM_NOTA i on i.ID_ITEM_NOTA = d.ID_ITEM_NOTA"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral(" where d.ID_ITEM_NOTA = :id_item_nota and n.TIPO_DOCUMENTO = 0 and d.NUMERO_DI is not null"),
        // Read for the note's model and environment like the item's other groups; none of the
        // declaration's fields waits for a technical note.
        QStringLiteral("   and :MODELO_DOC is not null and :AMBIENTE is not null"),
    };
}

// The item's presumed credit, when it has a positive amount, in layout 4 from the date its
// technical note came in force for the note's company, model and environment.
QStringList sqlTagsNFeItemCredPresumido() {
    return {
        QStringLiteral("select i.CODIGO_CREDITO_PRESUMIDO cCredPresumido_I05h,"),
        QStringLiteral(" %1 pCredPresumido_I05i,").arg(dec("i.PERCENTUAL_CREDITO_PRESUMIDO", "FM990.0000")),
        QStringLiteral(" %1 vCredPresumido_I05j, i.ID_ITEM_NOTA").arg(dec("i.VALOR_CREDITO_PRESUMIDO")),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral(" where i.ID_ITEM_NOTA = :id_item_nota and NVL(i.VALOR_CREDITO_PRESUMIDO, 0) > 0"),
        QStringLiteral("   and SUBSTR(NVL(p.VERSAO_XML, '4'), 1, 1) <> '3'"),
        QStringLiteral("   and KEVRA_PDV.DATAVIGENCIANOTATECNICA('2019.001', :EMPRESA, :MODELO_DOC, 1, :AMBIENTE) <= "
                       "SYSDATE"),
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
// for a company whose layout is not version 2. A note made by the module ("A") finds them on
// the item's service item, a note typed in ("F") on the order item of the same material; an
// indirect-export category names the incoming note the goods came by, a lot-export category the
// lot's outgoing note. Last come the containers of the order's indirect export, also of the
// order of a note this one returns goods of, among which the item's quantity is shared (four
// decimals, the remainder on the first container).
QStringList sqlDetExportIndireta(bool gerenciador) {
    const QString exportacao = QStringLiteral(
        "  join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"
        "  join KEVRA_VEN.CATEGORIA_PEDIDO cp on cp.SEQUENCIAL_CATEGORIA_PEDIDO = n.CATEGORIA"
        "  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"
        " where i.ID_ITEM_NOTA = :id_item_nota and n.TIPO_DOCUMENTO = 1 and cp.SUB_OPERACAO = 'EXP'"
        "   and SUBSTR(NVL(p.VERSAO_XML, '4'), 1, 1) <> '2'");
    // The registrations of a service item ("A") or of an order item ("F").
    const QString servico = QStringLiteral(
        "  from KEVRA_NFE.ITEM_NOTA i"
        "  join KEVRA_MAT.ITEM_NOTA_SERVICO sv on sv.ID_ITEM_NOTA = i.ID_ITEM_NOTA"
        "  join KEVRA_VEN.REGISTRO_EXPORTACAO r on r.SEQUENCIAL_ITEM_NOTA = sv.SEQUENCIAL_ITEM_NOTA");
    const QString pedido = QStringLiteral(
        "  from KEVRA_NFE.ITEM_NOTA i"
        "  join KEVRA_NFE.NOTA_FISCAL np on np.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"
        "  join KEVRA_VEN.PRODUTO pr on pr.CODIGO_PRODUTO = i.CODIGO_PRODUTO"
        "  join KEVRA_VEN.ITEM_PEDIDO ip on ip.SEQUENCIAL_PEDIDO = np.SEQUENCIAL_PEDIDO"
        "   and ip.SEQUENCIAL_PRODUTO = pr.SEQUENCIAL_PRODUTO"
        "  join KEVRA_VEN.REGISTRO_EXPORTACAO r on r.SEQUENCIAL_ITEM_PEDIDO = ip.SEQUENCIAL_ITEM_PEDIDO");
    const QString indireta =
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL ne on ne.ID_NOTA_FISCAL = r.ID_NOTA_FISCAL_ENTRADA");
    const QString lote = QStringLiteral(
        "  join KEVRA_VEN.LOTE_EXPORTACAO l on l.ID_LOTE_EXPORTACAO = r.ID_LOTE_EXPORTACAO"
        "  join KEVRA_NFE.NOTA_FISCAL ne on ne.ID_NOTA_FISCAL = l.ID_NOTA_FISCAL_SAIDA");
    const QString registro = QStringLiteral(
        "select SUBSTR(r.NUMERO_REGISTRO, 1, 12) nRE_I53, ne.CHAVE_ACESSO chNFe_I54,"
        " r.QUANTIDADE QUANTIDADE_EXPORTADA, %1 ORIGEM, r.ID_REGISTRO_EXPORTACAO ID_REGISTRO");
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
    const QString conteiner = QStringLiteral(
                                  "select LPAD(SUBSTR(c.NUMERO_REGISTRO_EXPORTACAO, 1, 12), 12, '0'), "
                                  "c.CHAVE_ACESSO_NFE, %1, %2, c.ID_CONTAINER_EXPORT_INDIRETA")
                                  .arg(quantidade);
    QStringList sql{
        QStringLiteral("select nRE_I53, chNFe_I54, %1 qExport_I55, ID_REGISTRO from (")
            .arg(dec("QUANTIDADE_EXPORTADA", "FM99999999990.0000")),
        registro.arg(1),
        servico,
        indireta,
        exportacao,
        QStringLiteral("   and n.ORIGEM = 'A' and NVL(cp.VENDA_EXPORTACAO_INDIRETA, 0) = 1"),
        QStringLiteral("union all"),
        registro.arg(2),
        servico,
        lote,
        exportacao,
        QStringLiteral("   and n.ORIGEM = 'A' and NVL(cp.VENDA_EXPORTACAO_LOTE, 0) = 1"),
        QStringLiteral("union all"),
        registro.arg(3),
        pedido,
        indireta,
        exportacao,
        QStringLiteral("   and n.ORIGEM = 'F' and NVL(cp.VENDA_EXPORTACAO_INDIRETA, 0) = 1"),
        QStringLiteral("union all"),
        registro.arg(4),
        pedido,
        lote,
        exportacao,
        QStringLiteral("   and n.ORIGEM = 'F' and NVL(cp.VENDA_EXPORTACAO_LOTE, 0) = 1"),
        QStringLiteral("union all"),
        conteiner.arg(5),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL nc on nc.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
        QStringLiteral("  join KEVRA_VEN.CONTAINER_EXPORT_INDIRETA c on c.SEQUENCIAL_PEDIDO = nc.SEQUENCIAL_PEDIDO"),
        exportacao,
        QStringLiteral("union all"),
        // The containers of the order of the note whose goods this note returns.
        conteiner.arg(6),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL_REFERENCIA rf on rf.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"
                       " and rf.ORIGEM = 'DV'"),
        QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL nr on nr.CHAVE_ACESSO = rf.CHAVE_ACESSO"),
        QStringLiteral("  join KEVRA_VEN.CONTAINER_EXPORT_INDIRETA c on c.SEQUENCIAL_PEDIDO = nr.SEQUENCIAL_PEDIDO"),
        exportacao,
    };
    // The containers of the order behind a stand-alone incoming note this note returns goods of
    // (the document-manager centre's query has no such source).
    if (!gerenciador)
        sql << QStringLiteral("union all") << conteiner.arg(7) << QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i")
            << QStringLiteral(
                   "  join KEVRA_NFE.NOTA_FISCAL_REFERENCIA rf on rf.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"
                   " and rf.ORIGEM = 'DV'")
            << QStringLiteral("  join KEVRA_MAT.NOTA_ENTRADA_DOCUMENTOS nd on nd.CHAVE_ACESSO = rf.CHAVE_ACESSO")
            << QStringLiteral(
                   "  join KEVRA_VEN.CONTAINER_EXPORT_INDIRETA c on c.SEQUENCIAL_PEDIDO = nd.SEQUENCIAL_PEDIDO")
            << exportacao;
    sql << QStringLiteral(") order by ORIGEM, ID_REGISTRO");
    return sql;
}

// The export fields the item itself carries: its drawback act and its first export record.
QStringList sqlTagsNFeItemExportacao() {
    return {
        QStringLiteral("select i.NUMERO_DRAWBACK nDraw_I51, LPAD(SUBSTR(x.NUMERO_REGISTRO, 1, 12), 12, '0') nRE_I53,"),
        QStringLiteral(" x.CHAVE_ACESSO_ENTRADA chNFe_I54, %1 qExport_I55, i.ID_ITEM_NOTA")
            .arg(dec("x.QUANTIDADE", "FM99999999990.0000")),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral("  left join KEVRA_NFE.ITEM_NOTA_EXPORTACAO x on x.ID_ITEM_NOTA_EXPORTACAO ="),
        QStringLiteral("       (select MIN(x2.ID_ITEM_NOTA_EXPORTACAO) from KEVRA_NFE.ITEM_NOTA_EXPORTACAO x2"),
        QStringLiteral("         where x2.ID_ITEM_NOTA = i.ID_ITEM_NOTA)"),
        QStringLiteral(" where i.ID_ITEM_NOTA = :id_item_nota"),
        QStringLiteral("   and (i.NUMERO_DRAWBACK is not null or x.ID_ITEM_NOTA_EXPORTACAO is not null)"),
    };
}

// The fuel-origin rows of an item's product, found through the item's outgoing product item,
// its service item, its incoming item or (not in the document-manager centre) its returned item.
QStringList sqlTagsNFeItemIndicadorOrigemCombustivel(bool gerenciador) {
    const QString origem =
        QStringLiteral(
            "select NVL(o.INDICADOR_IMPORTACAO, 0) indImport_LA19, uf.CODIGO_ORGAO_SEFAZ cUFOrig_LA20, %1 pOrig_LA21,"
            " i.ID_ITEM_NOTA from KEVRA_NFE.ITEM_NOTA i")
            .arg(dec("o.PERCENTUAL", "FM9990.0000"));
    const QString produto = QStringLiteral(
        "  join KEVRA_VEN.PRODUTO_ORIGEM_COMBUSTIVEL o on o.CODIGO_PRODUTO = x.CODIGO_PRODUTO"
        "  join KEVRA_MAT.ESTADO uf on uf.UF = o.UF"
        " where i.ID_ITEM_NOTA = :id_item_nota");
    QStringList sql{
        QStringLiteral("select indImport_LA19, cUFOrig_LA20, pOrig_LA21, ID_ITEM_NOTA from ("),
        origem,
        QStringLiteral("  join KEVRA_MAT.ITEM_NOTA_SAIDA x on x.ID_ITEM_NOTA = i.ID_ITEM_NOTA"),
        produto,
        QStringLiteral("union"),
        origem,
        QStringLiteral("  join KEVRA_MAT.ITEM_NOTA_SERVICO x on x.ID_ITEM_NOTA = i.ID_ITEM_NOTA"),
        produto,
        QStringLiteral("union"),
        origem,
        QStringLiteral("  join KEVRA_MAT.ITEM_NOTA_ENTRADA x on x.ID_ITEM_NOTA = i.ID_ITEM_NOTA"),
        produto,
    };
    if (!gerenciador)
        sql << QStringLiteral("union") << origem
            << QStringLiteral("  join KEVRA_VEN.DEVOLUCAO_CLIENTE_ITEM x on x.ID_ITEM_NOTA = i.ID_ITEM_NOTA")
            << produto;
    sql << QStringLiteral(") order by indImport_LA19, cUFOrig_LA20");
    return sql;
}

// The livestock transit guide of the cattle purchase behind the note, when the company's cattle
// parameters send it in the XML and do not keep it per slaughter batch. The purchase is the one
// whose settlement holds the note: as one of its entry notes, as its return entry or return exit
// note, or as the complement of its farmer's note; its guide is the first one of its receipts.
QStringList sqlNFeTagsGTA() {
    const QString acerto = QStringLiteral("  join KEVRA_PEC.ACERTO a on a.%1");
    return {
        QStringLiteral("select 1 tpGuia_ZF05, g.UF UFGuia_ZF06, g.SERIE serieGuia_ZF07, g.NUMERO_GTA nGuia_ZF08,"),
        QStringLiteral(" n.ID_NOTA_FISCAL"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  join KEVRA_PEC.PARAMETRO_ORDEM_COMPRA_GADO pg on pg.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  join KEVRA_PEC.GTA g on g.ID_GTA = (select MIN(g2.ID_GTA) from KEVRA_PEC.GTA g2"),
        QStringLiteral("       join KEVRA_PEC.RECEBIMENTO_GADO rg on rg.ID_RECEBIMENTO_GADO = g2.ID_RECEBIMENTO_GADO"),
        QStringLiteral("       where rg.ID_ORDEM_COMPRA_GADO in ("),
        // an entry note of the settlement
        QStringLiteral("select a.ID_ORDEM_COMPRA_GADO from KEVRA_MAT.NOTA_ENTRADA e"),
        QStringLiteral(
            "  join KEVRA_PEC.ACERTO_NOTA_FISCAL anf on anf.SEQUENCIAL_NOTA_ENTRADA = e.SEQUENCIAL_NOTA_ENTRADA"),
        acerto.arg(QStringLiteral("ID_ACERTO = anf.ID_ACERTO")),
        QStringLiteral(" where e.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        QStringLiteral("union"),
        // its return entry note
        QStringLiteral("select a.ID_ORDEM_COMPRA_GADO from KEVRA_MAT.NOTA_ENTRADA e"),
        acerto.arg(QStringLiteral("SEQ_NOTA_ENTRADA_DEVOLUCAO = e.SEQUENCIAL_NOTA_ENTRADA")),
        QStringLiteral(" where e.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        QStringLiteral("union"),
        // its return exit note
        QStringLiteral("select a.ID_ORDEM_COMPRA_GADO from KEVRA_MAT.NOTA_SAIDA s"),
        acerto.arg(QStringLiteral("SEQ_NOTA_SAIDA_DEVOLUCAO = s.SEQUENCIAL_NOTA_SAIDA")),
        QStringLiteral(" where s.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        QStringLiteral("union"),
        // the complement of its farmer's note
        QStringLiteral("select a.ID_ORDEM_COMPRA_GADO from KEVRA_MAT.NOTA_ENTRADA e"),
        QStringLiteral("  join KEVRA_MAT.NOTA_ENTRADA f on f.NUMERO_NOTA = e.NUMERO_NOTA_COMPLEMENTADA and f.SERIE = "
                       "e.SERIE and f.ID_ENTIDADE = e.ID_ENTIDADE and f.CODIGO_EMPRESA = e.CODIGO_EMPRESA"),
        QStringLiteral(
            "  join KEVRA_PEC.ACERTO_NOTA_FISCAL anf on anf.SEQUENCIAL_NOTA_ENTRADA = f.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   and anf.TIPO_NOTA = 'F'"),
        acerto.arg(QStringLiteral("ID_ACERTO = anf.ID_ACERTO")),
        QStringLiteral(" where e.ID_NOTA_FISCAL = :ID_NOTA_FISCAL))"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :ID_NOTA_FISCAL and NVL(pg.ENVIA_GTA_XML_NFE, 0) = 1"),
        QStringLiteral("   and NVL(pg.GTA_POR_LOTE_ABATE, 0) = 0"),
    };
}

// A note leaving the country names where it is shipped from: the place its foreign-trade
// record gives, else, for a company on the older layout, the note's own shipping state and place
// when it is an exit with an item of CFOP family 7.
QStringList sqlTagsNFeExportacao() {
    return {
        QStringLiteral("select UFSaidaPais_ZA02, xLocExporta_ZA03, ID_NOTA_FISCAL from ("),
        QStringLiteral("select x.UF_SAIDA_PAIS UFSaidaPais_ZA02, x.LOCAL_EXPORTACAO xLocExporta_ZA03, 1 ORDEM,"),
        QStringLiteral(" x.ID_NOTA_FISCAL from KEVRA_NFE.VW_COMERCIO_EXTERIOR x"),
        QStringLiteral(" where x.ID_NOTA_FISCAL = :id_nota and x.UF_SAIDA_PAIS IS NOT NULL"),
        QStringLiteral("   and x.LOCAL_EXPORTACAO IS NOT NULL"),
        QStringLiteral("union all"),
        QStringLiteral("select n.UF_EMBARQUE, n.LOCAL_EMBARQUE, 2, n.ID_NOTA_FISCAL"),
        QStringLiteral("  from KEVRA_NFE.VW_NFE2 n"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota and n.TIPO_DOCUMENTO = 1"),
        QStringLiteral("   and SUBSTR(NVL(p.VERSAO_XML, '4'), 1, 1) = '3'"),
        QStringLiteral("   and n.UF_EMBARQUE IS NOT NULL and n.LOCAL_EMBARQUE IS NOT NULL"),
        QStringLiteral("   and EXISTS (select 1 from KEVRA_NFE.ITEM_NOTA x where x.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
        QStringLiteral("               and x.CFOP LIKE '7%')"),
        QStringLiteral(") order by ORDEM"),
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

QStringList sqlTagsNfeItemRastro(bool gerenciador) {
    // The document manager's text takes the values as stored, and only for a company whose
    // layout version is a "3" one.
    if (gerenciador)
        return {
            QStringLiteral("select r.NUMERO_LOTE nLote_I81, r.QUANTIDADE_LOTE qLote_I82, r.DATA_FABRICACAO dFab_I83,"),
            QStringLiteral(" r.DATA_VALIDADE dVal_I84, r.ID_ITEM_NOTA"),
            QStringLiteral("  from KEVRA_NFE.ITEM_NOTA_RASTRO r"),
            QStringLiteral("  join KEVRA_NFE.ITEM_NOTA i on i.ID_ITEM_NOTA = r.ID_ITEM_NOTA"),
            QStringLiteral("  join KEVRA_NFE.NOTA_FISCAL n on n.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
            QStringLiteral("  join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
            QStringLiteral(" where r.ID_ITEM_NOTA = :id_item_nota and SUBSTR(p.VERSAO_XML, 1, 1) = '3'"),
        };
    return {
        QStringLiteral("select r.NUMERO_LOTE nLote_I81, %1 qLote_I82,")
            .arg(dec("r.QUANTIDADE_LOTE", "FM99999999990.000")),
        QStringLiteral(" TO_CHAR(r.DATA_FABRICACAO, 'YYYY-MM-DD') dFab_I83,"),
        QStringLiteral(" TO_CHAR(r.DATA_VALIDADE, 'YYYY-MM-DD') dVal_I84, r.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA_RASTRO r"),
        QStringLiteral(" where r.ID_ITEM_NOTA = :id_item_nota"),
    };
}

// The documents a note refers to, from one source (origem, the reference's ORIGEM); apenasChave:
// only the ones with a key. A key already written (hand-over key 33) is not written again,
// which the first source does not need to ask.
const char* const kJaReferenciada =
    " and (r.CHAVE_ACESSO is null or r.CHAVE_ACESSO not in (select c.CARACTER from KEVRA.CLAUSULA_IN c"
    " where c.CHAVE = 33 and c.CARACTER is not null))";

// The document manager's text writes every reference, also one already written.
QStringList sqlTagsNFeRef(const char* origem, bool apenasChave, bool primeira, bool gerenciador) {
    // A paper note (no key, no producer's registration, no coupon, no CT-e key) or a producer's note.
    const QString papel = QStringLiteral(
        "CASE WHEN r.CHAVE_ACESSO IS NULL AND r.CHAVE_ACESSO_CTE IS NULL AND r.NUMERO_ECF IS NULL AND r.IE IS NULL "
        "AND r.CPF IS NULL THEN");
    const QString produtor = QStringLiteral(
        "CASE WHEN r.CHAVE_ACESSO IS NULL AND r.CHAVE_ACESSO_CTE IS NULL AND r.NUMERO_ECF IS NULL AND (r.IE IS NOT "
        "NULL OR r.CPF IS NOT NULL) THEN");
    // The older layout numbers the same fields B13 to B20i: the complement and the return
    // name the key and the paper note so, the return and the producer's notes the producer's
    // note.
    const QString antigo = QStringLiteral("CASE WHEN :LEIAUTE3 = 1 AND :origem IN (%1) THEN %2 END");
    const auto nota = [&](const char* coluna) {
        return antigo.arg(QStringLiteral("'CE', 'DV'"), QStringLiteral("%1 %2 END").arg(papel, QLatin1String(coluna)));
    };
    const auto nfp = [&](const char* coluna) {
        return antigo.arg(QStringLiteral("'DV', 'PR'"),
                          QStringLiteral("%1 %2 END").arg(produtor, QLatin1String(coluna)));
    };
    QStringList sql{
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
        QStringLiteral(" %1 r.SERIE END serie_BA17, %1 r.NUMERO END nNF_BA18,").arg(produtor),
        // The CT-e a complement or a return refers to, and the coupon a complement refers to.
        QStringLiteral(" CASE WHEN :origem IN ('CE', 'DV') THEN r.CHAVE_ACESSO_CTE END refCTe_BA19,"),
        QStringLiteral(" CASE WHEN :origem = 'CE' AND r.NUMERO_ECF IS NOT NULL THEN r.MODELO END mod_BA21,"),
        QStringLiteral(" CASE WHEN :origem = 'CE' THEN LPAD(r.NUMERO_ECF, 3, '0') END nECF_BA22,"),
        QStringLiteral(" CASE WHEN :origem = 'CE' AND r.NUMERO_ECF IS NOT NULL THEN LPAD(r.NUMERO_COO, 6, '0') END "
                       "nCOO_BA23,"),
        QStringLiteral(" CASE WHEN :LEIAUTE3 = 1 AND :origem IN ('CE', 'DV') THEN r.CHAVE_ACESSO END refNFe_B13,"),
        QStringLiteral(" %1 cUF_B15, %2 AAMM_B16, %3 CNPJ_B17, %4 mod_B18, %5 serie_B19, %6 nNF_B20,")
            .arg(nota("LPAD(r.UF, 2, '0')"), nota("r.ANO_MES"), nota("r.CNPJ"), nota("LPAD(r.MODELO, 2, '0')"),
                 nota("r.SERIE"), nota("r.NUMERO")),
        QStringLiteral(" %1 cUF_B20b, %2 AAMM_B20c, %3 CNPJ_B20d, %4 CPF_B20e, %5 IE_B20f, %6 mod_B20g,")
            .arg(nfp("LPAD(r.UF, 2, '0')"), nfp("r.ANO_MES"), nfp("r.CNPJ"), nfp("r.CPF"), nfp("NVL(r.IE, 'ISENTO')"),
                 nfp("LPAD(r.MODELO, 2, '0')")),
        QStringLiteral(" %1 serie_B20h, r.SEQUENCIA").arg(nfp("r.SERIE")),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL_REFERENCIA r"),
        QStringLiteral(" where r.ID_NOTA_FISCAL = :id_nota and r.ORIGEM = :origem%1%2")
            .arg(apenasChave ? QStringLiteral(" and r.CHAVE_ACESSO is not null") : QString(),
                 primeira || gerenciador ? QString() : QLatin1String(kJaReferenciada)),
        QStringLiteral(" order by r.SEQUENCIA"),
    };
    // The source stands in the text as its code.
    for (QString& linha : sql)
        linha.replace(QLatin1String(":origem"), QStringLiteral("'%1'").arg(QLatin1String(origem)));
    return sql;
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
        // The acquirer's state: the first entity of its document (the document-manager centre declares none).
        QStringLiteral(" CASE WHEN :NT_2023 = 1 AND :GERENCIADOR = 0 THEN (select en.UF from KEVRA_VEN.ENTIDADE en"),
        QStringLiteral("      where en.ID_ENTIDADE = (select MIN(e1.ID_ENTIDADE) from KEVRA_VEN.ENTIDADE e1 where %1 = "
                       "%2)) END UFPag_YA03d,")
            .arg(digitos(QStringLiteral("e1.CPF_CNPJ")), credenciadora),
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
        QStringLiteral(" '0.00' VTROCO_YA09,"),
        // The intermediary of a sale through a platform, inside the card's payment.
        QStringLiteral(" CASE WHEN :ENVIOU_B25C = '1' THEN :CNPJ_INTERMED END CNPJ_YB02,"),
        QStringLiteral(" CASE WHEN :ENVIOU_B25C = '1' THEN :ID_PERFIL END idCadIntTran_YB02, n.ID_NOTA_FISCAL"),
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

// The payment of any other note: its stated form, else the form of the species its outgoing
// note is collected by.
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
        QStringLiteral(
            "  left join KEVRA_MAT.NOTA_SAIDA s on s.SEQUENCIAL_NOTA_SAIDA = (select MIN(s2.SEQUENCIAL_NOTA_SAIDA)"),
        QStringLiteral("       from KEVRA_MAT.NOTA_SAIDA s2 where s2.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL)"),
        QStringLiteral("  left join KEVRA_FIN.ESPECIE_COBRANCA es on es.ID_ESPECIE_COBRANCA = s.ID_ESPECIE_COBRANCA"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        // The older layout declares its payment in the note's header.
        QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota_fiscal and SUBSTR(NVL(p.VERSAO_XML, '4'), 1, 1) <> '3'"),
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

void TMontadorTX2NFe::montarTX2NFeReferencias(QStringList& lista, int idNota, bool leiaute3) {
    // In this order: the first source to name a key writes it.
    TQuery* const fontes[] = {Q_TagsNFeRefComplementoEntrada,
                              Q_nfRef_Exportacao_indireta,
                              Q_TagsNFeRefDevolucao,
                              Q_TagsNFeRefEntradaDocumentos,
                              Q_TagsNFeRefSaidaDocumentos,
                              Q_TagsNFeRefECF,
                              Q_TagsNFeRefCupom,
                              Q_TagsNFeRefNotasProdutor,
                              Q_TagsNFeRefDevolucaoExportIndireta};
    for (TQuery* q : fontes) {
        const bool ecf = q == Q_TagsNFeRefECF;
        q->Close();
        q->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(idNota);
        if (!ecf)
            q->ParamByName(QStringLiteral("LEIAUTE3"))->SetAsInteger(leiaute3 ? 1 : 0);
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

// The intermediary's technical note counts as in force, where the header is trimmed of its
// indicator, once its date is past 1 January 2021 and reached by the server's clock.
bool emVigor(TDateTime vigencia) {
    return vigencia > EncodeDate(2021, 1, 1) && vigencia <= DataHoraServidor();
}

// A technical note with a date that the server's clock has reached.
bool vigorou(TDateTime vigencia) {
    return vigencia > 0 && vigencia <= DataHoraServidor();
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
    int ambienteNFe = 2;    // the company's NF-e environment (1 production, 2 homologation)
    bool leiaute3 = false;  // the company writes the older layout
};

DadosNota dadosNota(int idNota, const QString& legendaAmbiente) {
    auto q = NovaConsulta({
        // The note's model is the code of its fiscal-book model, "55" without one.
        QStringLiteral("select n.CODIGO_EMPRESA, NVL(m.CODIGO, '55') MODELO, n.TIPO_DOCUMENTO, n.CHAVE_ACESSO,"),
        QStringLiteral(" n.DATA_EMISSAO, NVL(p.IDENTIFICACAO_AMBIENTE, 2) AMBIENTE,"),
        QStringLiteral(" NVL(p.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH, p.CSRT_RESP_TECNICO,"),
        QStringLiteral(" v.TIPO_PESSOA, NVL(v.NAO_ENVIAR_TRANSP_OP_INTERMUN, 0) NAO_ENVIA_TRANSP,"),
        QStringLiteral(" SUBSTR(NVL(p.VERSAO_XML, '4'), 1, 1) LEIAUTE"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS p on p.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_VEN.PARAMETROS v on v.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral(
            "  left join KEVRA_FIS.MODELO_DOCUMENTO_EFD m on m.ID_MODELO_DOCUMENTO_EFD = n.ID_MODELO_DOCUMENTO_EFD"),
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
    // The environment is the centre's label ("P" without one).
    d.textoAmbiente = legendaAmbiente.trimmed();
    d.letraAmbiente = d.textoAmbiente.isEmpty() ? QStringLiteral("P") : d.textoAmbiente.left(1).toUpper();
    d.enviaHash = q->FieldByName(QStringLiteral("ENVIA_HASH"))->AsInteger() == 1;
    d.csrt = q->FieldByName(QStringLiteral("CSRT_RESP_TECNICO"))->AsString().trimmed();
    d.emitentePessoaFisica = q->FieldByName(QStringLiteral("TIPO_PESSOA"))->AsString().trimmed() == QLatin1String("F");
    d.naoEnviaTransp = q->FieldByName(QStringLiteral("NAO_ENVIA_TRANSP"))->AsInteger();
    d.ambienteNFe = q->FieldByName(QStringLiteral("AMBIENTE"))->AsInteger();
    d.leiaute3 = q->FieldByName(QStringLiteral("LEIAUTE"))->AsString() == QLatin1String("3");
    return d;
}

// The note's items with one of the ICMS situation codes (lista).
QStringList sqlExisteCST(const char* lista) {
    return {QStringLiteral("select max(ID_NOTA_FISCAL) from KEVRA_NFE.ITEM_NOTA"),
            QStringLiteral(" where ID_NOTA_FISCAL = :id_nota and CST_ICMS in (%1)").arg(QLatin1String(lista))};
}

// 1 when the note has an item with the query's situation codes, else 0.
int existeCST(TQuery* q, int idNota) {
    abrir(q, "id_nota", idNota);
    const FecharConsulta fechar{q};
    return q->Fields().at(0)->IsNull() ? 0 : 1;
}

// The printer of the person's e-document preference (the staff record of the database user),
// empty unless the preference says the centre prints.
QString impressoraEdoc(bool gerenciador, int entradaCombo) {
    auto q =
        NovaConsulta({QStringLiteral("select UTILIZA_IMPRESSAO_EDOC, IMPRESSORA from KEVRA.USUARIO_PREFERENCIAS"),
                      QStringLiteral(" where ID_USUARIO_PREFERENCIAS is not null"),
                      QStringLiteral("   and ID_ENTIDADE = nvl((select max(ID_ENTIDADE) from KEVRA_RH.FUNCIONARIO"),
                      QStringLiteral("                          where upper(USERNAME) = TRIM(USER)), 0)")});
    q->Open();
    if (q->IsEmpty())
        return QString();
    const int utiliza = q->FieldByName(QStringLiteral("UTILIZA_IMPRESSAO_EDOC"))->AsInteger();
    // The document-manager centre takes any preference that prints, but a printing one only
    // while its printer combo is past its first entry.
    const bool imprime = gerenciador ? utiliza != 0 && (utiliza != 1 || entradaCombo > 0) : utiliza == 1;
    return imprime ? q->FieldByName(QStringLiteral("IMPRESSORA"))->AsString().trimmed() : QString();
}

// The consumption-tax reform on the note's day; 0 when it cannot be read.
int reformaTributariaAtiva(TQuery* q, TDateTime emissao) {
    try {
        q->Close();
        q->ParamByName(QStringLiteral("data"))->SetAsDateTime(emissao);
        q->Open();
        const FecharConsulta fechar{q};
        return q->FieldByName(QStringLiteral("TRIBUTARIA_ATIVA"))->AsInteger();
    } catch (const std::exception&) {
        return 0;
    }
}

// The drawback act of an item's service item, else of the order item of its outgoing note: the
// first row answers, a service item without an act included.
QStringList sqlBuscaDrawBack() {
    return {QStringLiteral("select sv.NUMERO_DRAWNBACK, 1 ORDEM from KEVRA_MAT.ITEM_NOTA_SERVICO sv"),
            QStringLiteral(" where sv.ID_ITEM_NOTA = :id_item_nota"),
            QStringLiteral("union all"),
            QStringLiteral("select ip.NUMERO_DRAWNBACK, 2 from KEVRA_NFE.ITEM_NOTA i"),
            QStringLiteral("  join KEVRA_MAT.NOTA_SAIDA s on s.ID_NOTA_FISCAL = i.ID_NOTA_FISCAL"),
            QStringLiteral("  join KEVRA_VEN.PRODUTO pr on pr.CODIGO_PRODUTO = i.CODIGO_PRODUTO"),
            QStringLiteral("  join KEVRA_VEN.ITEM_PEDIDO ip on ip.SEQUENCIAL_PEDIDO = s.SEQUENCIAL_PEDIDO"),
            QStringLiteral("   and ip.SEQUENCIAL_PRODUTO = pr.SEQUENCIAL_PRODUTO"),
            QStringLiteral(" where i.ID_ITEM_NOTA = :id_item_nota and ip.NUMERO_DRAWNBACK is not null"),
            QStringLiteral(" order by 2")};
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
    consulta(Q_TagsNFe, sqlTagsNFe(c_.gerenciador));
    consulta(Q_TagsNFeFatura, sqlTagsNFeFatura());
    consulta(Q_TagsNFeDuplicatas, sqlTagsNFeDuplicatas(c_.gerenciador));
    consulta(Q_TagsNFeAutorizaXML, sqlTagsNFeAutorizaXML());
    consulta(Q_TagsNFeItem, sqlTagsNFeItem());
    consulta(Q_TagsNFeItemDI, sqlTagsNFeItemDI());
    consulta(Q_TagsNFeItemDIAdicoes, sqlTagsNFeItemDIAdicoes());
    consulta(Q_TagsNFeItemCredPresumido, sqlTagsNFeItemCredPresumido());
    consulta(Q_TagsNFeItemExportacao, sqlTagsNFeItemExportacao());
    consulta(Q_DetExportIndireta, sqlDetExportIndireta(c_.gerenciador));
    consulta(Q_TagsNFeItemIndicadorOrigemCombustivel, sqlTagsNFeItemIndicadorOrigemCombustivel(c_.gerenciador));
    const bool g = c_.gerenciador;
    consulta(Q_TagsNFeRefComplementoEntrada, sqlTagsNFeRef("CE", false, true, g));
    consulta(Q_nfRef_Exportacao_indireta, sqlTagsNFeRef("EI", false, false, g));
    consulta(Q_TagsNFeRefDevolucao, sqlTagsNFeRef("DV", false, false, g));
    consulta(Q_TagsNFeRefEntradaDocumentos, sqlTagsNFeRef("EN", true, false, g));
    consulta(Q_TagsNFeRefSaidaDocumentos, sqlTagsNFeRef("SA", true, false, g));
    consulta(Q_TagsNFeRefECF, sqlTagsNFeRefECF());
    consulta(Q_TagsNFeRefCupom, sqlTagsNFeRef("CF", true, false, g));
    consulta(Q_TagsNFeRefNotasProdutor, sqlTagsNFeRef("PR", false, false, g));
    consulta(Q_TagsNFeRefDevolucaoExportIndireta, sqlTagsNFeRef("DE", true, false, g));
    consulta(Q_TagsNFePagamentoCartao, sqlTagsNFePagamentoCartao());
    consulta(Q_ParteNFe, sqlParteNFe());
    consulta(Q_Parte_YB, sqlParteYB());
    consulta(Q_buscaDrawBack, sqlBuscaDrawBack());
    consulta(Q_NFeTagsGTA, sqlNFeTagsGTA());
    consulta(Q_TagsNFeExportacao, sqlTagsNFeExportacao());
    consulta(Q_ObsCont, sqlObsCont());
    consulta(Q_TagsNFeItemDfeRef, sqlTagsNFeItemDfeRef());
    consulta(Q_TagsNfeItemRastro, sqlTagsNfeItemRastro(c_.gerenciador));
    consulta(Q_existeCST900, sqlExisteCST("'900'"));
    consulta(Q_ExisteCST51, sqlExisteCST("'051', '151', '251'"));
    consulta(Q_ExisteCSTMonofasica, sqlExisteCST("'002', '015', '053'"));
    consulta(Qr_ReformaTributariaAtiva, {QStringLiteral("select KEVRA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO."
                                                        "REFORMA_TRIBUTARIA_ATIVA(:data) TRIBUTARIA_ATIVA from DUAL")});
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

void TMontadorTX2NFe::validarSerieEmitentePessoaFisica(int serie, bool pessoaFisica) {
    if (pessoaFisica && (serie < 920 || serie > 969))
        throw Exception(
            QStringLiteral("Atenção! Série ") + QString::number(serie) +
            QStringLiteral(" não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série "
                           "entre 920 e 969"));
}

void TMontadorTX2NFe::buscarEmailsNota(int idNota, QString& destinatarios, QString& numero, QString& transportadoras) {
    auto q = NovaConsulta(
        {QStringLiteral("select 'D' TIPO, ee.EMAIL from KEVRA_NFE.NOTA_FISCAL n"),
         QStringLiteral("  join KEVRA_VEN.ENTIDADE_EMAIL ee on ee.ID_ENTIDADE = n.ID_ENTIDADE_DEST"),
         QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota and ee.TIPO = 'FA'"), QStringLiteral("union"),
         // The note's carrier is the one of its (first) outgoing note, as its transport group names it.
         QStringLiteral("select 'T' TIPO, ee.EMAIL from KEVRA_NFE.NOTA_FISCAL n"),
         QStringLiteral(
             "  join KEVRA_MAT.NOTA_SAIDA s on s.SEQUENCIAL_NOTA_SAIDA = (select MIN(s2.SEQUENCIAL_NOTA_SAIDA)"),
         QStringLiteral("       from KEVRA_MAT.NOTA_SAIDA s2 where s2.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL)"),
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
    TQuery* drawback = Q_buscaDrawBack;
    abrir(drawback, "id_item_nota", id_item_nota);
    QString numero;
    {
        const FecharConsulta fecharDrawback{drawback};
        if (!drawback->IsEmpty())
            numero = drawback->FieldByName(QStringLiteral("NUMERO_DRAWNBACK"))->AsString().trimmed();
    }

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

void TMontadorTX2NFe::montarTX2NFeItemExportacao(QStringList& TX2, int id_item_nota) {
    abrir(Q_TagsNFeItemExportacao, "id_item_nota", id_item_nota);
    const FecharConsulta fechar{Q_TagsNFeItemExportacao};
    if (!Q_TagsNFeItemExportacao->IsEmpty())
        adicionarCamposTX2(TX2, Q_TagsNFeItemExportacao);
}

void TMontadorTX2NFe::montarTX2NFeAutXML(QStringList& TX2, int id_nota) {
    partes(TX2, Q_TagsNFeAutorizaXML, "id_nota", id_nota, QStringLiteral("AUTXML"));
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
    // The environment of the centre's label; without a caption, the environment of the
    // centre's NFC-e component.
    QString ambiente = c_.legendaAmbiente.trimmed();
    if (ambiente.isEmpty() && c_.ambienteNFCe) {
        const int a = c_.ambienteNFCe();
        ambiente = a == 0 ? QStringLiteral("Produção") : a == 1 ? QStringLiteral("Homologação") : QString();
    }
    if (ambiente.isEmpty())
        ambiente = QStringLiteral("P");
    const DadosNota d = dadosNota(id_nota_fiscal, ambiente);
    const TDateTime inicio = vigencia(d, "2020.006", 1);
    const bool nt110 = vigorou(vigencia(d, "2020.006", 1.10));
    const bool nt120 = vigorou(vigencia(d, "2020.006", 1.20));
    const bool nt2023 = vigorou(vigencia(d, "2023.004", 1.11));
    const QString cnpjIntermediador = buscarCNPJIntermediadorNota(id_nota_fiscal);
    const QString perfil = buscarPerfilNota(id_nota_fiscal);

    // Payment codes 16 to 19 before their date: the note goes back to typing and nothing is sent.
    const auto confereCodigo = [&](TQuery* q) {
        if (q->IsEmpty())
            return;
        const int codigo = q->FieldByName(QStringLiteral("TPAG_YA02"))->AsString().toInt();
        if (codigo < 16 || codigo > 19 || Date() >= inicio)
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
        if (q->Params().FindParam(QStringLiteral("GERENCIADOR")))
            q->ParamByName(QStringLiteral("GERENCIADOR"))->SetAsInteger(c_.gerenciador ? 1 : 0);
        if (q->Params().FindParam(QStringLiteral("NT_2023")))
            q->ParamByName(QStringLiteral("NT_2023"))->SetAsInteger(nt2023 ? 1 : 0);
        if (q->Params().FindParam(QStringLiteral("ID_PERFIL")))
            semValorNulo(q, "ID_PERFIL", perfil);
        q->Open();
    };
    const auto intermediador = [&] {
        if (flag != QLatin1String("1") || d.tipoDocumento != 1)
            return;
        TQuery* yb = Q_Parte_YB;
        yb->Close();
        yb->ParamByName(QStringLiteral("ENVIOU_B25C"))->SetAsString(flag);
        semValorNulo(yb, "CNPJ_INTERMED", cnpjIntermediador);
        semValorNulo(yb, "ID_PERFIL", perfil);
        yb->Open();
        const FecharConsulta fecharYB{yb};
        // The group's CNPJ is required: without it the group would be refused, so none is written.
        if (yb->IsEmpty() || yb->FieldByName(QStringLiteral("CNPJ_YB02"))->IsNull())
            return;
        TX2 << QStringLiteral("INCLUIRPARTE=YB");
        adicionarCamposTX2(TX2, yb);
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
        if (Date() >= inicio)
            intermediador();
        return;
    }
    // Before the intermediary's technical note the header does not declare one.
    if (!emVigor(inicio) && linhaIntermediador > 0) {
        TX2.removeAt(linhaIntermediador);
        flag = QStringLiteral("0");
    }
    TQuery* outro = Q_ParteNFe;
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
    if (dados.enviaHash && vigorou(vigencia(dados, "2020.005", 1.20)) && dados.chave.size() == 44) {
        if (dados.csrt.isEmpty())
            throw Exception(
                QStringLiteral("Atenção! O código CSRT do responsável técnico não está informado nos "
                               "parâmetros da empresa!"));
        hash = TMontadorTX2MDFe::hashCSRT(dados.csrt, dados.chave);
    }
    // The document-manager centre reads no reform flag: its notes carry no IBS/CBS.
    const int reforma = c_.gerenciador ? 0 : reformaTributariaAtiva(Qr_ReformaTributariaAtiva, dados.emissao);
    TQuery* tags = Q_TagsNFe;
    tags->Close();
    tags->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(nota.id_nota);
    semValorNulo(tags, "hashCSRT", hash);
    tags->ParamByName(QStringLiteral("existeCST900"))->SetAsInteger(existeCST(Q_existeCST900, nota.id_nota));
    tags->ParamByName(QStringLiteral("existeCST51"))->SetAsInteger(existeCST(Q_ExisteCST51, nota.id_nota));
    tags->ParamByName(QStringLiteral("existeCSTMonofasica"))
        ->SetAsInteger(existeCST(Q_ExisteCSTMonofasica, nota.id_nota));
    semValorNulo(tags, "impressora_edoc",
                 impressoraEdoc(c_.gerenciador, c_.entradaImpressora ? c_.entradaImpressora() : 0));
    tags->ParamByName(QStringLiteral("NAO_ENVIA_TRANSP"))->SetAsInteger(dados.naoEnviaTransp);
    tags->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))->SetAsInteger(reforma);
    // The intermediary indicator from its technical note (version 1.10, or 1.00).
    tags->ParamByName(QStringLiteral("INTERMEDIADOR_VIGENTE"))
        ->SetAsInteger(vigorou(vigencia(dados, "2020.006", 1.10)) || vigorou(vigencia(dados, "2020.006", 1.00)) ? 1
                                                                                                                : 0);
    tags->Open();
    const FecharConsulta fecharTags{tags};
    nota.chave_acesso = tags->FieldByName(QStringLiteral("ID_A03"))->AsString().mid(3, 44);
    if (nota.chave_acesso.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    const ChavesReferenciadas chaves;
    for (; !tags->Eof(); tags->Next()) {
        validarCategoriaNotaEntrada(tags->FieldByName(QStringLiteral("tpNF_B11"))->AsInteger(), nota.id_nota);
        validarSerieEmitentePessoaFisica(tags->FieldByName(QStringLiteral("serie_B07"))->AsInteger(),
                                         dados.emitentePessoaFisica);
        adicionarCamposTX2(nota.NFe, tags);
        // The livestock transit guide: the native text's only.
        TQuery* gta = Q_NFeTagsGTA;
        if (!c_.gerenciador) {
            abrir(gta, "ID_NOTA_FISCAL", nota.id_nota);
            const FecharConsulta fecharGTA{gta};
            if (!gta->IsEmpty())
                adicionarCamposTX2(nota.NFe, gta);
        }
        // Without an invoice no instalment is written.
        TQuery* fatura = Q_TagsNFeFatura;
        fatura->Close();
        fatura->ParamByName(QStringLiteral("ambiente"))->SetAsInteger(dados.ambienteNFe);
        abrir(fatura, "id_nota", nota.id_nota);
        const FecharConsulta fecharFatura{fatura};
        if (!fatura->Eof()) {
            nota.NFe << QStringLiteral("INCLUIRCOBRANCA");
            adicionarCamposTX2(nota.NFe, fatura);
            nota.NFe << QStringLiteral("SALVARCOBRANCA");
            grupos(nota.NFe, Q_TagsNFeDuplicatas, "id_nota", nota.id_nota, QStringLiteral("INCLUIRCOBRANCA"),
                   QStringLiteral("SALVARCOBRANCA"));
        }
        abrir(Q_TagsNFeExportacao, "id_nota", nota.id_nota);
        {
            const FecharConsulta fecharExportacao{Q_TagsNFeExportacao};
            if (!Q_TagsNFeExportacao->IsEmpty())
                adicionarCamposTX2(nota.NFe, Q_TagsNFeExportacao);
        }
        if (c_.gerenciador) {
            // The document-manager centre writes the first observation alone, without its part.
            abrir(Q_ObsCont, "id_nota", nota.id_nota);
            const FecharConsulta fecharObs{Q_ObsCont};
            if (!Q_ObsCont->IsEmpty())
                adicionarCamposTX2(nota.NFe, Q_ObsCont);
        } else {
            partes(nota.NFe, Q_ObsCont, "id_nota", nota.id_nota, QStringLiteral("OBSCONT"));
        }
        montarTX2NFeAutXML(nota.NFe, nota.id_nota);
    }

    const bool creditoPresumido = TSeguimentosNFe::enviaGrupoCreditoPresumido(dados.empresa) == 1;
    TQuery* itens = Q_TagsNFeItem;
    itens->Close();
    itens->ParamByName(QStringLiteral("id_nota_fiscal"))->SetAsInteger(nota.id_nota);
    itens->ParamByName(QStringLiteral("REFORMA_TRIBUTARIA_ATIVA"))->SetAsInteger(reforma);
    // The items read the technical notes for the note's company and model and the environment's
    // letter as the label gives it.
    itens->ParamByName(QStringLiteral("EMPRESA"))->SetAsFloat(dados.empresa);
    itens->ParamByName(QStringLiteral("MODELO_DOC"))->SetAsString(dados.modelo);
    const QString legenda = c_.legendaAmbiente.trimmed();
    const QString letra = legenda.isEmpty() ? QStringLiteral("P") : legenda.left(1);
    itens->ParamByName(QStringLiteral("AMBIENTE"))->SetAsString(letra);
    Q_TagsNFeItemCredPresumido->ParamByName(QStringLiteral("EMPRESA"))->SetAsFloat(dados.empresa);
    Q_TagsNFeItemCredPresumido->ParamByName(QStringLiteral("MODELO_DOC"))->SetAsString(dados.modelo);
    Q_TagsNFeItemCredPresumido->ParamByName(QStringLiteral("AMBIENTE"))->SetAsString(letra);
    Q_TagsNFeItemDI->ParamByName(QStringLiteral("MODELO_DOC"))->SetAsString(dados.modelo);
    Q_TagsNFeItemDI->ParamByName(QStringLiteral("AMBIENTE"))->SetAsString(letra);
    itens->Open();
    const FecharConsulta fecharItens{itens};
    for (; !itens->Eof(); itens->Next()) {
        const int item = itens->FieldByName(QStringLiteral("ID_ITEM_NOTA"))->AsInteger();
        nota.NFe << QStringLiteral("INCLUIRITEM");
        adicionarCamposTX2(nota.NFe, itens);
        // The note a returned item came from (the native text's only).
        TQuery* dfe = Q_TagsNFeItemDfeRef;
        if (!c_.gerenciador) {
            LimpaClausulaIn(33);
            abrir(dfe, "id_item_nota", item);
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
        montarTX2NFeItemExportacao(nota.NFe, item);
        montarTX2NFeExportacao(nota.NFe, item);
        montarTX2NFeOrigemCombustivel(nota.NFe, item);
        partes(nota.NFe, Q_TagsNfeItemRastro, "id_item_nota", item, QStringLiteral("I80"));
        nota.NFe << QStringLiteral("SALVARITEM");
    }
    itens->Close();

    montarTX2NFeReferencias(nota.NFe, nota.id_nota, dados.leiaute3);
    montarTX2NFePagamento(nota.NFe, nota.id_nota);
    incluirEmailsTX2NFe(nota);
    nota.NFe << QStringLiteral("SALVAR");

    // The text is kept with the note; a failure to keep it never stops the send.
    TMontadorTX2NFSe::gravarTX2NFe(nota.NFe, nota.id_nota);
}
