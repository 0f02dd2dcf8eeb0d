/*
 * Builds the SQL text and parameter list of two queries, one giving a note's header and the other
 * its item lines. Nothing is executed here: each function returns a fresh value, and no state is
 * shared. Both queries filter on the same id_nota_fiscal parameter, so one id yields matching
 * header and items.
 */
#include "edoc/dialogs/ConsultasNotaFiscal.h"

namespace consultas_nota_fiscal {

namespace {

// The column name fills both the sum and its alias, and the trailing comma means another select
// column must follow. The subquery refers to the outer alias n; nvl gives 0 for a note without
// items.
QString soma(const char* coluna) {
    return QStringLiteral(
               "       (select nvl(sum(i.%1), 0) from KEVRA_NFE.ITEM_NOTA i where i.ID_NOTA_FISCAL = "
               "n.ID_NOTA_FISCAL) %1,")
        .arg(QLatin1String(coluna));
}

}  // namespace

Consulta NotaFiscal() {
    Consulta c;
    // Left joins keep the note when it has no outgoing or incoming row, leaving those columns null
    // unless nvl finds a fallback. The item total is renamed VALOR_PRODUTOS because n.VALOR_TOTAL
    // already uses that name; the replace matches only the alias, as "i.VALOR_TOTAL)" lacks the
    // leading ") ".
    c.sql = QStringList{
        QStringLiteral("select n.ID_NOTA_FISCAL, n.NUMERO_DOCUMENTO, n.SERIE, n.MODELO, n.DATA_EMISSAO,"),
        QStringLiteral("       n.DATA_SAIDA_ENTRADA, n.NATUREZA_OPERACAO, n.CHAVE_ACESSO, n.NUMERO_PROTOCOLO,"),
        QStringLiteral("       decode(n.TIPO_DOCUMENTO, 0, 'E', 'S') TIPO_NOTA,"),
        QStringLiteral("       e.RAZAO_SOCIAL EMPRESA_RAZAO_SOCIAL, e.NOME_FANTASIA EMPRESA_NOME_FANTASIA,"),
        QStringLiteral("       e.CGC EMPRESA_CNPJ, e.INSCRICAO_ESTADUAL EMPRESA_INSCRICAO_ESTADUAL, e.UF EMPRESA_UF,"),
        QStringLiteral("       n.NOME_DEST, n.CNPJ_CPF_DEST, n.MUNICIPIO_DEST, n.UF_DEST,"),
        QStringLiteral("       n.VALOR_TOTAL,"),
        soma("VALOR_TOTAL").replace(QStringLiteral(") VALOR_TOTAL,"), QStringLiteral(") VALOR_PRODUTOS,")),
        soma("BASE_ICMS"),
        soma("VALOR_ICMS"),
        soma("VALOR_PIS"),
        soma("VALOR_COFINS"),
        QStringLiteral("       nvl(s.PESO_BRUTO, n.PESO_BRUTO) PESO_BRUTO, s.PESO_LIQUIDO, s.QUANTIDADE_VOLUMES,"),
        QStringLiteral("       s.ESPECIE, s.MARCA, s.PLACA_VEICULO, s.SEQUENCIAL_ROMANEIO, s.SEQUENCIAL_PEDIDO,"),
        QStringLiteral("       s.SEQUENCIAL_CATEGORIA_PEDIDO, cp.ID_LAYOUT_NOTA_FISCAL,"),
        QStringLiteral("       nvl(s.OBSERVACOES_CORPO, en.OBSERVACOES_ADICIONAIS) OBSERVACOES"),
        QStringLiteral("  from KEVRA_NFE.NOTA_FISCAL n"),
        QStringLiteral("  join KEVRA_FIS.EMPRESA e on e.CODIGO_EMPRESA = n.CODIGO_EMPRESA"),
        QStringLiteral("  left join KEVRA_MAT.NOTA_SAIDA s on s.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
        QStringLiteral("  left join KEVRA_MAT.NOTA_ENTRADA en on en.ID_NOTA_FISCAL = n.ID_NOTA_FISCAL"),
        QStringLiteral("  left join KEVRA_VEN.CATEGORIA_PEDIDO cp on cp.SEQUENCIAL_CATEGORIA_PEDIDO = "
                       "s.SEQUENCIAL_CATEGORIA_PEDIDO"),
        QStringLiteral(" where n.ID_NOTA_FISCAL = :id_nota_fiscal")};
    // The name must match the :id_nota_fiscal placeholder in the SQL above.
    c.parametros = {{QStringLiteral("id_nota_fiscal"), ftFloat}};
    return c;
}

Consulta ItemNota() {
    Consulta c;
    // Sorting by NUMERO_ITEM fixes the line order, which SQL otherwise leaves undefined.
    c.sql = QStringList{
        QStringLiteral("select i.ID_NOTA_FISCAL, i.NUMERO_ITEM, i.CODIGO_PRODUTO, i.DESCRICAO, i.NCM, i.CFOP,"),
        QStringLiteral("       i.UNIDADE, i.QUANTIDADE, i.QUANTIDADE_VOLUMES, i.VALOR_UNITARIO, i.VALOR_TOTAL,"),
        QStringLiteral("       i.ORIGEM, i.CST_ICMS, i.BASE_ICMS, i.ALIQUOTA_ICMS, i.VALOR_ICMS,"),
        QStringLiteral("       i.ALIQUOTA_PIS, i.VALOR_PIS, i.ALIQUOTA_COFINS, i.VALOR_COFINS"),
        QStringLiteral("  from KEVRA_NFE.ITEM_NOTA i"),
        QStringLiteral(" where i.ID_NOTA_FISCAL = :id_nota_fiscal"),
        QStringLiteral(" order by i.NUMERO_ITEM")};
    c.parametros = {{QStringLiteral("id_nota_fiscal"), ftFloat}};
    return c;
}

}  // namespace consultas_nota_fiscal
