// The stock reclassification of a load posted to the webhooks fake: the document byte for byte,
// its log row, and the cases that post nothing.

#include <set>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "RestFixture.h"
#include "WebhooksSimulator.h"
#include "billing/rest/Webhooks.API.Reclassificacao.h"

namespace {

// Turns rows of the demo database into reclassification documents through TReclassificacao and
// checks what a simulated webhooks service receives. SetUp registers the simulator's address as
// account 901 and seeds load 97015, so a test needs little more than a call of
// Post_Reclassificacao with an id, an operation, a kind and a flag. The returned string is
// checked, then, where something should have been sent, the document the simulator kept. The
// simulator is a member of the fixture, and GoogleTest builds a new fixture object for each test,
// so the counts of received documents do not carry over.
class Reclassificacao : public resttest::RestFixture {
protected:
    // The base SetUp has to come first: it points the shared data module at this database and
    // deletes the demo's account 40, which would otherwise stand beside account 901 registered
    // here.
    void SetUp() override {
        RestFixture::SetUp();
        api(901, QStringLiteral("QuorvidaWebhooks"), QString::fromStdString(webhooks.baseUrl()));
        // The last argument is stored in the column STORED_PROCEDURE, which for this account holds
        // a path: joined to the account's URL it gives the target /webhooks/reclassificacao that
        // the first test expects.
        recurso(9011, 901, QStringLiteral("Reclassificacao"), QStringLiteral("webhooks/reclassificacao"));
        // The statements run in list order, so a row comes after the rows it refers to. Each lot
        // ties a product to an order item, and the item's stock entry names the product it is
        // reclassified to. Lots 97301 and 97302 share product and warehouse 3 and become one item;
        // 97303 and 97305 give one item each. Lot 97306 differs from its entry's product but hangs
        // on entry 97002, whose product 98103 has a material with no item type, so it drops out.
        for (const char* sql : {
                 "INSERT INTO KEVRA_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, CODIGO, DESCRICAO) VALUES (1, '04', 'Produto "
                 "Acabado')",
                 "INSERT INTO KEVRA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) VALUES ('99001', "
                 "'Carcaça', 1)",
                 "INSERT INTO KEVRA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO) VALUES ('99002', 'Serviço')",
                 "INSERT INTO KEVRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
                 "VALUES (98101, 'P-100', 'Traseiro', 99001)",
                 "INSERT INTO KEVRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
                 "VALUES (98102, 'P-200', 'Dianteiro', 99001)",
                 "INSERT INTO KEVRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
                 "VALUES (98103, 'P-300', 'Ponta', 99002)",
                 "INSERT INTO KEVRA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, "
                 "OPERACAO) VALUES (97001, 98101, 'E')",
                 "INSERT INTO KEVRA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, "
                 "OPERACAO) VALUES (97002, 98103, 'E')",
                 // three orders of load 97015; the earliest is company 2's
                 "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) "
                 "VALUES (97101, 1, 97015, TO_DATE('10/12/2026 08:00', 'DD/MM/YYYY HH24:MI'))",
                 "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) "
                 "VALUES (97102, 2, 97015, TO_DATE('09/12/2026 07:30', 'DD/MM/YYYY HH24:MI'))",
                 "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SEQUENCIAL_ROMANEIO, DATA_EMISSAO) "
                 "VALUES (97103, 1, 97015, TO_DATE('11/12/2026 16:45', 'DD/MM/YYYY HH24:MI'))",
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                 "SEQ_CONTA_CORRENTE_ENTRADA) VALUES (97201, 97101, 98101, 97001)",
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                 "SEQ_CONTA_CORRENTE_ENTRADA) VALUES (97202, 97102, 98101, 97001)",
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                 "SEQ_CONTA_CORRENTE_ENTRADA) VALUES (97203, 97103, 98101, 97001)",
                 // an entry whose product has no EFD item type: not reclassified
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                 "SEQ_CONTA_CORRENTE_ENTRADA) VALUES (97204, 97103, 98103, 97002)",
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                 "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (97301, 97201, 98102, 3, 120.5)",
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                 "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (97302, 97201, 98102, 3, 100)",
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                 "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (97303, 97202, 98103, 3, 50.25)",
                 // the lot's product is the entry's own: left out
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                 "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (97304, 97202, 98101, 3, 10)",
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                 "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (97305, 97203, 98102, 5, 30)",
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, "
                 "SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, PESO) VALUES (97306, 97204, 98102, 5, 7)",
             })
            host.exec(QString::fromUtf8(sql));
    }

    hostsim::WebhooksSimulator webhooks;
};

// Covers the whole path for one load: the return value, a single document, the HTTP request and a
// single log row. The operation is the deletion code, so the test also shows that this code
// changes the document and the log but not the HTTP method.
TEST_F(Reclassificacao, LoadIsPostedByteForByteAndLoggedOnce) {
    TReclassificacao r;
    EXPECT_EQ(r.Post_Reclassificacao(QStringLiteral("97015"), QStringLiteral("D"), QStringLiteral("FAT"),
                                     QStringLiteral("N")),
              QStringLiteral("OK"));
    // An ASSERT, because the next check reads element 0 and must not run on an empty list.
    ASSERT_EQ(webhooks.documents().size(), 1u);
    // Compared as text, so key order, spacing and number format count: a weight of 30 must not
    // become 30.0. The header takes company 2 and 07:30 on 9 December from order 97102, the
    // earliest of the three. An item's origin is the lot's product and its destination the
    // entry's. The quantity counts lots and the weight adds them up: 120.5 + 100 = 220.5 with
    // quantity 2. P-300 appears as an origin although its material has no item type, so that
    // condition applies to the entry's product alone.
    EXPECT_EQ(
        webhooks.documents()[0],
        R"({"documento":"Reclassificacao","operacao":"delete","id_integracao":97015,"dados":{"codigo_empresa":2,)"
        R"("data":"2026-12-09 07:30:00","documento":"ROM97015","itens":[)"
        R"({"codigo_produto_origem":"P-200","codigo_almoxarifado_origem":3,"id_endereco_origem":" ",)"
        R"("codigo_produto_destino":"P-100","codigo_almoxarifado_destino":3,"id_endereco_destino":" ","quantidade":2,"peso":220.5},)"
        R"({"codigo_produto_origem":"P-200","codigo_almoxarifado_origem":5,"id_endereco_origem":" ",)"
        R"("codigo_produto_destino":"P-100","codigo_almoxarifado_destino":5,"id_endereco_destino":" ","quantidade":1,"peso":30},)"
        R"({"codigo_produto_origem":"P-300","codigo_almoxarifado_origem":3,"id_endereco_origem":" ",)"
        R"("codigo_produto_destino":"P-100","codigo_almoxarifado_destino":3,"id_endereco_destino":" ","quantidade":1,"peso":50.25}]}})");
    const auto pedido = webhooks.peer().requests().back();
    EXPECT_EQ(pedido.method, "POST") << "posted whatever the caller's operation";
    EXPECT_EQ(pedido.target, "/webhooks/reclassificacao");
    // Comparing with a list of one string also proves that no second row was written. The text
    // ends in a separator because the fifth column, ID_RESOLVE_INTEGRACAO, reads as empty text.
    EXPECT_EQ(log(), QStringList{QStringLiteral("EXCLUSÃO | 97015 | Integração Concluida | 0 | ")});
}

// A boning of production table 97501: two composition children of the same material, kept in
// two warehouses of the composition, give one item each (the composition's warehouse is one of
// the grouping columns), both in the warehouse of the order's product.
TEST_F(Reclassificacao, BoningGroupsByTheCompositionsWarehouseToo) {
    // Both children, 98102 and 98104, have material 99001, and the order's product 98101 is moved
    // to warehouse 7. The composition keeps the children in warehouses 3 and 4, which never show
    // in the document. Without that column in the grouping the two rows would be alike and merge
    // into one item with quantity 2 and weight 20.
    for (const char* sql : {
             "INSERT INTO KEVRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) "
             "VALUES (98104, 'P-400', 'Acém', 99001)",
             "INSERT INTO KEVRA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO, OPERACAO) VALUES "
             "(97501, 1, TO_DATE('12/12/2026 06:00', 'DD/MM/YYYY HH24:MI'), 'C')",
             "UPDATE KEVRA_VEN.PRODUTO SET CODIGO_ALMOXARIFADO = 7 WHERE SEQUENCIAL_PRODUTO = 98101",
             "INSERT INTO KEVRA_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES "
             "(97511, 97501, 98101)",
             "INSERT INTO KEVRA_VEN.COMPOSICAO (ID_COMPOSICAO, SEQUENCIAL_PRODUTO_PAI, SEQUENCIAL_PRODUTO_FILHO, "
             "QUANTIDADE, CODIGO_ALMOXARIFADO) VALUES (97521, 98101, 98102, 1, 3)",
             "INSERT INTO KEVRA_VEN.COMPOSICAO (ID_COMPOSICAO, SEQUENCIAL_PRODUTO_PAI, SEQUENCIAL_PRODUTO_FILHO, "
             "QUANTIDADE, CODIGO_ALMOXARIFADO) VALUES (97522, 98101, 98104, 1, 4)",
             "INSERT INTO KEVRA_MAT.TIPO_MOVIMENTACAO (ID_TIPO_MOVIMENTACAO, DESCRICAO, CLASSIFICACAO) VALUES "
             "(97531, 'Reclassificação', 'R')",
             "INSERT INTO KEVRA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO) VALUES (97541, "
             "97511, 12.5)",
             "INSERT INTO KEVRA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, PESO) VALUES (97542, "
             "97511, 7.5)",
             "INSERT INTO KEVRA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, DOCUMENTO, "
             "OPERACAO, QUANTIDADE, PESO, ID_TIPO_MOVIMENTACAO, ID_PESAGEM_DESOSSA) VALUES (97551, 98102, 97501, "
             "'S', 1, 12.5, 97531, 97541)",
             "INSERT INTO KEVRA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, DOCUMENTO, "
             "OPERACAO, QUANTIDADE, PESO, ID_TIPO_MOVIMENTACAO, ID_PESAGEM_DESOSSA) VALUES (97552, 98104, 97501, "
             "'S', 1, 7.5, 97531, 97542)",
         })
        host.exec(QString::fromUtf8(sql));
    TReclassificacao r;
    // For this kind the id is that of the production table, 97501, and the document number is the
    // kind followed by it, where a load gets the prefix ROM instead.
    EXPECT_EQ(
        r.Post_Reclassificacao(QStringLiteral("97501"), QStringLiteral("I"), QStringLiteral("EP"), QStringLiteral("N")),
        QStringLiteral("OK"));
    ASSERT_EQ(webhooks.documents().size(), 1u);
    // Parsed here rather than compared as text: the two items differ in weight alone, and their
    // order is not part of what the test fixes.
    const auto doc = nlohmann::ordered_json::parse(webhooks.documents()[0]);
    EXPECT_EQ(doc["operacao"], "insert");
    EXPECT_EQ(doc["dados"]["documento"], "EP97501");
    EXPECT_EQ(doc["dados"]["data"], "2026-12-12 06:00:00");
    const auto& itens = doc["dados"]["itens"];
    ASSERT_EQ(itens.size(), 2u) << doc.dump();
    // A multiset accepts the items in either order and still counts repeats, so two items of 7.5
    // would not pass for 7.5 and 12.5.
    std::multiset<double> pesos;
    for (const auto& item : itens) {
        // The origin is the material code here, not the product code as in the load's document.
        // That is why the two children look the same in the payload.
        EXPECT_EQ(item["codigo_produto_origem"], "99001");
        EXPECT_EQ(item["codigo_produto_destino"], "P-100");
        EXPECT_EQ(item["codigo_almoxarifado_origem"], 7);
        EXPECT_EQ(item["codigo_almoxarifado_destino"], 7);
        EXPECT_EQ(item["quantidade"], 1);
        pesos.insert(item["peso"].get<double>());
    }
    EXPECT_EQ(pesos, (std::multiset<double>{7.5, 12.5}));
}

// Walks through the outcomes in which no document is accepted, changing the same rows step by
// step, so the order of the blocks matters. One object serves all the calls, which means that data
// and account changes made between calls have to show in the next result.
TEST_F(Reclassificacao, NothingToPostAndFailures) {
    TReclassificacao r;
    // another load, an id that is no number, an unknown kind: nothing found, "OK"
    for (const char* id : {"97016", "abc"})
        EXPECT_EQ(r.Post_Reclassificacao(QString::fromLatin1(id), QStringLiteral("D"), QStringLiteral("FAT"),
                                         QStringLiteral("N")),
                  QStringLiteral("OK"));
    // The id 97015 exists as a load, yet these kinds do not find it: the kind decides where the id
    // is looked up, and an id missing there counts as nothing to do, not as an error.
    for (const char* tipo : {"OP", "NF", "EP", "XX"})
        EXPECT_EQ(r.Post_Reclassificacao(QStringLiteral("97015"), QStringLiteral("I"), QString::fromLatin1(tipo),
                                         QStringLiteral("N")),
                  QStringLiteral("OK"))
            << tipo;
    // a load whose lots all carry the entry's own product: no items
    host.exec(QStringLiteral("UPDATE KEVRA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_PRODUTO = 98101"));
    // Here the load is found but yields no items, which gives a message with the id instead of OK.
    // Lots of entry 97001 now carry its own product 98101. Lot 97306 differs from its entry's
    // product 98103, but stays out for the missing item type.
    EXPECT_EQ(r.Post_Reclassificacao(QStringLiteral("97015"), QStringLiteral("D"), QStringLiteral("FAT"),
                                     QStringLiteral("N")),
              QStringLiteral("Não foi encontrado o item para a Reclassificacao informada: 97015"));
    // Gives the load items again; without them the next call would stop at the message above and
    // never reach the simulator.
    host.exec(QStringLiteral("UPDATE KEVRA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_PRODUTO = 98102"));
    // the service's own status: its message is the result
    webhooks.setMode(hostsim::WebhooksSimulator::Mode::Rejects);
    // The caller gets the service's wording unchanged, so a refusal can be told from success by
    // comparing the result with OK.
    EXPECT_EQ(r.Post_Reclassificacao(QStringLiteral("97015"), QStringLiteral("D"), QStringLiteral("FAT"),
                                     QStringLiteral("N")),
              QStringLiteral("Reclassificação recusada: estoque de origem insuficiente"));
    // the integration switched off: nothing sent
    host.exec(QStringLiteral("UPDATE KEVRA_MAT.INTEGRACAO_API SET URL = NULL WHERE ID_INTEGRACAO_API = 901"));
    // The refused document above was a request too, so the count is taken now and compared
    // afterwards instead of being expected to be zero.
    const auto enviados = webhooks.peer().requests().size();
    // A NULL URL in the account row is what switches the integration off. The simulator is still
    // in its rejecting mode, so a document that was sent after all would bring back the refusal
    // text and not OK.
    EXPECT_EQ(r.Post_Reclassificacao(QStringLiteral("97015"), QStringLiteral("D"), QStringLiteral("FAT"),
                                     QStringLiteral("N")),
              QStringLiteral("OK"));
    EXPECT_EQ(webhooks.peer().requests().size(), enviados);
}

}  // namespace
