#include <gtest/gtest.h>

#include "platform/net/EIdHTTPProtocolException.h"
#include "FakeHttpServer.h"
#include "platform/net/TIdHTTP.h"

namespace {

class IdHttp : public ::testing::Test {
protected:
    fakehttp::FakeHttpServer server;
    TIdHTTP http;
    QString base = QString::fromStdString(server.baseUrl());

    void SetUp() override
    {
        http.Request.CustomHeaders = {QStringLiteral("Cookie: ManagerAPIWeb=cnpj=11222333000181&grupo=G&usuario=u&senha=p;")};
        http.Request.ContentEncoding = QStringLiteral("UFT-8");
        http.Request.ContentLanguage = QStringLiteral("pt-br");
        http.Request.Accept = QStringLiteral("*/*");
    }
};

} // namespace

TEST_F(IdHttp, FormPostJoinsTheLinesUnencodedWithTheCookieLine)
{
    server.reply("POST", "/ManagerAPIWeb/mdfe/inccond", {200, "OK|ok"});
    const QString reply = http.Post(base + QStringLiteral("/ManagerAPIWeb/mdfe/inccond"),
                                    QStringList{QStringLiteral("ChaveNota=35&DHEvento=2024-01-02T10:00:00-03:00"),
                                                QStringLiteral("NomeCondutor=José da Silva")});
    EXPECT_EQ(reply, QStringLiteral("OK|ok"));
    EXPECT_EQ(http.ResponseCode(), 200);
    EXPECT_EQ(http.ResponseText(), QStringLiteral("HTTP/1.1 200 OK"));
    const fakehttp::Request got = server.lastRequest();
    EXPECT_EQ(got.body, "ChaveNota=35&DHEvento=2024-01-02T10:00:00-03:00&NomeCondutor=José da Silva");
    EXPECT_EQ(got.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(got.header("Cookie"), "ManagerAPIWeb=cnpj=11222333000181&grupo=G&usuario=u&senha=p;");
    EXPECT_EQ(got.header("Content-Encoding"), "UFT-8");
    EXPECT_EQ(got.header("Content-Language"), "pt-br");
}

TEST_F(IdHttp, RepliesAreDecodedByTheirCharset)
{
    server.reply("GET", "/utf8", {200, "situação", "text/plain; charset=utf-8"});
    server.reply("GET", "/latin1", {200, "situa\xE7\xE3o", "text/plain; charset=ISO-8859-1"});
    EXPECT_EQ(http.Get(base + QStringLiteral("/utf8")), QStringLiteral("situação"));
    EXPECT_EQ(http.Get(base + QStringLiteral("/latin1")), QStringLiteral("situação"));
}

TEST_F(IdHttp, StatusOutsideSuccessRaisesWithCodeAndBody)
{
    server.reply("POST", "/api/v1/boletos", {403, ""});
    try {
        http.Post(base + QStringLiteral("/api/v1/boletos"), QByteArray("{}"));
        FAIL() << "a 403 was taken as success";
    } catch (const EIdHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode, 403);
        EXPECT_EQ(e.Message, QStringLiteral("HTTP/1.1 403 Forbidden"));
        EXPECT_EQ(e.ErrorMessage, QString());
    }
    EXPECT_EQ(http.ResponseCode(), 403);
}
