#include <gtest/gtest.h>

#include "FakeHttpServer.h"
#include "platform/net/TRESTClient.h"

using fakehttp::FakeHttpServer;
using fakehttp::Reply;
using namespace net;

namespace {

struct Rest {
    TRESTClient client;
    TRESTRequest request;
    TRESTResponse response;
    Rest()
    {
        request.Client = &client;
        request.Response = &response;
    }
    void reset(const std::string& url)
    {
        client.ResetToDefaults();
        client.BaseURL = QString::fromStdString(url);
        request.ResetToDefaults();
        response.ResetToDefaults();
    }
};

} // namespace

TEST(TRESTClient, AuthenticatorStaysAttachedAcrossResetsAndCarriesItsCredentials)
{
    FakeHttpServer server;
    server.reply("GET", "/api/veiculo/ABC1234", {200, R"({"codigo":"7"})", "application/json"});
    server.reply("POST", "/login", {200, R"({"token":"t0k"})", "application/json"});
    Rest rest;
    THTTPBasicAuthenticator basic;
    basic.Username = QStringLiteral("usuario");
    basic.Password = QStringLiteral("s3nha");
    rest.client.Authenticator = &basic;

    rest.reset(server.baseUrl() + "/api/veiculo/ABC1234");
    rest.request.AddParameter(QStringLiteral("X-App-Trafegus"), QStringLiteral("123"), TRESTRequestParameterKind::pkHTTPHEADER);
    rest.request.AddBody(QStringLiteral("{}"));
    rest.request.Execute();
    EXPECT_EQ(rest.response.StatusCode, 200);
    EXPECT_EQ(rest.response.JSONValue().value()["codigo"], "7");
    fakehttp::Request got = server.lastRequest();
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.body, "{}");
    EXPECT_EQ(got.header("Authorization"), "Basic dXN1YXJpbzpzM25oYQ==");
    EXPECT_EQ(got.header("X-App-Trafegus"), "123");
    EXPECT_EQ(got.header("Content-Type"), "application/json");

    TOAuth2Authenticator bearer;
    bearer.TokenType = TOAuth2TokenType::ttBEARER;
    bearer.AccessToken = QStringLiteral("abc.def");
    rest.client.Authenticator = &bearer;
    rest.reset(server.baseUrl() + "/login");
    EXPECT_EQ(rest.request.Timeout, 30000);
    rest.request.Method = TRESTRequestMethod::rmPOST;
    rest.request.AddParameter(QStringLiteral("username"), QStringLiteral("u s"));
    rest.request.AddParameter(QStringLiteral("grant_type"), QStringLiteral("password"));
    rest.request.Execute();
    got = server.lastRequest();
    EXPECT_EQ(got.header("Authorization"), "Bearer abc.def");
    EXPECT_FALSE(got.hasHeader("X-App-Trafegus")) << "parameters do not survive a reset";
    EXPECT_EQ(got.body, "username=u%20s&grant_type=password");
    EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(TRESTClient, ServerErrorsAndTransportFailuresRaise)
{
    FakeHttpServer server;
    server.reply("PUT", "/viagem", {503, "indisponível"});
    server.reply("PUT", "/lento", [] { Reply r{201, "{}"}; r.delay = std::chrono::milliseconds(3000); return r; }());
    server.reply("PUT", "/negado", {422, R"({"error":["placa"]})", "application/json"});
    Rest rest;

    rest.reset(server.baseUrl() + "/viagem");
    rest.request.Method = TRESTRequestMethod::rmPUT;
    try {
        rest.request.Execute();
        FAIL() << "a 503 must raise";
    } catch (const ERESTError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("HTTP/1.1 503 Service Unavailable"));
    }
    EXPECT_EQ(rest.response.StatusCode, 0) << "the reply is not read";

    rest.reset(server.baseUrl() + "/negado");
    rest.request.Method = TRESTRequestMethod::rmPUT;
    rest.request.Execute();
    EXPECT_EQ(rest.response.StatusCode, 422);

    rest.reset(server.baseUrl() + "/lento");
    rest.request.Method = TRESTRequestMethod::rmPUT;
    rest.request.Timeout = 300;
    try {
        rest.request.Execute();
        FAIL() << "a time-out must raise";
    } catch (const ERESTError& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("REST request failed: "))) << e.Message.toStdString();
    }

    rest.reset("http://127.0.0.1:" + std::to_string(FakeHttpServer::unusedPort()) + "/x");
    EXPECT_THROW(rest.request.Execute(), ERESTError);
}

TEST(TRESTResponse, JsonValueKeepsMemberOrderRefusesNonObjectsAndIgnoresNonJson)
{
    TRESTResponse response;
    response.Content = QStringLiteral(R"({"z":1,"a":{"m":2,"b":3}})");
    const auto value = response.JSONValue();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->dump(), R"({"z":1,"a":{"m":2,"b":3}})");
    response.Content = QStringLiteral("[1,2]");
    EXPECT_THROW(response.JSONValue(), ERESTError);
    response.Content = QStringLiteral("<html>erro</html>");
    EXPECT_FALSE(response.JSONValue().has_value());
}
