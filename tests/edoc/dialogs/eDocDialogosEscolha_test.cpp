/*
 * Drives three modal dialogs by clicking their own buttons and checks what each hands back to its
 * caller. A case creates a new form, registers its expectations on a ScreenScript and then calls
 * ShowModal, during which the scripted handler fills in the controls and clicks. The handler must
 * leave the dialog closed, so a refused click is followed by one on the button that dismisses it.
 * Once ShowModal returns, the results are compared, the script confirms its expectations were met,
 * and the form is freed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/Exception.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"
#include "edoc/dialogs/U_eDoc_Impressao_Comprovantes.h"
#include "edoc/dialogs/U_eDoc_MensagemBoleto.h"

namespace {

const QString kNenhumaOpcao = QStringLiteral("Não foi selecionado uma opção para impressão!");

TEST(EscolhaComprovantes, PrintingNeedsTheDeliveryReceiptOrTheStubListWhilePreviewTakesAnyBox) {
    struct Caso {
        bool entrega, relacao, controle, romaneio;
        bool imprime;  // else preview
        int resultado;
        bool visualiza;
        bool recusa;
    };
    // The second and third rows tick the same single box, controle: printing is refused with
    // mrNone, while preview closes with mrOk and sets the preview flag.
    const Caso casos[] = {
        {true, true, false, false, true, mrOk, false, false},
        {false, false, true, false, true, mrNone, false, true},
        {false, false, true, false, false, mrOk, true, false},
        {false, false, false, true, false, mrOk, true, false},
        {false, false, false, false, false, mrNone, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.entrega << c.relacao << c.controle << c.romaneio << c.imprime);
        auto* f = TForm::Create<TF_eDoc_Impressao_Comprovantes>(Application);
        // No row expects -1, so a handler that never ran fails the comparison below.
        int resultado = -1;
        bool visualiza = false;
        screen::ScreenScript script;
        if (c.recusa)
            script.expectMessage(kNenhumaOpcao);
        script.expectModal<TF_eDoc_Impressao_Comprovantes>([&](TF_eDoc_Impressao_Comprovantes* d) {
            // Both boxes start ticked when the dialog opens; all four are then overwritten so that
            // a row does not depend on the defaults.
            EXPECT_TRUE(d->cbxComprovanteEntrega->Checked());
            EXPECT_TRUE(d->cbxRelacaoCanhotos->Checked());
            d->cbxComprovanteEntrega->setChecked(c.entrega);
            d->cbxRelacaoCanhotos->setChecked(c.relacao);
            d->cbxControleCanhoto->setChecked(c.controle);
            d->cbxRomaneioExpedicao->setChecked(c.romaneio);
            TSpeedButton* botao = c.imprime ? d->B_Imprime : d->B_Visualiza;
            // A refusal raises EAbort out of Click. Catching it here lets the handler go on to
            // read the state and close the form.
            if (c.recusa)
                EXPECT_THROW(botao->Click(), EAbort);
            else
                botao->Click();
            // Read before B_Sair is clicked, because that click replaces the mrNone of a refusal
            // with mrCancel.
            resultado = d->ModalResult();
            visualiza = d->vVisualiza;
            if (d->ModalResult() == mrNone)
                d->B_Sair->Click();
        });
        const int modal = f->ShowModal();
        EXPECT_EQ(resultado, c.resultado);
        EXPECT_EQ(visualiza, c.visualiza);
        EXPECT_EQ(modal, c.resultado == mrOk ? mrOk : mrCancel);
        EXPECT_TRUE(script.satisfied());
        f->Free();
    }
}

TEST(ConfirmacaoNumeroNota, OnlyTheExpectedNumberConfirmsComparedAsANumber) {
    // A null recusa means the number is accepted. With 123 expected, "000123" passes because
    // leading zeros do not count, while "12a" gets the same mismatch message as "124", quoting the
    // text as typed.
    const struct {
        const char* digitado;
        const char* recusa;
    } casos[] = {
        {"000123", nullptr},
        {"123", nullptr},
        {"", "É necessário informar o número da Nota!"},
        {"124",
         "O Número de Documento informado (124) não corresponde com a Sequencia correta de Numeração das Notas "
         "(123). Por favor, verifique!"},
        {"12a",
         "O Número de Documento informado (12a) não corresponde com a Sequencia correta de Numeração das Notas "
         "(123). Por favor, verifique!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        auto* f = TForm::Create<TF_eDocValidaNumeroNota>(Application);
        // Set before ShowModal, as the handler's click compares against it; it is also the 123
        // quoted in the mismatch messages.
        f->v_numero_nota = 123;
        screen::ScreenScript script;
        if (c.recusa)
            script.expectMessage(QString::fromUtf8(c.recusa));
        int modal = -1;
        script.expectModal<TF_eDocValidaNumeroNota>([&](TF_eDocValidaNumeroNota* d) {
            d->Edit1->setText(QString::fromUtf8(c.digitado));
            if (c.recusa) {
                EXPECT_THROW(d->SpeedButton2->Click(), EAbort);
                EXPECT_EQ(d->ModalResult(), mrNone);
                // The refused dialog is still open, so this click ends the modal loop with a
                // result other than mrOk.
                d->SpeedButton1->Click();
            } else {
                d->SpeedButton2->Click();
            }
        });
        modal = f->ShowModal();
        EXPECT_EQ(modal == mrOk, c.recusa == nullptr);
        EXPECT_TRUE(script.satisfied());
        f->Free();
    }
}

TEST(MensagemBoleto, EachButtonAnswersWithItsOwnResult) {
    const struct {
        // Picks the button from the form it is given, since the table is built before any form
        // exists.
        std::function<TButton*(TF_eDoc_MensagemBoleto*)> botao;
        int resposta;
    } casos[] = {{[](TF_eDoc_MensagemBoleto* d) { return d->btnSim; }, 6},
                 {[](TF_eDoc_MensagemBoleto* d) { return d->btnNao; }, 7},
                 {[](TF_eDoc_MensagemBoleto* d) { return d->btnCancela; }, 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta);
        auto* f = TForm::Create<TF_eDoc_MensagemBoleto>(Application);
        screen::ScreenScript script;
        script.expectModal<TF_eDoc_MensagemBoleto>([&](TF_eDoc_MensagemBoleto* d) { c.botao(d)->Click(); });
        EXPECT_EQ(f->ShowModal(), c.resposta);
        // The answer must also remain in the form's field after closing, so it is read before
        // Free.
        EXPECT_EQ(f->RespostaTela, c.resposta);
        f->Free();
    }
}

}  // namespace
