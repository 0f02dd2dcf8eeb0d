/*
 * Runs the Pix client against a simulated payment provider on the loopback address and checks both
 * ends of each exchange: the value handed back to the caller and the requests the provider
 * recorded. Every test builds its own Psp before it makes a call, then reads psp.sim for what
 * arrived or scripts an answer for a given method and path. Tests on single operations use the
 * free functions, which take a configuration and a TCobranca. Tests that follow a token, a trace
 * or a certificate over several calls hold a TPixCDLoc and a TPixCDPSPItau themselves, joined by
 * ConfigurarPixLocation before first use.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "billing/pix/PixBridge.h"
#include "PixFixture.h"
#include "rest/LoopbackRestPeer.h"

namespace {

using pixtest::Psp;

// Must keep ending in "loc": the immediate charge test cuts the last three characters to build the
// sibling "cob/" path from it.
const std::string kLoc = "/pix_recebimentos/v2/loc";

TEST(PixPsp, LocationInProductionOverMutualTls) {
    Psp psp;
    TProblemaPix problema;
    const TDadosQrCode r = CriarPixLocation(Psp::configuracao(), TCobranca(), &problema);

    const auto reqs = psp.sim->requests();
    // One token request, then one location request. This is an ASSERT because the lines below
    // index both entries.
    ASSERT_EQ(reqs.size(), 2u);
    const auto& token = reqs[0];
    EXPECT_EQ(token.path, "/as/token.oauth2");
    // The credentials travel in the form body, in this exact order, which is why the Authorization
    // header must be absent from the same request.
    EXPECT_EQ(token.body, "grant_type=client_credentials&client_id=kevra-pix-cliente&client_secret=segredo-de-teste");
    EXPECT_EQ(token.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(token.hasHeader("Authorization"));
    // The subject is what the server saw of the client's certificate, so finding the company name
    // shows that the certificate was presented on the token call too, not just on the API call.
    EXPECT_NE(token.clientCertificateSubject.find("TRANSPORTES KEVRA LTDA"), std::string::npos);
    // Braces around 36 characters of lower-case hex digits and hyphens; upper-case digits or a
    // bare identifier would not match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9a-f-]{36}\\}$"))
                    .match(QString::fromStdString(token.header("x-correlationID")))
                    .hasMatch());
    const auto& loc = reqs[1];
    EXPECT_EQ(loc.method, "POST");
    EXPECT_EQ(loc.path, kLoc);
    // Compared as raw text, so the spaces around the colon count; a JSON writer that drops them
    // breaks this line although the JSON means the same.
    EXPECT_EQ(loc.body, R"({"tipoCob" : "cob"})");
    EXPECT_EQ(loc.header("Content-Type"), "application/json");
    // Gives the index of the first header with exactly this name, or the header count when there
    // is none. A missing Authorization therefore fails both comparisons below, since no index is
    // greater than the count.
    const auto posicao = [&](const std::string& nome) {
        for (size_t i = 0; i < loc.headers.size(); ++i)
            if (loc.headers[i].first == nome)
                return i;
        return loc.headers.size();
    };
    EXPECT_LT(posicao("Authorization"), posicao("Accept-Encoding"));
    EXPECT_LT(posicao("Authorization"), posicao("x-correlationID"));
    EXPECT_EQ(loc.header("Authorization").substr(0, 7), "Bearer ");
    EXPECT_FALSE(loc.hasHeader("x-sandbox-token"));
    EXPECT_FALSE(loc.clientCertificateSubject.empty());

    EXPECT_TRUE(problema.vazio());
    // The id is held as text, and toLongLong gives 0 for text that is not a number, so this checks
    // for a positive number in one step.
    EXPECT_GT(r.idLocation.toLongLong(), 0);
    EXPECT_TRUE(r.Location.startsWith(QStringLiteral("127.0.0.1:")));
    EXPECT_TRUE(r.IdTX.isEmpty());
    // campos splits a payload into a map from field id to value. Field 26 is itself a list of
    // fields, so its value is split a second time to reach 25, the location URL.
    auto f = pixtest::campos(r.QrCode);
    EXPECT_EQ(pixtest::campos(f["26"])["25"], r.Location);
    EXPECT_EQ(f["59"], "Transportes Kevra Ltda");
    EXPECT_EQ(f["60"], "Sao Paulo");
    EXPECT_EQ(f["61"], "01310100");
    EXPECT_EQ(f["58"], "BR");
    EXPECT_EQ(f["53"], "986");
    // Field 54 carries the amount. The charge passed in sets none, so the field has to be left out
    // rather than written as zero.
    EXPECT_EQ(f.count("54"), 0u);
    // The last four characters are a CRC over everything before them, including the checksum
    // field's own id and length. It is padded with zeros and upper-cased: 0x0a3f is written
    // "0A3F", and without the padding a small value would shorten the payload.
    EXPECT_EQ(r.QrCode.right(4),
              QStringLiteral("%1").arg(pix::crc16(r.QrCode.chopped(4).toUtf8()), 4, 16, QLatin1Char('0')).toUpper());

    // Generated again from what the slip stored: the same payload, and no request at all.
    psp.sim->clearRequests();
    TCobranca guardada;
    guardada.QR_IDLOCATION = r.idLocation;
    guardada.QR_LOCATION = r.Location;
    const TDadosQrCode de_novo = MontarQRCodeLocation(Psp::configuracao(), guardada);
    EXPECT_EQ(de_novo.QrCode, r.QrCode);
    EXPECT_EQ(de_novo.idLocation, r.idLocation);
    EXPECT_TRUE(psp.sim->requests().empty());

    // A stored id without its URL gives nothing and asks nothing.
    guardada.QR_LOCATION.clear();
    EXPECT_TRUE(MontarQRCodeLocation(Psp::configuracao(), guardada).QrCode.isEmpty());
}

TEST(PixPsp, LocationRefusalsLeaveAnEmptyResultAndKeepTheProblem) {
    Psp psp;
    // 200 is not the 201 a new location answers with.
    psp.sim->script("POST", kLoc, pixtest::resposta(200, R"({"id":7,"location":"x.example/7"})"));
    TProblemaPix problema;
    EXPECT_TRUE(CriarPixLocation(Psp::configuracao(), TCobranca(), &problema).QrCode.isEmpty());
    // When the reply is not a problem document, the problem is filled from the HTTP answer itself:
    // its status, the reason phrase as title and the raw body as detail.
    EXPECT_EQ(problema.status, 200);
    EXPECT_EQ(problema.title, "OK");
    EXPECT_EQ(problema.detail, R"({"id":7,"location":"x.example/7"})");

    auto invalida =
        pixtest::resposta(400, R"({"type":"https://pix.bcb.gov.br/api/v2/error/PayloadLocationOperacaoInvalida",)"
                               R"("title":"Location inválida","status":400,"detail":"tipoCob inválido"})");
    // With this content type the title and detail come from the JSON fields, not from the reason
    // phrase and the raw body as in the first half.
    invalida.contentType = "application/problem+json";
    psp.sim->script("POST", kLoc, invalida);
    // Emptied so that values left by the first refusal cannot satisfy the checks on the second.
    problema = {};
    const TDadosQrCode r = CriarPixLocation(Psp::configuracao(), TCobranca(), &problema);
    EXPECT_TRUE(r.idLocation.isEmpty());
    EXPECT_EQ(problema.status, 400);
    EXPECT_EQ(problema.title, QStringLiteral("Location inválida"));
    EXPECT_EQ(problema.detail, QStringLiteral("tipoCob inválido"));
}

TEST(PixPsp, OtherBanksSendNothing) {
    Psp psp;
    TConfiguracaoPix c = Psp::configuracao();
    // With this bank code creating a location returns an empty result before even a token is
    // requested. Building the code from a stored location still works, because that needs local
    // data alone.
    c.CodigoBanco = 237;
    EXPECT_TRUE(CriarPixLocation(c, TCobranca()).QrCode.isEmpty());
    TCobranca guardada;
    guardada.QR_IDLOCATION = QStringLiteral("12");
    guardada.QR_LOCATION = QStringLiteral("x.example/12");
    EXPECT_FALSE(MontarQRCodeLocation(c, guardada).QrCode.isEmpty());
    EXPECT_TRUE(psp.sim->requests().empty());
}

TEST(PixPsp, TokenRefusedOrWithoutTokenRaises) {
    Psp psp;
    TConfiguracaoPix c = Psp::configuracao();
    c.ClientSecret = QStringLiteral("outro");
    try {
        CriarPixLocation(c, TCobranca());
        // Reached when no exception was thrown; without it a silent return would let the test
        // pass.
        FAIL();
    } catch (const EACBrPixHttpException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Erro HTTP: 401, Metodo: POST, URL: %1/as/token.oauth2")
                                 .arg(QString::fromStdString(psp.sim->baseUrl())));
    }
    // A 200 is not enough: an empty access_token raises the same exception type as a refused
    // login.
    psp.sim->script("POST", "/as/token.oauth2", pixtest::resposta(200, R"({"access_token":"","expires_in":300})"));
    EXPECT_THROW(CriarPixLocation(Psp::configuracao(), TCobranca()), EACBrPixHttpException);
}

TEST(PixPsp, SandboxSendsTheSandboxTokenAndNoClientCertificate) {
    Psp psp;
    const TDadosQrCode r = CriarPixLocation(Psp::configuracao(0), TCobranca());
    EXPECT_FALSE(r.QrCode.isEmpty());
    const auto reqs = psp.sim->requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/api/jwt");
    EXPECT_EQ(reqs[1].path, "/sandboxapi/pix_recebimentos_ext_v2/v2/loc");
    // The sandbox header repeats the bare token that Authorization carries after "Bearer ", so the
    // two must be filled from the same value.
    EXPECT_EQ("Bearer " + reqs[1].header("x-sandbox-token"), reqs[1].header("Authorization"));
    for (const auto& q : reqs)
        EXPECT_TRUE(q.clientCertificateSubject.empty());
    psp.sim->clearRequests();
    // Environment 2 also asks for a token first, so the location request is entry 1; at() throws
    // if fewer than two requests were made.
    CriarPixLocation(Psp::configuracao(2), TCobranca());
    EXPECT_FALSE(psp.sim->requests().at(1).hasHeader("x-sandbox-token"));
}

TEST(PixPsp, RedirectToAnotherOriginCarriesNoCredentials) {
    Psp psp;
    // A second server listens on its own port, which is enough to make it another origin although
    // the host is the same machine.
    hostsim::LoopbackRestPeer outro([](const hostsim::RestRequest&) {
        return hostsim::RestReply(201, R"({"id":55,"location":"outro.example/qr/55","tipoCob":"cob"})");
    });
    psp.sim->script("POST", kLoc, {307, "", "text/plain", {{"Location", outro.baseUrl() + "/loc"}}});
    const TDadosQrCode r = CriarPixLocation(Psp::configuracao(), TCobranca());
    // Id 55 exists just in the second server's answer, so it shows that the redirect was followed
    // and its reply used.
    EXPECT_EQ(r.idLocation, "55");
    ASSERT_EQ(outro.requests().size(), 1u);
    const auto q = outro.requests()[0];
    EXPECT_EQ(q.method, "POST");  // 307 keeps the method and the body
    EXPECT_EQ(q.body, R"({"tipoCob" : "cob"})");
    // Both token headers are dropped on the way to another origin, while the correlation id, which
    // grants no access, stays.
    EXPECT_FALSE(q.hasHeader("Authorization"));
    EXPECT_FALSE(q.hasHeader("x-sandbox-token"));
    EXPECT_TRUE(q.hasHeader("x-correlationID"));
}

TEST(PixPsp, RedirectsOnTheSameServerAndCompressedReplies) {
    Psp psp;
    const TDadosQrCode criada = CriarPixLocation(Psp::configuracao(), TCobranca());
    const std::string path = kLoc + "/" + criada.idLocation.toStdString();
    // A 301 to a POST goes on as GET; a relative Location replaces the last segment.
    psp.sim->script("GET", kLoc + "/velho", {301, "", "text/plain", {{"Location", criada.idLocation.toStdString()}}});
    // The scripted location text differs from the one creation returned, so reading it back below
    // shows that the result came from this reply.
    psp.sim->script(
        "GET", path,
        {200,
         R"({"id":)" + criada.idLocation.toStdString() + R"(,"location":"z.example/comprimida","txid":"abc"})",
         "application/json",
         {},
         std::chrono::milliseconds(0),
         true});
    TCobranca c;
    // The stored id becomes the last path segment, so the query starts at ".../loc/velho". If the
    // created id is 12, the relative "12" turns that into ".../loc/12", not ".../loc/velho/12".
    c.QR_IDLOCATION = QStringLiteral("velho");
    const TDadosQrCode r = ConsultarPixLocation(Psp::configuracao(), c);
    EXPECT_EQ(r.Location, "z.example/comprimida");
    EXPECT_EQ(r.IdTX, "abc");
    const auto reqs = psp.sim->requests();
    EXPECT_EQ(reqs.back().path, path);
    // The redirect stayed on the same server, so the token is sent again, unlike the redirect to
    // another origin.
    EXPECT_EQ(reqs.back().header("Authorization").substr(0, 7), "Bearer ");
    EXPECT_EQ(reqs.back().header("Accept-Encoding"), "gzip, compress, deflate");
}

// Eleven redirects in a row are followed; a twelfth is not, and its 302 ends the query.
TEST(PixPsp, AtMostElevenRedirectsAreFollowed) {
    for (int saltos : {11, 12}) {
        Psp psp;
        const TDadosQrCode criada = CriarPixLocation(Psp::configuracao(), TCobranca());
        const std::string destino = criada.idLocation.toStdString();
        // Builds the chain r0, r1 and so on, whose last link points to the real location. With 11
        // links, r10 leads to it and the query makes 12 GETs. With 12 links, the twelfth GET lands
        // on r11, which answers with a redirect again.
        for (int i = 0; i < saltos; ++i)
            psp.sim->script(
                "GET", kLoc + "/r" + std::to_string(i),
                {302, "", "text/plain", {{"Location", i + 1 < saltos ? "r" + std::to_string(i + 1) : destino}}});
        psp.sim->clearRequests();
        TCobranca c;
        c.QR_IDLOCATION = QStringLiteral("r0");
        const TDadosQrCode r = ConsultarPixLocation(Psp::configuracao(), c);
        int consultas = 0;
        // Counts the GETs below the location path, which leaves the token's POST out of the total.
        for (const auto& q : psp.sim->requests())
            consultas += q.method == "GET" && q.path.rfind(kLoc + "/", 0) == 0;
        if (saltos == 11) {
            EXPECT_EQ(r.idLocation, criada.idLocation);
            EXPECT_EQ(consultas, 12);  // the first address and eleven redirects
        } else {
            EXPECT_TRUE(r.QrCode.isEmpty());
            EXPECT_EQ(consultas, 12) << "the twelfth redirect is not followed";
        }
    }
}

TEST(PixPsp, ExpiredTokenIsRenewedAnd401ForgetsIt) {
    Psp psp;
    TPixCDLoc comp;
    TPixCDPSPItau itau;
    ASSERT_TRUE(ConfigurarPixLocation(Psp::configuracao(), comp, itau));
    ASSERT_TRUE(itau.epLoc().CriarLocation());
    EXPECT_TRUE(itau.Autenticado);
    const QString primeiro = itau.Token;
    // The same secret again keeps the token; a lapsed validity asks for a new one.
    itau.SetClientSecret(QStringLiteral("segredo-de-teste"));
    EXPECT_TRUE(itau.Autenticado);
    // A validity one second in the past is enough: the next call fetches a new token by itself
    // before it sends the request.
    itau.ValidadeToken = QDateTime::currentDateTimeUtc().addSecs(-1);
    ASSERT_TRUE(itau.epLoc().CriarLocation());
    EXPECT_NE(itau.Token, primeiro);
    // Here the server drops the token while the client still takes it for valid. The call that
    // meets the 401 fails without a retry but clears Autenticado, so the call after it logs in
    // again and succeeds.
    psp.sim->expireTokens();
    EXPECT_FALSE(itau.epLoc().CriarLocation());
    EXPECT_EQ(itau.epLoc().Problema.status, 401);
    EXPECT_FALSE(itau.Autenticado);
    EXPECT_TRUE(itau.epLoc().CriarLocation());
    itau.SetClientSecret(QStringLiteral("outro"));
    EXPECT_FALSE(itau.Autenticado);
}

TEST(PixPsp, TraceMasksTokenAndSecret) {
    Psp psp;
    QTemporaryDir dir;
    TPixCDLoc comp;
    TPixCDPSPItau itau;
    ASSERT_TRUE(ConfigurarPixLocation(Psp::configuracao(), comp, itau));
    comp.ArqLOG = dir.filePath(QStringLiteral("pix.log"));
    comp.NivelLog = 4;
    ASSERT_TRUE(itau.epLoc().CriarLocation(QStringLiteral("rotulo")));
    // Read while comp and itau are still alive, so the trace has to be on disk by the end of the
    // call and not when the objects go.
    QFile f(comp.ArqLOG);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = QString::fromLocal8Bit(f.readAll());
    EXPECT_TRUE(log.contains(QStringLiteral("CriarLocation( rotulo )")));
    EXPECT_TRUE(log.contains(QStringLiteral("client_secret=********")));
    EXPECT_TRUE(log.contains(QStringLiteral("Authorization:Bearer ********")));
    // The two searches cover the whole trace, so a token or secret written anywhere outside the
    // masked places also fails the test.
    EXPECT_FALSE(log.contains(QStringLiteral("segredo-de-teste")));
    EXPECT_FALSE(log.contains(itau.Token));
    EXPECT_TRUE(log.contains(QStringLiteral("Http.Sock.SSL.CertificateFile: ") + pixtest::certificados().clientCert));
}

TEST(PixPsp, CertificateRequestIsSignedByTheLoopbackAuthority) {
    Psp psp;
    TPixCDLoc comp;
    TPixCDPSPItau itau;
    ASSERT_TRUE(ConfigurarPixLocation(Psp::configuracao(), comp, itau));
    comp.DadosAutomacao.NomeAplicacao = QStringLiteral("Kevra MDF-e");
    const QString csr = itau.GerarCertificadoCSR();
    QTemporaryDir dir;
    QFile(dir.filePath("req.pem")).open(QIODevice::WriteOnly);
    {
        QFile f(dir.filePath("req.pem"));
        f.open(QIODevice::WriteOnly);
        f.write(csr.toLatin1());
    }
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"req", "-in", dir.filePath("req.pem"), "-noout", "-verify", "-text"});
    ASSERT_TRUE(openssl.waitForFinished());
    // Both streams are joined because the verification message and the text dump need not arrive
    // on the same one.
    const QString text = QString::fromLatin1(openssl.readAllStandardOutput() + openssl.readAllStandardError());
    EXPECT_EQ(openssl.exitCode(), 0) << qPrintable(text);
    // Either key type will do, but the signature has to use SHA-512.
    EXPECT_TRUE(text.contains(QStringLiteral("sha512WithRSAEncryption")) ||
                text.contains(QStringLiteral("ecdsa-with-SHA512")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("CN = kevra-pix-cliente"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("OU = Kevra MDF-e")));
    EXPECT_TRUE(text.contains(QStringLiteral("C = BR")));

    const QString cert = itau.SolicitarCertificado(QStringLiteral("token-temporario"));
    const auto q = psp.sim->requests().back();
    EXPECT_EQ(q.path, "/seguranca/v1/certificado/solicitacao");
    // The first certificate is requested with the temporary token alone, even though this
    // configuration has a client certificate that other calls present.
    EXPECT_TRUE(q.clientCertificateSubject.empty());
    EXPECT_EQ(q.header("Content-Type"), "text/plain");
    {
        QFile f(dir.filePath("cert.pem"));
        f.open(QIODevice::WriteOnly);
        f.write(cert.toLatin1());
    }
    openssl.start(QStringLiteral("openssl"),
                  {"verify", "-CAfile", pixtest::certificados().caCert, dir.filePath("cert.pem")});
    ASSERT_TRUE(openssl.waitForFinished());
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardOutput().constData()
                                     << openssl.readAllStandardError().constData();

    // Renewal authenticates and presents the current certificate.
    EXPECT_FALSE(itau.RenovarCertificado().isEmpty());
    const auto r = psp.sim->requests().back();
    EXPECT_EQ(r.path, "/seguranca/v1/certificado/renovacao");
    EXPECT_FALSE(r.clientCertificateSubject.empty());
    EXPECT_EQ(r.header("Authorization").substr(0, 7), "Bearer ");

    EXPECT_THROW(itau.SolicitarCertificado(QStringLiteral("errado")), EACBrPixHttpException);
}

TEST(PixPsp, ImmediateChargeIsReusedWhileActive) {
    Psp psp;
    TCobranca c;
    c.ValorOriginal = 178.32;
    c.TempoExpiracao = 3600;
    c.CompradorNome = QStringLiteral("Cliente Exemplo");
    c.CompradorDocumento = QStringLiteral("529.982.247-25");
    const TDadosQrCode nova = CriarCobrancaImediataPix(Psp::configuracao(), c);
    ASSERT_FALSE(nova.QrCode.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(nova.IdTX).hasMatch());
    const auto put = psp.sim->requests().back();
    EXPECT_EQ(put.method, "PUT");
    // The client chooses the transaction id and puts it in the URL, hence PUT. Cutting "loc" from
    // kLoc leaves "/pix_recebimentos/v2/", to which "cob/" and the id are added.
    EXPECT_EQ(put.path, kLoc.substr(0, kLoc.size() - 3) + "cob/" + nova.IdTX.toStdString());
    const auto body = nlohmann::json::parse(put.body);
    // Dots and hyphen are stripped from the document, and 11 digits make it a "cpf".
    EXPECT_EQ(body["devedor"]["cpf"], "52998224725");
    EXPECT_EQ(body["valor"]["original"], "178.32");
    EXPECT_EQ(body["chave"], "123e4567-e12b-12d1-a456-426655440000");

    c.QR_TXID = nova.IdTX;
    c.QR_IDLOCATION = nova.idLocation;
    c.QR_LOCATION = nova.Location;
    const TDadosQrCode mesma = CriarCobrancaImediataPix(Psp::configuracao(), c);
    EXPECT_EQ(mesma.IdTX, nova.IdTX);
    // A dynamic code names its transaction through the location: 62-05 carries "***".
    EXPECT_EQ(pixtest::campos(pixtest::campos(mesma.QrCode)["62"])["05"], "***");
    // The reuse shows here: the last request is the query for the stored charge, with no PUT after
    // it.
    EXPECT_EQ(psp.sim->requests().back().method, "GET");

    ASSERT_TRUE(psp.sim->pay(nova.IdTX.toStdString(), "E12345678202612161200abcdefghijk"));
    TDadosPagamento pagamento;
    TACBrPIXCobCompleta completa;
    ASSERT_TRUE(ConsultarCobrancaImediataPix(Psp::configuracao(), c, pagamento, completa));
    EXPECT_EQ(pagamento.Status, TACBrPIXStatusCobranca::stcCONCLUIDA);
    EXPECT_EQ(pagamento.endToEndId, "E12345678202612161200abcdefghijk");
    EXPECT_DOUBLE_EQ(pagamento.Valor, 178.32);
    EXPECT_EQ(completa.txId, nova.IdTX);

    // The same stored data now gives a different transaction id, because a paid charge is no
    // longer active and cannot be handed out again.
    const TDadosQrCode outra = CriarCobrancaImediataPix(Psp::configuracao(), c);
    EXPECT_NE(outra.IdTX, nova.IdTX);
    EXPECT_FALSE(outra.QrCode.isEmpty());
}

TEST(PixPsp, PayerRulesOfCharges) {
    Psp psp;
    TCobranca c;
    c.ValorOriginal = 10;
    c.CompradorNome = QStringLiteral("Empresa Pagadora");
    // A payer name without a document is refused, while a document without a name, further down,
    // just leaves "devedor" out.
    EXPECT_THROW(CriarCobrancaImediataPix(Psp::configuracao(), c), EACBrPixException);
    c.CompradorDocumento = QStringLiteral("11.222.333/0001-81");
    CriarCobrancaImediataPix(Psp::configuracao(), c);
    EXPECT_EQ(nlohmann::json::parse(psp.sim->requests().back().body)["devedor"]["cnpj"], "11222333000181");
    c.CompradorNome.clear();
    CriarCobrancaImediataPix(Psp::configuracao(), c);
    EXPECT_FALSE(nlohmann::json::parse(psp.sim->requests().back().body).contains("devedor"));
}

TEST(PixPsp, DueDateChargeWithFixedDiscountAndItsRemoval) {
    Psp psp;
    TCobranca c;
    c.ValorOriginal = 250;
    c.Vencimento = QDate(2026, 12, 30);
    c.DiasPagarAposVenc = 30;
    c.DescontoModaliade = 1;
    c.DescontoValorPerc = 5;
    c.CompradorNome = QStringLiteral("Cliente");
    c.CompradorDocumento = QStringLiteral("52998224725");
    const TDadosQrCode r = CriarCobrancaVencimentoPix(Psp::configuracao(), c);
    ASSERT_FALSE(r.QrCode.isEmpty());
    const auto body = nlohmann::json::parse(psp.sim->requests().back().body);
    EXPECT_EQ(body["calendario"]["dataDeVencimento"], "2026-12-30");
    // No separate discount date is set, so the discount runs to the due date itself; the 5 is sent
    // as text with two decimals.
    EXPECT_EQ(body["valor"]["desconto"]["descontoDataFixa"][0]["data"], "2026-12-30");
    EXPECT_EQ(body["valor"]["desconto"]["descontoDataFixa"][0]["valorPerc"], "5.00");
    c.QR_TXID = r.IdTX;
    // Removal works from the stored transaction id and changes the status with a PATCH; the charge
    // is not deleted.
    EXPECT_TRUE(RemoverCobrancaPix(Psp::configuracao(), c));
    const auto patch = psp.sim->requests().back();
    EXPECT_EQ(patch.method, "PATCH");
    EXPECT_EQ(nlohmann::json::parse(patch.body)["status"], "REMOVIDA_PELO_USUARIO_RECEBEDOR");
}

}  // namespace
