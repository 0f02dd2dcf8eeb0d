/*
 * Builds a JSON document of the quantities and weights that pass from an origin product to a
 * destination product, and sends it through TConexao. The kind of source ("FAT", "OP", "NF" or
 * "EP") selects two SQL texts, one for the header and one for the items, both bound to the same
 * :ID and :TIPO. Post_Reclassificacao runs the header first and reads the items only if it has a
 * row. The two queries belong to the object and are reused, so they are closed before a new text
 * goes in.
 */
#include "billing/rest/Webhooks.API.Reclassificacao.h"

#include <memory>

#include <nlohmann/json.hpp>

#include "billing/rest/Webhooks.API.Conn.h"
#include "platform/db/DataSetConverter.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"

namespace {

// RecursoHabilitado and RetornaNomeServico accept this as part of an API name, but RequestJson
// needs a row whose whole name equals it, ignoring case.
const QString kApi = QStringLiteral("QuorvidaWebhooks");
const QString kRecurso = QStringLiteral("Reclassificacao");

// The product codes of an item row, the warehouse on both sides and a blank address.
const char* const kColunasItem =
    "codigo_produto_origem, x.almoxarifado codigo_almoxarifado_origem, ' ' id_endereco_origem,"
    " x.destino codigo_produto_destino, x.almoxarifado codigo_almoxarifado_destino, ' ' id_endereco_destino,";

}  // namespace

// Both queries run on "Data_Base", not on the session that TConexao opens for each call.
TReclassificacao::TReclassificacao(TComponent* owner) : TComponent(owner) {
    Name = QStringLiteral("Reclassificacao");
    TReclassificacaoQuery = new TQuery(this);
    TReclassificacaoQuery->Name = QStringLiteral("TReclassificacao");
    TReclassificacaoQuery->DatabaseName = QStringLiteral("Data_Base");
    TItemReclassificacao = new TQuery(this);
    TItemReclassificacao->Name = QStringLiteral("TItemReclassificacao");
    TItemReclassificacao->DatabaseName = QStringLiteral("Data_Base");
}

// Returns the header query of a kind: company, date and a document label made of a prefix and the
// id, so id 345 gives "ROM345", "OP345", "NE345" or "EP345". Each text compares :TIPO with its own
// kind, which lets one binding routine serve them all. The EXISTS part only tests that related
// rows are present; it does not compare the two products, so a header can be found while the item
// query returns nothing.
QString TReclassificacao::TextoCabecalho(const QString& tipo) {
    // A shipment can hold several orders. The label is the same for all of them, so the sort puts
    // the earliest DATA_EMISSAO first, and that order supplies the header.
    if (tipo == QStringLiteral("FAT"))
        return QStringLiteral(
            "SELECT P.CODIGO_EMPRESA codigo_empresa, P.DATA_EMISSAO data, 'ROM' || :ID documento"
            "  FROM KEVRA_VEN.PEDIDO P"
            " WHERE P.SEQUENCIAL_ROMANEIO = :ID AND :TIPO = 'FAT'"
            "   AND EXISTS (SELECT 1 FROM KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.CONTA_CORRENTE_PRODUTO C,"
            "                      KEVRA_VEN.PRODUTO PR, KEVRA_MAT.MATERIAL M"
            "                WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
            "                  AND C.SEQUENCIAL_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA"
            "                  AND EXISTS (SELECT 1 FROM KEVRA_VEN.ITEM_PEDIDO_LOTE L"
            "                               WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO)"
            "                  AND PR.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO"
            "                  AND M.CODIGO_MATERIAL = TO_CHAR(PR.CODIGO_MATERIAL)"
            "                  AND M.ID_TIPO_ITEM_EFD IS NOT NULL)"
            " ORDER BY 2, 3");
    // Only tables with OPERACAO 'C' qualify, and a lot of the ordered product must have entered
    // through one of the table's items.
    if (tipo == QStringLiteral("OP"))
        return QStringLiteral(
            "SELECT T.CODIGO_EMPRESA codigo_empresa, T.DATA_CRIACAO data, 'OP' || :ID documento"
            "  FROM KEVRA_PCP.TABELA_PCP T"
            " WHERE T.ID_TABELA_PCP = :ID AND T.OPERACAO = 'C' AND :TIPO = 'OP'"
            "   AND EXISTS (SELECT 1 FROM KEVRA_PCP.ORDEM_PRODUCAO O, KEVRA_VEN.PRODUTO PR, KEVRA_MAT.MATERIAL M,"
            "                      KEVRA_PCP.ITEM_TABELA_PCP IT, KEVRA_PCP.LOTE_ENTRADA L"
            "                WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP"
            "                  AND PR.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO"
            "                  AND M.CODIGO_MATERIAL = TO_CHAR(PR.CODIGO_MATERIAL)"
            "                  AND M.ID_TIPO_ITEM_EFD IS NOT NULL"
            "                  AND IT.ID_TABELA_PCP = T.ID_TABELA_PCP"
            "                  AND L.ID_ITEM_TABELA_PCP = IT.ID_ITEM_TABELA_PCP"
            "                  AND L.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO)"
            " ORDER BY 2, 3");
    // The reception is tied to the invoice by number, series and entity together. The received
    // product may be parent or child in a composition, but it is the parent's material that must
    // appear on the invoice.
    if (tipo == QStringLiteral("NF"))
        return QStringLiteral(
            "SELECT N.CODIGO_EMPRESA codigo_empresa, N.DATA_ENTRADA data, 'NE' || :ID documento"
            "  FROM KEVRA_MAT.NOTA_ENTRADA N"
            " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :ID AND :TIPO = 'NF'"
            "   AND EXISTS (SELECT 1 FROM KEVRA_VEN.RECEPCAO_PRODUTO R, KEVRA_VEN.ITEM_RECEPCAO_PRODUTO IR,"
            "                      KEVRA_VEN.COMPOSICAO C, KEVRA_VEN.PRODUTO PP, KEVRA_MAT.ITEM_ENTRADA IE"
            "                WHERE R.NUMERO_NOTA = N.NUMERO_NOTA AND R.SERIE = N.SERIE AND R.ID_ENTIDADE = "
            "N.ID_ENTIDADE"
            "                  AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO"
            "                  AND (C.SEQUENCIAL_PRODUTO_FILHO = IR.SEQUENCIAL_PRODUTO"
            "                       OR C.SEQUENCIAL_PRODUTO_PAI = IR.SEQUENCIAL_PRODUTO)"
            "                  AND PP.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_PAI"
            "                  AND IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"
            "                  AND IE.CODIGO_MATERIAL = TO_CHAR(PP.CODIGO_MATERIAL))"
            " ORDER BY 2, 3");
    // Needs a weighing on one of the table's orders and a composition whose parent is the ordered
    // product.
    if (tipo == QStringLiteral("EP"))
        return QStringLiteral(
            "SELECT T.CODIGO_EMPRESA codigo_empresa, T.DATA_CRIACAO data, 'EP' || :ID documento"
            "  FROM KEVRA_PCP.TABELA_PCP T"
            " WHERE T.ID_TABELA_PCP = :ID AND :TIPO = 'EP'"
            "   AND EXISTS (SELECT 1 FROM KEVRA_PCP.ORDEM_PRODUCAO O, KEVRA_PEC.PESAGEM_DESOSSA PD, "
            "KEVRA_VEN.COMPOSICAO C"
            "                WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP"
            "                  AND PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO"
            "                  AND C.SEQUENCIAL_PRODUTO_PAI = O.SEQUENCIAL_PRODUTO)"
            " ORDER BY 2, 3");
    // An unknown kind gives an empty text, which Post_Reclassificacao answers with "OK".
    return QString();
}

// Returns the item query of a kind, or an empty text for an unknown one. The branch supplies raw
// rows as x, and the shared outer SELECT adds them up, so a new kind has to deliver the same six
// column names.
QString TReclassificacao::TextoItens(const QString& tipo) {
    // Every kind yields rows of origin, destination, warehouse, grouping column, quantity and
    // weight in x; rows whose two products are equal are left out. Only "EP" groups by one more
    // column, the composition's warehouse.
    QString linhas;
    // "FAT", "OP" and "EP" count 1 per row: three lots of 10, 12.5 and 8 add up to quantity 3 and
    // weight 30.5. "NF" takes the sum of the composition when ROMANEIO_COMPOSICAO is 1; otherwise
    // it takes the received quantity, or 1 when that is null or zero or when
    // APURACAO_QUANTIDADE_EXPEDIDA is off. Its origin is a MAX over text, so "9" would win over
    // "10", and it is null when no composition parent is on the invoice. "EP" takes the weight
    // from the weighing, not from the account movement.
    if (tipo == QStringLiteral("FAT"))
        linhas = QStringLiteral(
            "SELECT PO.CODIGO_PRODUTO origem, PD.CODIGO_PRODUTO destino, L.CODIGO_ALMOXARIFADO almoxarifado,"
            "       NULL grupo, 1 quantidade, L.PESO peso"
            "  FROM KEVRA_VEN.PEDIDO P, KEVRA_VEN.ITEM_PEDIDO I, KEVRA_VEN.ITEM_PEDIDO_LOTE L,"
            "       KEVRA_VEN.CONTA_CORRENTE_PRODUTO C, KEVRA_VEN.PRODUTO PO, KEVRA_VEN.PRODUTO PD, KEVRA_MAT.MATERIAL "
            "M"
            " WHERE P.SEQUENCIAL_ROMANEIO = :ID AND :TIPO = 'FAT'"
            "   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"
            "   AND L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"
            "   AND C.SEQUENCIAL_CONTA_CORRENTE = I.SEQ_CONTA_CORRENTE_ENTRADA"
            "   AND PO.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
            "   AND PD.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO"
            "   AND M.CODIGO_MATERIAL = TO_CHAR(PD.CODIGO_MATERIAL)"
            "   AND M.ID_TIPO_ITEM_EFD IS NOT NULL");
    else if (tipo == QStringLiteral("OP"))
        linhas = QStringLiteral(
            "SELECT PO.CODIGO_PRODUTO origem, PD.CODIGO_PRODUTO destino, L.CODIGO_ALMOXARIFADO almoxarifado,"
            "       NULL grupo, 1 quantidade, L.PESO peso"
            "  FROM KEVRA_PCP.TABELA_PCP T, KEVRA_PCP.ORDEM_PRODUCAO O, KEVRA_PCP.ITEM_TABELA_PCP IT,"
            "       KEVRA_PCP.LOTE_ENTRADA L, KEVRA_VEN.PRODUTO PO, KEVRA_VEN.PRODUTO PD, KEVRA_MAT.MATERIAL M"
            " WHERE T.ID_TABELA_PCP = :ID AND T.OPERACAO = 'C' AND :TIPO = 'OP'"
            "   AND O.ID_TABELA_PCP = T.ID_TABELA_PCP"
            "   AND IT.ID_TABELA_PCP = T.ID_TABELA_PCP"
            "   AND L.ID_ITEM_TABELA_PCP = IT.ID_ITEM_TABELA_PCP"
            "   AND L.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO"
            "   AND PO.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO"
            "   AND PD.SEQUENCIAL_PRODUTO = IT.SEQUENCIAL_PRODUTO"
            "   AND M.CODIGO_MATERIAL = TO_CHAR(PO.CODIGO_MATERIAL)"
            "   AND M.ID_TIPO_ITEM_EFD IS NOT NULL");
    else if (tipo == QStringLiteral("NF"))
        linhas = QStringLiteral(
            "SELECT (SELECT MAX(TO_CHAR(PP.CODIGO_MATERIAL))"
            "          FROM KEVRA_VEN.COMPOSICAO C, KEVRA_VEN.PRODUTO PP, KEVRA_MAT.ITEM_ENTRADA IE"
            "         WHERE (C.SEQUENCIAL_PRODUTO_FILHO = IR.SEQUENCIAL_PRODUTO"
            "                OR C.SEQUENCIAL_PRODUTO_PAI = IR.SEQUENCIAL_PRODUTO)"
            "           AND PP.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_PAI"
            "           AND IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"
            "           AND IE.CODIGO_MATERIAL = TO_CHAR(PP.CODIGO_MATERIAL)) origem,"
            "       TO_CHAR(PR.CODIGO_MATERIAL) destino, IR.CODIGO_ALMOXARIFADO almoxarifado, NULL grupo,"
            "       CASE WHEN PR.ROMANEIO_COMPOSICAO = 1"
            "            THEN (SELECT SUM(C2.QUANTIDADE) FROM KEVRA_VEN.COMPOSICAO C2"
            "                   WHERE C2.SEQUENCIAL_PRODUTO_PAI = IR.SEQUENCIAL_PRODUTO)"
            "            WHEN NVL(PR.APURACAO_QUANTIDADE_EXPEDIDA, 0) = 0 THEN 1"
            "            WHEN NVL(IR.QUANTIDADE, 0) = 0 THEN 1"
            "            ELSE IR.QUANTIDADE END quantidade,"
            "       IR.PESO peso"
            "  FROM KEVRA_MAT.NOTA_ENTRADA N, KEVRA_VEN.RECEPCAO_PRODUTO R, KEVRA_VEN.ITEM_RECEPCAO_PRODUTO IR,"
            "       KEVRA_VEN.PRODUTO PR"
            " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :ID AND :TIPO = 'NF'"
            "   AND R.NUMERO_NOTA = N.NUMERO_NOTA AND R.SERIE = N.SERIE AND R.ID_ENTIDADE = N.ID_ENTIDADE"
            "   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO"
            "   AND PR.SEQUENCIAL_PRODUTO = IR.SEQUENCIAL_PRODUTO");
    else if (tipo == QStringLiteral("EP"))
        linhas = QStringLiteral(
            "SELECT TO_CHAR(PF.CODIGO_MATERIAL) origem, TO_CHAR(PO.CODIGO_PRODUTO) destino,"
            "       PO.CODIGO_ALMOXARIFADO almoxarifado, C.CODIGO_ALMOXARIFADO grupo, 1 quantidade, PD.PESO peso"
            "  FROM KEVRA_VEN.CONTA_CORRENTE_PRODUTO CC, KEVRA_MAT.TIPO_MOVIMENTACAO TM, KEVRA_PCP.ORDEM_PRODUCAO O,"
            "       KEVRA_VEN.COMPOSICAO C, KEVRA_PEC.PESAGEM_DESOSSA PD, KEVRA_VEN.PRODUTO PF, KEVRA_VEN.PRODUTO PO"
            " WHERE CC.DOCUMENTO = :ID AND :TIPO = 'EP'"
            "   AND CC.OPERACAO = 'S' AND CC.QUANTIDADE > 0 AND CC.PESO > 0"
            "   AND TM.ID_TIPO_MOVIMENTACAO = CC.ID_TIPO_MOVIMENTACAO AND TM.CLASSIFICACAO = 'R'"
            "   AND O.ID_TABELA_PCP = :ID"
            "   AND C.SEQUENCIAL_PRODUTO_PAI = O.SEQUENCIAL_PRODUTO"
            "   AND C.SEQUENCIAL_PRODUTO_FILHO = CC.SEQUENCIAL_PRODUTO"
            "   AND PD.ID_PESAGEM_DESOSSA = CC.ID_PESAGEM_DESOSSA"
            "   AND PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO"
            "   AND PF.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_FILHO"
            "   AND PO.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO");
    else
        return QString();
    // kColunasItem follows x.origem directly, so its first words are the alias of that column.
    // ORDER BY counts positions: 1 is the origin product, 4 the destination and 2 the warehouse,
    // so adding or moving a column in the fragment changes the sort. x.grupo is grouped but not
    // selected, so "EP" can return two rows with the same products and warehouse. The null test
    // drops "NF" rows for which no origin was found.
    return QStringLiteral("SELECT x.origem ") + QString::fromLatin1(kColunasItem) +
           QStringLiteral(" SUM(x.quantidade) quantidade, SUM(x.peso) peso FROM (") + linhas +
           QStringLiteral(
               ") x WHERE x.origem IS NOT NULL AND x.origem <> x.destino"
               " GROUP BY x.origem, x.destino, x.almoxarifado, x.grupo ORDER BY 1, 4, 2");
}

// Returns "OK" when there is nothing to send: the resource is not enabled, the kind is unknown or
// the header is empty. An Exception raised on the way comes back as its message, so the caller has
// to compare the text to notice a failure. AOperacao sets the word in the document and in the log;
// the HTTP request itself is a POST in every case.
QString TReclassificacao::Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                               const QString& ATipoReclassificacao, const QString& AJsonRetorno) {
    try {
        // Opened inside the try, so a refused connection also comes back as text. The session
        // closes when the block is left.
        TConexao conexao;
        if (!conexao.RecursoHabilitado(kApi, kRecurso))
            return QStringLiteral("OK");

        bool numero = false;
        // A non-numeric id is looked up as 0, while the log key and the error text keep it as
        // received.
        qlonglong id = AId_Reclassificacao.trimmed().toLongLong(&numero);
        if (!numero)
            id = 0;
        // Both parameters are set without a check, so each SQL text has to mention :ID and :TIPO.
        const auto abre = [&](TQuery* q, const QString& texto) {
            q->Close();
            q->SQL = {texto};
            q->ParamByName(QStringLiteral("ID"))->SetAsLargeInt(id);
            q->ParamByName(QStringLiteral("TIPO"))->SetAsString(ATipoReclassificacao);
            q->Open();
        };
        const QString cabecalho = TextoCabecalho(ATipoReclassificacao);
        if (cabecalho.isEmpty())
            return QStringLiteral("OK");
        abre(TReclassificacaoQuery, cabecalho);
        if (TReclassificacaoQuery->IsEmpty())
            return QStringLiteral("OK");
        abre(TItemReclassificacao, TextoItens(ATipoReclassificacao));
        // The header matched but no item row remained, for example because origin and destination
        // are the same product in all of them. Unlike an empty header, this is reported as a
        // failure.
        if (TItemReclassificacao->IsEmpty())
            throw Exception(QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: ") +
                            AId_Reclassificacao);

        nlohmann::ordered_json documento;
        documento["documento"] = "Reclassificacao";
        documento["operacao"] = TConexao::RetornaOperacao(AOperacao).toStdString();
        documento["id_integracao"] = id;
        // The header is a single object, so only the first row is used; the items go in as a list
        // under "itens".
        TReclassificacaoQuery->First();
        nlohmann::ordered_json dados = db::RecordToJson(*TReclassificacaoQuery);
        dados["itens"] = db::DataSetToJson(*TItemReclassificacao);
        documento["dados"] = std::move(dados);
        // The rows are already copied into the document, so no cursor stays open on "Data_Base"
        // while the HTTP call waits.
        TReclassificacaoQuery->Close();
        TItemReclassificacao->Close();

        const QString servico = conexao.RetornaNomeServico(kApi, kRecurso);
        int status = 0;
        // The status code is not passed on. With AJsonRetorno "N" a status other than "OK" raises
        // and reaches the handler below; with another value the caller receives the reply text.
        return conexao.RequestJson(kApi, QStringLiteral("I"), servico, AId_Reclassificacao, documento, status,
                                   AOperacao, AJsonRetorno);
    } catch (const Exception& e) {
        // The queries outlive the call, so a failure halfway must not leave them open.
        TReclassificacaoQuery->Close();
        TItemReclassificacao->Close();
        return e.Message;
    }
}
