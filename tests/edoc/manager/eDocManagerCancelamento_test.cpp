#include <memory>

#include "ManagerCentroTeste.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "edoc/manager/U_eDocCancelamento.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

using ManagerCancelamentoDialogo = managertest::ManagerNotasConhecimentos;

}  // namespace

TEST_F(ManagerCancelamentoDialogo, TheAnswerReachesTheCentreConfirmedOnlyByOk) {
    paginaNFe({101});
    const struct {
        const char* caso;
        const char* justificativa;
        const char* recusa;  // the message OK gives; empty: none
        int saida;           // 0: OK, 1: Sair, 2: Esc
        bool confirmado;
    } casos[] = {
        {"15 characters are enough", "Erro de digitac", "", 0, true},
        {"14 are refused, then Sair", "Erro de digita", "A justificativa deve conter mais de 15 caracteres!", 1, false},
        {"256 are refused, then Esc", nullptr, "A justificativa deve conter no máximo 255 caracteres!", 2, false},
        {"Sair with a good text confirms nothing", "Cliente desistiu da compra", "", 1, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString texto = c.justificativa ? QString::fromUtf8(c.justificativa) : QString(256, QLatin1Char('x'));
        form->dadosCancelamento(QString(), QString(), 0, 0, 0, false);
        std::unique_ptr<TF_eDocNFeCancelamento> dialogo(form->criarDialogoCancelamento(false));
        EXPECT_EQ(dialogo->ClassName(), "TF_eDocCancelamento");
        screen::ScreenScript script;
        if (*c.recusa)
            script.expectMessage(QString::fromUtf8(c.recusa));
        script.expectModal<TF_eDocNFeCancelamento>([&](TF_eDocNFeCancelamento* f) {
            f->MemoJustificativaCancelamento->setText(texto);
            if (*c.recusa)
                screen::click(f->btnOK);
            if (c.saida == 0)
                screen::click(f->btnOK);
            else if (c.saida == 1)
                screen::click(f->SpeedButton3);
            else
                screen::click(f->Sair1);
        });
        dialogo->ShowModal();
        EXPECT_TRUE(script.satisfied());
        dialogo.reset();
        EXPECT_EQ(form->cancelamentoConfirmado(), c.confirmado);
        if (c.confirmado) {
            EXPECT_EQ(form->justificativaCancelamento(), texto);
            EXPECT_EQ(form->motivoCancelamento(), "D");
            EXPECT_EQ(form->recepcaoCancelamento(), 0);
            EXPECT_EQ(form->pedidoDestinoCancelamento(), 0);
        }
    }
}

TEST_F(ManagerCancelamentoDialogo, CancelOnTheRomaneioPageAsksTheDialogAndTheServiceCancels) {
    romaneioComNotas({9104}, {9104});
    const QString justificativa = QStringLiteral("Pedido refeito & faturado de novo");
    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    script.expectModal<TF_eDocCancelamento>([&](TF_eDocCancelamento* f) {
        f->MemoJustificativaCancelamento->setText(justificativa);
        f->btnOK->Click();
    });
    form->cancelarNFeFacade();
    EXPECT_TRUE(script.satisfied()) << log().toStdString();
    EXPECT_EQ(nota("SITUACAO", 9104).toString(), "C") << log().toStdString();
    EXPECT_EQ(servico->documento(nota("CHAVE_ACESSO", 9104).toString())->justificativa, justificativa);
}
