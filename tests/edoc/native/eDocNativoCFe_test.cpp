#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "../dialogs/SatFixture.h"
#include "edoc/common/U_eDoc_PDV.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"

namespace {

// The native centre's CF-e methods on the demo's point of sale with a SAT.
class NativoCFeSAT : public sat_teste::PontoVendaSat {
protected:
    void SetUp() override {
        PontoVendaSat::SetUp();
        form = TForm::Create<TF_eDoc_Nativo>(Application);
        guarda = form;
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
        PontoVendaSat::TearDown();
    }
    TF_eDoc_Nativo* form = nullptr;
    QPointer<TF_eDoc_Nativo> guarda;
};

}  // namespace

// The native centre sends the coupon to the SAT as the document-manager centre does, so its
// resend of a coupon the SAT never had authorises it instead of leaving it in typing.
TEST_F(NativoCFeSAT, SendsAndResendsTheCouponThroughTheSat) {
    TFormaEmissao normal;
    normal.codigo = 1;
    TRichEdit fita(nullptr);
    EXPECT_EQ(form->EnviarCFeSAT(8450, &fita, normal, TeCFE).situacao, QStringLiteral("A"));
    EXPECT_EQ(situacao(8450), QStringLiteral("A"));
    EXPECT_TRUE(form->ReenviarCFe(8452, nullptr, normal, QStringLiteral("DEMO"), TeCFE));
    EXPECT_EQ(situacao(8452), QStringLiteral("A"));
    EXPECT_EQ(servico->cupons().size(), 2);
}

// The point-of-sale set-up's connection kind reaches the SAT client: set up on the host's shared
// session, the centre's CF-e send reads the SAT's settings there and is authorised.
TEST_F(NativoCFeSAT, TheSetUpsConnectionKindReachesTheSatClient) {
    // The shared session's document-manager settings of the company (never asked here).
    db.exec(
        "UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '1', EDOC_GRUPO = 'demo', "
        "EDOC_USUARIO = 'demo', EDOC_SENHA = 'demo', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1");
    form->pdv->setarParametrosEDocNFCe(1, tcBDE, 8450, oePDV);
    ASSERT_EQ(form->pdv->tipoConexaoPDV(), tcBDE);
    TFormaEmissao normal;
    normal.codigo = 1;
    TRichEdit fita(nullptr);
    EXPECT_EQ(form->EnviarCFeSAT(8450, &fita, normal, TeCFE).situacao, QStringLiteral("A"))
        << fita.Lines().join('\n').toStdString();
    EXPECT_EQ(situacao(8450), QStringLiteral("A"));
}
