/*
 * Checks the certificate banner of the native centre: which text it shows for a given number of
 * days to the expiry, and what happens when the certificate file cannot be found. Each case builds
 * a centre, gives its CT-e component a certificate path, calls the check and reads the label or
 * the message. The centre is then freed through a guarded pointer.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>

#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "ScreenScript.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/fiscal/TspdCTe.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"

namespace {

// A native centre whose CT-e component holds a certificate that expires in the given days; the
// company's parameters are not open, so the warning starts at its default of 50 days.
struct CasoVencimento {
    const char* tipo;
    int dias;
    const char* aviso;
};
// The limit is exclusive: 49 days warn and 50 leave the label empty. The nfse case gets the same
// certificate on the CT-e component, yet reports no validity date.
const CasoVencimento kVencimentos[] = {
    {"cte", 49, "Faltam 49 Dia(s) para vencer o Certificado Digital!"},
    {"cte", 50, ""},
    {"cte", 0, "O Certificado Digital Vence Hoje!"},
    {"nfse", 10, "Data de Validade do Certificado não encontrada!"},
};

}  // namespace

TEST(CertificadoCentroCTe, TheBannerWarnsFromFiftyDaysBeforeTheExpiryByDefault) {
    hostsim::HostDb db;
    for (const CasoVencimento& c : kVencimentos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + std::to_string(c.dias));
        QTemporaryDir dir;
        hostsim::LoopbackCertificates::Options opcoes;
        opcoes.rsaKeys = false;
        // The extra minute absorbs the time the case takes to run; without it 49 whole days could
        // already be 48 when the check reads the date.
        opcoes.clientNotAfter = QDateTime::currentDateTime().addDays(c.dias).addSecs(60);
        const auto certs = hostsim::LoopbackCertificates::create(dir.path(), QStringLiteral("s3nha"), opcoes);
        auto* form = TForm::Create<TF_eDoc_Nativo>(Application);
        QPointer<TF_eDoc_Nativo> guarda = form;
        form->spdCTe->CaminhoCertificado = certs.clientPkcs12;
        form->spdCTe->SenhaCertificado = QStringLiteral("s3nha");
        form->VerificaVencimentoCertificado(QString::fromLatin1(c.tipo));
        EXPECT_EQ(form->avisosServico->lblInfoCertificado->Caption(), QString::fromUtf8(c.aviso));
        QCoreApplication::processEvents();
        // The pointer turns null if the pending events have already deleted the form, which
        // prevents a second free.
        if (guarda)
            guarda->Free();
    }
}

TEST(CertificadoCentroCTe, AnUnreadableCertificateIsShownAndTheCentreGoesOn) {
    hostsim::HostDb db;
    auto* form = TForm::Create<TF_eDoc_Nativo>(Application);
    QPointer<TF_eDoc_Nativo> guarda = form;
    form->spdCTe->CaminhoCertificado = QStringLiteral("/nao/existe.pfx");
    screen::ScreenScript script;
    // Accepts a message of whatever text; the wording is checked below by its beginning only.
    script.expectChoice(vcl::DialogKind::Message, mrOk);
    form->VerificaVencimentoCertificado(QStringLiteral("cte"));
    EXPECT_TRUE(script.satisfied());
    ASSERT_FALSE(script.seen().isEmpty());
    EXPECT_TRUE(script.seen().first().text.startsWith(
        "Não foi possível localizar o certificado digital. Favor verifique o parâmetro \"caminho do certificado\"!"))
        << script.seen().first().text.toStdString();
    QCoreApplication::processEvents();
    if (guarda)
        guarda->Free();
}
