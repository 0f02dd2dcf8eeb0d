/*
 * Drives the monitoring screen against a host database and a simulated service, and checks the log
 * rows it writes, when it logs in again, how it searches JSON for a field and how it looks up a
 * vehicle by plate. Results are mostly read back with SQL, so the tests see what was stored.
 * Logging a call can also move the pointer time of its row in integracao_recurso, and Autenticacao
 * judges the age of the token by that time. That is why tests of the pointer replace the clock
 * first.
 */
#include "platform/rtl/Clock.h"
#include "MonitoramentoFixture.h"
#include "platform/db/TDatabase.h"

using namespace monitoramento;

namespace {

// Every time falls on the same day with zero milliseconds, so cases differ by clock time alone and
// stored values can be compared for equality.
TDateTime momento(int h, int m, int s) {
    return EncodeDateTime(2026, 5, 20, h, m, s, 0);
}

}  // namespace

TEST_F(Monitoramento, LogRowSituationFollowsTheStatus) {
    // 199 and 200 lie on either side of the lower edge of success, and 299 is still inside it. 415
    // and 512 show that a 4xx or 5xx status is not pending by its range alone: they fall to the
    // unknown error, unlike 404 and 503. Only the successes leave resolve at 0.
    const struct {
        int status;
        const char* situacao;
        int resolve;
    } casos[] = {
        {199, "ERRO DESCONHECIDO", 1},    {200, "Integração Concluida", 0},
        {299, "Integração Concluida", 0}, {404, "Integração Pendente (Cliente)", 1},
        {415, "ERRO DESCONHECIDO", 1},    {503, "Integração Pendente (Servidor)", 1},
        {512, "ERRO DESCONHECIDO", 1},    {999, "Integração Pendente (Falha)", 1},
    };
    auto* t = tela(2, 40);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.status);
        // The queries below have no where clause, so the table must hold just the row of this
        // case.
        host.exec(QStringLiteral("delete kevra_mat.integracao_log"));
        t->GravarLogIntegracao(QStringLiteral("confirmarCarregamento"), 2, 31, c.status, QStringLiteral("40"),
                               QStringLiteral("{}"), QStringLiteral("r"), QStringLiteral("Teste"));
        EXPECT_EQ(host.scalar(QStringLiteral("select situacao from kevra_mat.integracao_log")).toString(),
                  QString::fromUtf8(c.situacao));
        EXPECT_EQ(host.scalar(QStringLiteral("select resolve_integracao from kevra_mat.integracao_log")).toInt(),
                  c.resolve);
        // Operation 2 adds CONSULTA after the given prefix. The next test passes 0 with an empty
        // prefix and gets INCLUSÃO with no leading space.
        EXPECT_EQ(host.scalar(QStringLiteral("select identificador from kevra_mat.integracao_log")).toString(),
                  QStringLiteral("Teste CONSULTA"));
    }
}

TEST_F(Monitoramento, LogKeepsTheWholeRequestAndTheFirst2000CharactersOfTheReply) {
    auto* t = tela(2, 40);
    const QString envio = QString(2500, QLatin1Char('e'));
    // The a's fill exactly the 2000 characters kept, so a cut one place too late would show a b.
    // The request, at 2500, is longer than that limit and must still come back whole.
    const QString retorno = QString(2000, QLatin1Char('a')) + QString(1000, QLatin1Char('b'));
    t->GravarLogIntegracao(QStringLiteral("confirmarCarregamento"), 0, 31, 200, QStringLiteral("40"), envio, retorno,
                           QString());
    EXPECT_EQ(host.scalar(QStringLiteral("select json_envio from kevra_mat.integracao_log")).toString(), envio);
    EXPECT_EQ(host.scalar(QStringLiteral("select json_retorno from kevra_mat.integracao_log")).toString(),
              retorno.left(2000));
    EXPECT_EQ(host.scalar(QStringLiteral("select mensagem_retorno from kevra_mat.integracao_log")).toString(),
              retorno.left(2000));
    EXPECT_EQ(host.scalar(QStringLiteral("select identificador from kevra_mat.integracao_log")).toString(),
              QStringLiteral("INCLUSÃO"));
}

TEST_F(Monitoramento, OnlyTheExactNameObterRotasKeepsItsPointer) {
    host.exec(
        QStringLiteral("insert into kevra_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, "
                       "nome_recurso, stored_procedure) "
                       "values (399, 31, 'obterRotas', '/rotas')"));
    SetClock([] { return DateTimeToQDateTime(momento(10, 0, 0)); });
    auto* t = tela(2, 40);
    t->GravarLogIntegracao(QStringLiteral("obterRotas"), 2, 31, 200, QStringLiteral("40"), QString(), QString(),
                           QString());
    EXPECT_TRUE(
        host
            .scalar(QStringLiteral(
                "select ponteiro_integracao from kevra_mat.integracao_recurso where id_integracao_recurso = 399"))
            .isNull());
    // The upper-case name still finds the row stored as obterRotas and moves its pointer. So the
    // row is matched without regard to case, while the exemption tested above needs the exact
    // spelling.
    t->GravarLogIntegracao(QStringLiteral("OBTERROTAS"), 2, 31, 200, QStringLiteral("40"), QString(), QString(),
                           QString());
    EXPECT_EQ(host
                  .scalar(QStringLiteral(
                      "select ponteiro_integracao from kevra_mat.integracao_recurso where id_integracao_recurso = 399"))
                  .toDateTime(),
              DateTimeToQDateTime(momento(10, 0, 0)));
    // Both calls are logged; only the pointer is treated differently.
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_mat.integracao_log")).toInt(), 2);
}

TEST_F(Monitoramento, TokenIsReusedForExactly120MinutesAfterTheLastLoggedLogin) {
    host.exec(QStringLiteral("update kevra_mat.integracao_api set token = 'guardado' where id_integracao_api = 31"));
    host.exec(QStringLiteral(
                  "update kevra_mat.integracao_recurso set ponteiro_integracao = :p where id_integracao_recurso = 321"),
              {p("p", DateTimeToQDateTime(momento(8, 0, 0)))});
    // The last login is at 8:00:00, so 10:00:00 is exactly 120 minutes later and still reuses the
    // token, while one second more forces a login. The reuse case has to come first, because a
    // logged login starts a new window.
    const struct {
        TDateTime agora;
        bool reutiliza;
    } casos[] = {
        {momento(10, 0, 0), true},
        {momento(10, 0, 1), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.reutiliza);
        SetClock([&c] { return DateTimeToQDateTime(c.agora); });
        // The login counter runs on across cases, so only the difference counts.
        const int antes = pathfind.logins();
        auto* t = tela(2, 40);
        t->vErro = false;
        EXPECT_TRUE(t->Autenticacao(31, QStringLiteral("Authenticate")));
        EXPECT_EQ(pathfind.logins() - antes, c.reutiliza ? 0 : 1);
        EXPECT_EQ(t->accessToken, c.reutiliza ? QStringLiteral("guardado") : QString::fromStdString(pathfind.token()));
        EXPECT_EQ(t->OAuth2Authenticator1.AccessToken, t->accessToken);
    }
}

TEST_F(Monitoramento, AFailedTokenRequestIsLoggedAndStartsANewWindow) {
    host.exec(QStringLiteral(
                  "update kevra_mat.integracao_recurso set ponteiro_integracao = :p where id_integracao_recurso = 321"),
              {p("p", DateTimeToQDateTime(momento(6, 0, 0)))});
    pathfind.peer().script("POST", "/login", {401, R"({"message":"Credenciais inválidas"})"});
    SetClock([] { return DateTimeToQDateTime(momento(9, 0, 0)); });
    auto* t = tela(2, 40);
    t->vErro = false;
    EXPECT_FALSE(t->Autenticacao(31, QStringLiteral("Authenticate")));
    EXPECT_TRUE(t->vErro);
    // The row gets the text that status 999 gives, not the client text that 404 gives, although
    // the service answered with a 4xx.
    EXPECT_EQ(host.scalar(QStringLiteral("select situacao from kevra_mat.integracao_log")).toString(),
              QStringLiteral("Integração Pendente (Falha)"));
    EXPECT_EQ(host.scalar(QStringLiteral("select identificador from kevra_mat.integracao_log")).toString(),
              QStringLiteral("Atualização Token Falha INCLUSÃO"));
    EXPECT_EQ(host.scalar(QStringLiteral("select json_retorno from kevra_mat.integracao_log")).toString(),
              QStringLiteral(R"({"message":"Credenciais inválidas"})"));
    EXPECT_NE(host
                  .scalar(QStringLiteral(
                      "select ponteiro_integracao from kevra_mat.integracao_recurso where id_integracao_recurso = 321"))
                  .toDateTime(),
              DateTimeToQDateTime(momento(6, 0, 0)))
        << "the window starts again at the failed request";
}

TEST_F(Monitoramento, MissingConsoleOperationNamesTheLoginAndWritesNoRow) {
    // Without this row the login cannot be set up, so the send stops with status 999 before any
    // request leaves and before anything is logged.
    host.exec(QStringLiteral("delete kevra_mat.integracao_recurso where id_integracao_recurso = 321"));
    auto* t = tela(2, 40);
    t->btn_EnviaClick(nullptr);
    EXPECT_EQ(t->vStatusCode, 999);
    EXPECT_TRUE(t->memoRetorno->Lines().contains(
        QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração")));
    EXPECT_EQ(host.scalar(QStringLiteral("select count(*) from kevra_mat.integracao_log")).toInt(), 0);
    EXPECT_TRUE(pathfind.peer().requests().empty());
}

TEST_F(Monitoramento, FieldSearchWalksObjectsAndFirstArrayElements) {
    // An empty value does not end the search: the blank codigo inside a is passed over and 7 is
    // found. An empty array, or one whose first element is not an object, does end it, even
    // nested, and the later codigo is not reached. Names match without regard to case or
    // surrounding spaces, and ã comes back as a question mark. A top-level array or text that is
    // not JSON gives an empty result.
    const struct {
        const char* json;
        const char* nome;
        const char* achado;
    } casos[] = {
        {R"({"lista":[],"codigo":1})", "codigo", ""},
        {R"({"a":{"codigo":""},"codigo":7})", "codigo", "7"},
        {R"({"a":{"x":[]},"codigo":7})", "codigo", ""},
        {R"({"a":[{"b":[1]}],"codigo":7})", "codigo", ""},
        {R"({"veiculo":[{"placa":"X","codigo":"42"}]})", "CODIGO", "42"},
        {R"({" codigo ":"São"})", "codigo", "S?o"},
        {R"([{"codigo":1}])", "codigo", ""},
        {"não é json", "codigo", ""},
    };
    auto* t = tela(2, 40);
    for (const auto& c : casos)
        EXPECT_EQ(t->getCamposJsonString(QString::fromUtf8(c.json), QString::fromLatin1(c.nome)),
                  QString::fromUtf8(c.achado))
            << c.json;
}

TEST_F(Monitoramento, VehicleByPlateRecordsTheMissingOneAndCommitsOnlyItsOwnTransaction) {
    auto* t = tela(1, 30);
    EXPECT_EQ(t->BuscarEquipamentoPlaca(QStringLiteral("ABC-1D23"), 1, 30), 1);
    // No transaction is open here, so the lookup runs its own and commits it before EAbort leaves;
    // the record of the missing plate therefore survives the exception.
    EXPECT_THROW(t->BuscarEquipamentoPlaca(QStringLiteral("ZZZ9Z99"), 1, 30), EAbort);
    EXPECT_FALSE(host.database().InTransaction());
    EXPECT_EQ(host.scalar(QStringLiteral(
                              "select count(*) from kevra_ven.retorno_roteirizador_inconsis where placa = 'ZZZ9Z99'"))
                  .toInt(),
              1);

    // With a transaction already open the lookup only adds its row and leaves the end to the
    // caller, so the rollback below takes that row away and the count is 0.
    host.database().StartTransaction();
    EXPECT_THROW(t->BuscarEquipamentoPlaca(QStringLiteral("YYY9Y99"), 1, 30), EAbort);
    EXPECT_TRUE(host.database().InTransaction()) << "the caller's transaction is the caller's to end";
    host.database().Rollback();
    EXPECT_EQ(host.scalar(QStringLiteral(
                              "select count(*) from kevra_ven.retorno_roteirizador_inconsis where placa = 'YYY9Y99'"))
                  .toInt(),
              0);
}
