// The pending-slips question of "Documentos" in the native centre: its answer decides what the
// slip road is handed, and a question that cannot be shown hands it nothing.

#include <functional>

#include <QList>

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include "HostDb.h"
#include "ScreenScript.h"
#include "billing/forms/GeracaoBoleto.h"
#include "edoc/dialogs/U_eDoc_MensagemBoleto.h"
#include "edoc/followups/SeguimentosNFe.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "shared/U_KEVRA.h"

namespace {

// A native centre whose slip road only keeps the "only generated" flag of each request.
class CentroBoletosGravados : public TF_eDoc_Nativo {
public:
    using TF_eDoc_Nativo::TF_eDoc_Nativo;
    bool gerarBoletos(const boletos::PedidoGeracaoBoleto& pedido) override {
        return pedidos << pedido.somenteGerado, true;
    }
    QList<bool> pedidos;
};

// Output note 95001 of NF-e 9101 (load 9001) has collection titles without a stored slip, on
// an account whose slips are homologated.
class FollowupsPerguntaBoletos : public testing::Test {
protected:
    void SetUp() override {
        db.exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;"));
        db.exec(
            QStringLiteral("UPDATE KEVRA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = "
                           "97001 AND ID_ESPECIE_COBRANCA = 95001"));
        form = TForm::Create<CentroBoletosGravados>(Application);
        guarda = form;
        LimpaClausulaIn(7);
        InsereClausulaIn(7, 9101);
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
    }

    hostsim::HostDb db;
    CentroBoletosGravados* form = nullptr;
    QPointer<CentroBoletosGravados> guarda;
};

TEST_F(FollowupsPerguntaBoletos, OnlyAnAnswerOfTheQuestionMakesTheSlips) {
    ASSERT_TRUE(TSeguimentosNFe::boletosLiberados());
    const struct {
        const char* caso;
        std::function<void(TF_eDoc_MensagemBoleto*)> resposta;
        bool falha;          // the question's failure reaches the caller
        int pedidos;         // requests the slip road received
        bool somenteGerado;  // of that request
    } casos[] = {
        {"Sim", [](TF_eDoc_MensagemBoleto* d) { d->btnSim->Click(); }, false, 1, false},
        {"Não", [](TF_eDoc_MensagemBoleto* d) { d->btnNao->Click(); }, false, 1, true},
        {"Cancela", [](TF_eDoc_MensagemBoleto* d) { d->btnCancela->Click(); }, false, 0, false},
        {"a question that cannot be shown",
         [](TF_eDoc_MensagemBoleto*) { throw Exception(QStringLiteral("Falha ao montar a tela")); }, true, 0, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        form->pedidos.clear();
        screen::ScreenScript script;
        script.expectModal<TF_eDoc_MensagemBoleto>(c.resposta);
        if (c.falha)
            EXPECT_THROW(form->paginaNFe->imprimirBoletosDocumentos({95001}, 1, false), Exception);
        else
            EXPECT_NO_THROW(form->paginaNFe->imprimirBoletosDocumentos({95001}, 1, false));
        EXPECT_TRUE(script.satisfied());
        ASSERT_EQ(form->pedidos.size(), c.pedidos);
        if (c.pedidos) {
            EXPECT_EQ(form->pedidos.front(), c.somenteGerado);
        }
    }
}

}  // namespace
