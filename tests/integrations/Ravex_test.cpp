/*
 * Runs the same monitoring screen against a simulated Ravex REST service, with a test database
 * behind it. The tests click the screen's buttons, or now and then call its methods and queries
 * directly, then compare what the simulator registered with the ids, log rows and coloured memo
 * lines left on the host side. Much of it rests on stored ids: a record without a Ravex id is sent
 * and gets one, a record with an id is skipped, and a trip's cancellation clears them again.
 * Scripted replies replace the simulator's own answers to produce refusals.
 */
#include <algorithm>

#include <QDateTime>
#include <QRegularExpression>

#include "MonitoramentoFixture.h"
#include "RavexRestSimulator.h"
#include "ScreenScript.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"

using namespace monitoramento;
using Json = nlohmann::ordered_json;

namespace {

const std::string kUsuarioRavex = "kevra.ravex";
// The & and = are deliberate test data: the login body is form-urlencoded, where unescaped they
// would end the password early and the login would not match.
const std::string kSenhaRavex = "s3nha-ravex&=";

class RavexRest : public Monitoramento {
protected:
    // The base set-up runs first, then the Ravex data, and the update comes last so that API row
    // 32 ends up with the simulator's address and password. The simulator is a member, so it is
    // already constructed when its base URL is read here.
    void SetUp() override {
        Monitoramento::SetUp();
        executarScript(host, QStringLiteral("ravex.sql"));
        host.exec(QStringLiteral(
                      "update kevra_mat.integracao_api set url = :url, senha = :senha where id_integracao_api = 32"),
                  {p("url", QString::fromStdString(ravex.baseUrl())), p("senha", QString::fromStdString(kSenhaRavex))});
    }

    // A null column comes back as an empty string, so tests that must tell null from empty call
    // host.scalar(...).isNull() instead.
    QString texto(const QString& sql) { return host.scalar(sql).toString(); }
    int contar(const QString& sql) { return host.scalar(sql).toInt(); }

    // Built anew for each test, as the fixture object is, so registered records and scripted
    // replies do not carry over from one test to another.
    hostsim::RavexRestSimulator ravex{kUsuarioRavex, kSenhaRavex};
};

// Three screens work on load 50 in turn: the first sends the trip and stores its ids, the second
// must find them and send nothing, the third cancels and must leave the id columns null.
TEST_F(RavexRest, TripSendStoresEveryIdResumesWithNothingAndCancelClearsThem) {
    const QDateTime agora =
        QDateTime::fromString(QStringLiteral("16/12/2026 10:15:30"), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // The clock is frozen so that the estimated start can be compared exactly. The lambda holds
    // its own copy of the time and does not depend on this local variable.
    SetClock([agora] { return agora; });
    // A coordinate stored with a comma goes as it is stored.
    host.exec(
        QStringLiteral("update kevra_fin.local_entrega set latitude = '-22,9056' where sequencial_local_entrega = 1"));
    auto* t = tela(3, 50);
    EXPECT_EQ(t->Caption(), QStringLiteral("Integração Monioramento de Viagem - Ravex"));
    t->btn_EnviaClick(nullptr);
    const QString log = t->memoRetorno->Lines().join('\n');
    EXPECT_TRUE(t->memoRetorno->Lines().contains(QStringLiteral("Notas Fiscal Concluída"))) << log.toStdString();

    const auto pedidos = ravex.peer().requests();
    ASSERT_FALSE(pedidos.empty());
    EXPECT_EQ(pedidos[0].method + " " + pedidos[0].path, "POST /oauth/token");
    // rfind with position 0 is a starts-with check, so a charset after the media type would still
    // pass.
    EXPECT_EQ(pedidos[0].header("Content-Type").rfind("application/x-www-form-urlencoded", 0), 0u);
    EXPECT_EQ(ravex.registered("viagem").size(), 1u);
    EXPECT_EQ(ravex.registered("entrega").size(), 2u);
    EXPECT_EQ(ravex.registered("notaFiscal").size(), 2u);
    EXPECT_EQ(ravex.registered("itemNota").size(), 3u);

    const Json viagem = ravex.registered("viagem")[0];
    EXPECT_EQ(viagem["identificador"], "50");
    // The quoted Z is literal text and no conversion to UTC takes place: 10:15:30 on the host goes
    // out as 2026-12-16T10:15:30.000Z.
    EXPECT_EQ(viagem["estimativaInicio"], agora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'")).toStdString())
        << "the host's time as it stands, with Ravex's Z";
    // Two number formats meet in one body: the weight and the value are sent with a point, the
    // distance with the workstation's comma.
    EXPECT_EQ(viagem["pesoBrutoTotal"], "12900.25");
    EXPECT_EQ(viagem["valor"], "21235.25");
    EXPECT_EQ(viagem["kmEstimado"], "412,5") << "plain text keeps the workstation's separator";
    EXPECT_EQ(viagem["transportadoraId"], "901");
    EXPECT_EQ(viagem["veiculoId"], "902");
    EXPECT_EQ(viagem["unidadeId"], "410");
    // The deliveries go in reverse loading order; each note goes under its own order's delivery.
    const auto entregas = ravex.registered("entrega");
    EXPECT_EQ(entregas[0]["pontoReferenciaId"], "812");
    EXPECT_EQ(entregas[0]["cidade"], "Campinas/SP");
    EXPECT_EQ(entregas[0]["latitude"], "-22,9056");
    EXPECT_EQ(entregas[0]["longitude"], "-47.0608");
    EXPECT_EQ(entregas[1]["pontoReferenciaId"], "811");
    const QString idViagem =
        texto(QStringLiteral("select id_viagem_monitoramento from kevra_ven.romaneio where sequencial_romaneio = 50"));
    ASSERT_FALSE(idViagem.isEmpty());
    // Order 51 and note 51 are followed through the stored ids, so the item paths below prove that
    // the ids Ravex answered were saved on the right rows and used in the later calls.
    const QString entrega51 =
        texto(QStringLiteral("select id_entrega_monitoramento from kevra_ven.pedido where sequencial_pedido = 51"));
    const QString nota51 = texto(
        QStringLiteral("select id_integracao_monitoramento from kevra_nfe.nota_fiscal where id_nota_fiscal = 51"));
    int itensDa51 = 0;
    // Each item request of note 51 must lie under this trip and under the delivery of order 51.
    // The counter makes sure the loop really met such requests: two of the three items belong to
    // this note, and with none found the inner check would never run.
    for (const auto& r : pedidos)
        if (r.path.find("/notasFiscais/" + nota51.toStdString() + "/itens") != std::string::npos) {
            EXPECT_EQ(
                r.path.rfind("/viagensFaturadas/" + idViagem.toStdString() + "/entregas/" + entrega51.toStdString(), 0),
                0u)
                << r.path;
            ++itensDa51;
        }
    EXPECT_EQ(itensDa51, 2);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from kevra_nfe.item_nota where id_nota_fiscal in (50, 51) and "
                                    "id_integracao_monitoramento is null")),
              0);
    // Twelve completed rows in all. The trip, two deliveries, two notes and three items account
    // for eight, so other completed calls of the send are logged as well.
    EXPECT_EQ(
        contar(QStringLiteral("select count(*) from kevra_mat.integracao_log l join kevra_mat.integracao_recurso r"
                              " on r.id_integracao_recurso = l.id_integracao_recurso where r.id_integracao_api = 32"
                              " and l.situacao = 'Integração Concluida'")),
        1 + 1 + 1 + 2 + 2 + 2 + 3);

    // A second send finds everything stored and registers nothing.
    ravex.peer().clearRequests();
    auto* again = tela(3, 50);
    again->btn_EnviaClick(nullptr);
    EXPECT_EQ(ravex.registered("viagem").size(), 1u);
    EXPECT_EQ(ravex.registered("itemNota").size(), 3u);
    // The login is a POST too, so this also shows that the second screen works with the token
    // stored by the first.
    for (const auto& r : ravex.peer().requests())
        EXPECT_NE(r.method, "POST") << r.path;
    EXPECT_TRUE(again->memoRetorno->Lines().contains(QStringLiteral("Viagem já está integrado com Ravex")));

    auto* cancela = tela(3, 50);
    screen::ScreenScript script;
    script.expectConfirmation(QStringLiteral("Atenção! Confirma o cancelamento?!"), mrYes);
    cancela->btnCancelaClick(nullptr);
    EXPECT_TRUE(ravex.tripCancelled(idViagem.toStdString()));
    // The id must be null, not just empty, hence scalar and isNull in place of texto.
    EXPECT_TRUE(
        host.scalar(
                QStringLiteral("select id_viagem_monitoramento from kevra_ven.romaneio where sequencial_romaneio = 50"))
            .isNull());
    // The cancellation reaches down the whole trip: the orders' delivery ids, the notes' ids and
    // the items' ids go too. One left behind would make a later send skip that record as already
    // registered.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from kevra_ven.pedido where sequencial_romaneio = 50 and "
                                    "id_entrega_monitoramento is not null")),
              0);
    EXPECT_EQ(contar(QStringLiteral(
                  "select count(*) from kevra_nfe.nota_fiscal where id_integracao_monitoramento is not null")),
              0);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from kevra_nfe.item_nota where id_nota_fiscal in (50, 51) and "
                                    "id_integracao_monitoramento is not null")),
              0);
}

// Ravex can refuse with HTTP 200, so the verdict has to come from the success member of the body.
// Here both the reply's code and the code preset on the screen are 200, and the line must still be
// red.
TEST_F(RavexRest, ACancellationAnsweredWithSuccessFalseIsShownInRed) {
    tela(3, 50)->btn_EnviaClick(nullptr);
    const QString idViagem =
        texto(QStringLiteral("select id_viagem_monitoramento from kevra_ven.romaneio where sequencial_romaneio = 50"));
    ASSERT_FALSE(idViagem.isEmpty());
    const std::string recusa = R"({"success": false, "message": "Viagem em andamento"})";
    // The scripted reply takes the place of the simulator's own handling of this path, so the trip
    // stays uncancelled there, as the last check confirms.
    ravex.peer().script("PUT", "/viagensFaturadas/" + idViagem.toStdString() + "/cancelar",
                        hostsim::RestReply(200, recusa));
    auto* t = tela(3, 50);
    t->vStatusCode = 200;  // what an earlier call of the same screen leaves
    screen::ScreenScript script;
    script.expectConfirmation(QStringLiteral("Atenção! Confirma o cancelamento?!"), mrYes);
    t->btnCancelaClick(nullptr);
    // indexOf matches whole lines, so the raw reply must stand on a line of its own. The fatal
    // check keeps a -1 from reaching LineColor.
    const int i = t->memoRetorno->Lines().indexOf(QString::fromStdString(recusa));
    ASSERT_GE(i, 0) << t->memoRetorno->Lines().join('\n').toStdString();
    EXPECT_EQ(t->memoRetorno->LineColor(i), clRed);
    EXPECT_FALSE(ravex.tripCancelled(idViagem.toStdString()));
}

TEST_F(RavexRest, ALoadThatIsNoInvoicedTripIsRefusedBeforeAnyCall) {
    // Changes the load's situation to C before the screen is opened; with the data as loaded, the
    // same load 50 is sent in the tests above.
    host.exec(QStringLiteral("update kevra_ven.romaneio set situacao = 'C' where sequencial_romaneio = 50"));
    auto* t = tela(3, 50);
    t->btn_EnviaClick(nullptr);
    EXPECT_TRUE(ravex.registered("viagem").empty());
    // A login is tolerated, and so is no request at all; anything else sent to Ravex for this load
    // fails the test.
    for (const auto& r : ravex.peer().requests())
        EXPECT_EQ(r.path, "/oauth/token");
    EXPECT_TRUE(t->memoRetorno->Lines().join('\n').contains(QStringLiteral("não é uma viagem faturada")));
}

// One click carries customer types, customers, products and orders to Ravex, each record only when
// its id is missing. The first run checks the bodies and the stored ids, the second that nothing
// but look-ups and logins goes out.
TEST_F(RavexRest, OrderExportSendsWhatLacksAnIdMarksTheOrdersAndSendsNothingTheSecondTime) {
    // Without its id customer 21 has to be sent; it is the one reference point expected below,
    // although two orders are exported.
    host.exec(QStringLiteral("update kevra_fin.cliente set id_integracao_ravex = null where codigo_cliente = 21"));
    // The export looks cities up under their state, so the simulator must know both states and
    // cities beforehand.
    const std::string pr = ravex.knowState("PR");
    const std::string sp = ravex.knowState("SP");
    ravex.knowCity(pr, "Ponta Grossa");
    ravex.knowCity(sp, "Campinas");
    auto* t = tela(3, 0);
    t->btnEnviaPedidosClick(nullptr);
    const QString log = t->memoRetorno->Lines().join('\n');
    EXPECT_TRUE(t->memoRetorno->Lines().contains(QStringLiteral("Pedido 60 integrado com sucesso...")))
        << log.toStdString();
    EXPECT_TRUE(t->memoRetorno->Lines().contains(QStringLiteral("Pedido 61 integrado com sucesso...")))
        << log.toStdString();
    // The orders are marked on the host with situation E; the count of 2 at the end of the test
    // shows that the second run adds no further rows.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from kevra_ven.pedido_integracao where situacao_integracao = 'E' "
                                    "and sequencial_pedido in (60, 61)")),
              2);

    EXPECT_EQ(ravex.registered("grupoReferencia").size(), 2u);
    ASSERT_EQ(ravex.registered("pontoReferencia").size(), 1u);
    const Json ponto = ravex.registered("pontoReferencia")[0];
    EXPECT_EQ(ponto["codigo"], "21");
    EXPECT_EQ(ponto["tipoPessoa"], "F");
    EXPECT_EQ(ponto["endereco"], "Rodovia Anhanguera km 95, 95");
    // The city id sent in the body must be the one saved on the delivery place. The isNull check
    // that follows excludes a match of two empty texts.
    EXPECT_EQ(QString::fromStdString(ponto["cidadeId"].get<std::string>()),
              texto(QStringLiteral(
                  "select id_cidade_ravex from kevra_fin.local_entrega where sequencial_local_entrega = 1")));
    EXPECT_FALSE(
        host.scalar(QStringLiteral(
                        "select id_cidade_ravex from kevra_fin.local_entrega where sequencial_local_entrega = 1"))
            .isNull());
    // Customer 20 is not sent as a reference point, yet it must have its city id as well.
    EXPECT_FALSE(host.scalar(QStringLiteral("select id_cidade_ravex from kevra_fin.cliente where codigo_cliente = 20"))
                     .isNull());
    // The flour of two items is one product, sent once with its code's leading zero kept.
    const auto produtos = ravex.registered("produto");
    ASSERT_EQ(produtos.size(), 2u);
    EXPECT_EQ(produtos[0]["codigo"], "0045");
    EXPECT_EQ(produtos[0]["pesoLiquido"], "25");
    EXPECT_EQ(produtos[0]["pesoBruto"], "25,5") << "plain text keeps the workstation's separator";
    const auto pedidos = ravex.registered("pedido");
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0]["numero"], "60");
    // 12.5 units at an average stock weight of 25 give 312.50, written with a point and two
    // decimals, unlike the product's own weight of "25,5" above.
    EXPECT_EQ(pedidos[0]["pesoBruto"], "312.50") << "12,5 units of the flour's average stock weight";
    EXPECT_EQ(pedidos[0]["pesoLiquido"], "312.50") << "the order's weight in both members";
    EXPECT_EQ(pedidos[0]["valorPedido"], "12875.00");
    // The two parts of the remark are joined with nothing between them.
    EXPECT_EQ(pedidos[0]["observacoes"], "Entregar pela manhãDoca 2");
    EXPECT_EQ(pedidos[0]["dataPedido"],
              QDateTime::fromString(QStringLiteral("14/12/2026 14:30:00"), QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                  .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'"))
                  .toStdString());
    EXPECT_EQ(pedidos[1]["pesoBruto"], "12000.00") << "weights of 10 000 and more keep their digits";
    const auto itens = ravex.registered("itemPedido");
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(itens[1]["quantidade"], "2.5");
    // Both flour items carry the flour's weight over the whole order, in both members.
    for (int k : {0, 1}) {
        EXPECT_EQ(itens[k]["pesoBruto"], "312.50") << k;
        EXPECT_EQ(itens[k]["pesoLiquido"], "312.50") << k;
    }

    // Everything has its id now: a second run sends nothing.
    ravex.peer().clearRequests();
    auto* again = tela(3, 0);
    again->btnEnviaPedidosClick(nullptr);
    for (const auto& r : ravex.peer().requests())
        EXPECT_TRUE(r.method == "GET" || r.path == "/oauth/token") << r.method << " " << r.path;
    EXPECT_EQ(ravex.registered("pedido").size(), 2u);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from kevra_ven.pedido_integracao")), 2);
}

// An order's weight: unit items weigh their average stock weight, else the product's net
// weight; the gross weight of the product's registration plays no part.
TEST_F(RavexRest, AnOrdersWeightTakesTheAverageStockWeightElseTheNetWeight) {
    // Order 60 holds 12.5 units. An average of 25 gives 312.50 and one of 20 gives 250.00, though
    // the net weight is 24; with no average the net weight counts, 12.5 x 24 = 300.00. The last
    // two rows differ only in the gross weight, null in one of them, and must give the same
    // result.
    const struct {
        const char* medio;
        const char* liquido;
        const char* bruto;
        const char* peso;
    } casos[] = {{"25", "25", "25.5", "312.50"},
                 {"20", "24", "25.5", "250.00"},
                 {"null", "24", "25.5", "300.00"},
                 {"null", "24", "null", "300.00"}};
    auto* t = tela(3, 0);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.peso);
        host.exec(QStringLiteral("update kevra_ven.produto set peso_medio_estoque = %1, peso_liquido = %2, "
                                 "peso_bruto = %3 where sequencial_produto = 50")
                      .arg(QLatin1String(c.medio), QLatin1String(c.liquido), QLatin1String(c.bruto)));
        // The query is run with the product code 0 and with the flour's own code; for this order
        // both must give the same weight.
        for (const char* produto : {"0", "0045"}) {
            TQuery* q = t->Q_Peso;
            // One screen serves all the cases, so the query is closed and opened again to read the
            // weights just updated.
            q->Close();
            q->ParamByName(QStringLiteral("codigo_produto"))->SetAsString(QLatin1String(produto));
            q->ParamByName(QStringLiteral("codigo_empresa"))->SetAsInteger(3);
            q->ParamByName(QStringLiteral("sequencial_pedido"))->SetAsFloat(60);
            q->Open();
            // The total is taken from the last row of the result, not the first.
            q->Last();
            EXPECT_EQ(q->FieldByName(QStringLiteral("peso_bruto"))->AsString(), QLatin1String(c.peso)) << produto;
        }
    }
}

// The customer types go before the customers and the orders. A 400 on the first type must end the
// run with a single red line, with nothing sent that depends on the type and no order marked as
// exported.
TEST_F(RavexRest, ARefusedCustomerTypeStopsTheExportInRed) {
    host.exec(QStringLiteral("update kevra_fin.cliente set id_integracao_ravex = null where codigo_cliente = 21"));
    ravex.peer().script("POST", "/gruposReferencia", hostsim::RestReply(400, R"({"success": false})"));
    auto* t = tela(3, 0);
    t->btnEnviaPedidosClick(nullptr);
    const QStringList linhas = t->memoRetorno->Lines();
    const QStringList falhas = linhas.filter(QStringLiteral("Atenção! Falha no Envio do Grupo de Referência - "));
    // Exactly one such line also means that the run did not go on to try the second type;
    // falhas[0] below relies on it.
    ASSERT_EQ(falhas.size(), 1) << linhas.join('\n').toStdString();
    EXPECT_EQ(t->memoRetorno->LineColor(linhas.indexOf(falhas[0])), clRed);
    EXPECT_TRUE(ravex.registered("pontoReferencia").empty()) << "no customer goes without its group";
    EXPECT_TRUE(ravex.registered("pedido").empty());
    EXPECT_EQ(
        contar(QStringLiteral("select count(*) from kevra_ven.pedido_integracao where situacao_integracao = 'E'")), 0);
}

// The error is a database one, raised before the screen has read its integration parameters. The
// click must catch it and show one red line, without a log row and without sending the vehicle.
TEST_F(RavexRest, AVehicleUploadFailingBeforeItsFirstLookUpStaysInsideTheButton) {
    auto* t = tela(3, 0);
    t->vCodigoVeiculo = 4;
    t->Q_ParametrosIntegracao->Close();
    // The load's check is the first thing the upload reads: it fails before any console look-up.
    t->Q_ValidaStatusRomaneio->Close();
    // The table does not exist, so opening the query is certain to fail. It is closed first, so
    // that the upload has to open it with the new text.
    t->Q_ValidaStatusRomaneio->SQL = QStringList{QStringLiteral("select * from kevra_ven.romaneio_inexistente")};
    EXPECT_NO_THROW(t->btnEnviaCargaClick(nullptr));
    const QStringList linhas = t->memoRetorno->Lines();
    ASSERT_FALSE(linhas.isEmpty());
    int vermelhas = 0;
    for (int i = 0; i < linhas.size(); ++i)
        vermelhas += t->memoRetorno->LineColor(i) == clRed && !linhas[i].isEmpty();
    EXPECT_EQ(vermelhas, 1) << linhas.join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("select count(*) from kevra_mat.integracao_log")), 0)
        << "no console row to log under";
    EXPECT_TRUE(ravex.registered("veiculo").empty());
}

// The first run turns a planned route into a load. The second meets that route again together with
// one that holds a foreign order, and must neither repeat the first nor keep any part of the
// other.
TEST_F(RavexRest, RouteImportMakesOneLoadPerRouteInLoadingOrderAndARejectedOrderLeavesNothing) {
    // The plate is planned with a hyphen and the distance in metres: the load must end with the
    // registered plate JKL0M12, vehicle 4 and 125400 / 1000 = 125.4 km.
    const std::string rota = ravex.planRoute("JKL-0M12", 125400, {{"70", 1}, {"71", 2}, {"72", 3}});
    auto* t = tela(3, 0);
    t->btnProcessaRetornoClick(nullptr);
    const QString log = t->memoRetorno->Lines().join('\n');
    // The load is found by the route's id stored on it; without that id the second run could not
    // tell that the route was already imported.
    const QVariant carga =
        host.scalar(QStringLiteral("select sequencial_romaneio from kevra_ven.romaneio where id_integracao_ravex = :r"),
                    {p("r", QString::fromStdString(rota))});
    ASSERT_FALSE(carga.isNull()) << log.toStdString();
    EXPECT_EQ(host.scalar(QStringLiteral("select km_final from kevra_ven.romaneio where sequencial_romaneio = :c"),
                          {p("c", carga)})
                  .toDouble(),
              125.4);
    EXPECT_EQ(
        host.scalar(QStringLiteral("select codigo_veiculo from kevra_ven.romaneio where sequencial_romaneio = :c"),
                    {p("c", carga)})
            .toInt(),
        4);
    EXPECT_EQ(host.scalar(QStringLiteral("select placa_veiculo from kevra_ven.romaneio where sequencial_romaneio = :c"),
                          {p("c", carga)})
                  .toString(),
              QStringLiteral("JKL0M12"))
        << "the load carries the vehicle's registered plate";
    QStringList ordem;
    for (int pedido : {70, 71, 72})
        ordem << host.scalar(QStringLiteral("select sequencial_romaneio || ':' || ordem_carregamento from "
                                            "kevra_ven.pedido where sequencial_pedido = :p"),
                             {p("p", pedido)})
                     .toString();
    const QString c = carga.toString();
    // Loading runs against the delivery order, since what is delivered last is loaded first:
    // positions 1, 2 and 3 of the route become 3, 2 and 1.
    EXPECT_EQ(ordem, (QStringList{c + ":3", c + ":2", c + ":1"}));
    EXPECT_EQ(contar(QStringLiteral(
                  "select count(*) from kevra_ven.retorno_roteirizador_pedido where ordem_carregamento in (1, 2, 3)")),
              3);
    const QString ponteiro = texto(QStringLiteral(
        "select ponteiro_integracao from kevra_mat.integracao_recurso where id_integracao_recurso = 357"));
    EXPECT_FALSE(ponteiro.isEmpty()) << "a complete run moves the window";

    // A route holding an order of another company: nothing of it is written; the window stays.
    host.exec(QStringLiteral(
        "update kevra_mat.integracao_recurso set ponteiro_integracao = null where id_integracao_recurso = 357"));
    const std::string rejeitada = ravex.planRoute("JKL0M12", 5000, {{"74", 1}, {"73", 2}});
    auto* rerun = tela(3, 0);
    rerun->btnProcessaRetornoClick(nullptr);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from kevra_ven.romaneio where id_integracao_ravex = '") +
                     QString::fromStdString(rejeitada) + QStringLiteral("'")),
              0);
    EXPECT_EQ(contar(QStringLiteral("select count(*) from kevra_ven.romaneio where id_integracao_ravex = '") +
                     QString::fromStdString(rota) + QStringLiteral("'")),
              1)
        << "a route already on a load is not made twice";
    // The single row is the first route's; the rejected route must not leave even its header
    // behind.
    EXPECT_EQ(contar(QStringLiteral("select count(*) from kevra_ven.retorno_roteirizador")), 1);
    // The pointer moves only when a run is complete. If it moved here, the rejected route would
    // fall outside the window and a later run would not pick it up.
    EXPECT_TRUE(
        host
            .scalar(QStringLiteral(
                "select ponteiro_integracao from kevra_mat.integracao_recurso where id_integracao_recurso = 357"))
            .isNull());
    EXPECT_TRUE(rerun->memoRetorno->Lines().contains(QStringLiteral("Pedido não é da empresa corrente")));
}

// The route-planning screen cancels a planned route: the route, then its orders, each a PUT on
// the route's path; a route the planner does not know ends in red after the route's PUT.
TEST_F(RavexRest, RouteCancellationCancelsTheRouteThenItsOrdersAndAnUnknownRouteEndsInRed) {
    const std::string rota = ravex.planRoute("JKL-0M12", 125400, {{"70", 1}});
    const struct {
        std::string id;
        std::vector<std::string> caminhos;
        const char* linha;
    } casos[] = {
        {rota,
         {"/roteirizacoes/" + rota + "/cancelar", "/roteirizacoes/" + rota + "/pedidos/cancelar"},
         "Roteirização Cancelada com sucesso..."},
        // Never set by the planning screen: 0 goes in the path.
        {"0", {"/roteirizacoes/0/cancelar"}, "Atenção! Falha no Cancelamento da Roteirização - "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        ravex.peer().clearRequests();
        auto* t = tela(3, 0);
        // The screen holds the id as a double while the simulator gives it as text; in the path it
        // must appear as a whole number, "0" and not "0.0".
        t->vidRetornoRoteirizador = std::stod(c.id);
        t->btnCancelaRotaClick(nullptr);
        std::vector<std::string> puts;
        for (const auto& r : ravex.peer().requests())
            if (r.method == "PUT")
                puts.push_back(r.path);
        EXPECT_EQ(puts, c.caminhos);
        const QStringList linhas = t->memoRetorno->Lines();
        // Compared by its beginning, since the failure line goes on with the service's reply.
        EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const QString& l) {
            return l.startsWith(QString::fromUtf8(c.linha));
        })) << linhas.join('\n').toStdString();
        EXPECT_TRUE(ravex.routeCancelled(rota));
    }
}

// The customer type's log row is keyed by the type's id as the export read it (none: that is
// why it was sent), not by the id Ravex answers.
TEST_F(RavexRest, TheCustomerTypesLogRowIsKeyedByTheIdTheExportRead) {
    host.exec(QStringLiteral("update kevra_fin.cliente set id_integracao_ravex = null where codigo_cliente = 21"));
    // Both cities are known here, so the export can go on past the customer types.
    ravex.knowCity(ravex.knowState("PR"), "Ponta Grossa");
    ravex.knowCity(ravex.knowState("SP"), "Campinas");
    auto* t = tela(3, 0);
    t->btnEnviaPedidosClick(nullptr);
    ASSERT_EQ(ravex.registered("grupoReferencia").size(), 2u) << t->memoRetorno->Lines().join('\n').toStdString();
    const QString grupos = QStringLiteral(
        "select count(*) from kevra_mat.integracao_log l join kevra_mat.integracao_recurso r"
        " on r.id_integracao_recurso = l.id_integracao_recurso where r.nome_recurso = 'enviarGrupoReferencia'");
    // Two rows must exist before the keys are checked, otherwise the zero count in the next check
    // would also hold for an empty log.
    EXPECT_EQ(contar(grupos), 2);
    EXPECT_EQ(contar(grupos + QStringLiteral(" and l.chave is not null and l.chave <> ''")), 0);
    // The answered id was saved on the customer type, so the empty key in the log is not due to a
    // missing answer.
    EXPECT_FALSE(texto(QStringLiteral("select id_integracao_ravex from kevra_fin.tipo_cliente where "
                                      "id_integracao_ravex is not null"))
                     .isEmpty());
}

// "Cancelar Rotas": the route, then its orders, each a PUT on the route-planner return; a
// refusal of either is red and a silent abort, the orders' refusal reported by the route too.
TEST_F(RavexRest, RouteCancellationCancelsTheRouteThenItsOrders) {
    const std::string rota = ravex.planRoute("JKL-0M12", 1000, {{"70", 1}});
    // Clears the requests and opens a new screen for each attempt, so paths and memo lines belong
    // to that attempt alone. Scripted replies stay in force until clearScripts.
    const auto cancelar = [this](double retorno) {
        ravex.peer().clearRequests();
        auto* t = tela(3, 0);
        t->vidRetornoRoteirizador = retorno;
        t->btnCancelaRotaClick(nullptr);
        return t;
    };
    const auto puts = [this] {
        std::vector<std::string> r;
        for (const auto& q : ravex.peer().requests())
            if (q.method == "PUT")
                r.push_back(q.path);
        return r;
    };
    // Returns the red lines in memo order, without blank ones, so that both their number and their
    // sequence can be checked.
    const auto vermelhas = [](TF_IntegracaoMonitoramentoViagens* t) {
        QStringList r;
        const QStringList linhas = t->memoRetorno->Lines();
        for (int i = 0; i < linhas.size(); ++i)
            if (t->memoRetorno->LineColor(i) == clRed && !linhas[i].isEmpty())
                r << linhas[i];
        return r;
    };
    // The pattern matches identifiers that begin with Roteiriza and go on to cancelada, the
    // wording of completed cancellations; the pending text set on a failure does not match and is
    // not counted.
    const QString logRota = QStringLiteral(
        "select count(*) from kevra_mat.integracao_log l join kevra_mat.integracao_recurso r"
        " on r.id_integracao_recurso = l.id_integracao_recurso where r.nome_recurso in ('cancelarRota',"
        " 'cancelarPedido') and l.identificador like 'Roteiriza%cancelada%'");

    // Never set, the return goes as 0: Ravex knows no such route.
    auto* nenhuma = cancelar(0);
    EXPECT_EQ(puts(), std::vector<std::string>{"/roteirizacoes/0/cancelar"});
    ASSERT_EQ(vermelhas(nenhuma).size(), 1) << nenhuma->memoRetorno->Lines().join('\n').toStdString();
    EXPECT_TRUE(vermelhas(nenhuma)[0].startsWith(QStringLiteral("Atenção! Falha no Cancelamento da Roteirização - ")));
    EXPECT_TRUE(vermelhas(nenhuma)[0].endsWith(QStringLiteral(", verifique no console de integração")));
    // After a failure the screen keeps the pending wording as its identifier.
    EXPECT_EQ(nenhuma->vIdentificador, QStringLiteral("Cancelamento da Roteirização Pendente"));

    // The orders refused: their line, then the route's.
    const std::string pedidos = "/roteirizacoes/" + rota + "/pedidos/cancelar";
    // The route's own PUT is still answered by the simulator, and only the one for the orders is
    // refused, again with HTTP 200 and success false.
    ravex.peer().script("PUT", pedidos, hostsim::RestReply(200, R"({"success": false, "message": "Pedidos em rota"})"));
    auto* recusada = cancelar(std::stod(rota));
    EXPECT_EQ(puts(), (std::vector<std::string>{"/roteirizacoes/" + rota + "/cancelar", pedidos}));
    const QStringList linhas = vermelhas(recusada);
    ASSERT_EQ(linhas.size(), 2) << recusada->memoRetorno->Lines().join('\n').toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Atenção! Falha na Atualização do Veículo - ")));
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("Atenção! Falha no Cancelamento da Roteirização - ")));
    EXPECT_TRUE(linhas[1].contains(QStringLiteral("Pedidos em rota")));
    // The route's PUT had gone through, but with its orders refused no completed row may be
    // written for either call.
    EXPECT_EQ(contar(logRota), 0);

    // Both accepted: the green line and one log row for each call.
    ravex.peer().clearScripts();
    auto* aceita = cancelar(std::stod(rota));
    EXPECT_EQ(puts(), (std::vector<std::string>{"/roteirizacoes/" + rota + "/cancelar", pedidos}));
    EXPECT_TRUE(vermelhas(aceita).isEmpty()) << vermelhas(aceita).join('\n').toStdString();
    const QStringList todas = aceita->memoRetorno->Lines();
    const int verde = todas.indexOf(QStringLiteral("Roteirização Cancelada com sucesso..."));
    ASSERT_GE(verde, 0);
    EXPECT_EQ(aceita->memoRetorno->LineColor(verde), clGreen);
    EXPECT_LT(todas.indexOf(QStringLiteral("Cancelando Rota...")),
              todas.indexOf(QStringLiteral("Cancelando Pedidos...")));
    EXPECT_TRUE(ravex.routeCancelled(rota));
    EXPECT_EQ(contar(logRota), 2);
}

// The vehicle needs the id of its carrier, so an unknown carrier stops the upload after the
// vehicle type has gone. The later part calls the update method directly, without the button
// around it.
TEST_F(RavexRest, VehicleUploadSendsTheTypeByItsCapacitiesAndTheVehicleOnceItsCarrierIsFound) {
    // Both ids are cleared so that the vehicle counts as unsent and its owner has to be looked up
    // in Ravex as a carrier.
    host.exec(
        QStringLiteral("update kevra_fro.equipamento set id_integracao_ravex = null where codigo_equipamento = 4"));
    host.exec(QStringLiteral("update kevra_fro.proprietario set id_integracao_ravex = null where id_proprietario = 1"));
    struct Caso {
        const char* nome;
        bool transportadoraConhecida;
        std::size_t veiculos;
        const char* linha;
    };
    // The order of the cases counts: the simulator keeps what it registered, so the vehicle count
    // goes from 0 to 1, and the second run must reuse the type already sent by the first.
    const Caso casos[] = {
        {"carrier unknown to Ravex", false, 0, "Transportadora não localizada"},
        {"carrier found", true, 1, "Veículo enviado com sucesso..."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The empty text stands for no carrier and is not compared, because that case expects no
        // vehicle.
        const std::string transportadora = c.transportadoraConhecida ? ravex.knowCarrier("55666777000181") : "";
        auto* t = tela(3, 0);
        t->vCodigoVeiculo = 4;
        t->btnEnviaCargaClick(nullptr);
        EXPECT_TRUE(t->memoRetorno->Lines().contains(QString::fromUtf8(c.linha)))
            << t->memoRetorno->Lines().join('\n').toStdString();
        ASSERT_EQ(ravex.registered("veiculo").size(), c.veiculos);
        if (c.veiculos) {
            const Json veiculo = ravex.registered("veiculo")[0];
            EXPECT_EQ(veiculo["transportadoraId"], transportadora);
            // peso carries the volume capacity (point text), cubagem the weight capacity (plain).
            EXPECT_EQ(veiculo["peso"], "50");
            EXPECT_EQ(veiculo["cubagem"], "14000,5");
            // The registration writes the tare with a point, while the type and the later update
            // write 8300,25 with a comma.
            EXPECT_EQ(veiculo["tara"], "8300.25");
        }
    }
    // The type went once, named by the owner, its capacities crossed, all plain text.
    ASSERT_EQ(ravex.registered("tipoVeiculo").size(), 1u);
    const Json tipo = ravex.registered("tipoVeiculo")[0];
    EXPECT_EQ(tipo["nome"], "Transportes Agregados Ribeiro ME");
    EXPECT_EQ(tipo["peso"], "50");
    EXPECT_EQ(tipo["cubagem"], "14000,5");
    EXPECT_EQ(tipo["tara"], "8300,25");

    // The vehicle's update: a PUT on the stored id, plain members and spot true.
    host.exec(
        QStringLiteral("update kevra_fro.proprietario set id_integracao_ravex = '901' where id_proprietario = 1"));
    auto* t = tela(3, 0);
    t->vCodigoVeiculo = 4;
    t->vIdApi = 32;
    // Called outside the button, the update finds nothing prepared: the vehicle code and API id
    // are set by hand, and both queries are reopened for vehicle 4 so that they read the rows as
    // just changed. The login must come before the update as well.
    for (TQuery* q : {t->Q_TipoVeiculo, t->Q_Veiculo}) {
        q->Close();
        q->ParamByName(QStringLiteral("codigo_equipamento"))->SetAsFloat(4);
        q->Open();
    }
    ASSERT_TRUE(t->Autenticacao(32, QStringLiteral("Authenticate")));
    ASSERT_TRUE(t->alterarVeiculoRavex(32, QStringLiteral("alterarVeiculo")))
        << t->memoRetorno->Lines().join('\n').toStdString();
    ASSERT_EQ(ravex.registered("veiculoAtualizado").size(), 1u);
    const Json alteracao = ravex.registered("veiculoAtualizado")[0];
    EXPECT_EQ(alteracao["cubagem"], "14000,5");
    EXPECT_EQ(alteracao["tara"], "8300,25");
    // A JSON boolean, unlike the weights, which travel as text.
    EXPECT_EQ(alteracao["spot"], true);
    EXPECT_EQ(ravex.peer().requests().back().method, "PUT");
    EXPECT_EQ(ravex.peer().requests().back().path, "/veiculos/901");
    EXPECT_TRUE(t->memoRetorno->Lines().contains(QStringLiteral("Enviando Atualização Veículo...")));
    EXPECT_TRUE(t->memoRetorno->Lines().contains(QStringLiteral("Veículo enviado com sucesso...")));
    EXPECT_FALSE(texto(QStringLiteral("select id_integracao_ravex from kevra_fro.equipamento where "
                                      "codigo_equipamento = 4"))
                     .isEmpty());

    // A refused update: its red line, then the silent abort.
    ravex.peer().script("PUT", "/veiculos/901", hostsim::RestReply(200, R"({"success": false})"));
    // Called directly, the method lets EAbort reach its caller, so the test has to expect it here.
    EXPECT_THROW(t->alterarVeiculoRavex(32, QStringLiteral("alterarVeiculo")), EAbort);
    const QStringList linhas = t->memoRetorno->Lines();
    // Searched by its beginning, because the memo still holds the lines of the successful update
    // and the failure line ends with the reply.
    EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("Atenção! Falha na Atualização do Veículo - "));
    })) << linhas.join('\n').toStdString();
    EXPECT_EQ(t->vIdentificador, QStringLiteral("Atualização de Veículo Pendente"));
}

}  // namespace
