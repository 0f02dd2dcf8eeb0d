// The demo module's entries as kevra-host opens them, through Ex_Demo.

#include <gtest/gtest.h>

#include <QString>

#include "HostDb.h"
#include "ScreenGallery.h"
#include "ScreenScript.h"
#include "host/U_Erro.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TSpeedButton.h"

extern "C" const char* Ex_Demo(const char* entrada);

namespace {

// An entry that fails (letters where the romaneio's number goes) tells the person through the
// application's error dialog, in the session's language, and answers the host the same text;
// the host's own screens are not touched.
TEST(DemoEntradas, AFailedEntryReachesThePersonThroughTheErrorDialog) {
    hostsim::HostDb db;
    hostsim::gallery::prepareSession(db);
    auto* erro = TForm::Create<TF_Erro>(nullptr);
    Application->OnException = [erro](TObject* s, const Exception& e) { erro->Translate(s, e); };
    QString mostrada;
    {
        screen::ScreenScript script;
        script.expectDialog(vcl::DialogKind::Input, QStringLiteral("Sequencial do romaneio:"), mrOk,
                            QStringLiteral("12ab"));
        script.expectModal<TF_Erro>([&](TF_Erro* e) {
            mostrada = e->Memo1->Text();
            e->SpeedButton1->Click();
        });
        const char* resposta = Ex_Demo("safe-trace");
        ASSERT_NE(resposta, nullptr) << "the entry failed and says why";
        EXPECT_EQ(QString::fromUtf8(resposta), QStringLiteral("'12ab' não é um valor de ponto flutuante válido"));
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(mostrada, QStringLiteral("'12ab' não é um valor de ponto flutuante válido"));
    Application->OnException = nullptr;
    erro->Free();
}

}  // namespace
