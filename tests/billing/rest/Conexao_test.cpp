// The console's REST/JSON connection against the webhooks fake and scripted replies: the reply
// envelope, the "N" mode, refused and blank answers, and the log rows each call leaves.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FakeHttpServer.h"
#include "RestFixture.h"
#include "WebhooksSimulator.h"
#include "billing/rest/Webhooks.API.Conn.h"
#include "platform/rtl/Exception.h"

namespace {

using hostsim::WebhooksSimulator;
using resttest::p;

// Raised in "N" mode and also stored in MENSAGEM_RETORNO, so the tests compare it in both places.
// The bytes are UTF-8 and must go through fromUtf8, as fromLatin1 would split each accented letter
// in two.
const char* const kForaPadrao =
    "Atenção Json fora do padrão esperado pelo Quorvida ERP! Campos esperados: status e message, por favor verifique!";

class Conexao : public resttest::RestFixture {
protected:
    void SetUp() override {
        RestFixture::SetUp();
        // The stored address ends in "/": the service is still joined with one slash.
        api(901, QStringLiteral("QuorvidaWebhooks"), QString::fromStdString(webhooks.baseUrl()) + QStringLiteral("/"));
        // The path is the same text as chama's default service; this match ties a call to resource
        // 9011 and gives it a log row. The call to "outro/servico" below finds no such row and
        // leaves no log.
        recurso(9011, 901, QStringLiteral("Reclassificacao"), QStringLiteral("webhooks/reclassificacao"));
    }

    // Calls and returns the result, or "raised: " and the failure's message.
    QString chama(TConexao& c, const QString& retorno, int& status, const QString& chave = QStringLiteral("77"),
                  const QString& nomeApi = QStringLiteral("QuorvidaWebhooks"),
                  const QString& servico = QStringLiteral("webhooks/reclassificacao")) {
        // The ordered type keeps "documento" ahead of "texto"; the test of the sent body compares
        // the exact text, so a sorting or differently filled document would break it.
        nlohmann::ordered_json doc;
        doc["documento"] = "Reclassificacao";
        doc["texto"] = "ação";
        try {
            return c.RequestJson(nomeApi, QStringLiteral("I"), servico, chave, doc, status, QStringLiteral("D"),
                                 retorno);
        } catch (const Exception& e) {
            // Turning the failure into text lets one EXPECT_EQ cover returned and raised outcomes
            // alike. The prefix is 8 characters long, which LongAndUnreadableReplies relies on
            // when it cuts it off with mid(8). As status is a reference, a value set before the
            // failure still reaches the test.
            return QStringLiteral("raised: ") + e.Message;
        }
    }

    // Built with the fixture object, before SetUp runs, so baseUrl() can already be asked there.
    WebhooksSimulator webhooks;
};

TEST_F(Conexao, EnvelopeAnswersAndTheirLogRows) {
    struct Case {
        WebhooksSimulator::Mode mode;
        const char* retorno;
        QString result;
        QStringList log;
    };
    // Fields of a row: operation, key, situation, a flag that is 1 while the row is pending, and
    // the id of the later row that took it over, empty if there is none.
    const QString ok = QStringLiteral("EXCLUSÃO | 77 | Integração Concluida | 0 | ");
    const QString erro404 = QStringLiteral("EXCLUSÃO | 77 | Integração Pendente (Cliente) | 1 | ");
    // "S" hands back the envelope whatever its status, so a refusal sent with HTTP 200 still logs
    // as concluded. "N" returns just the status text and raises when it is not OK. In that case
    // the concluded row is already written; its flag is 0, so the failure's row does not take it
    // over and both remain. The non-envelope reply fails before a concluded row exists, hence a
    // single row.
    const Case cases[] = {
        {WebhooksSimulator::Mode::Envelope, "N", QStringLiteral("OK"), {ok}},
        {WebhooksSimulator::Mode::Envelope,
         "S",
         QStringLiteral(R"({"status":"OK","message":"Documento recebido"})"),
         {ok}},
        // the "mensagem" key is read as "message"
        {WebhooksSimulator::Mode::EnvelopeMensagem,
         "S",
         QStringLiteral(R"({"status":"OK","message":"Documento recebido"})"),
         {ok}},
        {WebhooksSimulator::Mode::Rejects,
         "S",
         QStringLiteral(R"({"status":"Erro","message":"Reclassificação recusada: estoque de origem insuficiente"})"),
         {ok}},
        // "N" with another status: the reply's message is the failure; two rows
        {WebhooksSimulator::Mode::Rejects,
         "N",
         QStringLiteral("raised: Reclassificação recusada: estoque de origem insuficiente"),
         {ok, erro404}},
        {WebhooksSimulator::Mode::NotEnvelope,
         "N",
         QStringLiteral("raised: ") + QString::fromUtf8(kForaPadrao),
         {erro404}},
    };
    int nth = 0;
    for (const Case& c : cases) {
        // Without this, the pending row left by the rejected "N" case would be taken over by the
        // next case and show up in its list.
        host.exec(QStringLiteral("DELETE FROM KEVRA_MAT.INTEGRACAO_LOG"));
        webhooks.setMode(c.mode);
        TConexao conexao;
        // No HTTP status is -1, so reading 200 afterwards proves the call wrote it, even in the
        // cases that raise.
        int status = -1;
        EXPECT_EQ(chama(conexao, QString::fromLatin1(c.retorno), status), c.result) << "case " << nth;
        EXPECT_EQ(status, 200) << "case " << nth;
        QStringList esperado;
        for (const QString& linha : c.log)
            esperado << linha;
        EXPECT_EQ(log(), esperado) << "case " << nth;
        ++nth;
    }
    // The non-envelope reply is kept as the row's reply, the failure as its message.
    EXPECT_EQ(ultimo("JSON_RETORNO").toString(), QStringLiteral(R"({"recebido":true})"));
    EXPECT_EQ(ultimo("MENSAGEM_RETORNO").toString(), QString::fromUtf8(kForaPadrao));
    // The document went as UTF-8 JSON, by POST, to the one-slash address, with the headers.
    const auto pedido = webhooks.peer().requests().back();
    // The request looked at is the last one recorded, from the non-envelope case; chama sends the
    // same document in each case.
    EXPECT_EQ(pedido.method, "POST");
    EXPECT_EQ(pedido.target, "/webhooks/reclassificacao");
    EXPECT_EQ(pedido.body, R"({"documento":"Reclassificacao","texto":"ação"})");
    EXPECT_EQ(pedido.header("Content-Type"), "application/json");
    EXPECT_EQ(pedido.header("Content-Encoding"), "UTF-8");
    EXPECT_EQ(pedido.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    // Basic authentication with the account's empty user and password.
    EXPECT_EQ(pedido.header("Authorization"), "Basic Og==");
}

// The log is not emptied between the three parts: each call uses key 77 and finds the pending row
// of the one before, so the later checks look at first() and last() instead of the whole list.
TEST_F(Conexao, RefusedBlankAndErrorStatuses) {
    // Blank 403: the envelope, a row with empty texts, no failure.
    webhooks.setMode(WebhooksSimulator::Mode::Forbidden);
    {
        TConexao conexao;
        int status = 0;
        // With no body to return, the client composes the envelope itself. Its errorCode stays
        // "404" while the real HTTP status goes into the message and into status, so callers must
        // read 403 from there.
        EXPECT_EQ(chama(conexao, QStringLiteral("N"), status),
                  QStringLiteral(R"({"errorCode":"404","status":"Erro","message":"403 : Permissão negada"})"));
        EXPECT_EQ(status, 403);
        EXPECT_EQ(log(), QStringList{QStringLiteral("EXCLUSÃO | 77 | Integração Pendente (Cliente) | 1 | ")});
        EXPECT_EQ(ultimo("JSON_RETORNO").toString(), QString());
        EXPECT_EQ(ultimo("MENSAGEM_RETORNO").toString(), QString());
    }
    // A 500 with a body: the body as it came.
    webhooks.setMode(WebhooksSimulator::Mode::Envelope);
    // The scripted reply is used instead of the mode's answer. Its body has neither status nor
    // message, yet "N" does not raise: the envelope is demanded of the 200 replies above, not of
    // this error status. A 503 is logged as Servidor, where the 403 was Cliente.
    webhooks.peer().script("POST", "/webhooks/reclassificacao", {503, R"({"erro":"manutenção"})"});
    {
        TConexao conexao;
        int status = 0;
        EXPECT_EQ(chama(conexao, QStringLiteral("N"), status), QStringLiteral(R"({"erro":"manutenção"})"));
        EXPECT_EQ(status, 503);
        EXPECT_EQ(log().last(), QStringLiteral("EXCLUSÃO | 77 | Integração Pendente (Servidor) | 1 | "));
        // Compared by its start because the last field now holds the new row's id, which the
        // database hands out. The flag has dropped from 1 to 0.
        EXPECT_TRUE(log().first().startsWith(QStringLiteral("EXCLUSÃO | 77 | Integração Pendente (Cliente) | 0 | ")))
            << "the next row of the same key took the first over";
    }
    // Nothing listens: status 10061 in the log, the failure raised, the status untouched.
    host.exec(QStringLiteral("UPDATE KEVRA_MAT.INTEGRACAO_API SET URL = :url WHERE ID_INTEGRACAO_API = 901"),
              {p("url", QStringLiteral("http://127.0.0.1:%1").arg(fakehttp::FakeHttpServer::unusedPort()))});
    {
        TConexao conexao;
        // An arbitrary mark: it must still be 7 afterwards. A raise after a received reply does
        // set status, as the first test shows with 200, so status tells a caller nothing when the
        // connection itself failed.
        int status = 7;
        EXPECT_TRUE(chama(conexao, QStringLiteral("N"), status).startsWith(QStringLiteral("raised: ")));
        EXPECT_EQ(status, 7);
        EXPECT_TRUE(
            log().last().startsWith(QStringLiteral("EXCLUSÃO | 77 | Conexão Recusada (Servidor não está online) | 1")));
        // Although no server answered, the row's reply column holds an envelope made by the
        // client, with the same "404" code.
        const auto erro = nlohmann::ordered_json::parse(ultimo("JSON_RETORNO").toString().toStdString());
        EXPECT_EQ(erro["errorCode"], "404");
    }
}

// A reply longer than the message column still leaves its row: the reply whole, the message cut
// to the column's 4000 characters. A reply that is no JSON object fails the "N" mode with a
// logged 404 row.
TEST_F(Conexao, LongAndUnreadableReplies) {
    // The reply is 26 characters of opening, 5000 of "x" and 2 of closing, 5028 in all.
    const std::string longa = R"({"status":"OK","message":")" + std::string(5000, 'x') + R"("})";
    webhooks.peer().script("POST", "/webhooks/reclassificacao", {200, longa});
    {
        TConexao conexao;
        int status = 0;
        EXPECT_EQ(chama(conexao, QStringLiteral("N"), status), QStringLiteral("OK"));
        EXPECT_EQ(log(), QStringList{QStringLiteral("EXCLUSÃO | 77 | Integração Concluida | 0 | ")});
        EXPECT_EQ(ultimo("JSON_RETORNO").toString(), QString::fromStdString(longa));
        // The column takes the start of the raw reply, not its "message" value: the 26 opening
        // characters and then 3974 of the "x".
        EXPECT_EQ(ultimo("MENSAGEM_RETORNO").toString(), QString::fromStdString(longa).left(4000));
    }
    host.exec(QStringLiteral("DELETE FROM KEVRA_MAT.INTEGRACAO_LOG"));
    // The array holds both field names as plain strings, so looking for the words in the text
    // would accept it; only an object with those keys counts as an envelope.
    webhooks.peer().script("POST", "/webhooks/reclassificacao", {200, R"(["status","message"])"});
    {
        TConexao conexao;
        int status = 0;
        const QString r = chama(conexao, QStringLiteral("N"), status);
        EXPECT_TRUE(r.startsWith(QStringLiteral("raised: "))) << qPrintable(r);
        EXPECT_EQ(log().last(), QStringLiteral("EXCLUSÃO | 77 | Integração Pendente (Cliente) | 1 | "));
        const auto erro = nlohmann::ordered_json::parse(ultimo("JSON_RETORNO").toString().toStdString());
        EXPECT_EQ(erro["errorCode"], "404");
        // mid(8) drops "raised: ", leaving the failure's own message, which must equal the one in
        // the logged envelope.
        EXPECT_EQ(QString::fromStdString(erro["message"].get<std::string>()), r.mid(8));
    }
}

TEST_F(Conexao, PendingRowsOfTheSameKeyAreTakenOver) {
    // Formatted by the database down to the minute, so the comparison does not depend on how the
    // driver converts dates.
    const auto ponteiro = [this] {
        return host.scalar(
            QStringLiteral("SELECT TO_CHAR(PONTEIRO_INTEGRACAO, 'DD/MM/YYYY HH24:MI') FROM "
                           "KEVRA_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 9011"));
    };
    TConexao conexao;
    int status = 0;
    SetClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); });
    webhooks.setMode(WebhooksSimulator::Mode::Forbidden);
    chama(conexao, QStringLiteral("N"), status);
    chama(conexao, QStringLiteral("N"), status, QStringLiteral("78"));  // another key: its own row
    EXPECT_EQ(ponteiro().toString(), QStringLiteral("14/12/2026 09:00"));
    // The clock moves an hour on so that a pointer wrongly advanced by the next call would read
    // 10:00 instead of 09:00.
    SetClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); });
    webhooks.setMode(WebhooksSimulator::Mode::Envelope);
    EXPECT_EQ(chama(conexao, QStringLiteral("N"), status), QStringLiteral("OK"));
    const QStringList linhas = log();
    // Stops here on a wrong count, since the lines below index the list.
    ASSERT_EQ(linhas.size(), 3);
    const QString idNovo = ultimo("ID_INTEGRACAO_LOG").toString();
    // The take-over changes just the flag and the last field; the old situation text stays as
    // history. Key 78 keeps its flag at 1.
    EXPECT_EQ(linhas[0], QStringLiteral("EXCLUSÃO | 77 | Integração Pendente (Cliente) | 0 | ") + idNovo);
    EXPECT_EQ(linhas[1], QStringLiteral("EXCLUSÃO | 78 | Integração Pendente (Cliente) | 1 | "));
    EXPECT_EQ(linhas[2], QStringLiteral("EXCLUSÃO | 77 | Integração Concluida | 0 | "));
    EXPECT_EQ(ponteiro().toString(), QStringLiteral("14/12/2026 09:00")) << "a take-over leaves the pointer";
}

TEST_F(Conexao, NotConfiguredUnloggedAndCredentialsInClear) {
    TConexao conexao;
    int status = 5;
    // An unknown API name is answered with an envelope, not raised, even in "N" mode, and status
    // keeps its 5.
    EXPECT_EQ(chama(conexao, QStringLiteral("N"), status, QStringLiteral("1"), QStringLiteral("Desconhecida")),
              QStringLiteral(R"({"errorCode":"404","status":"Erro","message":"URL API não informado."})"));
    EXPECT_EQ(status, 5);
    EXPECT_TRUE(webhooks.peer().requests().empty());
    // A service without a resource row is sent but not logged.
    EXPECT_EQ(chama(conexao, QStringLiteral("N"), status, QStringLiteral("1"), QStringLiteral("QuorvidaWebhooks"),
                    QStringLiteral("outro/servico")),
              QStringLiteral("OK"));
    EXPECT_EQ(webhooks.peer().requests().size(), 1u);
    EXPECT_TRUE(log().isEmpty());
    // Basic credentials never go to an http:// address: a logged failure, nothing sent.
    host.exec(QStringLiteral(
        "UPDATE KEVRA_MAT.INTEGRACAO_API SET USUARIO = 'kevra', SENHA = 's3gredo' WHERE ID_INTEGRACAO_API = 901"));
    EXPECT_EQ(chama(conexao, QStringLiteral("N"), status),
              QStringLiteral("raised: ") + IntegracaoConsole::MensagemSemTls());
    // Still the single request of the unlogged service above, which shows the refusal came before
    // anything was sent.
    EXPECT_EQ(webhooks.peer().requests().size(), 1u);
    EXPECT_EQ(log().size(), 1);
    EXPECT_FALSE(ultimo("JSON_RETORNO").toString().contains(QStringLiteral("s3gredo")));
}

TEST(ConexaoHelpers, OperationsAndHead) {
    EXPECT_EQ(TConexao::RetornaOperacao(QStringLiteral("D")), QStringLiteral("delete"));
    EXPECT_EQ(TConexao::RetornaOperacao(QStringLiteral("Inclusao")), QStringLiteral("insert"));
    // A letter with no meaning of its own falls back to update instead of being refused.
    EXPECT_EQ(TConexao::RetornaOperacao(QStringLiteral("X")), QStringLiteral("update"));
    // The key is passed as text but written as a bare number, 42 without quotes, and the fields
    // keep this order.
    EXPECT_EQ(TConexao::RetornaHeadJson(QStringLiteral("Doc"), QStringLiteral("insert"), QStringLiteral("42")).dump(),
              R"({"documento":"Doc","operacao":"insert","id_integracao":42})");
}

}  // namespace
