/*
 * Builds an NF-e's TX2 text from database rows and stores it on the note. The first functions only
 * compose SQL, with amounts turned into text by the database through dec; montarTX2NFe runs the
 * queries and puts the results in order: the note's own fields, the invoice with its instalments,
 * then the items. The key is checked before any field is added, and the finished text is stored
 * last.
 */
#include "edoc/common/Tx2NFe.h"

#include "edoc/common/Tx2Texto.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "shared/U_KEVRA.h"

namespace {

// Decimal texts as the layout wants them: point separator, fixed places.
QString dec(const char* expr, const char* mask = "FM9999999999990.00") {
    // FM drops the padding and the 0 before the point keeps a leading zero: 1234.5 gives 1234.50
    // and 0.5 gives 0.50, while a null stays null. Both markers are filled in one arg call, so a
    // percent sign inside expr is not taken for a marker.
    return QStringLiteral("REPLACE(TO_CHAR(%1, '%2'), ',', '.')").arg(QLatin1String(expr), QLatin1String(mask));
}

QString somaItens(const char* column) {
    // The subquery refers to the alias n, so it works only inside a query that gives the note that
    // alias. NVL turns the sum of a note without items into 0.00. The Latin-1 copy lives until the
    // full expression ends, long enough for dec to read its pointer.
    return QStringLiteral("(SELECT %1 FROM KEVRA_NFE.ITEM_NOTA i WHERE i.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL)")
        .arg(dec(QStringLiteral("NVL(SUM(i.%1), 0)").arg(QLatin1String(column)).toLatin1().constData()));
}

QStringList sqlTagsNFe() {
    // Gives for instance 2024-03-05T14:07:09-03:00. The offset is that of the issuing company's
    // state, or -03:00 when the state has none or is not found.
    const QString dataHora = QStringLiteral(
        "TO_CHAR(n.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(n.DATA_EMISSAO, 'HH24:MI:SS') || NVL(uf.FUSO_HORARIO, "
        "'-03:00')");
    // Only EMPRESA is an inner join: a missing state, address or parameter row leaves fields null
    // or at their NVL default instead of losing the note. The recipient's document goes to the
    // CNPJ field when it has 14 characters, to the CPF field when it has 11, and otherwise to
    // neither. Contingency date and reason are null for emission form 1, and the technical
    // contact's details are null without its CNPJ. A null VISUALIZAR counts as 1.
    return {
        QStringLiteral("select '4.00' versao_A02, 'NFe' || n.CHAVE_ACESSO ID_A03, uf.CODIGO_IBGE cUF_B02,"),
        QStringLiteral(
            " LPAD(NVL(n.SENHA_CHAVE_ACESSO, n.ID_NOTA_FISCAL), 8, '0') cNF_B03, n.NATUREZA_OPERACAO natOp_B04,"),
        QStringLiteral(" NVL(n.MODELO, '55') mod_B06, n.SERIE serie_B07, n.NUMERO_DOCUMENTO nNF_B08,"),
        QStringLiteral(" %1 dhEmi_B09, n.TIPO_DOCUMENTO tpNF_B11,").arg(dataHora),
        QStringLiteral(" DECODE(n.UF_DEST, e.UF, 1, 2) idDest_B11a, n.CODIGO_MUNICIPIO_EMIT cMunFG_B12, 1 tpImp_B21,"),
        QStringLiteral(" n.FORMA_EMISSAO tpEmis_B22, SUBSTR(n.CHAVE_ACESSO, 44, 1) cDV_B23,"),
        QStringLiteral(" NVL(p.IDENTIFICACAO_AMBIENTE, 2) tpAmb_B24, 1 finNFe_B25, 0 indFinal_B25a, 1 indPres_B25b,"),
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
    // Grouping makes a note without positive instalments return no row, where a bare aggregate
    // would return one; montarTX2NFe relies on this to detect a note without an invoice.
    // Instalments of 100 and 50.5 give 150.50 as both original and net value, the discount being
    // fixed at 0.00.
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

// TRUNC compares days, not times. A single instalment due on the day of issue is left out, while
// two due that same day are both written. Instalments of zero value are neither written nor
// counted, and number 1 becomes 001.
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
    // A template whose marker takes the column's expression. The CASE has no ELSE, so an item with
    // any other CST_ICMS, such as '40', gets null for the ICMS base, rate and value.
    const QString tributado =
        QStringLiteral("CASE WHEN i.CST_ICMS IN ('00', '10', '20', '51', '70', '90') THEN %1 END");
    // Here the first marker is the CST column and the second the expression. With CST_PIS '01', a
    // total of 200 and a rate of 1.65, base and rate come out as 200.00 and 1.6500; with '06' both
    // are null.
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
        QStringLiteral(" i.ID_ITEM_NOTA"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral(" where i.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral(" order by i.NUMERO_ITEM"),
    };
}

// Writes one group per row, so a query without rows adds nothing, not even the opening command.
// The parameter's name is passed in because the item query calls it id_nota_fiscal and the
// instalment query id_nota.
void grupos(QStringList& lista, const QStringList& sql, const char* parametro, int id, const QString& abre,
            const QString& fecha) {
    auto q = NovaConsulta(sql);
    q->ParamByName(QLatin1String(parametro))->SetAsInteger(id);
    q->Open();
    for (; !q->Eof(); q->Next()) {
        lista << abre;
        adicionarCamposTX2(lista, q.get());
        lista << fecha;
    }
}

}  // namespace

void montarTX2NFe(TNFe& nota) {
    // The list is replaced, not extended, so a second call for the same note starts afresh.
    nota.NFe = QStringList{QStringLiteral("INCLUIR")};
    auto tags = NovaConsulta(sqlTagsNFe());
    tags->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(nota.id_nota);
    tags->Open();
    // ID_A03 is 'NFe' followed by the key, so skipping three characters leaves the key's 44.
    // Oracle joins a null key as empty text, which leaves only 'NFe'; the result is then empty and
    // the check below raises.
    nota.chave_acesso = tags->FieldByName(QStringLiteral("ID_A03"))->AsString().mid(3, 44);
    if (nota.chave_acesso.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    for (; !tags->Eof(); tags->Next()) {
        adicionarCamposTX2(nota.NFe, tags.get());
        // Without an invoice no instalment is written.
        auto fatura = NovaConsulta(sqlTagsNFeFatura());
        fatura->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(nota.id_nota);
        fatura->Open();
        if (!fatura->Eof()) {
            nota.NFe << QStringLiteral("INCLUIRCOBRANCA");
            adicionarCamposTX2(nota.NFe, fatura.get());
            nota.NFe << QStringLiteral("SALVARCOBRANCA");
            grupos(nota.NFe, sqlTagsNFeDuplicatas(), "id_nota", nota.id_nota, QStringLiteral("INCLUIRCOBRANCA"),
                   QStringLiteral("SALVARCOBRANCA"));
        }
    }
    grupos(nota.NFe, sqlTagsNFeItem(), "id_nota_fiscal", nota.id_nota, QStringLiteral("INCLUIRITEM"),
           QStringLiteral("SALVARITEM"));
    nota.NFe << QStringLiteral("SALVAR");

    // Reached only after all the queries have run, so an earlier failure leaves the previous
    // ARQUIVO_TX2 in place. The update carries no commit of its own.
    auto grava = NovaConsulta(
        {QStringLiteral("update KEVRA_NFE.NOTA_FISCAL set ARQUIVO_TX2 = :tx2 where ID_NOTA_FISCAL = :id_nota")});
    grava->ParamByName(QStringLiteral("tx2"))->SetAsString(textoTX2(nota.NFe));
    grava->ParamByName(QStringLiteral("id_nota"))->SetAsInteger(nota.id_nota);
    grava->ExecSQL();
}
