// The card checkout of an order against the checkout fake over TLS: token renewal, the
// partial capture's raw target, the recorded history, the statuses that fail, expired links,
// and the checkout connection's own envelopes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "CheckoutSimulator.h"
#include "FakeHttpServer.h"
#include "RestFixture.h"
#include "TestCertificates.h"
#include "billing/rest/Cielo.API.Checkout.h"
#include "billing/rest/QuorvidaCheckout.API.Conn.h"
#include "billing/rest/Webhooks.API.Conn.h"
#include "platform/rtl/Exception.h"

namespace {

using resttest::p;

// The same pair goes to the simulator and into the integration's database row; if they differed,
// the token request would be refused.
const char* const kCliente = "c8d5a0f2-id";
const char* const kSegredo = "s3gredo-do-checkout";

// Gives each test a TLS checkout simulator and freshly seeded rows. Order 96001 is payable by card
// and worth 100 (4 units at 25), with 100 authorised and a linked receivable of 90. Order 96002
// uses a charge type without integration and serves the refusal test. The gap between 100 and 90
// is what makes the captures partial.
class Checkout : public resttest::RestFixture {
protected:
    void SetUp() override {
        RestFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        const QString ini = dir.filePath(QStringLiteral("kevra_mdfe.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file names the test authority's certificate as trusted, so the client accepts the
        // simulator's server certificate, and sets the REST time limit.
        f.write(("[Instalacao]\nSenhaPapel=" + hostsim::DatabaseRoles::demoRolePassword().toStdString() +
                 "\n[Integracoes]\nCertificadosConfiaveis=" + certs.caFile + "\nTempoLimiteRest=5000\n")
                    .c_str());
        // Closed before its name is handed to the settings, so that they find the complete text on
        // disk.
        f.close();
        InstallationSettings::setFileName(ini);

        // Points integration 902 at the simulator. No token is passed here, so the first call of a
        // test has to fetch one.
        api(902, QStringLiteral("Cielo Checkout"),
            QString::fromStdString(checkout.baseUrl()) + QStringLiteral("/api/public"), QString::fromLatin1(kCliente),
            QString::fromLatin1(kSegredo));
        int id = 9021;
        // Each entry is an operation name and its resource path, split at the bar. The nine of
        // them take the ids 9021 to 9029, all under integration 902.
        for (const char* r : {"Token|v2/token", "CriarLinkPagamento|v1/products", "AtualizarLinkPagamento|v1/products",
                              "ConsultarLinkPagamento|v1/products", "ExcluirLinkPagamento|v1/products",
                              "ConsultarPagamentoIDLink|v1/products", "ConsultarPagamentoCheckoutOrderNumber|v2/orders",
                              "CapturarTransacao|v2/orders", "CancelarTransacao|v2/orders"}) {
            const QStringList parts = QString::fromLatin1(r).split(QLatin1Char('|'));
            recurso(id++, 902, parts[0], parts[1]);
        }
        // The order of the statements matters to whoever adds one: a row that others refer to by
        // id, such as the charge type, product or order, comes before the rows that refer to it.
        for (const char* sql : {
                 "INSERT INTO KEVRA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO_INTEGRACAO_API, "
                 "ID_INTEGRACAO_API) VALUES (50, 'Cartão', 1, 902)",
                 "INSERT INTO KEVRA_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO_INTEGRACAO_API) VALUES "
                 "(51, 'Boleto', 0)",
                 "INSERT INTO KEVRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, UNIDADE_MEDIDA, "
                 "PESO_MEDIO_ESTOQUE) VALUES (96501, 'C-1', 'Costela bovina resfriada', 'U', 2.5)",
                 "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO, ID_ESPECIE_COBRANCA, "
                 "ID_LINK, ORDER_NUMBER_LINK, CARTAO_SITUACAO) VALUES (96001, 1, 5501, 50, 'LINK-1', 'ORD-96001', 'P')",
                 "INSERT INTO KEVRA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
                 "QUANTIDADE, PRECO_UNITARIO) VALUES (96101, 96001, 96501, 4, 25)",
                 "INSERT INTO KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, "
                 "OPERACAO, VALOR, STATUS) VALUES (960001, 96001, 'A', 100, 7)",
                 "INSERT INTO KEVRA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR) VALUES (96201, 90)",
                 "INSERT INTO KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO, SEQUENCIAL_TITULO_RECEBER, "
                 "SEQUENCIAL_PEDIDO) VALUES (96301, 96201, 96001)",
                 "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO, ID_ESPECIE_COBRANCA) "
                 "VALUES (96002, 1, 5502, 51)",
             })
            host.exec(QString::fromUtf8(sql));
        // The simulator counts in cents, so 10000 is the order's 100,00. The order number and link
        // must equal those in the PEDIDO row, since that is how the client finds the order at the
        // service.
        checkout.addOrder("ORD-96001", 10000, 7, "LINK-1");
    }

    // Reads the card state of order 96001, which is seeded as 'P'; a test that still finds 'P'
    // knows that nothing was recorded on the order.
    QString cartao() {
        return host
            .scalar(QStringLiteral("SELECT CARTAO_SITUACAO FROM KEVRA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 96001"))
            .toString();
    }
    // The card history after the seeded row: operacao | valor | status.
    QStringList historico() {
        QStringList out;
        db::ParamList none;
        db::ExecResult r = host.host().execute(
            QStringLiteral("SELECT OPERACAO, VALOR, STATUS FROM KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE "
                           "SEQUENCIAL_PEDIDO = 96001"
                           " AND ID_HISTORICO_TRANSACAO_CARTAO <> 960001 ORDER BY ID_HISTORICO_TRANSACAO_CARTAO"),
            none);
        // A result without a cursor ends the loop at once and gives an empty list. QString::number
        // writes 90.00 as "90", which is the form the expected texts use.
        while (r.cursor && r.cursor->fetch())
            out << r.cursor->value(0).toString() + QStringLiteral(" | ") +
                       QString::number(r.cursor->value(1).toDouble()) + QStringLiteral(" | ") +
                       r.cursor->value(2).toString();
        return out;
    }
    // Picks the recorded requests whose path begins with the prefix; rfind with position 0 tests
    // the start of the text alone. It lets a test look past the token request that may come first.
    std::vector<hostsim::RestRequest> pedidosAoServico(const std::string& prefixo) {
        std::vector<hostsim::RestRequest> out;
        for (const auto& r : checkout.peer().requests())
            if (r.path.rfind(prefixo, 0) == 0)
                out.push_back(r);
        return out;
    }

    // The Xs are replaced to make a unique name in the working directory, and the directory is
    // removed along with the fixture.
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/checkout-XXXXXX")};
    // Has to stay above checkout: members are initialised in the order they are declared, and the
    // simulator's initialiser reads the certificate paths from here.
    fakehttp::TestCertificates certs;
    hostsim::CheckoutSimulator checkout{kCliente, kSegredo, certs.serverCertFile, certs.serverKeyFile};
};

TEST_F(Checkout, PartialCaptureRenewsTheTokenFirstAndRecordsNinety) {
    TCieloCheckout cielo;
    QString retorno;
    EXPECT_EQ(cielo.CapturarTransacao(QStringLiteral("96001"), retorno), QStringLiteral("OK"));
    const auto todos = checkout.peer().requests();
    ASSERT_EQ(todos.size(), 2u);
    EXPECT_EQ(todos[0].path, "/api/public/v2/token") << "the expired token is renewed first";
    EXPECT_EQ(todos[1].method, "PUT");
    // The amount is the receivable's 90, not the order's 100, sent in cents as 9000. The raw
    // target is compared because the amount sits in the query and not in the body.
    EXPECT_EQ(todos[1].target, "/api/public/v2/orders/ORD-96001/capture?amount=9000");
    EXPECT_TRUE(todos[1].body.empty() || todos[1].body == "{}");
    EXPECT_EQ(checkout.order("ORD-96001").capturedCents, 9000);
    EXPECT_EQ(cartao(), QStringLiteral("A"));
    // One new row: the captured value of 90 with the status 2 that the service answered.
    EXPECT_EQ(historico(), QStringList{QStringLiteral("V | 90 | 2")});
    // The renewed token is in the API row, the one sent, and in no log row.
    const QString token =
        host.scalar(QStringLiteral("SELECT TOKEN FROM KEVRA_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 902"))
            .toString();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(todos[1].header("Authorization"), "Bearer " + token.toStdString());
    // The fourth part is 0 for this success and 1 in the failed exchange of the connection test.
    EXPECT_EQ(log(), QStringList{QStringLiteral("ALTERAÇÃO | 96001 | Integração Concluida | 0 | ")})
        << "the token call is not logged";
    // The scalar reads a single row, which is enough because the check above has shown that the
    // log holds exactly one.
    const QString textos =
        host.scalar(
                QStringLiteral("SELECT JSON_ENVIO || JSON_RETORNO || MENSAGEM_RETORNO FROM KEVRA_MAT.INTEGRACAO_LOG"))
            .toString();
    EXPECT_FALSE(textos.contains(token));
    EXPECT_FALSE(textos.contains(QString::fromLatin1(kSegredo)));
    // A valid token is used again without a token request.
    checkout.addOrder("ORD-96001", 10000, 7, "LINK-1");
    EXPECT_EQ(cielo.CapturarTransacao(QStringLiteral("96001"), retorno), QStringLiteral("OK"));
    EXPECT_EQ(checkout.tokensIssued(), 1);
}

TEST_F(Checkout, CaptureAndVoidAnswersRecordWhatTheirStatusSays) {
    // One scripted answer and its expected outcome. A null history means that no row is written
    // and the card state stays 'P'.
    struct Case {
        bool captura;
        int status;
        const char* result;
        const char* history;
    };
    const Case cases[] = {
        {true, 3, "Erro ao capturar a transação: Transação não autorizada", nullptr},
        {true, 6, "Erro ao capturar a transação: Transação em processamento", nullptr},
        // A status the service does not define records nothing and is no failure.
        {true, 0, "OK", nullptr},
        {true, 9, "OK", nullptr},
        // A void records the card as cancelled for every status the service defines.
        {false, 2, "OK", "C | 90 | 2"},
        {false, 7, "OK", "C | 90 | 7"},
        {false, 3, "OK", "C | 90 | 3"},
    };
    for (const Case& c : cases) {
        // These resets make each case independent: the history rows, the card state and the
        // scripted answers of the case before would otherwise carry over.
        host.exec(QStringLiteral(
            "DELETE FROM KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO WHERE ID_HISTORICO_TRANSACAO_CARTAO <> 960001"));
        host.exec(QStringLiteral("UPDATE KEVRA_VEN.PEDIDO SET CARTAO_SITUACAO = 'P' WHERE SEQUENCIAL_PEDIDO = 96001"));
        checkout.peer().clearScripts();
        const std::string path = std::string("/api/public/v2/orders/ORD-96001/") + (c.captura ? "capture" : "void");
        // The HTTP status is 200 and "success" is true in all the cases, so the outcome depends on
        // the status number in the body alone.
        checkout.peer().script("PUT", path, {200, nlohmann::json{{"success", true}, {"status", c.status}}.dump()});
        // A new object for each case means the token cannot survive in its members. That one token
        // still serves all seven cases shows that the reuse does not depend on keeping the object.
        TCieloCheckout cielo;
        QString retorno;
        const QString r = c.captura ? cielo.CapturarTransacao(QStringLiteral("96001"), retorno)
                                    : cielo.CancelarTransacao(QStringLiteral("96001"), retorno);
        EXPECT_EQ(r, QString::fromUtf8(c.result)) << c.captura << " " << c.status;
        EXPECT_EQ(historico(), c.history ? QStringList{QString::fromUtf8(c.history)} : QStringList()) << c.status;
        // In this table the cases with a history row are the voids, so a row goes with the card
        // state 'C'.
        EXPECT_EQ(cartao(), c.history ? QStringLiteral("C") : QStringLiteral("P")) << c.status;
    }
    EXPECT_EQ(checkout.tokensIssued(), 1) << "the renewed token serves the later calls";
}

TEST_F(Checkout, RefusalsBeforeAnyCall) {
    TCieloCheckout cielo;
    QString retorno;
    // Lowers the authorised value to 80, below the receivable of 90, so the capture would exceed
    // what the customer approved.
    host.exec(QStringLiteral(
        "UPDATE KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO SET VALOR = 80 WHERE ID_HISTORICO_TRANSACAO_CARTAO = 960001"));
    EXPECT_EQ(
        cielo.CapturarTransacao(QStringLiteral("96001"), retorno),
        QStringLiteral(
            "O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de Crédito, Verifique."));
    // Order 96002 exists, but its charge type has integration type 0 and no integration id, so it
    // fails at this check and not as an unknown order.
    EXPECT_EQ(cielo.CapturarTransacao(QStringLiteral("96002"), retorno),
              QStringLiteral("Espécie de Cobrança não configurada para Checkout Cielo, Verifique."));
    EXPECT_EQ(cielo.CapturarTransacao(QStringLiteral("abc"), retorno),
              QStringLiteral("Pedido não foi encontrado, Verifique."));
    // Querying by order number needs the number the service gave to the link; without it there is
    // nothing to ask for.
    host.exec(QStringLiteral("UPDATE KEVRA_VEN.PEDIDO SET ORDER_NUMBER_LINK = NULL WHERE SEQUENCIAL_PEDIDO = 96001"));
    EXPECT_EQ(cielo.ConsultarPagamentoCheckoutOrderNumber(QStringLiteral("96001"), retorno),
              QStringLiteral("Order Number Link não gerado para o pedido, Verifique."));
    // Not even a token request went out, so the order is checked before the client logs in.
    EXPECT_TRUE(checkout.peer().requests().empty());
}

TEST_F(Checkout, PaymentByOrderNumberAndExpiredLink) {
    // A stored token whose validity ended yesterday must not be used; the query has to renew it
    // first.
    host.exec(QStringLiteral(
        "UPDATE KEVRA_MAT.INTEGRACAO_API SET TOKEN = 'x', VALIDADE_TOKEN = SYSDATE - 1 WHERE ID_INTEGRACAO_API = 902"));
    // "paid" in any case is status 2; the finishing time plus 360 hours is the validity.
    checkout.peer().script("GET", "/api/public/v2/orders/ORD-96001",
                           {200, R"({"orderNumber":"ORD-96001","cart":{"items":[{"unitPrice":9000}]},)"
                                 R"("payment":{"status":"pAiD","brand":"Master","authorizationCode":"A1B2",)"
                                 R"("createdDate":"2026-12-01T09:00:00","finishedDate":"2026-12-01T10:00:00"}})"});
    TCieloCheckout cielo;
    QString retorno;
    EXPECT_EQ(cielo.ConsultarPagamentoCheckoutOrderNumber(QStringLiteral("96001"), retorno), QStringLiteral("OK"));
    // The value is taken from the cart's unit price, 9000 cents, and written as 90.
    EXPECT_EQ(historico(), QStringList{QStringLiteral("F | 90 | 2")});
    // 360 hours are 15 days, so 1 December 10:00 becomes 16 December 10:00. MAX makes the query
    // return one value.
    EXPECT_EQ(host.scalar(QStringLiteral("SELECT TO_CHAR(MAX(VIGENCIA_AUTORIZACAO), 'DD/MM/YYYY HH24:MI') FROM "
                                         "KEVRA_VEN.HISTORICO_TRANSACAO_CARTAO"
                                         " WHERE OPERACAO = 'F'"))
                  .toString(),
              QStringLiteral("16/12/2026 10:00"));
    EXPECT_EQ(cartao(), QStringLiteral("A"));

    // A link whose authorisation has lapsed and that the service no longer knows: expired.
    checkout.peer().script("GET", "/api/public/v1/products/LINK-1/payments", {404, ""});
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("96001"), retorno), QStringLiteral("OK"));
    // The service sent an empty body, so this JSON was put together by the client. It has the
    // shape of a normal payment reply, which lets callers read the expiry from the usual place.
    const auto expirado = nlohmann::ordered_json::parse(retorno.toStdString());
    EXPECT_EQ(expirado["orders"][0]["payment"]["status"], "EXPIRED");
    // The text is three columns run together: SITUACAO 'C', CARTAO_SITUACAO 'C' and the order
    // number, which is kept when the link expires.
    EXPECT_EQ(host.scalar(QStringLiteral("SELECT SITUACAO || CARTAO_SITUACAO || ORDER_NUMBER_LINK FROM "
                                         "KEVRA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 96001"))
                  .toString(),
              QStringLiteral("CCORD-96001"));
    EXPECT_EQ(historico().last(), QStringLiteral("C | 0 | 4"));
    // The same 404 with a body is an ordinary failure.
    checkout.peer().script("GET", "/api/public/v1/products/LINK-1/payments", {404, R"({"message":"not found"})"});
    // An empty body is what marks the link as expired. With a body, the service's text is placed
    // as it stands in the error envelope.
    EXPECT_EQ(cielo.ConsultarPagamentoIDLink(QStringLiteral("96001"), retorno),
              IntegracaoConsole::MontaJsonErro(QStringLiteral(R"(Erro ao executar {"message":"not found"})")));
}

TEST_F(Checkout, ConnectionEnvelopesAndCredentialsInClear) {
    TQuorvidaCheckoutConn conexao;
    // A value that none of the answers below produces, so finding it again after the 500 shows
    // that the variable was not written.
    int status = 42;
    QString retorno;
    // 500: a failure of the exchange; status and reply untouched.
    checkout.peer().script("POST", "/api/public/v2/token", {500, "boom"});
    EXPECT_EQ(conexao.RequestJson(QStringLiteral("902"), QStringLiteral("I"), QStringLiteral("v2/token"),
                                  QStringLiteral("Token"), QStringLiteral("1"), nlohmann::ordered_json::object(),
                                  QString(), status, retorno, QStringLiteral("I"), TAutenticacao::BASIC, false, true),
              IntegracaoConsole::MontaJsonErro(QStringLiteral("Erro ao executar ")));
    EXPECT_EQ(status, 42);
    EXPECT_TRUE(retorno.isEmpty());
    // A token request made directly through the connection does leave a log row, unlike the
    // renewal inside a capture.
    EXPECT_EQ(log(), QStringList{QStringLiteral("INCLUSÃO | 1 | ERRO DESCONHECIDO | 1 | ")});
    // A verbatim parameter with its query.
    checkout.peer().script("GET", "/api/public/x/y", {200, "{}"});
    EXPECT_EQ(conexao.RequestJson(QStringLiteral("902"), QStringLiteral("G"), QStringLiteral("x"), QString(),
                                  QStringLiteral("1"), nlohmann::ordered_json::object(), QStringLiteral("y?amount=1 2"),
                                  status, retorno, QStringLiteral("G"), TAutenticacao::BASIC, false, true),
              QStringLiteral("OK"));
    // The parameter is joined to the resource with a slash and its question mark is kept as the
    // start of the query; just the space is escaped, as %20.
    EXPECT_EQ(checkout.peer().requests().back().target, "/api/public/x/y?amount=1%202");
    EXPECT_TRUE(checkout.peer().requests().back().body.empty()) << "a GET carries no body";
    // No URL: status 500 and the envelope.
    EXPECT_EQ(conexao.RequestJson(QStringLiteral("1"), QStringLiteral("G"), QStringLiteral("x"), QString(),
                                  QStringLiteral("1"), nlohmann::ordered_json::object(), QString(), status, retorno,
                                  QStringLiteral("G"), TAutenticacao::BASIC, false, true),
              IntegracaoConsole::MontaJsonErro(QStringLiteral("URL API não informado.")));
    EXPECT_EQ(status, 500);
    // Credentials never go to an http:// address.
    fakehttp::FakeHttpServer claro;
    // Moves the same integration to a plain HTTP server. The call must be turned down before
    // anything is sent, which the server's empty request list confirms.
    host.exec(QStringLiteral("UPDATE KEVRA_MAT.INTEGRACAO_API SET URL = :url WHERE ID_INTEGRACAO_API = 902"),
              {p("url", QString::fromStdString(claro.baseUrl()))});
    EXPECT_EQ(conexao.RequestJson(QStringLiteral("902"), QStringLiteral("I"), QStringLiteral("v2/token"), QString(),
                                  QStringLiteral("1"), nlohmann::ordered_json::object(), QString(), status, retorno,
                                  QStringLiteral("I"), TAutenticacao::BASIC, false, true),
              IntegracaoConsole::MontaJsonErro(IntegracaoConsole::MensagemSemTls()));
    EXPECT_TRUE(claro.requests().empty());
}

TEST_F(Checkout, PaymentLinkIsCreatedInOrderAndDeleted) {
    TCieloCheckout cielo;
    QString retorno;
    EXPECT_EQ(cielo.CriarLinkPagamento(QStringLiteral("96001"), retorno), QStringLiteral("OK"));
    // Filtered by path because the token request comes first in the simulator's list.
    const auto criacao = pedidosAoServico("/api/public/v1/products");
    ASSERT_EQ(criacao.size(), 1u);
    EXPECT_EQ(criacao[0].method, "POST");
    // The order's margin (10 %) on its 100,00; 4 units of 2,5 kg.
    const std::string esperado =
        R"j({"Type":"Asset","name":"Pedido (5501)","description":"Costela bovina resfr - 10,000(KG) - 100,00|",)j"
        R"j("showDescription":"true","price":"11000","weight":"10000","shipping":{"type":"Free"},)j"
        R"j("SoftDescriptor":"Pedido5501"})j";
    // Compared as text, so the key order and the numbers written as strings count. Price is 100,00
    // plus 10 %, in cents: "11000". Weight is 4 times 2,5 kg, in grams: "10000". The product name
    // is cut to 20 characters, and the description keeps the price before the margin. The j
    // delimiter is needed because the text contains a closing parenthesis followed by a quote,
    // which would end a plain raw string.
    EXPECT_EQ(criacao[0].body, esperado);
    const auto link = nlohmann::json::parse(retorno.toStdString());
    // After the id and the short URL come three columns without a separator: SITUACAO 'E',
    // CARTAO_SITUACAO 'P' and a notification count of 1.
    EXPECT_EQ(
        host.scalar(QStringLiteral(
                        "SELECT ID_LINK || ' ' || URL_LINK || ' ' || SITUACAO || CARTAO_SITUACAO || NOTIFICACOES_LINK"
                        " FROM KEVRA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 96001"))
            .toString()
            .toStdString(),
        link["id"].get<std::string>() + " " + link["shortUrl"].get<std::string>() + " EP1");
    // The history takes the price with the margin, 110, since that is the amount the customer is
    // asked to pay.
    EXPECT_EQ(historico(), QStringList{QStringLiteral("A | 110 | 1")});

    EXPECT_EQ(cielo.ExcluirLinkPagamento(QStringLiteral("96001"), retorno), QStringLiteral("OK"));
    EXPECT_EQ(checkout.peer().requests().back().method, "DELETE");
    EXPECT_TRUE(checkout.peer().requests().back().body.empty()) << "a DELETE carries no body";
    EXPECT_TRUE(checkout.links().empty());
    // NVL turns the cleared link id into a visible "-", so the text shows that the column is null;
    // plain concatenation would hide it.
    EXPECT_EQ(
        host
            .scalar(QStringLiteral(
                "SELECT NVL(ID_LINK, '-') || CARTAO_SITUACAO FROM KEVRA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 96001"))
            .toString(),
        QStringLiteral("-C"));
    // Deleting a link records status 5, while an expired one records 4; both write a value of 0.
    EXPECT_EQ(historico().last(), QStringLiteral("C | 0 | 5"));
}

TEST(CheckoutHelpers, StatusNamesFieldSearchAndDates) {
    EXPECT_EQ(TCieloCheckout::RetornaStatusPagamento(QStringLiteral("paid")), 2);
    EXPECT_EQ(TCieloCheckout::RetornaStatusPagamento(QStringLiteral("Não Finalizado")), 6);
    EXPECT_EQ(TCieloCheckout::RetornaStatusPagamento(QStringLiteral("Voided")), 5);
    // A name that is not known gives 0 and raises nothing.
    EXPECT_EQ(TCieloCheckout::RetornaStatusPagamento(QStringLiteral("outro")), 0);
    const QString json = QStringLiteral(R"({"a":{"id":""},"list":[{"Id ":"x1"},{"id":"x2"}],"id":"root"})");
    // The search goes into nested objects and lists, ignores case and the stray space in "Id ",
    // and passes over empty values. Here "a.id" is empty, so the first list entry gives "x1",
    // ahead of the "id" at the root.
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(json, QStringLiteral("ID")), QStringLiteral("x1"));
    // Text that cannot be parsed gives an empty string, the same answer as a field without a
    // value, so callers cannot tell the two apart.
    EXPECT_EQ(TCieloCheckout::getCamposJsonString(QStringLiteral("not json"), QStringLiteral("id")), QString());
    // An offset is brought to UTC; "Z" and a text without an offset are taken as they stand,
    // whatever the workstation's zone.
    const TDateTime dezHoras = EncodeDateTime(2026, 12, 14, 10, 0, 0, 0);
    const TDateTime trezeHoras = EncodeDateTime(2026, 12, 14, 13, 0, 0, 0);
    // The offset is subtracted: 10:00 at -03:00 is 13:00 in UTC, and 15:00 at +02:00 is the same
    // instant.
    EXPECT_DOUBLE_EQ(TCieloCheckout::LeDataIso(QStringLiteral("2026-12-14T10:00:00.000-03:00")), trezeHoras);
    EXPECT_DOUBLE_EQ(TCieloCheckout::LeDataIso(QStringLiteral("2026-12-14T15:00:00+02:00")), trezeHoras);
    EXPECT_DOUBLE_EQ(TCieloCheckout::LeDataIso(QStringLiteral("2026-12-14T10:00:00Z")), dezHoras);
    EXPECT_DOUBLE_EQ(TCieloCheckout::LeDataIso(QStringLiteral("2026-12-14T10:00:00")), dezHoras);
    try {
        TCieloCheckout::LeDataIso(QStringLiteral("31/02/2026"));
        // Reached when the bad date is accepted; a silent zero date would otherwise go unnoticed.
        ADD_FAILURE() << "no refusal";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message, QString::fromUtf8("'31/02/2026' não é uma data e hora válida"));
    }
    // The expired-link reply: the local time with "Z", read back as that same local time.
    SetClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30, 15, 250)); });
    const auto expirado = nlohmann::ordered_json::parse(TQuorvidaCheckoutConn::MontaJsonLinkExpirado().toStdString());
    // Gives up the fixed clock as soon as the reply is built, because the setting would outlive
    // this test and freeze the time for those that follow.
    SetClock({});
    // The first 31 characters fix the order of the leading keys. This works because ordered_json
    // keeps the order it reads; plain json would sort the keys and hide a change.
    EXPECT_EQ(expirado.dump().substr(0, 31), R"({"$id":"1","productId":"","crea)");
    EXPECT_EQ(expirado["orders"][0]["payment"]["price"], "0");
    // The three dates come from the same fixed clock, so they agree down to the millisecond.
    for (const auto& data : {expirado["createdDate"], expirado["orders"][0]["createdDate"],
                             expirado["orders"][0]["payment"]["createdDate"]})
        EXPECT_EQ(data, "2026-12-14T09:30:15.250Z");
    // The "Z" causes no shift, and the 250 milliseconds survive the round trip.
    EXPECT_DOUBLE_EQ(TCieloCheckout::LeDataIso(QStringLiteral("2026-12-14T09:30:15.250Z")),
                     EncodeDateTime(2026, 12, 14, 9, 30, 15, 250));
}

}  // namespace
