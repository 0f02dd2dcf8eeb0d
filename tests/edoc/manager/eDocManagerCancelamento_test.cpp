/*
 * Follows a cancellation from the dialog's answer to the note's row and the service. The form's
 * respostasCancelamento is the meeting point: the dialog leaves its answer there, and the
 * cancellation in the books takes its values from there. One test drives the dialog alone, one
 * fills the answers by hand and calls the database step directly, and two go the whole way through
 * the page or the centre. Script expectations are set before the call that opens a dialog, because
 * that call does not return until the dialog has closed.
 */
#include <memory>

#include "ManagerCentroTeste.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/manager/U_eDocCancelamento.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

using ManagerCancelamentoDialogo = managertest::ManagerNotasConhecimentos;

}  // namespace

// OK is the first button (the base screen's B_Sair, so Esc confirms as well); "Sair" hands the
// answer back unconfirmed; the window frame hands back nothing.
TEST_F(ManagerCancelamentoDialogo, TheAnswerReachesTheCentreConfirmedByOkOrEscUnconfirmedBySair) {
    paginaNFe({101});
    enum Saida { Ok, Esc, Sair, Moldura };
    // The first and third rows sit on either side of the length limit: "Erro de digitac" has 15
    // characters and is accepted, "Erro de digita" has 14 and is refused. A null justification
    // stands for a text of 300 letters, which must come back whole.
    const struct {
        const char* caso;
        const char* justificativa;
        const char* recusa;  // the message the first confirmation gives; empty: none
        Saida saida;
        bool devolvida;  // the centre received an answer
        bool confirmado;
    } casos[] = {
        {"15 characters are enough", "Erro de digitac", "", Ok, true, true},
        {"Esc confirms like OK", "Cliente desistiu da compra", "", Esc, true, true},
        {"14 are refused by Esc too, then Sair", "Erro de digita", "A justificativa deve conter mais de 15 caracteres!",
         Sair, true, false},
        {"a long text is the user's", nullptr, "", Ok, true, true},
        {"Sair with a good text confirms nothing", "Cliente desistiu da compra", "", Sair, true, false},
        {"the window frame hands back nothing", "Cliente desistiu da compra", "", Moldura, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const QString texto = c.justificativa ? QString::fromUtf8(c.justificativa) : QString(300, QLatin1Char('x'));
        // Starting values that no case expects from the dialog, so an answer handed back can be
        // told from one never given. The order is justification, reason, reprint, reception,
        // destination order, confirmed.
        form->respostasCancelamento().informar(QStringLiteral("antes"), QStringLiteral("X"), 9, 9, 9, false);
        std::unique_ptr<TF_eDocNFeCancelamento> dialogo(form->criarDialogoCancelamento(false));
        // The factory returns the base type, but the object must be the manager's own dialog
        // class.
        EXPECT_EQ(dialogo->ClassName(), "TF_eDocCancelamento");
        // Asks for a reprint in every case, so the last check can show that the choice is dropped
        // when the answer is unconfirmed.
        dialogo->imprime = 1;
        screen::ScreenScript script;
        if (*c.recusa)
            script.expectMessage(QString::fromUtf8(c.recusa));
        script.expectModal<TF_eDocNFeCancelamento>([&](TF_eDocNFeCancelamento* f) {
            EXPECT_EQ(f->B_Sair->Caption(), "&OK");
            EXPECT_TRUE(f->B_Sair->Visible());
            f->MemoJustificativaCancelamento->setText(texto);
            // The refused attempt comes first and must leave the dialog open, since the case's own
            // way out is pressed afterwards on the same dialog.
            if (*c.recusa)
                screen::click(f->Sair1);
            switch (c.saida) {
            case Ok: screen::click(f->B_Sair); break;
            case Esc: screen::click(f->Sair1); break;
            case Sair: screen::click(f->SpeedButton3); break;
            case Moldura: f->Close(); break;
            }
        });
        dialogo->ShowModal();
        EXPECT_TRUE(script.satisfied());
        // The answers are read with the dialog already destroyed, so they have to live in the
        // form.
        dialogo.reset();
        EXPECT_EQ(form->respostasCancelamento().confirmado, c.confirmado);
        // confirmado was false from the start, so it cannot show by itself that nothing came back;
        // the untouched "antes" and 9 do.
        if (!c.devolvida) {
            EXPECT_EQ(form->respostasCancelamento().justificativa, "antes");
            EXPECT_EQ(form->respostasCancelamento().recepcao, 9);
            continue;
        }
        // Leaving by Sair still returns the typed text, even the 14 characters that were refused;
        // only confirmado tells the centre not to go on.
        EXPECT_EQ(form->respostasCancelamento().justificativa, texto);
        EXPECT_EQ(form->respostasCancelamento().motivo, "D");
        EXPECT_EQ(form->respostasCancelamento().recepcao, 0);
        EXPECT_EQ(form->respostasCancelamento().pedidoDestino, 0);
        // The reprint choice goes back with the confirmation only.
        EXPECT_EQ(form->respostasCancelamento().reimpressao, c.confirmado ? 1 : 0);
    }
}

// Goes through the page's own cancel command, so the confirmation question, the dialog, the
// service and the note's row all take part. The ampersand in the justification must reach the
// service unchanged.
TEST_F(ManagerCancelamentoDialogo, CancelOnTheRomaneioPageAsksTheDialogAndTheServiceCancels) {
    romaneioComNotas({9104}, {9104});
    const QString justificativa = QStringLiteral("Pedido refeito & faturado de novo");
    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    script.expectModal<TF_eDocCancelamento>([&](TF_eDocCancelamento* f) {
        f->MemoJustificativaCancelamento->setText(justificativa);
        f->B_Sair->Click();
    });
    form->paginaNFe->cancelarNFeFacade();
    EXPECT_TRUE(script.satisfied()) << log().toStdString();
    EXPECT_EQ(nota("SITUACAO", 9104).toString(), "C") << log().toStdString();
    // The service's document is looked up by the access key stored in the note, which ties the
    // cancelled row to the document the service holds.
    EXPECT_EQ(servico->documento(nota("CHAVE_ACESSO", 9104).toString())->justificativa, justificativa);
}

// Checks which source wins for each value. The justification is the typed text, then the note's
// stored one, then a fixed sentence; two blanks count as nothing typed. With the grid in use, the
// row's reception and destination are taken, so 9 and 31 are saved although the dialog gave 0 and
// 0. A row without values falls back to the dialog's, so its 5 is saved.
TEST_F(ManagerCancelamentoDialogo, TheBooksCancellationTakesTheDialogsValuesOrEachNotesOwn) {
    const struct {
        const char* caso;
        const char* digitada;
        const char* daNota;  // the note's stored justification; null: none
        int recepcao, destino;
        bool grade;  // the dialog listed several notes with reader items
        int recepcaoNota, destinoNota;
        const char* justificativa;
        int recepcaoGravada, destinoGravado;  // 0: null
    } casos[] = {
        {"typed text and reception", "Cliente desistiu da compra", "Texto antigo da nota", 7, 0, false, 0, 0,
         "Cliente desistiu da compra", 7, 0},
        {"blank takes the note's", "  ", "Pedido lançado em duplicidade", 0, 12, false, 0, 0,
         "Pedido lançado em duplicidade", 0, 12},
        {"blank without the note's", "", nullptr, 0, 0, false, 0, 0, "Erro na Digitação da Nota Fiscal", 0, 0},
        {"the grid's rows", "Mercadoria avariada na carga", nullptr, 0, 0, true, 9, 31, "Mercadoria avariada na carga",
         9, 31},
        {"a row without values keeps the dialog's", "Mercadoria avariada na carga", nullptr, 5, 0, true, 0, 0,
         "Mercadoria avariada na carga", 5, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each round cancels the same note 101, so its columns are put back first; otherwise a
        // value left by the previous round could pass for this round's result. An empty QVariant
        // stores the justification as null.
        db.exec(
            "UPDATE KEVRA_NFE.NOTA_FISCAL SET CANCELADA_LIVROS = 0, JUSTIFICATIVA_CANCELAMENTO = :j, "
            "ID_RECEPCAO_CANCELAMENTO = NULL, PEDIDO_DESTINO_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = 101",
            {db::Param{"j", db::FieldType::String, db::ParamDirection::Input,
                       c.daNota ? QVariant(QString::fromUtf8(c.daNota)) : QVariant()}});
        TQuery* selecao = paginaNFe({101});
        std::unique_ptr<TF_eDocNFeCancelamento> dialogo(form->criarDialogoCancelamento(false));
        // The dialog is never shown here. Setting the flag by hand puts it in the state it has
        // after listing several notes.
        dialogo->vVariosDocumentosComLeitor = c.grade;
        // The page only borrows the dialog, which dialogo still owns. The pointer is cleared after
        // the call, before the dialog is destroyed, so the page is not left pointing at a dead
        // object.
        form->paginaNFe->dialogoCancelamentoNFe = dialogo.get();
        selecao->Edit();
        // A 0 in the table leaves the field as the query read it, which is how a row without
        // values is made.
        if (c.recepcaoNota)
            selecao->FieldByName("id_recepcao_produto")->SetAsInteger(c.recepcaoNota);
        if (c.destinoNota)
            selecao->FieldByName("sequencial_pedido_destino")->SetAsInteger(c.destinoNota);
        selecao->Post();
        form->respostasCancelamento().informar(QString::fromUtf8(c.digitada), "D", 0, c.recepcao, c.destino, true);
        // The note's stored justification is passed in by the caller, read just before the call;
        // it is the fallback when the answer's text is blank.
        form->cancelarNotaFiscalBanco(101, nota("JUSTIFICATIVA_CANCELAMENTO", 101).toString(), "16/12/2026 10:00:00");
        form->paginaNFe->dialogoCancelamentoNFe = nullptr;
        EXPECT_EQ(nota("CANCELADA_LIVROS", 101).toInt(), 1);
        EXPECT_EQ(nota("JUSTIFICATIVA_CANCELAMENTO", 101).toString(), QString::fromUtf8(c.justificativa));
        EXPECT_EQ(nota("MOTIVO_CANCELAMENTO", 101).toString(), "D");
        const QVariant recepcao = nota("ID_RECEPCAO_CANCELAMENTO", 101);
        const QVariant destino = nota("PEDIDO_DESTINO_CANCELAMENTO", 101);
        // A null is turned into 0 to compare it with the table, which would let a stored 0 pass as
        // well. The isNull check beside it rules that out: nothing given must be saved as null.
        EXPECT_EQ(recepcao.isNull() ? 0 : recepcao.toInt(), c.recepcaoGravada);
        EXPECT_EQ(recepcao.isNull(), c.recepcaoGravada == 0);
        EXPECT_EQ(destino.isNull() ? 0 : destino.toInt(), c.destinoGravado);
        EXPECT_EQ(destino.isNull(), c.destinoGravado == 0);
        dialogo.reset();
    }
}

// After Envia and Cancela on romaneio 9001 the ticks are the operation's selection: the notes
// in typing the person unticked stay unticked, though the list reads them as ticked.
TEST_F(ManagerCancelamentoDialogo, AfterSendAndCancelTheRomaneioKeepsExactlyTheOperationsTicks) {
    // Returns the ids in the list's own order, so the expected lists must follow that order. The
    // walk leaves the query at its end.
    auto marcadas = [this] {
        QList<int> ids;
        TQuery* lista = form->paginaNFe->Q_Romaneio;
        for (lista->First(); !lista->Eof(); lista->Next())
            if (lista->FieldByName("SEL")->AsInteger() == 1)
                ids << lista->FieldByName("ID_NOTA_FISCAL")->AsInteger();
        return ids;
    };
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 9001);
    form->PageControl1->setActivePage(form->paginaNFe->TabSheetRomaneio);
    // Closed and opened again after the romaneio is put in the clause, so the list is read afresh.
    form->paginaNFe->Q_Romaneio->Close();
    form->paginaNFe->Q_Romaneio->Open();
    form->configurarConexaoManager(QString());
    form->carregarModosNFe();
    form->caixaModo.comboModo->setItemIndex(0);
    marcar(form->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", {9104, 9105});
    // At least one more note must be listed beside the two ticked ones; without it the check on
    // unticked notes would prove nothing.
    ASSERT_GT(form->paginaNFe->Q_Romaneio->RecordCount(), 2);
    form->enviarFacade();
    ASSERT_EQ(nota("SITUACAO", 9104).toString(), "A") << log().toStdString();
    EXPECT_EQ(marcadas(), (QList<int>{9104, 9105}));

    // Narrows the selection from two notes to one, so 9105, ticked for the send, must be unticked
    // after the cancellation.
    marcar(form->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", {9104});
    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
    script.expectModal<TF_eDocCancelamento>([&](TF_eDocCancelamento* f) {
        f->MemoJustificativaCancelamento->setText(QStringLiteral("Pedido refeito e faturado de novo"));
        f->B_Sair->Click();
    });
    form->cancelarFacade();
    EXPECT_TRUE(script.satisfied()) << log().toStdString();
    ASSERT_EQ(nota("SITUACAO", 9104).toString(), "C") << log().toStdString();
    EXPECT_EQ(marcadas(), (QList<int>{9104}));
}
