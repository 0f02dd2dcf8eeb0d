#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>

#include "HostDb.h"
#include "edoc/common/U_eDocCentro.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"

namespace {

// A centre that brings no NF-e transport of its own: its NF-e page keeps the page's own.
class CentroSemTransporteNFe : public TF_eDocCentro {
public:
    using TF_eDocCentro::TF_eDocCentro;
    void gerenciarMDFe() override {}
    void VerificaVencimentoCertificado(const QString&) override {}
};

class TransporteNFe : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        centro = TForm::Create<CentroSemTransporteNFe>(Application);
    }
    void TearDown() override {
        centro->Free();
        QCoreApplication::processEvents();
    }
    hostsim::HostDb db;
    CentroSemTransporteNFe* centro = nullptr;
};

}  // namespace

TEST_F(TransporteNFe, ACentreWithoutOneRefusesWhatNeedsTheAuthority) {
    TPaginaNFe* pagina = centro->paginaNFe;
    TTransporteNFe* t = pagina->transporte;
    TRetornoManager retorno;
    const struct {
        const char* mensagem;
        std::function<void()> passo;
    } casos[] = {
        {"O envio de NF-e não está disponível nesta central.", [&] { pagina->enviarLoteNFe(nullptr, retorno); }},
        {"A consulta de NF-e não está disponível nesta central.", [&] { pagina->resolverNFeFacade(nullptr); }},
        {"O cancelamento de NF-e não está disponível nesta central.", [&] { t->verificarCancelamentoNFe(); }},
        {"A consulta do serviço da NF-e não está disponível nesta central.", [&] { t->atualizarStatusNFe(); }},
        {"A impressão da DANFE não está disponível nesta central.", [&] { t->imprimirDanfe(nullptr); }},
        {"A DANFE em PDF não está disponível nesta central.", [&] { t->exportarDanfe(nullptr, QString()); }},
        {"A NFC-e (nota do ponto de venda) não pode ser gerenciada por esta central: o componente da NFC-e não "
         "está disponível.",
         [&] { t->prepararNFCe(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        try {
            c.passo();
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(c.mensagem));
        }
    }
    // A note's e-mail is not raised: the progress log says so in red, and only when it shows.
    t->enviarEmailNFe(QString(), 0, QString(), QString(), 1, {}, false);
    EXPECT_EQ(centro->RichProgresso->LineCount(), 0);
    t->enviarEmailNFe(QString(), 0, QString(), QString(), 1, {}, true);
    ASSERT_EQ(centro->RichProgresso->LineCount(), 1);
    EXPECT_EQ(centro->RichProgresso->Lines().last(),
              QStringLiteral("O envio de e-mail de NF-e não está disponível nesta central."));
    EXPECT_EQ(centro->RichProgresso->LineColor(0), clRed);
}
