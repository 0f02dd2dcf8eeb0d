#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "../dialogs/SatFixture.h"
#include "HostDb.h"
#include "edoc/dialogs/U_SAT.h"
#include "platform/rtl/Exception.h"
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
    EXPECT_EQ(form->pdv->EnviarCFeSAT(8450, &fita, normal, TeCFE).situacao, QStringLiteral("A"));
    EXPECT_EQ(situacao(8450), QStringLiteral("A"));
    EXPECT_TRUE(form->pdv->ReenviarCFe(8452, nullptr, normal, QStringLiteral("DEMO"), TeCFE));
    EXPECT_EQ(situacao(8452), QStringLiteral("A"));
    EXPECT_EQ(servico->cupons().size(), 2);
}

// The point-of-sale set-up's connection kind reaches every SAT client of the centre. The host's
// point-of-sale session (registered under the one name both the centre and the SAT client look
// for) is here a database of its own, where PDV 8450's SAT has no address: set up on it, the
// send reads the SAT's settings there and stops; set up on the shared session, the SAT named
// there authorises the point-of-sale session's coupon.
TEST_F(NativoCFeSAT, TheSetUpsConnectionKindReachesTheSatClient) {
    hostsim::HostDb pontoVenda;
    pontoVenda.database().DatabaseName = QStringLiteral("PDV_Teste");
    pontoVenda.exec("UPDATE KEVRA_PDV.PDV SET SAT_IP = NULL WHERE SEQUENCIAL_PDV = 8450");
    pontoVenda.exec(QStringLiteral("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_SENHA = '%1' WHERE CODIGO_EMPRESA = 1")
                        .arg(sat_teste::kSenhaSat));
    conexao.reset();
    conexao = std::make_unique<TDatabase>();
    conexao->DatabaseName = NomeConexaoPDV();
    conexao->SetHandle(pontoVenda.handle());
    ASSERT_EQ(&ConexaoPontoVenda(), conexao.get());
    // The shared session's document-manager settings of the company (never asked here).
    db.exec(
        "UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '1', EDOC_GRUPO = 'demo', "
        "EDOC_USUARIO = 'demo', EDOC_SENHA = 'demo', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1");
    TFormaEmissao normal;
    normal.codigo = 1;
    TRichEdit fita(nullptr);
    const auto enviar = [&] {
        try {
            const TRetornoManager r = form->pdv->EnviarCFeSAT(8450, &fita, normal, TeCFE);
            return r.situacao == QLatin1String("A") ? QStringLiteral("A") : r.descricaoRetorno;
        } catch (const Exception& e) {
            return e.Message;
        }
    };

    form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8450, oePDV);
    EXPECT_TRUE(enviar().contains(QStringLiteral("Os parâmetros de comunicação do SAT não estão informados")))
        << fita.Lines().join('\n').toStdString();
    EXPECT_TRUE(servico->requisicoes().isEmpty());

    form->pdv->setarParametrosEDocNFCe(1, tcBDE, 8450, oePDV);
    ASSERT_EQ(form->pdv->tipoConexaoPDV(), tcBDE);
    EXPECT_EQ(enviar(), QStringLiteral("A")) << fita.Lines().join('\n').toStdString();
    EXPECT_EQ(pontoVenda.scalar("SELECT SITUACAO FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = 8450").toString(),
              QStringLiteral("A"));
    // The shared session's own copy of the coupon is not the point of sale's.
    EXPECT_NE(situacao(8450), QStringLiteral("A"));
    // A resend and a cancellation take the same kind: the SAT knows the coupon from the send.
    EXPECT_TRUE(form->pdv->ReenviarCFe(8450, nullptr, normal, QStringLiteral("DEMO"), TeCFE));
    EXPECT_EQ(servico->requisicoes().last().caminho.section('/', -1), QStringLiteral("consultaoffline"));
    conexao.reset();
}

// The SAT is handed the point-of-sale parameter row the set-up opened: its printer goes with
// the coupon, whatever the coupon's own point of sale says; a set-up on the shared session
// opens no such row, so no printer is named.
TEST_F(NativoCFeSAT, TheSatIsHandedTheSetUpsParameterRow) {
    db.exec("UPDATE KEVRA_PDV.PDV SET FORMA_IMPRESSAO = 'E', NFCE_IMPRESSORA = 'SAT8450' WHERE SEQUENCIAL_PDV = 8450");
    TFormaEmissao normal;
    normal.codigo = 1;
    // The TX2 of the coupon the send added at the SAT.
    const auto enviado = [&](double cupom) {
        const auto antes = servico->cupons();
        EXPECT_EQ(form->pdv->EnviarCFeSAT(cupom, nullptr, normal, TeCFE).situacao, QStringLiteral("A"));
        const auto depois = servico->cupons();
        for (auto i = depois.cbegin(); i != depois.cend(); ++i)
            if (!antes.contains(i.key()))
                return i.value().tx2.join('\n');
        return QString();
    };
    form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8401, oePDV);
    const QString corpo = enviado(8450);
    EXPECT_TRUE(corpo.contains("Impressora=CAIXA01")) << corpo.toStdString();
    EXPECT_FALSE(corpo.contains("Impressora=SAT8450"));
    db.exec(
        "UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '1', EDOC_GRUPO = 'demo', "
        "EDOC_USUARIO = 'demo', EDOC_SENHA = 'demo', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1");
    form->pdv->setarParametrosEDocNFCe(1, tcBDE, 8450, oePDV);
    const QString semLinha = enviado(8452);
    EXPECT_TRUE(semLinha.contains("SALVAR")) << semLinha.toStdString();
    EXPECT_FALSE(semLinha.contains("Impressora="));
}
