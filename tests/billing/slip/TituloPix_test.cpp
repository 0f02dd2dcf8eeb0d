// The title's PIX road: a location at the bank's PSP, the QR code rebuilt from what the slip
// stored, and the QR printed on the slip.

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../pix/PixFixture.h"
#include "SlipFixture.h"
#include "billing/slip/cbCobranca.h"

namespace {

// Copies the simulator's account into the title and turns generation on. A test that wants another
// setting changes it after this call, since these assignments overwrite what was there.
void configurar(TcbTitulo& t) {
    const TConfiguracaoPix c = pixtest::Psp::configuracao();
    TEmissaoQrCode& q = t.EmissaoQrCode;
    q.Gerar = 1;
    q.ChavePIX = c.ChavePIX;
    q.RecebedorNome = c.RecebedorNome;
    q.RecebedorCEP = c.RecebedorCEP;
    q.RecebedorCidade = c.RecebedorCidade;
    q.RecebedorUF = c.RecebedorUF;
    q.Ambiente = 1;
    q.TimeOut = 5000;
    q.CodigoBanco = 341;
    q.ClientID = c.ClientID;
    q.ClientSecret = c.ClientSecret;
    q.ArqCertificado = c.ArqCertificado;
    q.ArqChavePrivada = c.ArqChavePrivada;
}

TEST(SlipTituloPix, WithoutGerarNothingIsAsked) {
    pixtest::Psp psp;
    auto t = sliptest::titulo(QStringLiteral("341"));
    configurar(*t);
    t->EmissaoQrCode.Gerar = 0;
    // A code left from an earlier run is planted so that an empty answer proves it is not handed
    // back when generation is off.
    t->QRCodePix.QrCode = QStringLiteral("velho");
    EXPECT_TRUE(t->GerarLocationPix().QrCode.isEmpty());
    EXPECT_TRUE(psp.sim->requests().empty());
}

TEST(SlipTituloPix, LocationIsCreatedOnceThenRebuiltAndPrinted) {
    pixtest::Psp psp;
    auto t = sliptest::titulo(QStringLiteral("341"));
    configurar(*t);
    // A txid from an earlier charge is planted too; the call has to clear it.
    t->EmissaoQrCode.TXID = QStringLiteral("anterior");
    const TQrCodePIX primeiro = t->GerarLocationPix();
    ASSERT_FALSE(primeiro.QrCode.isEmpty());
    EXPECT_TRUE(t->ProblemaPix.vazio());
    EXPECT_TRUE(t->EmissaoQrCode.TXID.isEmpty());
    EXPECT_TRUE(primeiro.IdTX.isEmpty());  // a location without a charge has no txid
    EXPECT_EQ(psp.sim->requests().size(), 2u);

    // What the slip road stores with the title brings the same QR code back without a request.
    psp.sim->clearRequests();
    auto guardado = sliptest::titulo(QStringLiteral("341"));
    configurar(*guardado);
    // Only the location's id and address pass to the second title. With both present the payload
    // is rebuilt locally, equal to the first.
    guardado->EmissaoQrCode.idLocation = primeiro.idLocation;
    guardado->EmissaoQrCode.Location = primeiro.Location;
    EXPECT_EQ(guardado->GerarLocationPix().QrCode, primeiro.QrCode);
    EXPECT_TRUE(psp.sim->requests().empty());

    // The slip prints it: the QR decodes to the payload.
    QStringList linhas;
    const QString pdf = guardado->GerarPDF(QStringLiteral("X"), QStringLiteral("A"), linhas);
    QTemporaryDir pasta;
    // The name has no extension because pdftoppm adds .png itself; with -singlefile it adds no
    // page number either, so the reader below can count on the name.
    const QString png = pasta.filePath(QStringLiteral("pix-slip"));
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), pdf, png});
    QProcess zbar;
    // The slip also carries its interleaved 2 of 5 bar code. All symbologies are switched off and
    // QR alone back on, so that the output starts with the payload.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                           QStringLiteral("-Sqrcode.enable"), png + QStringLiteral(".png")});
    ASSERT_TRUE(zbar.waitForFinished(60000));
    // The reader ends its output with a line break, hence the comparison by beginning.
    EXPECT_TRUE(QString::fromUtf8(zbar.readAllStandardOutput()).startsWith(primeiro.QrCode));
}

TEST(SlipTituloPix, RefusedLocationLeavesTheProblemForTheRoad) {
    pixtest::Psp psp;
    hostsim::PixPspSimulator::Reply recusa;
    recusa.status = 503;
    recusa.body = R"({"title":"Serviço Indisponível","status":503,"detail":"Manutenção programada"})";
    // Only the location request is scripted to fail, and it must be scripted before the title
    // asks.
    psp.sim->script("POST", "/pix_recebimentos/v2/loc", recusa);
    auto t = sliptest::titulo(QStringLiteral("341"));
    configurar(*t);
    // The refusal does not throw: the caller gets an empty code and reads the reason from
    // ProblemaPix, whose detail comes from the reply's JSON body.
    EXPECT_TRUE(t->GerarLocationPix().QrCode.isEmpty());
    EXPECT_EQ(t->ProblemaPix.status, 503);
    EXPECT_EQ(t->ProblemaPix.detail, QStringLiteral("Manutenção programada"));
}

}  // namespace
