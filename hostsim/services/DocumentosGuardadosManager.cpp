/*
 * Rebuilds the TX2 text of notes and bills of lading from the host's database rows and hands it to
 * the document manager simulator with each document's key, status and protocol. The queries name
 * their columns after TX2 fields, so one helper turns a row into "name=value" lines and the two
 * writers only decide the order of the blocks. Registration first reads the whole list of
 * documents, then runs a writer for each on the same connection, and finally passes on received
 * notes' XML. An Exception from a writer becomes an error line and the rest go on.
 */
#include "DocumentosGuardadosManager.h"

#include <QStringList>

#include "DocumentManagerSimulator.h"
#include "platform/db/Engine.h"
#include "platform/rtl/Exception.h"

namespace hostsim {

namespace {

// Each column of each row as "name=value" (the column's quoted alias is its TX2 field), empty
// values left out; every row is wrapped in the open and close lines given.
QStringList campos(db::Connection& connection, const QString& sql, qint64 id, const QString& abre = QString(),
                   const QString& fecha = QString()) {
    db::ParamList params{db::Param{QStringLiteral("id"), db::FieldType::Float, db::ParamDirection::Input, id}};
    db::ExecResult r = connection.execute(sql, params);
    QStringList saida;
    while (r.cursor && r.cursor->fetch()) {
        // The open line is written for a row even when all its columns turn out empty. A caller
        // that gives one can therefore read an empty list as "no such row", which both writers do
        // to detect a missing document.
        if (!abre.isEmpty())
            saida << abre;
        const auto& colunas = r.cursor->columns();
        for (int i = 0; i < colunas.size(); ++i) {
            // Trimming comes before the empty test, so a column of blanks counts as empty. The
            // queries lean on this to switch fields off: an item with CST_ICMS '40' gets NULL from
            // the DECODE for "vBC_N15", and no vBC_N15 line appears.
            const QString valor = r.cursor->value(i).toString().trimmed();
            if (!valor.isEmpty())
                saida << colunas[i].name + QLatin1Char('=') + valor;
        }
        if (!fecha.isEmpty())
            saida << fecha;
    }
    return saida;
}

// One row of head fields and totals. Parts of the 44-digit access key are cut by position: 1-2 for
// "cUF_B02", 36-43 for "cNF_B03", 44 for "cDV_B23". An 11-digit recipient number fills "CPF_E03"
// and any other length "CNPJ_E02", so at most one of the two lines appears. Item sums fall back to
// 0, so a note without items states "0.00"; the 0 before the point in the FM mask keeps 0.5 as
// "0.50" rather than ".50". Both ENTIDADE joins are outer and let the NVL defaults apply, while a
// missing EMPRESA row removes the note.
const char* const kNotaSql = R"(
SELECT '4.00' "versao_A02", 'NFe' || N.CHAVE_ACESSO "ID_A03", SUBSTR(N.CHAVE_ACESSO, 1, 2) "cUF_B02",
       SUBSTR(N.CHAVE_ACESSO, 36, 8) "cNF_B03", NVL(N.NATUREZA_OPERACAO, 'VENDA DE MERCADORIA') "natOp_B04",
       '55' "mod_B06", TO_CHAR(TO_NUMBER(N.SERIE)) "serie_B07", TO_CHAR(N.NUMERO_DOCUMENTO) "nNF_B08",
       TO_CHAR(N.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(N.DATA_EMISSAO, 'HH24:MI:SS') || '-03:00' "dhEmi_B09",
       TO_CHAR(NVL(N.TIPO_DOCUMENTO, 1)) "tpNF_B11", DECODE(N.UF_DEST, E.UF, '1', '2') "idDest_B11a",
       TO_CHAR(N.CODIGO_MUNICIPIO_EMIT) "cMunFG_B12", '1' "tpImp_B21", TO_CHAR(NVL(N.FORMA_EMISSAO, 1)) "tpEmis_B22",
       SUBSTR(N.CHAVE_ACESSO, 44, 1) "cDV_B23", '2' "tpAmb_B24", DECODE(N.ORIGEM, 'DE', '4', '1') "finNFe_B25", '0' "indFinal_B25a",
       '1' "indPres_B25b", '0' "procEmi_B26", 'KEVRA 1.0' "verProc_B27",
       KEVRA.SO_NUMERO(E.CGC) "CNPJ_C02", E.RAZAO_SOCIAL "xNome_C03", E.NOME_FANTASIA "xFant_C04",
       NVL(EE.ENDERECO, 'SEM ENDERECO') "xLgr_C06", NVL(EE.ENDERECO_NUMERO, 'SN') "nro_C07",
       NVL(EE.BAIRRO, 'CENTRO') "xBairro_C09", TO_CHAR(N.CODIGO_MUNICIPIO_EMIT) "cMun_C10",
       NVL(E.CIDADE, NVL(EE.MUNICIPIO, 'CURITIBA')) "xMun_C11", E.UF "UF_C12",
       NVL(KEVRA.SO_NUMERO(EE.CEP), '80010000') "CEP_C13", '1058' "cPais_C14", 'BRASIL' "xPais_C15",
       KEVRA.SO_NUMERO(E.INSCRICAO_ESTADUAL) "IE_C17", '3' "CRT_C21",
       DECODE(LENGTH(KEVRA.SO_NUMERO(N.CNPJ_CPF_DEST)), 11, NULL, KEVRA.SO_NUMERO(N.CNPJ_CPF_DEST)) "CNPJ_E02",
       DECODE(LENGTH(KEVRA.SO_NUMERO(N.CNPJ_CPF_DEST)), 11, KEVRA.SO_NUMERO(N.CNPJ_CPF_DEST), NULL) "CPF_E03",
       N.NOME_DEST "xNome_E04", NVL(D.ENDERECO, 'SEM ENDERECO') "xLgr_E06", NVL(D.ENDERECO_NUMERO, 'SN') "nro_E07",
       NVL(D.BAIRRO, 'CENTRO') "xBairro_E09", TO_CHAR(N.CODIGO_MUNICIPIO_DEST) "cMun_E10",
       N.MUNICIPIO_DEST "xMun_E11", N.UF_DEST "UF_E12", KEVRA.SO_NUMERO(D.CEP) "CEP_E13", '1058' "cPais_E14",
       'BRASIL' "xPais_E15", '9' "indIEDest_E16a",
       TO_CHAR(NVL((SELECT SUM(I.BASE_ICMS) FROM KEVRA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL), 0), 'FM9999999990.00') "vBC_W03",
       TO_CHAR(NVL((SELECT SUM(I.VALOR_ICMS) FROM KEVRA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL), 0), 'FM9999999990.00') "vICMS_W04",
       '0.00' "vICMSDeson_W04a", '0.00' "vBCST_W05", '0.00' "vST_W06",
       TO_CHAR(NVL((SELECT SUM(I.VALOR_TOTAL) FROM KEVRA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL), 0), 'FM9999999990.00') "vProd_W07",
       '0.00' "vFrete_W08", '0.00' "vSeg_W09", '0.00' "vDesc_W10", '0.00' "vII_W11", '0.00' "vIPI_W12",
       TO_CHAR(NVL((SELECT SUM(I.VALOR_PIS) FROM KEVRA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL), 0), 'FM9999999990.00') "vPIS_W13",
       TO_CHAR(NVL((SELECT SUM(I.VALOR_COFINS) FROM KEVRA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL), 0), 'FM9999999990.00') "vCOFINS_W14",
       '0.00' "vOutro_W15", TO_CHAR(N.VALOR_TOTAL, 'FM9999999990.00') "vNF_W16", '9' "modFrete_X02",
       TO_CHAR(N.PESO_BRUTO, 'FM9999999990.000') "pesoB_X32"
  FROM KEVRA_NFE.NOTA_FISCAL N, KEVRA_FIS.EMPRESA E, KEVRA_VEN.ENTIDADE EE, KEVRA_VEN.ENTIDADE D
 WHERE N.ID_NOTA_FISCAL = :id AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA
   AND EE.ID_ENTIDADE(+) = E.ID_ENTIDADE AND D.ID_ENTIDADE(+) = N.ID_ENTIDADE_DEST)";

// The item's ICMS, PIS and COFINS by their situation codes: taxed ("00", "01") with base, rate
// and value, the others by their code alone.
const char* const kItensSql = R"(
SELECT TO_CHAR(I.NUMERO_ITEM) "nItem_H02", I.CODIGO_PRODUTO "cProd_I02", 'SEM GTIN' "cEAN_I03",
       I.DESCRICAO "xProd_I04", I.NCM "NCM_I05", TO_CHAR(I.CFOP) "CFOP_I08", I.UNIDADE "uCom_I09",
       TO_CHAR(I.QUANTIDADE, 'FM9999999990.0000') "qCom_I10", TO_CHAR(I.VALOR_UNITARIO, 'FM9999999990.0000000000') "vUnCom_I10a",
       TO_CHAR(I.VALOR_TOTAL, 'FM9999999990.00') "vProd_I11", 'SEM GTIN' "cEANTrib_I12", I.UNIDADE "uTrib_I13",
       TO_CHAR(I.QUANTIDADE, 'FM9999999990.0000') "qTrib_I14", TO_CHAR(I.VALOR_UNITARIO, 'FM9999999990.0000000000') "vUnTrib_I14a",
       '1' "indTot_I17b", TO_CHAR(NVL(I.ORIGEM, 0)) "orig_N11", I.CST_ICMS "CST_N12",
       DECODE(I.CST_ICMS, '00', '3', NULL) "modBC_N13",
       DECODE(I.CST_ICMS, '00', TO_CHAR(I.BASE_ICMS, 'FM9999999990.00'), NULL) "vBC_N15",
       DECODE(I.CST_ICMS, '00', TO_CHAR(I.ALIQUOTA_ICMS, 'FM990.0000'), NULL) "pICMS_N16",
       DECODE(I.CST_ICMS, '00', TO_CHAR(I.VALOR_ICMS, 'FM9999999990.00'), NULL) "vICMS_N17",
       I.CST_PIS "CST_Q06", DECODE(I.CST_PIS, '01', TO_CHAR(I.VALOR_TOTAL, 'FM9999999990.00'), NULL) "vBC_Q07",
       DECODE(I.CST_PIS, '01', TO_CHAR(I.ALIQUOTA_PIS, 'FM990.0000'), NULL) "pPis_Q08",
       DECODE(I.CST_PIS, '01', TO_CHAR(I.VALOR_PIS, 'FM9999999990.00'), NULL) "vPIS_Q09",
       I.CST_COFINS "CST_S06", DECODE(I.CST_COFINS, '01', TO_CHAR(I.VALOR_TOTAL, 'FM9999999990.00'), NULL) "vBC_S07",
       DECODE(I.CST_COFINS, '01', TO_CHAR(I.ALIQUOTA_COFINS, 'FM990.0000'), NULL) "pcofins_S08",
       DECODE(I.CST_COFINS, '01', TO_CHAR(I.VALOR_COFINS, 'FM9999999990.00'), NULL) "vcofins_S11"
  FROM KEVRA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :id ORDER BY I.NUMERO_ITEM)";

// The whole note as one payment: "vPag_YA03" uses the same VALOR_TOTAL and the same mask as
// "vNF_W16" in the head, so the two amounts agree to the cent.
const char* const kPagamentoSql = R"(
SELECT '1' "indPag_YA01b", '15' "tPag_YA02", TO_CHAR(N.VALOR_TOTAL, 'FM9999999990.00') "vPag_YA03"
  FROM KEVRA_NFE.NOTA_FISCAL N WHERE N.ID_NOTA_FISCAL = :id)";

// A bill of lading's parties: the issuer, sender and recipient by their entities, the cities
// of their entities or else those where the service starts and ends.
const char* const kCteSql = R"(
SELECT '4.00' "versao_2", 'CTe' || C.CHAVE_ACESSO "id_3", SUBSTR(C.CHAVE_ACESSO, 1, 2) "cUF_5",
       SUBSTR(C.CHAVE_ACESSO, 36, 8) "cCT_6", TO_CHAR(NVL(C.CFOP, 6353)) "CFOP_7",
       NVL(C.NATUREZA_OPERACAO, 'PRESTACAO DE SERVICO DE TRANSPORTE') "natOp_8", '57' "mod_10",
       TO_CHAR(TO_NUMBER(C.SERIE)) "serie_11", TO_CHAR(C.NUMERO_DOCUMENTO) "nCT_12",
       TO_CHAR(C.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(C.DATA_EMISSAO, 'HH24:MI:SS') || '-03:00' "dhEmi_13",
       '1' "tpImp_14", SUBSTR(C.CHAVE_ACESSO, 35, 1) "tpEmis_15", SUBSTR(C.CHAVE_ACESSO, 44, 1) "cDV_16",
       '2' "tpAmb_17", '0' "tpCTE_18", '0' "procEmi_19", 'KEVRA 1.0' "verProc_20",
       TO_CHAR(NVL(CEM.CODIGO_MUNICIPIO_IBGE, CI.CODIGO_MUNICIPIO_IBGE)) "cMunEnv_672",
       UPPER(NVL(CEM.DESCRICAO, CI.DESCRICAO)) "xMunEnv_673", NVL(CEM.UF, CI.UF) "UFEnv_674", '01' "modal_25",
       '0' "tpServ_26", TO_CHAR(CI.CODIGO_MUNICIPIO_IBGE) "cMunIni_27", UPPER(CI.DESCRICAO) "xMunIni_28",
       CI.UF "UFini_29", TO_CHAR(CF.CODIGO_MUNICIPIO_IBGE) "cMunFim_30", UPPER(CF.DESCRICAO) "xMunFim_31",
       CF.UF "UFFim_32", '1' "retira_33", '1' "indIEToma_1406", TO_CHAR(NVL(C.TOMADOR_PAPEL, 0)) "toma_36",
       C.OBSERVACOES_GERAIS "xObs_87",
       KEVRA.SO_NUMERO(EM.CPF_CNPJ) "cnpj_95", KEVRA.SO_NUMERO(EM.INSCRICAO_ESTADUAL) "ie_96", EM.NOME "xNome_97",
       EM.FANTASIA "xFant_98", NVL(EM.ENDERECO, 'SEM ENDERECO') "xLgr_100", NVL(EM.ENDERECO_NUMERO, 'SN') "nro_101",
       NVL(EM.BAIRRO, 'CENTRO') "xBairro_103", TO_CHAR(NVL(CEM.CODIGO_MUNICIPIO_IBGE, CI.CODIGO_MUNICIPIO_IBGE)) "cMun_104",
       UPPER(NVL(CEM.DESCRICAO, CI.DESCRICAO)) "xMun_105", KEVRA.SO_NUMERO(EM.CEP) "cep_106", NVL(CEM.UF, CI.UF) "uf_107",
       KEVRA.SO_NUMERO(EM.FONE) "fone_110", '3' "CRT_1573",
       KEVRA.SO_NUMERO(NVL(C.REMETENTE_CNPJ, RE.CPF_CNPJ)) "cnpj_112", KEVRA.SO_NUMERO(RE.INSCRICAO_ESTADUAL) "ie_114",
       NVL(C.REMETENTE_RAZAO_SOCIAL, RE.NOME) "xNome_115", NVL(RE.ENDERECO, 'SEM ENDERECO') "xLgr_119",
       NVL(RE.ENDERECO_NUMERO, 'SN') "nro_120", NVL(RE.BAIRRO, 'CENTRO') "xBairro_122",
       TO_CHAR(NVL(CRE.CODIGO_MUNICIPIO_IBGE, CI.CODIGO_MUNICIPIO_IBGE)) "cMun_123",
       UPPER(NVL(CRE.DESCRICAO, CI.DESCRICAO)) "xMun_124", KEVRA.SO_NUMERO(RE.CEP) "cep_125",
       NVL(CRE.UF, CI.UF) "uf_126", '1058' "cPais_127", 'BRASIL' "xPais_128",
       KEVRA.SO_NUMERO(NVL(C.DESTINATARIO_CNPJ, DE.CPF_CNPJ)) "cnpj_199", KEVRA.SO_NUMERO(DE.INSCRICAO_ESTADUAL) "ie_201",
       NVL(C.DESTINATARIO_RAZAO_SOCIAL, DE.NOME) "xNome_202", NVL(DE.ENDERECO, 'SEM ENDERECO') "xLgr_206",
       NVL(DE.ENDERECO_NUMERO, 'SN') "nro_207", NVL(DE.BAIRRO, 'CENTRO') "xBairro_209",
       TO_CHAR(NVL(CDE.CODIGO_MUNICIPIO_IBGE, CF.CODIGO_MUNICIPIO_IBGE)) "cMun_210",
       UPPER(NVL(CDE.DESCRICAO, CF.DESCRICAO)) "xMun_211", KEVRA.SO_NUMERO(DE.CEP) "cep_212",
       NVL(CDE.UF, CF.UF) "uf_213", '1058' "cPais_214", 'BRASIL' "xPais_215",
       TO_CHAR(C.VALOR_PRESTACAO_SERVICO_TOTAL, 'FM9999999990.00') "vTPrest_228",
       TO_CHAR(C.VALOR_PRESTACAO_SERVICO_TOTAL, 'FM9999999990.00') "vRec_229",
       DECODE(C.ICMS_CST, '00', '00', NULL) "cst_609",
       DECODE(C.ICMS_CST, '00', TO_CHAR(C.ICMS_BASE_CALCULO, 'FM9999999990.00'), NULL) "vBC_610",
       DECODE(C.ICMS_CST, '00', TO_CHAR(C.ICMS_ALIQUOTA, 'FM990.00'), NULL) "pICMS_611",
       DECODE(C.ICMS_CST, '00', TO_CHAR(C.ICMS_VALOR, 'FM9999999990.00'), NULL) "vICMS_612",
       DECODE(C.ICMS_CST, '00', NULL, C.ICMS_CST) "cst_618",
       TO_CHAR(C.VALOR_PRESTACAO_SERVICO_TOTAL, 'FM9999999990.00') "vTotDFe_1621",
       TO_CHAR(C.VALOR_TOTAL_CARGA, 'FM9999999990.00') "vCarga_671", NVL(C.PRODUTO_PREDOMINANTE, 'DIVERSOS') "proPred_271",
       '4.00' "versaoModal_636", C.MRODO_RNTRC "rntrc_305"
  FROM KEVRA_FIS.CTE C, KEVRA_VEN.ENTIDADE EM, KEVRA_FIN.CIDADE CEM, KEVRA_FIN.CIDADE CI, KEVRA_FIN.CIDADE CF,
       KEVRA_VEN.ENTIDADE RE, KEVRA_FIN.CIDADE CRE, KEVRA_VEN.ENTIDADE DE, KEVRA_FIN.CIDADE CDE
 WHERE C.ID_CTE = :id AND EM.ID_ENTIDADE(+) = C.EMITENTE_ID_ENTIDADE AND CEM.ID_CIDADE(+) = EM.ID_CIDADE
   AND CI.ID_CIDADE(+) = C.ID_CIDADE_INICIO_PRESTACAO AND CF.ID_CIDADE(+) = C.ID_CIDADE_FIM_PRESTACAO
   AND RE.ID_ENTIDADE(+) = C.REMETENTE_ID_ENTIDADE AND CRE.ID_CIDADE(+) = RE.ID_CIDADE
   AND DE.ID_ENTIDADE(+) = C.DESTINATARIO_ID_ENTIDADE AND CDE.ID_CIDADE(+) = DE.ID_CIDADE)";

}  // namespace

// Text order is head, items, payment, end. A note with two items reads INCLUIR and the head
// fields, then INCLUIRITEM ... SALVARITEM twice in NUMERO_ITEM order, then INCLUIRPARTE=YA ...
// SALVARPARTE=YA, then SALVAR.
QString DocumentosGuardadosManager::tx2NFe(db::Connection& connection, qint64 id) {
    // No close line is passed here because the items and the payment belong inside the note;
    // SALVAR is added by hand after them.
    QStringList tx2 = campos(connection, QString::fromUtf8(kNotaSql), id, QStringLiteral("INCLUIR"));
    // Empty means the head query gave no row: the id is unknown, or the note's company has no
    // EMPRESA row to join. Stopping here keeps a text without a head from being built.
    if (tx2.isEmpty())
        throw Exception(QStringLiteral("Nota fiscal %1 não encontrada.").arg(id));
    tx2 << campos(connection, QString::fromUtf8(kItensSql), id, QStringLiteral("INCLUIRITEM"),
                  QStringLiteral("SALVARITEM"))
        << campos(connection, QString::fromUtf8(kPagamentoSql), id, QStringLiteral("INCLUIRPARTE=YA"),
                  QStringLiteral("SALVARPARTE=YA"))
        << QStringLiteral("SALVAR");
    return tx2.join(QStringLiteral("\r\n"));
}

// Unlike the note, the bill's head is closed first, and its linked notes, price components and
// cargo quantities follow as blocks of their own after salvarCTe.
QString DocumentosGuardadosManager::tx2CTe(db::Connection& connection, qint64 id) {
    // All joins in this query are outer, so a bill whose entities or cities are missing still
    // gives its row, with defaults or with those fields left out. The tax fields split by
    // ICMS_CST: '00' with base 1000, rate 12 and value 120 gives cst_609=00, vBC_610=1000.00,
    // pICMS_611=12.00 and vICMS_612=120.00, while '40' gives cst_618=40 alone.
    QStringList tx2 =
        campos(connection, QString::fromUtf8(kCteSql), id, QStringLiteral("incluirCTe"), QStringLiteral("salvarCTe"));
    // This test has to run before the Formato line is put in front, which would make the list
    // non-empty for an unknown id.
    if (tx2.isEmpty())
        throw Exception(QStringLiteral("CT-e %1 não encontrado.").arg(id));
    tx2.prepend(QStringLiteral("Formato=tx2"));
    // Each query may give no rows, and then its block is simply absent. Linked documents without a
    // note key are filtered in the SQL, because campos would otherwise write an empty
    // incluirInfNFe and salvarInfNFe pair for them. A component whose material is not registered
    // shows its CODIGO_MATERIAL as the name.
    tx2 << campos(connection,
                  QStringLiteral("SELECT NFE_CHAVE_ACESSO \"chave_156\" FROM KEVRA_FIS.CTE_DOCUMENTO "
                                 "WHERE ID_CTE = :id AND NFE_CHAVE_ACESSO IS NOT NULL ORDER BY ID_CTE_DOCUMENTO"),
                  id, QStringLiteral("incluirInfNFe"), QStringLiteral("salvarInfNFe"))
        << campos(connection,
                  QStringLiteral("SELECT NVL(M.DESCRICAO, S.CODIGO_MATERIAL) \"xNome_231\", TO_CHAR(S.VALOR, "
                                 "'FM9999999990.00') \"vComp_232\" "
                                 "FROM KEVRA_FIS.CTE_SERVICO_COMPONENTE S, KEVRA_MAT.MATERIAL M "
                                 "WHERE S.ID_CTE = :id AND M.CODIGO_MATERIAL(+) = S.CODIGO_MATERIAL "
                                 "ORDER BY S.ID_CTE_SERVICO_COMPONENTE"),
                  id, QStringLiteral("incluirComp"), QStringLiteral("salvarComp"))
        << campos(connection,
                  QStringLiteral("SELECT CODIGO_UNIDADE \"cUnid_274\", TIPO_MEDIDA \"tpMed_275\", "
                                 "TO_CHAR(QUANTIDADE, 'FM9999999990.0000') \"qCarga_276\" "
                                 "FROM KEVRA_FIS.CTE_CARGA WHERE ID_CTE = :id ORDER BY ID_CTE_CARGA"),
                  id, QStringLiteral("incluirinfQ"), QStringLiteral("salvarinfQ"));
    return tx2.join(QStringLiteral("\r\n"));
}

// Held documents come first, received notes after. The count takes in held documents registered
// without their text but leaves out received notes that were refused: three held with one refused
// and two received with one refused return 4 and leave two lines in erros.
int DocumentosGuardadosManager::registrar(db::Connection& connection, DocumentManagerSimulator& servico,
                                          QString* erros) {
    db::ParamList none;
    // The columns are read below by position, so both halves must keep the same ten in the same
    // order; bills have no cancellation columns here and fill places 8 and 9 with NULL. The joins
    // to PARAMETROS and to the issuer are inner, so a document lacking either is left out without
    // an error line. A note with no MODELO counts as '55' and passes the filter.
    db::ExecResult guardados = connection.execute(
        QStringLiteral(
            "SELECT 'nfe', E.CGC, N.CHAVE_ACESSO, N.NUMERO_DOCUMENTO, N.SERIE, N.SITUACAO, N.NUMERO_PROTOCOLO, "
            "N.ID_NOTA_FISCAL, N.NUMERO_PROTOCOLO_CANCELAMENTO, N.JUSTIFICATIVA_CANCELAMENTO "
            "FROM KEVRA_NFE.NOTA_FISCAL N, KEVRA_FIS.EMPRESA E, KEVRA_NFE.PARAMETROS P "
            "WHERE E.CODIGO_EMPRESA = N.CODIGO_EMPRESA AND P.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
            "AND P.MENSAGEIRO = 'M' AND N.SITUACAO IN ('A', 'C') AND N.CHAVE_ACESSO IS NOT NULL "
            "AND NVL(N.MODELO, '55') <> '65' "
            "UNION ALL "
            "SELECT 'cte', EN.CPF_CNPJ, C.CHAVE_ACESSO, C.NUMERO_DOCUMENTO, C.SERIE, C.SITUACAO, C.NUMERO_PROTOCOLO, "
            "C.ID_CTE, NULL, NULL "
            "FROM KEVRA_FIS.CTE C, KEVRA_VEN.ENTIDADE EN, KEVRA_NFE.PARAMETROS P "
            "WHERE EN.ID_ENTIDADE = C.EMITENTE_ID_ENTIDADE AND P.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
            "AND P.MENSAGEIRO = 'M' AND C.SITUACAO IN ('A', 'C') AND C.CHAVE_ACESSO IS NOT NULL"),
        none);
    // The rows are copied out with their ids before any writer runs, since each writer executes
    // further queries on this same connection and needs the id, which Documento is not given here.
    QList<QPair<qint64, DocumentManagerSimulator::Documento>> lidos;
    while (guardados.cursor && guardados.cursor->fetch()) {
        const auto valor = [&](int i) { return guardados.cursor->value(i).toString().trimmed(); };
        DocumentManagerSimulator::Documento doc;
        doc.tipo = valor(0);
        doc.cnpj = valor(1);
        doc.chave = valor(2);
        doc.numero = valor(3);
        doc.serie = valor(4);
        // The WHERE clause admits only 'A' and 'C', so whatever is not 'C' is authorised. A status
        // added to the query would need its own branch here, or it would pass as AUTORIZADA with
        // code 100.
        const bool cancelado = valor(5) == QLatin1String("C");
        doc.situacao = cancelado ? QStringLiteral("CANCELADA") : QStringLiteral("AUTORIZADA");
        doc.cstat = cancelado ? QStringLiteral("101") : QStringLiteral("100");
        doc.protocolo = valor(6);
        doc.protocoloCancelamento = valor(8);
        doc.justificativa = valor(9);
        lidos.append({guardados.cursor->value(7).toLongLong(), doc});
    }
    guardados = {};
    QStringList falhas;
    for (auto& [id, doc] : lidos) {
        try {
            doc.tx2 = doc.tipo == QLatin1String("nfe") ? tx2NFe(connection, id) : tx2CTe(connection, id);
            servico.registrarDocumento(doc);
            continue;
        } catch (const Exception& e) {
            falhas << doc.tipo + QLatin1Char(' ') + doc.chave + QStringLiteral(": ") + e.Message;
        }
        // The service still answers for it, without an XML to give.
        doc.tx2.clear();
        // The text was cleared first because the exception may have come after tx2 was filled, and
        // passing it again would repeat the refused call.
        servico.registrarDocumento(doc);
    }
    // The notes the authority's distribution gave the service for the companies, as the host
    // kept their XML; the service's distribution holds notes only, so a received bill of lading
    // stays unknown to it.
    int recebidas = 0;
    // The inner join to XML_MDE_EXPORTADOS keeps just the notes whose XML is stored. CGC comes
    // from the company on the NOTAS_DESTINADAS row, so it is the receiving side, not the issuer.
    db::ExecResult destinadas = connection.execute(
        QStringLiteral("SELECT E.CGC, D.CHAVE_ACESSO_NFE, X.ARQUIVO_XML "
                       "FROM KEVRA_NFE.NOTAS_DESTINADAS D, KEVRA_FIS.EMPRESA E, KEVRA_NFE.XML_MDE_EXPORTADOS X "
                       "WHERE E.CODIGO_EMPRESA = D.CODIGO_EMPRESA AND X.CHAVE_ACESSO = D.CHAVE_ACESSO_NFE "
                       "AND UPPER(D.ESPECIE) = 'NFE' ORDER BY D.ID_NOTA_DESTINADA"),
        none);
    QList<QStringList> notas;
    while (destinadas.cursor && destinadas.cursor->fetch())
        notas << QStringList{destinadas.cursor->value(0).toString(), destinadas.cursor->value(1).toString(),
                             destinadas.cursor->value(2).toString()};
    destinadas = {};
    for (const QStringList& n : notas) {
        try {
            servico.registrarNFeRecebida(n.at(0), n.at(2));
            ++recebidas;
        } catch (const Exception& e) {
            falhas << QStringLiteral("nfe recebida ") + n.at(1) + QStringLiteral(": ") + e.Message;
        }
    }
    // The caller's string is overwritten, not appended to, and becomes empty when nothing failed;
    // a null pointer drops the messages but not the work.
    if (erros)
        *erros = falhas.join(QLatin1Char('\n'));
    return static_cast<int>(lidos.size()) + recebidas;
}

}  // namespace hostsim
