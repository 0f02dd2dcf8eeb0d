#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FakeHttpServer.h"
#include "LoopbackListener.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTransportError.h"
#include "TestCertificates.h"

using fakehttp::FakeHttpServer;
using fakehttp::Reply;
using net::EHttpTransportError;
using net::HttpClient;
using net::HttpRequest;

namespace {

QString url(const FakeHttpServer& server, const char* target) {
    return QString::fromStdString(server.baseUrl()) + QString::fromUtf8(target);
}

const QByteArray kCookie = "Cookie: ManagerAPIWeb=cnpj=123&grupo=G&usuario=u&senha=s3cr3t;";

}  // namespace

TEST(HttpClient, MethodsCarryBodyCookieLineAndReturnTheAnswer) {
    struct Case {
        const char* method;
        QByteArray body;
        QByteArray contentType;
        std::string wantType;
    };
    const Case cases[] = {
        {"GET", {}, {}, ""},
        {"POST", "Formato=tx2&arquivo=a%20b", {}, "application/x-www-form-urlencoded"},
        {"PUT", R"({"placa":"ABC1234"})", "application/json", "application/json"},
        {"DELETE", {}, {}, ""},
    };
    FakeHttpServer server;
    for (const Case& c : cases) {
        server.reply(c.method, "/ManagerAPIWeb/mdfe/x",
                     {201, std::string("ok ") + c.method, "text/plain", {{"X-Reply", "yes"}}});
        HttpRequest r;
        r.method = c.method;
        r.url = url(server, "/ManagerAPIWeb/mdfe/x");
        r.headerLines = {kCookie};
        r.body = c.body;
        r.contentType = c.contentType;
        const net::HttpResponse response = HttpClient().send(r);

        EXPECT_EQ(response.statusCode, 201) << c.method;
        EXPECT_EQ(response.reasonPhrase, "Created") << c.method;
        EXPECT_EQ(response.body, QByteArray("ok ") + c.method);
        EXPECT_EQ(response.header("x-reply"), "yes");
        const fakehttp::Request got = server.lastRequest();
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.body, c.body.toStdString());
        EXPECT_EQ(got.headerCount("Cookie"), 1u);
        EXPECT_EQ(got.header("Cookie"), "ManagerAPIWeb=cnpj=123&grupo=G&usuario=u&senha=s3cr3t;");
        EXPECT_EQ(got.header("Content-Type"), c.wantType) << c.method;
        EXPECT_FALSE(got.hasHeader("Expect"));
    }
}

TEST(HttpClient, ErrorStatusIsAnAnswerNotAFailure) {
    FakeHttpServer server;
    server.reply("GET", "/x", {500, "EXCEPTION|EspdManNFCeStandByException|em stand-by"});
    const net::HttpResponse response = HttpClient().get(url(server, "/x"));
    EXPECT_EQ(response.statusCode, 500);
    EXPECT_FALSE(response.isSuccess());
    EXPECT_EQ(response.reasonPhrase, "Internal Server Error");
    EXPECT_EQ(response.text(), "EXCEPTION|EspdManNFCeStandByException|em stand-by");
    EXPECT_EQ(HttpClient().get(url(server, "/nothing-here")).statusCode, 404);
}

TEST(HttpClient, QueryGoesAsBuiltWithOnlyBlanksAndNonAsciiEscaped) {
    FakeHttpServer server;
    HttpClient().get(url(server,
                         "/ManagerAPIWeb/nfe/consulta?Campos=chave,cstat&Filtro=chave=35+and+situacao=AUTORIZADA"
                         "&Ordem=handle desc&Impressora=&TextoLivre=SEGUNDA%20VIA&NomeCidade=São Paulo&a=/../b"));
    const fakehttp::Request got = server.lastRequest();
    EXPECT_EQ(got.path, "/ManagerAPIWeb/nfe/consulta");
    EXPECT_EQ(got.query,
              "Campos=chave,cstat&Filtro=chave=35+and+situacao=AUTORIZADA&Ordem=handle%20desc&Impressora="
              "&TextoLivre=SEGUNDA%20VIA&NomeCidade=S%C3%A3o%20Paulo&a=/../b");

    HttpClient().get(url(server, "/ManagerAPIWeb/nfe/modo?getconfig"));
    EXPECT_EQ(server.lastRequest().query, "getconfig");
}

TEST(HttpClient, GetWithBodySendsTheBodyAndTheNextRequestStillWorks) {
    FakeHttpServer server;
    server.on("GET", "/api/estado", [](const fakehttp::Request& r) { return Reply{200, "got " + r.body}; });
    HttpRequest r;
    r.url = url(server, "/api/estado");
    r.body = "{}";
    r.contentType = "application/json";
    EXPECT_EQ(HttpClient().send(r).body, "got {}");
    EXPECT_EQ(server.lastRequest().method, "GET");
    EXPECT_EQ(server.lastRequest().header("Content-Type"), "application/json");

    EXPECT_EQ(HttpClient().get(url(server, "/api/estado")).body, "got ");
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HttpClient, HeaderLinesGoExactlyAsGiven) {
    FakeHttpServer server;
    HttpRequest r;
    r.url = url(server, "/h");
    r.headerLines = {"Accept: */*", "Content-Language: pt-br", "X-Vazio:", "x-correlationID: {ABC}"};
    HttpClient().send(r);
    const fakehttp::Request got = server.lastRequest();
    EXPECT_EQ(got.header("Accept"), "*/*");
    EXPECT_EQ(got.headerCount("Accept"), 1u);
    EXPECT_EQ(got.header("Content-Language"), "pt-br");
    EXPECT_TRUE(got.hasHeader("X-Vazio"));
    EXPECT_EQ(got.header("X-Vazio"), "");
    EXPECT_EQ(got.header("x-correlationid"), "{ABC}");
}

TEST(HttpClient, BasicAndBearerAuthentication) {
    FakeHttpServer server;
    HttpRequest r;
    r.url = url(server, "/auth");
    r.userName = "usuário";
    r.password = "se:nha";
    HttpClient().send(r);
    EXPECT_EQ(server.lastRequest().header("Authorization"),
              "Basic " + QByteArray("usuário:se:nha").toBase64().toStdString());

    HttpRequest b;
    b.url = url(server, "/auth");
    b.bearerToken = "tok-123";
    HttpClient().send(b);
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer tok-123");
}

TEST(HttpClient, RedirectKeepsCredentialsOnTheSameOriginOnly) {
    FakeHttpServer origin;
    FakeHttpServer elsewhere;
    origin.reply("GET", "/same", {302, "", "text/plain", {{"Location", "/final"}}});
    origin.reply("GET", "/final", {200, "here"});
    origin.reply("GET", "/away", {302, "", "text/plain", {{"Location", elsewhere.baseUrl() + "/stolen"}}});
    elsewhere.reply("GET", "/stolen", {200, "there"});

    HttpRequest r;
    r.url = url(origin, "/same");
    r.bearerToken = "tok-123";
    r.headerLines = {kCookie, "Authorization: Basic eDp5", "X-Other: kept"};
    const net::HttpResponse same = HttpClient().send(r);
    EXPECT_EQ(same.body, "here");
    EXPECT_EQ(same.redirectCount, 1);
    EXPECT_EQ(origin.lastRequest().path, "/final");
    EXPECT_EQ(origin.lastRequest().headerCount("Authorization"), 2u);

    r.url = url(origin, "/away");
    const net::HttpResponse away = HttpClient().send(r);
    EXPECT_EQ(away.body, "there");
    const fakehttp::Request leaked = elsewhere.lastRequest();
    EXPECT_FALSE(leaked.hasHeader("Authorization"));
    EXPECT_FALSE(leaked.hasHeader("Cookie"));
    EXPECT_EQ(leaked.header("X-Other"), "kept");

    r.followRedirects = false;
    EXPECT_EQ(HttpClient().send(r).statusCode, 302);
}

TEST(HttpClient, SeeOtherAfterPostContinuesAsGetWithoutBody) {
    FakeHttpServer server;
    server.reply("POST", "/envia", {303, "", "text/plain", {{"Location", "/resultado"}}});
    server.reply("GET", "/resultado", {200, "feito"});
    const net::HttpResponse response =
        HttpClient().post(url(server, "/envia"), "a=1", "application/x-www-form-urlencoded");
    EXPECT_EQ(response.body, "feito");
    const fakehttp::Request got = server.lastRequest();
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.body, "");
    EXPECT_FALSE(got.hasHeader("Content-Type"));
}

TEST(HttpClient, RedirectLoopFails) {
    FakeHttpServer server;
    server.reply("GET", "/loop", {302, "", "text/plain", {{"Location", "/loop"}}});
    HttpRequest r;
    r.url = url(server, "/loop");
    r.maxRedirects = 3;
    EXPECT_THROW(HttpClient().send(r), EHttpTransportError);
    EXPECT_EQ(server.requests().size(), 4u);
}

TEST(HttpClient, TimeoutNamesTheHostAndNothingElse) {
    FakeHttpServer server;
    Reply slow{200, "late"};
    slow.delay = std::chrono::milliseconds(3000);
    server.reply("GET", "/lento", slow);
    HttpRequest r;
    r.url = url(server, "/lento?senha=s3cr3t");
    r.headerLines = {kCookie};
    r.timeoutMs = 200;
    try {
        HttpClient().send(r);
        FAIL() << "no time-out";
    } catch (const EHttpTransportError& e) {
        EXPECT_EQ(e.reason, EHttpTransportError::Timeout);
        EXPECT_EQ(e.Message, QStringLiteral("Tempo esgotado na comunicação com 127.0.0.1:%1").arg(server.port()));
    }
}

// A reply body larger than the request's limit is refused while it arrives: announced by its
// length, before any of it is read; sent without a length (until the connection closes), once
// the limit is passed, the rest never read.
TEST(HttpClient, ReplyBodiesOverTheLimitAreCutOffWhileTheyArrive) {
    FakeHttpServer server;
    server.reply("GET", "/grande", {200, std::string(300 * 1024, 'x')});
    HttpRequest r;
    EXPECT_EQ(r.maxReplyBytes, 32 * 1024 * 1024) << "every request has a reply limit by default";
    r.url = url(server, "/grande");
    EXPECT_EQ(HttpClient().send(r).body.size(), 300 * 1024) << "the default limit is far above";
    r.maxReplyBytes = 100 * 1024;
    try {
        HttpClient().send(r);
        FAIL() << "a reply over the limit was accepted";
    } catch (const EHttpTransportError& e) {
        EXPECT_EQ(e.reason, EHttpTransportError::ReplyTooLarge);
        EXPECT_TRUE(e.Message.contains(QStringLiteral("102400"))) << e.Message.toStdString();
    }

    // A server that streams without end: the client stops reading and the server's writes fail.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::atomic<long long> sent{0};
    std::thread streamer([&] {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0)
            return;
        char request[4096];
        (void)::recv(c, request, sizeof request, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
        (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string chunk(64 * 1024, 'y');
        while (sent < 512LL * 1024 * 1024) {
            const ssize_t n = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        ::close(c);
    });
    r.url = QStringLiteral("http://127.0.0.1:%1/sem-fim").arg(ntohs(address.sin_port));
    r.maxReplyBytes = 1024 * 1024;
    try {
        HttpClient().send(r);
        ADD_FAILURE() << "an endless reply was accepted";
    } catch (const EHttpTransportError& e) {
        EXPECT_EQ(e.reason, EHttpTransportError::ReplyTooLarge);
    }
    streamer.join();
    ::close(listener);
    EXPECT_LT(sent.load(), 64LL * 1024 * 1024) << "the client read on past its limit";
}

// A request given no time-out still has one: a reply that sends nothing is given up.
TEST(HttpClient, ARequestWithoutItsOwnTimeOutGivesUpAStalledReply) {
    FakeHttpServer server;
    Reply slow{200, "late"};
    slow.delay = std::chrono::milliseconds(3000);
    server.reply("GET", "/parado", slow);
    HttpRequest r;
    EXPECT_EQ(r.stallTimeoutMs, 60000) << "a stalled reply is given up after a minute by default";
    r.url = url(server, "/parado");
    EXPECT_EQ(r.timeoutMs, 0);
    r.stallTimeoutMs = 1000;
    // The reply comes after 3 s: given up at 1 s, it never arrives.
    try {
        HttpClient().send(r);
        FAIL() << "a stalled reply was waited for";
    } catch (const EHttpTransportError& e) {
        EXPECT_EQ(e.reason, EHttpTransportError::Timeout);
    }
}

TEST(HttpClient, RefusedConnectionSaysSoWithoutCredentials) {
    const int port = FakeHttpServer::unusedPort();
    HttpRequest r;
    r.url = QStringLiteral("http://127.0.0.1:%1/ManagerAPIWeb/nfe/status?senha=s3cr3t").arg(port);
    r.userName = "usuario";
    r.password = "s3cr3t";
    try {
        HttpClient().send(r);
        FAIL() << "connected to an unused port";
    } catch (const EHttpTransportError& e) {
        EXPECT_EQ(e.reason, EHttpTransportError::ConnectionRefused);
        EXPECT_EQ(e.Message, QStringLiteral("Conexão recusada por 127.0.0.1:%1").arg(port));
    }
}

class HttpClientTls : public ::testing::Test {
protected:
    fakehttp::TestCertificates certs;

    HttpRequest request(const FakeHttpServer& server) const {
        HttpRequest r;
        r.url = url(server, "/pix/loc");
        r.tls.caBundleFile = QString::fromStdString(certs.caFile);
        return r;
    }
    // The same client certificate from its PKCS#12 file, or from its PEM certificate and key.
    HttpRequest p12Request(const FakeHttpServer& server) const { return withP12(request(server)); }
    HttpRequest withP12(HttpRequest r) const {
        r.tls.clientCertificateFile = QString::fromStdString(certs.clientP12File);
        r.tls.clientKeyPassword = QString::fromStdString(certs.clientP12Password);
        return r;
    }
    HttpRequest pemRequest(const FakeHttpServer& server) const {
        HttpRequest r = request(server);
        r.tls.clientCertificateFile = QString::fromStdString(certs.clientCertFile);
        r.tls.clientKeyFile = QString::fromStdString(certs.clientKeyFile);
        return r;
    }
};

TEST_F(HttpClientTls, ClientCertificateFromPkcs12OrPem) {
    FakeHttpServer server(certs, true);
    const HttpRequest p12 = p12Request(server), pem = pemRequest(server);

    for (const HttpRequest& r : {p12, pem}) {
        EXPECT_EQ(HttpClient().send(r).statusCode, 404) << r.tls.clientCertificateFile.toStdString();
        EXPECT_NE(server.lastRequest().clientCertificateSubject.find("CN=" + certs.clientCommonName),
                  std::string::npos);
    }
}

TEST_F(HttpClientTls, ClientCertificateStaysWithTheOriginalOrigin) {
    FakeHttpServer origin(certs);
    FakeHttpServer elsewhere(certs);
    origin.reply("GET", "/pix/loc", {307, "", "text/plain", {{"Location", elsewhere.baseUrl() + "/pix/loc"}}});
    elsewhere.reply("GET", "/pix/loc", {200, "outro"});
    HttpRequest r = request(origin);
    r.tls.clientCertificateFile = QString::fromStdString(certs.clientCertFile);
    r.tls.clientKeyFile = QString::fromStdString(certs.clientKeyFile);
    EXPECT_EQ(HttpClient().send(r).body, "outro");
    EXPECT_FALSE(origin.lastRequest().clientCertificateSubject.empty());
    EXPECT_TRUE(elsewhere.lastRequest().clientCertificateSubject.empty());
}

TEST_F(HttpClientTls, FailuresAreReportedAsTls) {
    FakeHttpServer server(certs, true);
    HttpRequest noClientCert = request(server);
    HttpRequest untrusted = request(server);
    untrusted.tls.caBundleFile.clear();
    untrusted.tls.clientCertificateFile = QString::fromStdString(certs.clientP12File);
    untrusted.tls.clientKeyPassword = QString::fromStdString(certs.clientP12Password);
    HttpRequest wrongPassword = request(server);
    wrongPassword.tls.clientCertificateFile = QString::fromStdString(certs.clientP12File);
    wrongPassword.tls.clientKeyPassword = "errada";

    for (const HttpRequest& r : {noClientCert, untrusted, wrongPassword}) {
        try {
            HttpClient().send(r);
            ADD_FAILURE() << "TLS accepted";
        } catch (const EHttpTransportError& e) {
            EXPECT_EQ(e.reason, EHttpTransportError::Tls) << e.Message.toStdString();
            EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Falha na conexão segura com 127.0.0.1:")));
            EXPECT_FALSE(e.Message.contains(QLatin1String("errada")));
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

// A server that keeps its connections open between requests, as the authority's do (the fake
// server closes each), asking for a client certificate of the test CA.
class KeepAliveServer {
public:
    explicit KeepAliveServer(const fakehttp::TestCertificates& certs)
        : server_(certs.serverCertFile.c_str(), certs.serverKeyFile.c_str(), certs.caFile.c_str()) {
        server_.Get("/pix/loc", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = hostsim::listenInBackground(server_);
    }
    ~KeepAliveServer() { stop(); }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/pix/loc").arg(port_); }
    void stop() {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

private:
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
};

// A session keeps its mutual-TLS connection between requests to the same server; each plain
// request opens one, and a session whose server went away fails as any request does.
TEST_F(HttpClientTls, ASessionReusesItsConnectionToTheSameServer) {
    KeepAliveServer server(certs);
    HttpRequest r = withP12({});
    r.url = server.url();
    r.tls.caBundleFile = QString::fromStdString(certs.caFile);

    net::HttpSession session;
    struct Step {
        const char* what;
        std::function<net::HttpResponse()> send;
        int newConnections;
    };
    const Step steps[] = {
        {"session, first", [&] { return session.send(r); }, 1},
        {"session, again", [&] { return session.send(r); }, 0},
        {"session, third", [&] { return session.send(r); }, 0},
        {"plain client", [&] { return HttpClient().send(r); }, 1},
        {"plain client again", [&] { return HttpClient().send(r); }, 1},
    };
    for (const Step& s : steps) {
        const net::HttpResponse answer = s.send();
        EXPECT_EQ(answer.statusCode, 404) << s.what;
        EXPECT_EQ(answer.newConnections, s.newConnections) << s.what;
    }
    server.stop();
    EXPECT_THROW(session.send(r), EHttpTransportError);
}
