/*
 * Drives the trip-monitoring screen against a simulated PathFind service and checks the requests
 * it sends, the load's status, the memo lines and the integration log. One test takes load 40 from
 * the send through a pending and then a completed release to its cancellation, with a new screen
 * for each click, so what one click leaves for the next has to come from the database or the
 * simulator. The other test scripts an unexpected reply to each of the two calls after the login
 * and checks how far the load got.
 */
#include "MonitoramentoFixture.h"
#include "ScreenScript.h"

using namespace monitoramento;

// The status goes to 2 on sending, stays 2 while the release is pending, becomes 3 once it is
// complete and 0 after the cancellation. Each step starts from the state the step before left, so
// their order matters.
TEST_F(Monitoramento, PathFindEnviaResolveAndCancelaWalkTheReleaseStates) {
    auto* t = tela(2, 40);
    EXPECT_EQ(t->Caption(), QStringLiteral("Integração Monioramento de Viagem - PathFind"));
    t->btn_EnviaClick(nullptr);
    EXPECT_EQ(status(40), QStringLiteral("2")) << t->memoRetorno->Lines().join('\n').toStdString();
    EXPECT_FALSE(t->vViagemFaturada) << "a PathFind release does not count as a sent trip";
    const auto pedidos = pathfind.peer().requests();
    // Login, confirmation and release, in that order; a fatal check, because the lines below index
    // up to 2.
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_EQ(pedidos[0].method + " " + pedidos[0].path, "POST /login");
    EXPECT_EQ(pedidos[0].body, R"({"operationCode":"SERRAAZUL","userCode":"kevra.armazens","uuid":"0f6d3c1e-uuid"})");
    EXPECT_EQ(pedidos[1].method + " " + pedidos[1].path, "POST /carregamento/confirmar");
    EXPECT_EQ(pedidos[1].body, R"([{"idRoute":"88001","pois":["POI-COOP-01","POI-MOINHO-02"]}])");
    EXPECT_EQ(pedidos[1].header("Authorization"), "Bearer " + pathfind.token());
    EXPECT_FALSE(pedidos[1].hasHeader("X-App-Trafegus"));
    EXPECT_EQ(pedidos[2].method + " " + pedidos[2].path, "POST /rotas/88001/liberacao");
    // The token is kept in the API's row 31, which is what lets the next screens work without a
    // login of their own.
    EXPECT_EQ(host.scalar(QStringLiteral("select token from kevra_mat.integracao_api where id_integracao_api = 31"))
                  .toString(),
              QString::fromStdString(pathfind.token()));
    // The login's row keeps neither the uuid sent nor the token received.
    EXPECT_EQ(host
                  .scalar(QStringLiteral(
                      "select json_envio from kevra_mat.integracao_log where identificador like 'Atualização Token%'"))
                  .toString(),
              QStringLiteral(R"({"operationCode":"SERRAAZUL","userCode":"kevra.armazens"})"));
    const QString retorno =
        host
            .scalar(QStringLiteral(
                "select json_retorno from kevra_mat.integracao_log where identificador like 'Atualização Token%'"))
            .toString();
    // The reply is logged with its token member emptied, not removed: the token text must be
    // absent and an empty "token" member present.
    EXPECT_FALSE(retorno.contains(QString::fromStdString(pathfind.token())));
    EXPECT_TRUE(retorno.contains(QStringLiteral(R"("token":"")"))) << retorno.toStdString();

    auto* resolve = tela(2, 40);
    resolve->btnCorrigeClick(nullptr);
    EXPECT_EQ(status(40), QStringLiteral("2")) << "the service still answers PENDING";
    EXPECT_TRUE(
        resolve->memoRetorno->Lines().contains(QStringLiteral("Processo de Liberação Viagem pendente no Pathfind")));
    EXPECT_EQ(pathfind.logins(), 1) << "the stored token is reused";

    // From here the simulator reports the route's release as complete, so the same click that left
    // status 2 above now moves it to 3.
    pathfind.completeRelease("88001");
    auto* resolve2 = tela(2, 40);
    resolve2->btnCorrigeClick(nullptr);
    EXPECT_EQ(status(40), QStringLiteral("3"));

    auto* cancela = tela(2, 40);
    screen::ScreenScript script;
    // The answer has to be queued before the click, since the question is asked while the click
    // runs.
    script.expectConfirmation(QStringLiteral("Atenção! Confirma o cancelamento?!"), mrYes);
    cancela->btnCancelaClick(nullptr);
    EXPECT_EQ(status(40), QStringLiteral("0"));
    EXPECT_EQ(pathfind.routeState("88001"), "REVERTED");
    // Two consultations were made but one row is expected for them: the pending one adds none. The
    // single AUTHENTICATE row matches the single login.
    EXPECT_EQ(
        linhasLog(),
        (QStringList{
            QStringLiteral("AUTHENTICATE | Atualização Token INCLUSÃO | Integração Concluida"),
            QStringLiteral(
                "CONFIRMARCARREGAMENTO | Confirmação de Careregamento Concluído INCLUSÃO | Integração Concluida"),
            QStringLiteral("CONSULTARLIBERACAOVIAGEM | Liberação de Viagem Concluído INCLUSÃO | Integração Concluida"),
            QStringLiteral(
                "CONSULTALIBERACAOVIAGEM | Processo de Liberação de Viagem Concluído INCLUSÃO | Integração Concluida"),
            QStringLiteral("REVERTERLIBERACAOVIAGEM | Processo de Cancelamento da Liberação de Viagem Concluído "
                           "INCLUSÃO | Integração Concluida"),
        }));
}

// Success is tied to the exact code of each call: 201 is a failure for the confirmation and 200 is
// one for the release. The status tells how far the load got: 0 when the confirmation failed, 1
// when it passed and the release failed. Both failures are logged under CONFIRMARCARREGAMENTO.
TEST_F(Monitoramento, PathFindFailuresAreLoggedUnderTheLoadingConfirmation) {
    struct Caso {
        const char* nome;
        const char* metodo;
        const char* caminho;
        hostsim::RestReply resposta;
        const char* linha;
        const char* recurso;
        const char* status;
    };
    const Caso casos[] = {
        {"confirmation answered 201",
         "POST",
         "/carregamento/confirmar",
         {201, R"({"status":"CONFIRMED"})"},
         "Atenção! Falha na Confirmação do Carregamento de Pedidos - {\"status\":\"CONFIRMED\"}, verique no console de "
         "integração",
         "CONFIRMARCARREGAMENTO",
         "0"},
        {"release answered 200",
         "POST",
         "/rotas/88001/liberacao",
         {200, R"({"status":"PENDING"})"},
         "Atenção! Falha na Liberação da Viagem - {\"status\":\"PENDING\"}",
         "CONFIRMARCARREGAMENTO",
         "1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one database, so the log and the status are reset; last() below then
        // reads a row of the current case.
        host.exec(QStringLiteral("delete kevra_mat.integracao_log"));
        host.exec(
            QStringLiteral("update kevra_ven.romaneio set status_monitoramento = '0' where sequencial_romaneio = 40"));
        // Drops the previous case's reply; a confirmation still answered 201 would stop the second
        // case before its release.
        pathfind.peer().clearScripts();
        pathfind.peer().script(c.metodo, c.caminho, c.resposta);
        auto* t = tela(2, 40);
        t->btn_EnviaClick(nullptr);
        EXPECT_EQ(status(40), QString::fromLatin1(c.status));
        EXPECT_TRUE(t->memoRetorno->Lines().contains(QString::fromUtf8(c.linha)))
            << t->memoRetorno->Lines().join('\n').toStdString();
        EXPECT_TRUE(linhasLog().last().startsWith(QString::fromLatin1(c.recurso) + QStringLiteral(" |")))
            << linhasLog().last().toStdString();
    }
}
