// Undoing the invoicing of the demo's load 9485 from the romaneio page: its order's boxes came
// out of another product's stock entry, so the webhooks service hears of the undo before the
// package undoes it.

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "../native/CentroNFeTeste.h"
#include "DatabaseRoles.h"
#include "ScreenScript.h"
#include "WebhooksSimulator.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "shared/InstallationSettings.h"
#include "shared/U_Datamodule_Library.h"
#include "shared/U_KEVRA.h"

namespace {

class FollowupsDesfazerReclassificacao : public nfeteste::CentroNFe {
protected:
    // The webhooks client opens its own session through the module's data module, as the host
    // has it logged in; the demo's webhooks account points at the test's service.
    void SetUp() override {
        nfeteste::CentroNFe::SetUp();
        InstallationSettings::setFileName(hostsim::DatabaseRoles::demoSettingsFile());
        modulo.Database1->DatabaseName = QStringLiteral("Data_Base_Modulo");
        modulo.Database1->SetParams(
            {QStringLiteral("SERVER NAME=") + db.uri(), QStringLiteral("USER NAME=DEMO"), QStringLiteral("PASSWORD=")});
        anterior = DataModule_Library;
        DataModule_Library = &modulo;
        db.exec(QStringLiteral("UPDATE KEVRA_MAT.INTEGRACAO_API SET URL = '%1' WHERE NOME = 'QuorvidaWebhooks'")
                    .arg(QString::fromStdString(webhooks.baseUrl())));
    }
    void TearDown() override {
        DataModule_Library = anterior;
        InstallationSettings::setFileName(QString());
        nfeteste::CentroNFe::TearDown();
    }
    // The centre on load 9485 with its note ticked; `act` runs while it is shown.
    void desfazer(screen::ScreenScript& script, const std::function<void(TF_eDoc_Nativo*)>& act) {
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 9485);
        script.expectModal<TF_eDoc_Nativo>([act](TF_eDoc_Nativo* f) {
            TQuery* lista = f->paginaNFe->Q_Romaneio;
            ASSERT_TRUE(lista->Locate(QStringLiteral("ID_NOTA_FISCAL"), 9485));
            lista->Edit();
            lista->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
            lista->Post();
            act(f);
            f->Close();
        });
        form->gerenciarRomaneio();
    }
    int notasSaida() {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_ROMANEIO = 9485"))
            .toInt();
    }

    hostsim::WebhooksSimulator webhooks;
    TDataModule_Library modulo{nullptr};
    TDataModule_Library* anterior = nullptr;
};

TEST_F(FollowupsDesfazerReclassificacao, TheUndoOfTheDemoLoadPostsItsReclassificationFirst) {
    ASSERT_EQ(notasSaida(), 1);
    screen::ScreenScript script;
    script.expectConfirmation("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    script.expectMessage("Processamento Concluído!");
    desfazer(script, [](TF_eDoc_Nativo* f) { f->btnDesfazerClick(nullptr); });
    EXPECT_TRUE(script.satisfied());
    const auto documentos = webhooks.documents();
    ASSERT_EQ(documentos.size(), 1u);
    const auto documento = nlohmann::json::parse(documentos.front());
    EXPECT_EQ(documento.at("documento"), "Reclassificacao");
    EXPECT_EQ(documento.at("operacao"), "delete");
    EXPECT_EQ(documento.at("id_integracao"), 9485);
    ASSERT_EQ(documento.at("dados").at("itens").size(), 1u);
    // The lot's boxes (product RC-200) go back to the product of the stock entry (RC-100).
    const auto& item = documento.at("dados").at("itens").at(0);
    EXPECT_EQ(item.at("codigo_produto_origem"), "RC-200");
    EXPECT_EQ(item.at("codigo_produto_destino"), "RC-100");
    EXPECT_EQ(notasSaida(), 0) << "the package undid the invoicing after the post";
}

}  // namespace
