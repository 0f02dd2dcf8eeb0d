/*
 * Turns one electronic manifest (MDF-e) into TX2 text, a list of lines in which an "incluir"
 * command and a "salvar" command bracket the fields of each record. The constructor prepares one
 * SQL query per group; montarTX2MDFe binds them to the manifest's id and runs them in the order of
 * the text. Plain groups go through grupo, while unloading municipalities and insurances have
 * their own loops because other records nest inside theirs. Parameters other than the manifest's
 * id, such as the technical-note flags, must be bound before grupo opens the query. The text is
 * stored last, once the groups are complete.
 */
#include "edoc/tx2/Tx2MDFe.h"

#include <QCryptographicHash>

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "edoc/records/EdocRegistros.h"

namespace {

// Closes the query when the block ends, also when a step raised.
struct Fechar {
    // Borrowed, not owned: the pointer must be valid when the guard leaves scope. The guard closes
    // the query but does not destroy it, so the same query can serve the next manifest.
    TQuery* q;
    ~Fechar() { q->Close(); }
};

// Decimal masks of the layout: a point and fixed decimals whatever the server's settings.
QString decimal(const QString& expr, const QString& mascara = QStringLiteral("FM999999999990.00")) {
    // FM drops the padding blanks and the 0 places of the mask force a digit, so 0.5 becomes 0.50
    // and 1234.5 becomes 1234.50. A NULL stays NULL through TRIM and REPLACE. The default mask has
    // room for twelve integer digits; Oracle fills the result with # signs for a larger number
    // instead of raising, so a wider value needs a wider mask.
    return QStringLiteral("REPLACE(TRIM(TO_CHAR(%1, '%2')), ',', '.')").arg(expr, mascara);
}

// The owner columns of one vehicle (1 for the traction unit, 2 to 4 for the trailers), present
// only when the vehicle belongs to someone else.
QStringList proprietario(int veiculo, const QStringList& ids) {
    // The view V_MDFE keeps the vehicles side by side in numbered columns, so the number alone
    // picks the set: 3 gives the prefix V.VEICULO3_. A NULL owner flag counts as 0 in the
    // condition below, that is, as a vehicle with no other owner.
    const QString v = QStringLiteral("V.VEICULO%1_").arg(veiculo);
    const QString outro = QStringLiteral("NVL(%1OUTRO_PROPRIETARIO, 0) <> 0").arg(v);
    // Builds one select column that is NULL unless the condition holds. For vehicle 2 and the
    // state registration it yields: CASE WHEN NVL(V.VEICULO2_OUTRO_PROPRIETARIO, 0) <> 0 THEN
    // V.VEICULO2_PROPRIETARIO_IE END "IE_rodo_40", with a trailing comma, so the caller must
    // always put another column after these.
    auto quando = [&](const QString& cond, const QString& valor, const QString& id) {
        return QStringLiteral("       CASE WHEN %1 THEN %2 END \"%3\",").arg(cond, valor, id);
    };
    // The ids are taken by position: CPF, CNPJ, RNTRC, name, state registration, state, owner
    // type. The list must hold all seven in this order, since a shorter one would be read past its
    // end and a swapped pair would put a value under the wrong tag. CPF and CNPJ share one source
    // column, and the owner's type F or J decides which of the two is filled; with another type
    // both stay NULL.
    return {
        quando(outro + QStringLiteral(" AND ") + v + QStringLiteral("PROPRIETARIO_TIPO = 'F'"),
               v + QStringLiteral("PROPRIETARIO_CPF_CNPJ"), ids[0]),
        quando(outro + QStringLiteral(" AND ") + v + QStringLiteral("PROPRIETARIO_TIPO = 'J'"),
               v + QStringLiteral("PROPRIETARIO_CPF_CNPJ"), ids[1]),
        quando(outro, QStringLiteral("LPAD(%1PROPRIETARIO_RNTRC, 8, '0')").arg(v), ids[2]),
        quando(outro, v + QStringLiteral("PROPRIETARIO_NOME"), ids[3]),
        quando(outro, v + QStringLiteral("PROPRIETARIO_IE"), ids[4]),
        quando(outro, v + QStringLiteral("PROPRIETARIO_UF"), ids[5]),
        quando(outro, QStringLiteral("'2'"), ids[6]),
    };
}

// Select for one trailer, made to be joined with its siblings by union all. It returns one row
// when the manifest has a vehicle in that position and none otherwise, because of the test on the
// vehicle's code. It has no order by of its own, as in a union that clause may only stand at the
// very end.
QStringList reboque(int veiculo) {
    const QString v = QStringLiteral("V.VEICULO%1_").arg(veiculo);
    QStringList sql{
        QStringLiteral("select %1CODIGO \"cInt_rodo_16\",").arg(v),
        QStringLiteral("       %1PLACA \"placa_rodo_17\",").arg(v),
        QStringLiteral("       %1TARA \"tara_rodo_18\",").arg(v),
        QStringLiteral("       %1CAPACIDADEKG \"capKG_rodo_19\",").arg(v),
        QStringLiteral("       %1CAPACIDADEM3 \"capM3_rodo_20\",").arg(v),
    };
    // These aliases are the trailer's ids; the traction unit passes another set to the same
    // function. They come between the five columns above and the three below, which gives fifteen
    // columns in all.
    sql += proprietario(veiculo,
                        {QStringLiteral("CPF_rodo_37"), QStringLiteral("CNPJ_rodo_38"), QStringLiteral("RNTRC_rodo_22"),
                         QStringLiteral("xNome_rodo_39"), QStringLiteral("IE_rodo_40"), QStringLiteral("UF_rodo_41"),
                         QStringLiteral("tpProp_42")});
    // ORDEM must stay the fifteenth column, because the trailer query sorts by that position. It
    // carries the vehicle's number, so trailers leave in the order 2, 3, 4. A column added to this
    // select moves the position and the sort must move with it.
    sql += QStringList{
        QStringLiteral("       %1TIPO_CARROCERIA \"tpCar_rodo_43\",").arg(v),
        QStringLiteral("       %1UF \"UF_rodo_44\",").arg(v),
        QStringLiteral("       %1 ORDEM").arg(veiculo),
        QStringLiteral("  from KEVRA_FIS.V_MDFE V"),
        QStringLiteral(" where V.ID_MDFE = :ID_MDFE"),
        QStringLiteral("   and %1CODIGO is not null").arg(v),
    };
    return sql;
}

// A query parameter that the server reads as NULL when the text is empty.
void textoOuNulo(TQuery* q, const QString& nome, const QString& texto) {
    // montarTX2MDFe passes an empty hash for a company that does not send one. Binding an explicit
    // null keeps the hash column of the header query NULL in that case too.
    if (texto.isEmpty())
        q->ParamByName(nome)->SetValue(QVariant());
    else
        q->ParamByName(nome)->SetAsString(texto);
}

}  // namespace

// Prepares the queries once so that they can be reused for one manifest after another; the values
// are bound later by the methods that open them. The quoted column aliases are the field ids that
// go with the values into the text, so renaming one changes the output. Most queries end in an
// unquoted key column, and some of these keys, such as the insurance's id, are read back to fetch
// nested records.
TMontadorTX2MDFe::TMontadorTX2MDFe(TComponent* owner, const TNotasTecnicasMDFe& notas) : notas_(notas) {
    // The header row. Its id_3 is the word MDFe followed by the access key, and montarTX2MDFe cuts
    // the key back out of it, so both must change together. Document totals of 0 become NULL. The
    // gross weight gets 0.0001 added before formatting: 1500 leaves as 1500.0001 and 0 as 0.0001.
    // The issue time takes the database session's time zone as suffix, so its form depends on how
    // the session was set. The left joins keep the row when the manifest has no fiscal
    // classification or the company no parameters.
    Q_TagsMDFe = NovaConsulta(
        owner, QStringLiteral("Q_TagsMDFe"),
        {
            QStringLiteral("select '3.00' \"versao_2\","),
            QStringLiteral("       'MDFe' || V.CHAVE_ACESSO \"id_3\","),
            QStringLiteral("       LPAD(V.EMITENTE_UF_CODIGO_IBGE, 2, '0') \"cUF_5\","),
            QStringLiteral("       V.TIPO_AMBIENTE \"tpAmb_6\","),
            QStringLiteral("       V.TIPO_EMITENTE \"tpEmit_7\","),
            QStringLiteral("       DECODE(V.TIPO_TRANSPORTADOR, 'ETC', 1, 'TAC', 2, 'CTC', 3, NULL) \"tpTransp_20\","),
            QStringLiteral("       LPAD(V.MODELO_CODIGO_DOCUMENTO, 2, '0') \"mod_8\","),
            QStringLiteral("       V.SERIE \"serie_9\","),
            QStringLiteral("       V.NUMERO_MDFE \"nMDF_10\","),
            QStringLiteral("       LPAD(V.ID_MDFE, 8, '0') \"cMDF_11\","),
            QStringLiteral("       V.CHAVE_ACESSO_DIGITO \"cDV_12\","),
            QStringLiteral("       V.MODALIDADE_TRANSPORTE \"modal_13\","),
            QStringLiteral(
                "       TO_CHAR(V.DATA_EMISSAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(V.DATA_EMISSAO, 'HH24:MI:SS') ||"),
            QStringLiteral("       SESSIONTIMEZONE \"dhEmi_14\","),
            QStringLiteral("       V.FORMA_EMISSAO \"tpEmis_15\","),
            QStringLiteral("       V.PROCESSO_EMISSAO \"procEmi_16\","),
            QStringLiteral("       V.PROCESSO_EMISSAO_VERSAO \"verProc_17\","),
            QStringLiteral("       V.UF_CARREGAMENTO_INICIAL \"UFIni_18\","),
            QStringLiteral("       V.UF_DESCARREGAMENTO_FINAL \"UFFim_19\","),
            QStringLiteral("       V.EMITENTE_CNPJ \"CNPJ_26\","),
            QStringLiteral("       V.EMITENTE_INSCRICAO_ESTADUAL \"IE_27\","),
            QStringLiteral("       V.EMITENTE_RAZAO_SOCIAL \"xNome_28\","),
            QStringLiteral("       V.EMITENTE_NOME_FANTASIA \"xFant_29\","),
            QStringLiteral("       V.EMITENTE_ENDERECO \"xLgr_31\","),
            QStringLiteral("       V.EMITENTE_ENDERECO_NUMERO \"nro_32\","),
            QStringLiteral("       V.EMITENTE_COMPLEMENTO \"xCpl_33\","),
            QStringLiteral("       V.EMITENTE_BAIRRO \"xBairro_34\","),
            QStringLiteral("       LPAD(V.EMITENTE_MUNICIPIO_CODIGO, 7, '0') \"cMun_35\","),
            QStringLiteral("       V.EMITENTE_MUNICIPIO_NOME \"xMun_36\","),
            QStringLiteral("       KEVRA.SO_NUMERO(V.EMITENTE_CEP) \"CEP_37\","),
            QStringLiteral("       V.EMITENTE_UF \"UF_38\","),
            QStringLiteral("       V.EMITENTE_FONE \"fone_39\","),
            QStringLiteral("       V.EMITENTE_EMAIL \"email_40\","),
            QStringLiteral("       V.PROCESSO_EMISSAO_VERSAO \"versaoModal_42\","),
            QStringLiteral("       DECODE(V.TOTAL_QUANTIDADE_CTE, 0, NULL, V.TOTAL_QUANTIDADE_CTE) \"qCTe_69\","),
            QStringLiteral("       DECODE(V.TOTAL_QUANTIDADE_CT, 0, NULL, V.TOTAL_QUANTIDADE_CT) \"qCT_70\","),
            QStringLiteral("       DECODE(V.TOTAL_QUANTIDADE_NFE, 0, NULL, V.TOTAL_QUANTIDADE_NFE) \"qNFe_71\","),
            QStringLiteral("       DECODE(V.TOTAL_QUANTIDADE_NF, 0, NULL, V.TOTAL_QUANTIDADE_NF) \"qNF_72\","),
            QStringLiteral("       %1 \"vCarga_73\",").arg(decimal(QStringLiteral("V.TOTAL_VALOR_MERCADORIA_TRANSP"))),
            QStringLiteral("       V.TOTAL_UNIDADE_MEDIDA_CARGA \"cUnid_74\","),
            QStringLiteral("       %1 \"qCarga_75\",")
                .arg(decimal(QStringLiteral("V.TOTAL_PESO_BRUTO_CARGA + 0.0001"),
                             QStringLiteral("FM999999999990.0000"))),
            QStringLiteral("       V.INFORMACAO_FISCO \"infAdFisco_79\","),
            QStringLiteral("       V.INFORMACAO_COMPLEMENTAR \"infCpl_80\","),
            QStringLiteral("       LPAD(V.TIPO_CARGA, 2, '0') \"tpCarga_200\","),
            QStringLiteral("       V.PRODUTO_PREDOMINANTE \"xProd_201\","),
            QStringLiteral("       V.CEAN \"cEAN_202\","),
            QStringLiteral("       KEVRA.SO_NUMERO(C.CODIGO_NCM) \"NCM_203\","),
            QStringLiteral("       KEVRA.SO_NUMERO(V.CEP_INICIAL) \"CEP_204\","),
            QStringLiteral("       KEVRA.SO_NUMERO(V.CEP_FINAL) \"CEP_207\","),
            QStringLiteral("       P.CNPJ_RESP_TECNICO \"CNPJ_179\","),
            QStringLiteral("       P.NOME_RESP_TECNICO \"XCONTATO_180\","),
            QStringLiteral("       P.EMAIL_RESP_TECNICO \"EMAIL_181\","),
            QStringLiteral("       P.FONE_RESP_TECNICO \"FONE_182\","),
            QStringLiteral("       CASE WHEN P.ENVIA_HASH_RESP_TECNICO = 1 THEN LPAD(P.ID_CSRT_RESP_TECNICO, 3, '0') "
                           "END \"idCSRT_183\","),
            QStringLiteral("       CASE WHEN P.ENVIA_HASH_RESP_TECNICO = 1 THEN :hashCSRT END \"hashCSRT_184\","),
            QStringLiteral("       V.ID_MDFE"),
            QStringLiteral("  from KEVRA_FIS.V_MDFE V"),
            QStringLiteral("  left join KEVRA_FIS.CLASSIFICACAO_FISCAL C on C.ID_CLASSIFICACAO_FISCAL = "
                           "V.ID_CLASSIFICACAO_FISCAL"),
            QStringLiteral("  left join KEVRA_NFE.PARAMETROS P on P.CODIGO_EMPRESA = V.CODIGO_EMPRESA"),
            QStringLiteral(" where V.ID_MDFE = :ID_MDFE"),
        });

    // Several loading places in one municipality must give a single group, which the distinct
    // does. It compares the code together with the name cut to 60 characters, so the same code
    // under two spellings would still give two rows.
    Q_TagsMDFeMunicipioCarregamento =
        NovaConsulta(owner, QStringLiteral("Q_TagsMDFeMunicipioCarregamento"),
                     {
                         QStringLiteral("select distinct LPAD(L.MUNICIPIO_CODIGO, 7, '0') \"cMunCarrega_21\","),
                         QStringLiteral("       SUBSTR(L.MUNICIPIO_NOME, 1, 60) \"xMunCarrega_22\","),
                         QStringLiteral("       L.ID_MDFE"),
                         QStringLiteral("  from KEVRA_FIS.MDFE_LOCAL_CARREGAMENTO L"),
                         QStringLiteral(" where L.ID_MDFE = :ID_MDFE"),
                         QStringLiteral(" order by 1, 2"),
                     });

    // The states follow the ids of their rows, so the route keeps the sequence of its records and
    // is not sorted by state.
    Q_TagsMDFePercurso = NovaConsulta(owner, QStringLiteral("Q_TagsMDFePercurso"),
                                      {
                                          QStringLiteral("select P.UF \"UFPer_24\", P.ID_MDFE_UF_PERCURSO"),
                                          QStringLiteral("  from KEVRA_FIS.MDFE_UF_PERCURSO P"),
                                          QStringLiteral(" where P.ID_MDFE = :ID_MDFE"),
                                          QStringLiteral(" order by P.ID_MDFE_UF_PERCURSO"),
                                      });

    // The municipality's code is also the last column: the key its documents are read by.
    Q_TagsMunicipioDescarga =
        NovaConsulta(owner, QStringLiteral("Q_TagsMunicipioDescarga"),
                     {
                         QStringLiteral("select C.CODIGO_MUNICIPIO_IBGE \"cMunDescarga_46\","),
                         QStringLiteral("       MAX(C.DESCRICAO) \"xMunDescarga_47\","),
                         QStringLiteral("       C.CODIGO_MUNICIPIO_IBGE CODIGO_MUNICIPIO_IBGE"),
                         QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO D"),
                         QStringLiteral("  join KEVRA_FIN.CIDADE C on C.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID"),
                         QStringLiteral(" where D.ID_MDFE = :ID_MDFE"),
                         QStringLiteral(" group by C.CODIGO_MUNICIPIO_IBGE"),
                         QStringLiteral(" order by C.CODIGO_MUNICIPIO_IBGE"),
                     });

    // Shared by the four document queries. The inner join ties a document to the municipality
    // where it is unloaded, so a document without such a city appears under none. It is kept apart
    // from the where clause because two of the queries insert a left join between them.
    const QStringList documentosDoMunicipio{
        QStringLiteral("  from KEVRA_FIS.MDFE_DOCUMENTO D"),
        QStringLiteral("  join KEVRA_FIN.CIDADE C on C.ID_CIDADE = D.MUNICIPIO_DESCARREGAMENTO_ID"),
    };
    // Closes a document query with its filter; the number selects the kind of document: 1 for
    // CT-e, 2 for CT, 3 for NF-e and 4 for NF. The filter uses the municipality's code and not the
    // city's id, matching the way the municipalities are grouped. Both the manifest's id and that
    // code must be bound before opening.
    auto documentos = [&](int modelo) {
        return QStringList{
            QStringLiteral(" where D.ID_MDFE = :ID_MDFE"),
            QStringLiteral("   and D.MODELO_TIPO = %1").arg(modelo),
            QStringLiteral("   and C.CODIGO_MUNICIPIO_IBGE = :CODIGO_MUNICIPIO_IBGE"),
            QStringLiteral(" order by D.ID_MDFE_DOCUMENTO"),
        };
    };

    // When the document is linked to a CT-e record, the key of that record wins; otherwise the key
    // kept in the document's own row is used. The left join is what keeps unlinked documents in
    // the result.
    Q_TagsMDFeCTe = NovaConsulta(
        owner, QStringLiteral("Q_TagsMDFeCTe"),
        QStringList{QStringLiteral("select NVL(CT.CHAVE_ACESSO, D.CHAVE_ACESSO) \"chCTe_49\", D.ID_MDFE_DOCUMENTO")} +
            documentosDoMunicipio +
            QStringList{QStringLiteral("  left join KEVRA_FIS.CTE CT on CT.ID_CTE = D.ID_CTE")} + documentos(1));

    // These documents have no access key, so number, series, date and value identify them. All of
    // it comes from the document's own row, hence no further join.
    Q_TagsMDFeCT = NovaConsulta(owner, QStringLiteral("Q_TagsMDFeCT"),
                                QStringList{QStringLiteral("select D.NUMERO_DOCUMENTO \"nCT_52\","),
                                            QStringLiteral("       D.SERIE \"serie_53\","),
                                            QStringLiteral("       TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_55\","),
                                            QStringLiteral("       D.VALOR_TOTAL_CARGA \"vCarga_56\","),
                                            QStringLiteral("       D.ID_MDFE_DOCUMENTO")} +
                                    documentosDoMunicipio + documentos(2));

    // The key follows the same rule as for the CT-e: the linked invoice first, then the document's
    // row. The second bar code is asked from the database function only for an invoice whose
    // FORMA_EMISSAO is 5; for another value, or a document with no linked invoice, the CASE gives
    // NULL.
    Q_TagsMDFeNFe = NovaConsulta(
        owner, QStringLiteral("Q_TagsMDFeNFe"),
        QStringList{
            QStringLiteral("select NVL(NF.CHAVE_ACESSO, D.CHAVE_ACESSO) \"chNFe_58\","),
            QStringLiteral("       CASE WHEN NF.FORMA_EMISSAO = 5"),
            QStringLiteral(
                "            THEN KEVRA_NFE.CHAVE_ACESSO_CONTINGENCIA(NF.ID_NOTA_FISCAL) END \"SegCodBarra_59\","),
            QStringLiteral("       D.ID_MDFE_DOCUMENTO")} +
            documentosDoMunicipio +
            QStringList{
                QStringLiteral("  left join KEVRA_NFE.NOTA_FISCAL NF on NF.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL")} +
            documentos(3));

    Q_TagsMDFeNF = NovaConsulta(
        owner, QStringLiteral("Q_TagsMDFeNF"),
        QStringList{
            QStringLiteral("select D.EMITENTE_CNPJ \"CNPJ_61\","), QStringLiteral("       C.UF \"UF_62\","),
            QStringLiteral("       D.NUMERO_DOCUMENTO \"nNF_63\","), QStringLiteral("       D.SERIE \"serie_64\","),
            QStringLiteral("       TO_CHAR(D.DATA_EMISSAO, 'YYYY-MM-DD') \"dEmi_65\","),
            QStringLiteral("       D.VALOR_TOTAL_CARGA \"vNF_66\","),
            QStringLiteral("       D.EMITENTE_PIN_SUFRAMA \"PIN_67\","), QStringLiteral("       D.ID_MDFE_DOCUMENTO")} +
            documentosDoMunicipio + documentos(4));

    // One row for each seal, so each seal becomes a group of its own: three seals give three
    // lacres blocks, in the order of their ids.
    Q_TagsMDFeLacre = NovaConsulta(owner, QStringLiteral("Q_TagsMDFeLacre"),
                                   {
                                       QStringLiteral("select L.LACRE \"nLacre_77\", L.ID_MDFE_LACRE"),
                                       QStringLiteral("  from KEVRA_FIS.MDFE_LACRE L"),
                                       QStringLiteral(" where L.ID_MDFE = :ID_MDFE"),
                                       QStringLiteral(" order by L.ID_MDFE_LACRE"),
                                   });

    // The traction unit and the carrier's registration. The RNTRC is filled with zeros on the left
    // to eight places, so 123456 becomes 00123456. Unlike the trailers, this row exists whenever
    // the manifest does, even when vehicle 1 is blank, because there is no test on the vehicle's
    // code.
    QStringList rodo{
        QStringLiteral("select LPAD(V.RNTRC, 8, '0') \"RNTRC_rodo_2\","),
        QStringLiteral("       V.VEICULO1_CODIGO \"cInt_rodo_5\","),
        QStringLiteral("       V.VEICULO1_PLACA \"placa_rodo_6\","),
        QStringLiteral("       V.VEICULO1_TARA \"tara_rodo_7\","),
        QStringLiteral("       V.VEICULO1_CAPACIDADEKG \"capKG_rodo_8\","),
        QStringLiteral("       V.VEICULO1_CAPACIDADEM3 \"capM3_rodo_9\","),
    };
    // The same seven positions as for the trailers, with the traction unit's ids. The fragment
    // ends in a comma, which the columns appended next rely on.
    rodo += proprietario(1, {QStringLiteral("CPF_rodo_28"), QStringLiteral("CNPJ_rodo_29"),
                             QStringLiteral("RNTRC_rodo_11"), QStringLiteral("xNome_rodo_30"),
                             QStringLiteral("IE_rodo_31"), QStringLiteral("UF_rodo_32"), QStringLiteral("tpProp_33")});
    // The vehicle combination is kept on the toll vouchers, of which a manifest may have several.
    // MAX reduces them to one value so that the subquery returns a single row: vouchers with 2 and
    // 4 give 04, and a manifest without vouchers gives NULL. With the note's flag at 0 the column
    // is NULL as well.
    rodo += QStringList{
        QStringLiteral("       V.VEICULO1_TIPO_RODADO \"tpRod_rodo_34\","),
        QStringLiteral("       V.VEICULO1_TIPO_CARROCERIA \"tpCar_rodo_35\","),
        QStringLiteral("       V.VEICULO1_UF \"UF_rodo_36\","),
        QStringLiteral("       CASE WHEN :NT_2021_001 = 1 THEN"),
        QStringLiteral("            (select LPAD(MAX(VP.COMBINACAO_VEICULAR), 2, '0')"),
        QStringLiteral("               from KEVRA_FIS.MDFE_VALE_PEDAGIO VP"),
        QStringLiteral("              where VP.ID_MDFE = V.ID_MDFE) END \"CATEGCOMBVEIC_RODO_213\","),
        QStringLiteral("       V.ID_MDFE"),
        QStringLiteral("  from KEVRA_FIS.V_MDFE V"),
        QStringLiteral(" where V.ID_MDFE = :ID_MDFE"),
    };
    Q_TagsMDFeModalRodoviario = NovaConsulta(owner, QStringLiteral("Q_TagsMDFeModalRodoviario"), rodo);

    // A record counts only when it has both the CIOT number and the CNPJ of who is responsible for
    // it. The contractors' query repeats these two conditions to decide whether a manifest has a
    // complete CIOT, so a change here must be made there too. The number is filled to twelve
    // places: 12345 becomes 000000012345.
    Q_TagsMDFeCiotRodoviario =
        NovaConsulta(owner, QStringLiteral("Q_TagsMDFeCiotRodoviario"),
                     {
                         QStringLiteral("select SUBSTR(LPAD(C.REGISTRO_CIOT, 12, '0'), 1, 12) \"CIOT_rodo_3\","),
                         QStringLiteral("       C.CNPJ_RESPONSAVEL_CIOT \"CNPJ_rodo_161\","),
                         QStringLiteral("       0 CHAVE"),
                         QStringLiteral("  from KEVRA_FIS.MDFE_CIOT C"),
                         QStringLiteral(" where C.ID_MDFE = :ID_MDFE"),
                         QStringLiteral("   and C.REGISTRO_CIOT is not null"),
                         QStringLiteral("   and C.CNPJ_RESPONSAVEL_CIOT is not null"),
                         QStringLiteral(" order by C.ID_MDFE_CIOT"),
                     });

    Q_TagsMDFeCondutor =
        NovaConsulta(owner, QStringLiteral("Q_TagsMDFeCondutor"),
                     {
                         QStringLiteral("select M.NOME \"xNome_rodo_13\", M.CPF \"CPF_rodo_14\", M.ID_MDFE_MOTORISTA"),
                         QStringLiteral("  from KEVRA_FIS.MDFE_MOTORISTA M"),
                         QStringLiteral(" where M.ID_MDFE = :ID_MDFE"),
                         QStringLiteral(" order by M.ID_MDFE_MOTORISTA"),
                     });

    // Up to three rows, one for each trailer position in use. With vehicles 2 and 4 filled and 3
    // empty, two rows come out, ORDEM 2 and then 4. The sort names its column by position and
    // applies to the whole union; the three parts must keep the same number and types of columns.
    Q_TagsMDFeReboque = NovaConsulta(owner, QStringLiteral("Q_TagsMDFeReboque"),
                                     reboque(2) + QStringList{QStringLiteral("union all")} + reboque(3) +
                                         QStringList{QStringLiteral("union all")} + reboque(4) +
                                         QStringList{QStringLiteral(" order by 15")});

    // Holds the flag of note 2021.001 as a second parameter, which montarTX2MDFe binds before
    // calling grupo. With the flag at 0 the voucher still goes, only without its type. A value of
    // 85.5 is written as 85.50.
    Q_TagsMDFeValePedagio =
        NovaConsulta(owner, QStringLiteral("Q_TagsMDFeValePedagio"),
                     {
                         QStringLiteral("select VP.VALE_PEDAGIO_FORNECEDOR_CNPJ \"CNPJForn_rodo_25\","),
                         QStringLiteral("       VP.VALE_PEDAGIO_RESPONSAVEL_CNPJ \"CNPJPg_rodo_26\","),
                         QStringLiteral("       VP.VALE_PEDAGIO_NUM_COMPROVANTE \"nCompra_rodo_27\","),
                         QStringLiteral("       %1 \"vValePed_rodo_71\",").arg(decimal(QStringLiteral("VP.VALOR"))),
                         QStringLiteral("       CASE WHEN :NT_2021_001 = 1 THEN VP.TIPO END \"tpValePed_rodo_212\","),
                         QStringLiteral("       VP.ID_MDFE_VALE_PEDAGIO"),
                         QStringLiteral("  from KEVRA_FIS.MDFE_VALE_PEDAGIO VP"),
                         QStringLiteral(" where VP.ID_MDFE = :ID_MDFE"),
                         QStringLiteral(" order by VP.ID_MDFE_VALE_PEDAGIO"),
                     });

    // A manifest with a complete CIOT record or with a toll voucher names no contractor.
    Q_TagsMDFeContratante = NovaConsulta(
        owner, QStringLiteral("Q_TagsMDFeContratante"),
        {
            QStringLiteral("select CT.CPF_CONTRATANTE \"CPF_rodo_172\","),
            QStringLiteral("       CT.CNPJ_CONTRATANTE \"CNPJ_rodo_173\","),
            QStringLiteral("       CT.NOME_CONTRATANTE \"xNome_210\","),
            QStringLiteral("       CT.ID_ESTRANGEIRO \"idEstrangeiro_211\","),
            QStringLiteral(
                "       CASE WHEN NVL(:NT_2022_001, 0) = 1 THEN CT.NUMERO_CONTRATO END \"NroContrato_219\","),
            QStringLiteral("       CASE WHEN NVL(:NT_2022_001, 0) = 1 THEN %1 END \"vContratoGlobal_220\",")
                .arg(decimal(QStringLiteral("CT.VALOR_GLOBAL_CONTRATO"), QStringLiteral("FM99999999990.00"))),
            QStringLiteral("       0 CHAVE"),
            QStringLiteral("  from KEVRA_FIS.MDFE_CONTRATANTE CT"),
            QStringLiteral(" where CT.ID_MDFE = :ID_MDFE"),
            QStringLiteral("   and not exists (select 1 from KEVRA_FIS.MDFE_CIOT C"),
            QStringLiteral("                    where C.ID_MDFE = CT.ID_MDFE"),
            QStringLiteral("                      and C.REGISTRO_CIOT is not null"),
            QStringLiteral("                      and C.CNPJ_RESPONSAVEL_CIOT is not null)"),
            QStringLiteral(
                "   and not exists (select 1 from KEVRA_FIS.MDFE_VALE_PEDAGIO VP where VP.ID_MDFE = CT.ID_MDFE)"),
            QStringLiteral(" order by CT.ID_MDFE_CONTRATANTE"),
        });

    // Responsible codes 4 and 5 are turned into 1 and 2 for the layout; other codes pass
    // unchanged, so 1 and 4 both leave as 1. The last column is the insurance's id, by which
    // montarTX2MDFeSeguro reads the endorsements.
    Q_TagsMDFeSeguro = NovaConsulta(
        owner, QStringLiteral("Q_TagsMDFeSeguro"),
        {
            QStringLiteral("select DECODE(S.RESPONSAVEL_SEGURO, 4, 1, 5, 2, S.RESPONSAVEL_SEGURO) \"respSeg_153\","),
            QStringLiteral("       S.CNPJ_RESPONSAVEL \"CNPJ_154\","),
            QStringLiteral("       S.NOME_SEGURADORA \"xSeg_156\","),
            QStringLiteral("       S.CNPJ_SEGURADORA \"CNPJ_157\","),
            QStringLiteral("       S.NUMERO_APOLICE \"nApol_158\","),
            QStringLiteral("       S.ID_MDFE_SEGURO"),
            QStringLiteral("  from KEVRA_FIS.MDFE_SEGURO S"),
            QStringLiteral(" where S.ID_MDFE = :ID_MDFE"),
            QStringLiteral(" order by S.ID_MDFE_SEGURO"),
        });

    // Bound to one insurance and not to the manifest, so it cannot go through grupo. In Oracle the
    // length of a NULL or all-blank text is NULL, the comparison is then not true, and such rows
    // are left out.
    Q_TagsMDFeAverbacao = NovaConsulta(owner, QStringLiteral("Q_TagsMDFeAverbacao"),
                                       {
                                           QStringLiteral("select A.NUMERO_AVERBACAO \"nAver_159\", A.ID_MDFE_SEGURO"),
                                           QStringLiteral("  from KEVRA_FIS.MDFE_SEGURO_AVERBACAO A"),
                                           QStringLiteral(" where A.ID_MDFE_SEGURO = :ID_MDFE_SEGURO"),
                                           QStringLiteral("   and LENGTH(TRIM(A.NUMERO_AVERBACAO)) > 0"),
                                           QStringLiteral(" order by A.ID_MDFE_SEGURO_AVERBACAO"),
                                       });

    // With note 2021.001 in force a PIX key replaces the bank account and the institution.
    const QString semPix = QStringLiteral("NOT (:NT_2021_001 = 1 AND PF.CHAVE_PIX IS NOT NULL)");
    // The entity's type F, J or E decides which of the three document columns is filled. The left
    // join keeps a payment whose responsible entity is absent, with name and document empty. An
    // absent contract value leaves as 0.00. The advance goes only with note 2021.002 and payment
    // type 1. The note flags must be bound as 0 or 1: with a null flag and a PIX key present, both
    // the PIX column and the bank columns would come out NULL.
    Q_TagsMDFeInfPag = NovaConsulta(
        owner, QStringLiteral("Q_TagsMDFeInfPag"),
        {
            QStringLiteral("select ENT.NOME \"xnome_185\","),
            QStringLiteral("       CASE WHEN ENT.TIPO_ENTIDADE = 'F' THEN ENT.CPF_CNPJ END \"CPF_186\","),
            QStringLiteral("       CASE WHEN ENT.TIPO_ENTIDADE = 'J' THEN ENT.CPF_CNPJ END \"CNPJ_187\","),
            QStringLiteral("       CASE WHEN ENT.TIPO_ENTIDADE = 'E' THEN ENT.CPF_CNPJ END \"idEstrangeiro_188\","),
            QStringLiteral("       %1 \"vContrato_189\",").arg(decimal(QStringLiteral("NVL(PF.VALOR_CONTRATO, 0)"))),
            QStringLiteral("       CASE WHEN :NT_2021_001 = 1 AND PF.TRANSPORTE_ALTO_DESEMPENHO = 1"),
            QStringLiteral("            THEN PF.TRANSPORTE_ALTO_DESEMPENHO END \"indAltoDesemp_214\","),
            QStringLiteral("       PF.TIPO_PAGAMENTO \"indPag_190\","),
            QStringLiteral("       CASE WHEN :NT_2021_001 = 1 THEN PF.CHAVE_PIX END \"PIX_215\","),
            QStringLiteral("       CASE WHEN %1 THEN LPAD(PF.CODIGO_BANCO, 3, '0') END \"codBanco_191\",").arg(semPix),
            QStringLiteral("       CASE WHEN %1 THEN PF.AGENCIA || PF.DIGITO_AGENCIA END \"codAgencia_192\",")
                .arg(semPix),
            QStringLiteral("       CASE WHEN %1 THEN PF.CNPJ_EPEF END \"CNPJIPEF_193\",").arg(semPix),
            QStringLiteral("       CASE WHEN :NT_2021_002 = 1 AND PF.TIPO_PAGAMENTO = 1"),
            QStringLiteral("            THEN %1 END \"vAdiant_216\",")
                .arg(decimal(QStringLiteral("NVL(PF.VALOR_ADIANTAMENTO, 0)"))),
            QStringLiteral("       CASE WHEN :NT_2022_001 = 1 AND PF.PERMITE_ANTECIPAR_ADIANTAMENTO > 0"),
            QStringLiteral("            THEN PF.PERMITE_ANTECIPAR_ADIANTAMENTO END \"indAntecipaAdiant_217\","),
            QStringLiteral(
                "       CASE WHEN :NT_2022_001 = 1 THEN NVL(PF.ANTECIPACAO_PARCELA, 0) END \"tpAntecip_218\","),
            QStringLiteral("       PF.ID_MDFE_PAGAMENTO_FRETE"),
            QStringLiteral("  from KEVRA_FIS.MDFE_PAGAMENTO_FRETE PF"),
            QStringLiteral("  left join KEVRA_VEN.ENTIDADE ENT on ENT.ID_ENTIDADE = PF.ID_RESPONSAVEL_PAGAMENTO"),
            QStringLiteral(" where PF.ID_MDFE = :ID_MDFE"),
            QStringLiteral(" order by PF.ID_MDFE_PAGAMENTO_FRETE"),
        });

    // Components and instalments follow all the payments, in the payments' order; the
    // component reads them back into the payment each belongs to.
    Q_TagsMDFeComp = NovaConsulta(
        owner, QStringLiteral("Q_TagsMDFeComp"),
        {
            QStringLiteral("select LPAD(C.TIPO_COMPONENTE, 2, '0') \"tpComp_194\","),
            QStringLiteral("       %1 \"vComp_195\",").arg(decimal(QStringLiteral("C.VALOR_COMPONENTE"))),
            QStringLiteral("       SUBSTR(C.DESCRICAO, 1, 60) \"xComp_196\","),
            QStringLiteral("       C.ID_MDFE_COMPONENTES_PAG"),
            QStringLiteral("  from KEVRA_FIS.MDFE_COMPONENTES_PAG_FRETE C"),
            QStringLiteral(
                "  join KEVRA_FIS.MDFE_PAGAMENTO_FRETE PF on PF.ID_MDFE_PAGAMENTO_FRETE = C.ID_MDFE_PAGAMENTO_FRETE"),
            QStringLiteral(" where PF.ID_MDFE = :ID_MDFE"),
            QStringLiteral(
                "   and exists (select 1 from KEVRA_FIS.V_TIPO_COMPONENTE_FRETE T where T.CODIGO = C.TIPO_COMPONENTE)"),
            QStringLiteral(" order by PF.ID_MDFE_PAGAMENTO_FRETE, C.ID_MDFE_COMPONENTES_PAG"),
        });

    // The instalment's number is not stored but counted: how many instalments of the manifest fall
    // due earlier, or on the same day with an id not greater. Ids 7 and 9 due on 10 May and id 8
    // due on 10 June get 001, 002 and 003. The count runs over all payments of type 1 together and
    // does not restart with each one. The inner and outer filters must stay equal, or numbers
    // would be skipped; the final sort uses the same date and id, so the numbers leave in rising
    // order.
    Q_TagsMDFeInfPrazo = NovaConsulta(
        owner, QStringLiteral("Q_TagsMDFeInfPrazo"),
        {
            QStringLiteral("select LPAD((select COUNT(*)"),
            QStringLiteral("               from KEVRA_FIS.MDFE_PAGAMENTO_PRAZO P2"),
            QStringLiteral("               join KEVRA_FIS.MDFE_PAGAMENTO_FRETE F2 on F2.ID_MDFE_PAGAMENTO_FRETE = "
                           "P2.ID_MDFE_PAGAMENTO_FRETE"),
            QStringLiteral("              where F2.ID_MDFE = PF.ID_MDFE"),
            QStringLiteral("                and F2.TIPO_PAGAMENTO = 1"),
            QStringLiteral("                and (P2.DATA_VENCIMENTO < P.DATA_VENCIMENTO"),
            QStringLiteral("                     or (P2.DATA_VENCIMENTO = P.DATA_VENCIMENTO"),
            QStringLiteral("                         and P2.ID_MDFE_PAGAMENTO_PRAZO <= P.ID_MDFE_PAGAMENTO_PRAZO))), "
                           "3, '0') \"nParcela_197\","),
            QStringLiteral("       TO_CHAR(P.DATA_VENCIMENTO, 'YYYY-MM-DD') \"dVenc_198\","),
            QStringLiteral("       %1 \"vParcela_199\",").arg(decimal(QStringLiteral("P.VALOR_CONTRATO"))),
            QStringLiteral("       P.ID_MDFE_PAGAMENTO_PRAZO"),
            QStringLiteral("  from KEVRA_FIS.MDFE_PAGAMENTO_PRAZO P"),
            QStringLiteral(
                "  join KEVRA_FIS.MDFE_PAGAMENTO_FRETE PF on PF.ID_MDFE_PAGAMENTO_FRETE = P.ID_MDFE_PAGAMENTO_FRETE"),
            QStringLiteral(" where PF.ID_MDFE = :ID_MDFE"),
            QStringLiteral("   and PF.TIPO_PAGAMENTO = 1"),
            QStringLiteral(" order by P.DATA_VENCIMENTO, P.ID_MDFE_PAGAMENTO_PRAZO"),
        });
}

// Joins the CSRT code and the access key, in that order and with nothing between them, and hashes
// the UTF-8 bytes with SHA-1. The Base64 is taken from the raw 20 bytes and not from their
// hexadecimal form, which gives 28 characters. Swapping the two parts or adding the MDFe prefix to
// the key gives another digest.
QString TMontadorTX2MDFe::hashCSRT(const QString& csrt, const QString& chaveAcesso) {
    const QByteArray digest = QCryptographicHash::hash((csrt + chaveAcesso).toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toBase64());
}

// Writes one block per row: the opening command, the row's fields, the closing command. No rows
// means no lines at all, not an empty block. It binds only the manifest's id, so a query with
// further parameters must have them set by the caller first. It leaves no room for nested records,
// since the closing command follows the fields at once.
void TMontadorTX2MDFe::grupo(TMDFe& mdfe, TQuery* query, const QString& incluir, const QString& salvar) {
    // The query is kept from one manifest to the next, so it is closed before the new id is bound
    // and then opened afresh.
    query->Close();
    query->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(mdfe.id_mdfe);
    // Declared before Open so that the query is closed even when opening it fails.
    Fechar fechar{query};
    query->Open();
    query->First();
    while (!query->Eof()) {
        mdfe.MDFe.append(incluir);
        adicionarCamposTX2(mdfe.MDFe, query);
        mdfe.MDFe.append(salvar);
        query->Next();
    }
}

// Writes each unloading municipality with its documents inside its block. For every municipality
// the four document queries run again, bound to the manifest and to the municipality's code. A
// municipality with two CT-e and one NF-e gives its own opening and fields, two infCTe blocks, one
// infNFe block and only then its closing command.
void TMontadorTX2MDFe::municipiosDescarga(TMDFe& mdfe) {
    struct Documento {
        TQuery* query;
        const char* grupo;
    };
    // Sets the order in which the kinds of document appear within a municipality. The text beside
    // each query is the group's name, from which both the opening and the closing command are
    // made, so the two cannot differ.
    const Documento documentos[] = {
        {Q_TagsMDFeCTe, "infCTe"}, {Q_TagsMDFeCT, "infCT"}, {Q_TagsMDFeNFe, "infNFe"}, {Q_TagsMDFeNF, "infNF"}};
    TQuery* municipios = Q_TagsMunicipioDescarga;
    municipios->Close();
    municipios->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(mdfe.id_mdfe);
    Fechar fechar{municipios};
    municipios->Open();
    municipios->First();
    while (!municipios->Eof()) {
        // This block stays open while the documents are written; its closing command comes after
        // the inner loop. Closing it sooner would leave the documents outside their municipality.
        mdfe.MDFe.append(QStringLiteral("incluirinfMunDescarga"));
        adicionarCamposTX2(mdfe.MDFe, municipios);
        // The link between the two levels. Municipalities are grouped by this code, so two city
        // records with the same code form one row here, and filtering the documents by the code
        // brings the documents of both under it, each once.
        const int codigo = municipios->FieldByName(QStringLiteral("CODIGO_MUNICIPIO_IBGE"))->AsInteger();
        for (const Documento& d : documentos) {
            const QString nome = QString::fromLatin1(d.grupo);
            d.query->Close();
            d.query->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(mdfe.id_mdfe);
            d.query->ParamByName(QStringLiteral("CODIGO_MUNICIPIO_IBGE"))->SetAsInteger(codigo);
            // Lives for one turn of the loop, so each document query is closed before the next one
            // opens and before the next municipality binds it again.
            Fechar fecharDocumentos{d.query};
            d.query->Open();
            while (!d.query->Eof()) {
                mdfe.MDFe.append(QStringLiteral("incluir") + nome);
                adicionarCamposTX2(mdfe.MDFe, d.query);
                mdfe.MDFe.append(QStringLiteral("salvar") + nome);
                d.query->Next();
            }
        }
        mdfe.MDFe.append(QStringLiteral("salvarinfMunDescarga"));
        municipios->Next();
    }
}

// Builds the whole text for mdfe.id_mdfe and fills mdfe.MDFe and mdfe.chave_acesso. The hash comes
// first because the header query needs it as a parameter, then the header with the check of the
// key, then the groups, and the storing at the end. The two exceptions raised here come before the
// first line is added, so the list is empty then; an error in a later group leaves a partial list,
// and nothing is stored.
void TMontadorTX2MDFe::montarTX2MDFe(TMDFe& mdfe, double lote) {
    // The list starts empty, so building the same manifest again replaces the old text and does
    // not add to it.
    mdfe.MDFe = QStringList();

    // The company's technical-responsible settings; the CSRT code itself is a secret of the
    // company's settings and only its digest leaves the program.
    auto parametros = NovaConsulta(QStringList{
        QStringLiteral("select NVL(P.ENVIA_HASH_RESP_TECNICO, 0) ENVIA_HASH_RESP_TECNICO, P.CSRT_RESP_TECNICO,"),
        QStringLiteral("       V.CHAVE_ACESSO"),
        QStringLiteral("  from KEVRA_FIS.V_MDFE V"),
        QStringLiteral("  left join KEVRA_NFE.PARAMETROS P on P.CODIGO_EMPRESA = V.CODIGO_EMPRESA"),
        QStringLiteral(" where V.ID_MDFE = :ID_MDFE"),
    });
    parametros->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(mdfe.id_mdfe);
    parametros->Open();
    QString hash;
    // A manifest that is not found does not raise here: the hash stays empty and the check of the
    // access key further down reports it. A company without parameters reads as 0 through the NVL
    // and also sends no hash.
    if (!parametros->IsEmpty() &&
        parametros->FieldByName(QStringLiteral("ENVIA_HASH_RESP_TECNICO"))->AsInteger() == 1) {
        // Trimmed before the test and before hashing, so a code made only of blanks counts as
        // absent and blanks around a real one do not alter the digest.
        const QString csrt = parametros->FieldByName(QStringLiteral("CSRT_RESP_TECNICO"))->AsString().trimmed();
        // A digest of the key alone would only be refused by the authority later.
        if (csrt.isEmpty())
            throw Exception(
                QStringLiteral("Atenção! O código CSRT do responsável técnico não está informado nos "
                               "parâmetros da empresa!"));
        // The key is the bare column, without the MDFe prefix that id_3 carries. Should it be
        // empty, a digest is still made here, but the key check below raises before it reaches the
        // text.
        hash = hashCSRT(csrt, parametros->FieldByName(QStringLiteral("CHAVE_ACESSO"))->AsString());
    }
    // Releases the settings query, and the CSRT read with it, before the long run of group queries
    // begins.
    parametros.reset();

    Q_TagsMDFe->Close();
    Q_TagsMDFe->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(mdfe.id_mdfe);
    textoOuNulo(Q_TagsMDFe, QStringLiteral("hashCSRT"), hash);
    // Stays in force until the method ends, so the header query remains open while the groups are
    // read and is closed on return or when something raises.
    Fechar fecharCabecalho{Q_TagsMDFe};
    Q_TagsMDFe->Open();
    // Skips the four letters MDFe and takes the 44 digits of the key. When the manifest has no
    // key, id_3 is just MDFe, the cut is empty and the check below raises; a manifest without a
    // row takes the same path.
    mdfe.chave_acesso =
        Q_TagsMDFe->IsEmpty() ? QString() : Q_TagsMDFe->FieldByName(QStringLiteral("id_3"))->AsString().mid(4, 44);
    if (mdfe.chave_acesso.trimmed().isEmpty())
        throw Exception(QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));

    // The batch number and the version are written by hand ahead of the query's fields, as they
    // belong to the batch. A lote of 15 gives idLote=15. This block is closed before the groups
    // begin: they follow it and are not nested in it.
    mdfe.MDFe.append(QStringLiteral("incluirenviMDFe"));
    mdfe.MDFe.append(QStringLiteral("idLote=") + FloatToStr(lote));
    mdfe.MDFe.append(QStringLiteral("versao=3.00"));
    adicionarCamposTX2(mdfe.MDFe, Q_TagsMDFe);
    mdfe.MDFe.append(QStringLiteral("salvarenviMDFe"));

    // Whether each technical note is in force is asked with the manifest's id. The answers become
    // 1 or 0 because the queries compare the parameter with 1 inside their CASE expressions.
    const int nt2021001 = notas_.notaTecnicaVigenteMDFe(QStringLiteral("2021.001"), 1.01, mdfe.id_mdfe) ? 1 : 0;
    const int nt2021002 = notas_.notaTecnicaVigenteMDFe(QStringLiteral("2021.002"), 1.02, mdfe.id_mdfe) ? 1 : 0;
    const int nt2022001 = notas_.notaTecnicaVigenteMDFe(QStringLiteral("2022.001"), 1.00, mdfe.id_mdfe) ? 1 : 0;

    // From here down, the order of the calls is the order of the blocks in the text; moving a call
    // moves its block.
    grupo(mdfe, Q_TagsMDFeMunicipioCarregamento, QStringLiteral("incluirinfMunCarrega"),
          QStringLiteral("salvarinfMunCarrega"));
    grupo(mdfe, Q_TagsMDFePercurso, QStringLiteral("incluirinfPercurso"), QStringLiteral("salvarinfPercurso"));
    municipiosDescarga(mdfe);
    grupo(mdfe, Q_TagsMDFeLacre, QStringLiteral("incluirlacres"), QStringLiteral("salvarlacres"));
    // Bound here because grupo sets only the manifest's id. Left out, the query would run with
    // whatever the flag held before, perhaps the answer for the previous manifest. The same goes
    // for the toll vouchers and the payments below.
    Q_TagsMDFeModalRodoviario->ParamByName(QStringLiteral("NT_2021_001"))->SetAsInteger(nt2021001);
    grupo(mdfe, Q_TagsMDFeModalRodoviario, QStringLiteral("incluirRodo"), QStringLiteral("salvarRodo"));
    montarTX2MDFeCIOT(mdfe);
    grupo(mdfe, Q_TagsMDFeCondutor, QStringLiteral("incluircondutor"), QStringLiteral("salvarcondutor"));
    grupo(mdfe, Q_TagsMDFeReboque, QStringLiteral("incluirveicReboque"), QStringLiteral("salvarveicReboque"));
    Q_TagsMDFeValePedagio->ParamByName(QStringLiteral("NT_2021_001"))->SetAsInteger(nt2021001);
    grupo(mdfe, Q_TagsMDFeValePedagio, QStringLiteral("incluirdisp"), QStringLiteral("salvardisp"));
    montarTX2MDFeContratante(mdfe);
    montarTX2MDFeSeguro(mdfe);
    // The payment query is the one that depends on all three notes: 2021.001 for PIX and high
    // performance, 2021.002 for the advance, 2022.001 for its anticipation. All three must be set
    // before it opens.
    Q_TagsMDFeInfPag->ParamByName(QStringLiteral("NT_2021_001"))->SetAsInteger(nt2021001);
    Q_TagsMDFeInfPag->ParamByName(QStringLiteral("NT_2021_002"))->SetAsInteger(nt2021002);
    Q_TagsMDFeInfPag->ParamByName(QStringLiteral("NT_2022_001"))->SetAsInteger(nt2022001);
    grupo(mdfe, Q_TagsMDFeInfPag, QStringLiteral("incluirinfPag"), QStringLiteral("salvarinfPag"));
    grupo(mdfe, Q_TagsMDFeComp, QStringLiteral("incluirComp"), QStringLiteral("salvarComp"));
    grupo(mdfe, Q_TagsMDFeInfPrazo, QStringLiteral("incluirinfPrazo"), QStringLiteral("salvarinfPrazo"));

    // Reached only when every group was written without raising, so an incomplete text never
    // replaces the stored one.
    gravarTX2MDFe(mdfe);
}

void TMontadorTX2MDFe::montarTX2MDFeCIOT(TMDFe& mdfe) {
    grupo(mdfe, Q_TagsMDFeCiotRodoviario, QStringLiteral("INCLUIRINFCIOT"), QStringLiteral("SALVARINFCIOT"));
}

// Asks for note 2022.001 itself instead of taking the answer from montarTX2MDFe, so its parameter
// is set whoever calls it. With the note not in force the contractors still go, without contract
// number and global value. A manifest with two contractors and one toll voucher writes no
// contractor block, as the query then returns no rows.
void TMontadorTX2MDFe::montarTX2MDFeContratante(TMDFe& mdfe) {
    const int nt = notas_.notaTecnicaVigenteMDFe(QStringLiteral("2022.001"), 1, mdfe.id_mdfe) ? 1 : 0;
    Q_TagsMDFeContratante->ParamByName(QStringLiteral("NT_2022_001"))->SetAsInteger(nt);
    grupo(mdfe, Q_TagsMDFeContratante, QStringLiteral("INCLUIRINFCONTRATANTE"), QStringLiteral("SALVARINFCONTRATANTE"));
}

// Writes each insurance with its endorsement numbers inside its block, which is why it does not
// use grupo. An insurance with two endorsements gives incluirseg, its fields, two INCLUIRNAVER
// blocks and then salvarseg; one without endorsements gives its fields alone between the two
// commands.
void TMontadorTX2MDFe::montarTX2MDFeSeguro(TMDFe& mdfe) {
    TQuery* seguros = Q_TagsMDFeSeguro;
    seguros->Close();
    seguros->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(mdfe.id_mdfe);
    Fechar fechar{seguros};
    seguros->Open();
    seguros->First();
    while (!seguros->Eof()) {
        mdfe.MDFe.append(QStringLiteral("incluirseg"));
        adicionarCamposTX2(mdfe.MDFe, seguros);
        // Closed on each turn because the query may still hold the endorsements of the previous
        // insurance; the new id takes effect when it is opened again.
        Q_TagsMDFeAverbacao->Close();
        // The insurance's id goes across as the value read from its row, with no conversion to
        // integer on the way.
        Q_TagsMDFeAverbacao->ParamByName(QStringLiteral("ID_MDFE_SEGURO"))
            ->SetValue(seguros->FieldByName(QStringLiteral("ID_MDFE_SEGURO"))->Value());
        Q_TagsMDFeAverbacao->Open();
        while (!Q_TagsMDFeAverbacao->Eof()) {
            mdfe.MDFe.append(QStringLiteral("INCLUIRNAVER"));
            adicionarCamposTX2(mdfe.MDFe, Q_TagsMDFeAverbacao);
            mdfe.MDFe.append(QStringLiteral("SALVARNAVER"));
            Q_TagsMDFeAverbacao->Next();
        }
        // Closes the insurance only after its endorsements, which keeps them nested in it.
        mdfe.MDFe.append(QStringLiteral("salvarseg"));
        seguros->Next();
    }
}

// Stores the finished text in the manifest's row. Update and commit run as one PL/SQL block, so a
// failed update never reaches the commit. The commit ends the session's whole transaction, so
// other work pending on the same connection is committed with it. Only Exception and its
// descendants are swallowed; a different type still reaches the caller. An id that matches no row
// is not an error and changes nothing.
void TMontadorTX2MDFe::gravarTX2MDFe(const TMDFe& mdfe) {
    try {
        auto q = NovaConsulta(QStringList{
            QStringLiteral("begin"),
            QStringLiteral("  update KEVRA_FIS.MDFE set ARQUIVO_TX2 = :ARQUIVO_TX2 where ID_MDFE = :ID_MDFE;"),
            QStringLiteral("  commit;"),
            QStringLiteral("end;"),
        });
        q->ParamByName(QStringLiteral("ARQUIVO_TX2"))->SetAsString(textoTX2(mdfe.MDFe));
        q->ParamByName(QStringLiteral("ID_MDFE"))->SetAsInteger(mdfe.id_mdfe);
        q->ExecSQL();
    } catch (const Exception&) {
        // The stored text is for later inspection only; the send goes on without it.
    }
}
