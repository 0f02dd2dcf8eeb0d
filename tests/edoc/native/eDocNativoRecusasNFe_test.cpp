/*
 * Plays the operator on the electronic document screen and checks that a send, cancellation, undo
 * or export stops where it should. Most tests arrange rows by SQL, queue the expected dialogs in a
 * ScreenScript, open the screen through the fixture and act inside the modal callback. The
 * expectations have to be queued before the click or call that raises them. Afterwards the script
 * must be satisfied, and the database, the log or the simulator's batch count shows how far the
 * operation went. Several tests also ask paginaNFe the underlying question directly, often a
 * second time once the cause of the refusal is gone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "../common/RecusaNotaManifesto.h"
#include "CentroNFeTeste.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/U_KEVRA.h"

// The refusals the NF-e pages make before any note changes, on the demo's loads 9470 and 9480
// (remittances on account and order), cattle order 9490 (closed SIF assessment, entry and return
// notes in typing) and note 8600 (carried by the authorised manifest 86).

namespace {

// Only helpers live here: the form, the database handle, the simulator and novoCentro that the
// tests use are inherited.
class RecusasNFe : public nfeteste::CentroNFe {
protected:
    // Leaves exactly the given ids ticked, whatever the list held when the screen opened: every
    // row is first set to 0, then each id is located and set to 1. An empty list of ids therefore
    // unticks everything. The ASSERT leaves only this helper when an id is not in the list, so the
    // calling test carries on with that id and the later ones unticked.
    void ticar(TQuery* lista, std::initializer_list<int> ids) {
        for (lista->First(); !lista->Eof(); lista->Next()) {
            lista->Edit();
            lista->FieldByName(QStringLiteral("SEL"))->SetAsInteger(0);
            lista->Post();
        }
        // The cursor ends on the last id ticked, and a caller may read that row's fields without
        // locating it again.
        for (int id : ids) {
            ASSERT_TRUE(lista->Locate(QStringLiteral("ID_NOTA_FISCAL"), id)) << id;
            lista->Edit();
            lista->FieldByName(QStringLiteral("SEL"))->SetAsInteger(1);
            lista->Post();
        }
    }
    // gerenciarRomaneio takes no argument, so the load reaches it through the clause list numbered
    // 14. The list is emptied first, otherwise a load from an earlier call would be opened along
    // with this one. The modal is queued before the screen is asked for, and the callback closes
    // it once act has run.
    void abrirRomaneio(int romaneio, screen::ScreenScript& script, const std::function<void(TF_eDoc_Nativo*)>& act) {
        LimpaClausulaIn(14);
        InsereClausulaIn(14, romaneio);
        script.expectModal<TF_eDoc_Nativo>([act](TF_eDoc_Nativo* f) {
            act(f);
            f->Close();
        });
        form->gerenciarRomaneio();
    }
    // Same sequence as abrirRomaneio, but the order travels as an argument and no clause list is
    // touched.
    void abrirOrdem(int ordem, screen::ScreenScript& script, const std::function<void(TF_eDoc_Nativo*)>& act) {
        script.expectModal<TF_eDoc_Nativo>([act](TF_eDoc_Nativo* f) {
            act(f);
            f->Close();
        });
        form->gerenciarOrdemCompra(ordem);
    }
    // What the refusals must leave untouched.
    QString estado(int id) {
        // Joins three columns so that one comparison covers them all: "D/1/-" is situation D,
        // emission form 1 and no transmitting user. NVL gives a null user a visible mark, so a
        // user filled in by a transmission changes the text.
        return db
            .scalar(QStringLiteral("SELECT SITUACAO || '/' || FORMA_EMISSAO || '/' || NVL(USUARIO_TRANSMISSAO, '-')"
                                   " FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1")
                        .arg(id))
            .toString();
    }
    // Joining with line feeds adds none at the end, so endsWith on the result tests the last line
    // of the log.
    static QString log(TF_eDoc_Nativo* f) { return f->RichProgresso->Lines().join(QLatin1Char('\n')); }
};

}  // namespace

// With the order in situation A, the key and the closing date are both needed: the key alone or
// the date alone still leaves the load pending, and only the fourth case clears it. In situation C
// or R the load is not pending even with neither.
TEST_F(RecusasNFe, ARemittanceOnAccountAndOrderIsPendingUntilTheKeyIsGivenAndTheRemittanceClosed) {
    const struct {
        const char* chave;
        const char* fechamento;
        const char* situacaoPedido;
        bool pendente;
    } casos[] = {
        {nullptr, nullptr, "A", true},   {"41261233444555000181550010000094711000094714", nullptr, "A", true},
        {nullptr, "SYSDATE", "A", true}, {"41261233444555000181550010000094711000094714", "SYSDATE", "A", false},
        {nullptr, nullptr, "C", false},  {nullptr, nullptr, "R", false},
    };
    // Each pass writes all three columns, so no case inherits a value from the one before it.
    for (const auto& c : casos) {
        // A key goes in as a quoted literal and a null pointer as the bare word NULL; quoting both
        // would store the text 'NULL' as a key.
        db.exec(QStringLiteral("UPDATE KEVRA_VEN.NOTA_VENDA_ADQUIRENTE SET CHAVE_ACESSO_NOTA_VENDA = %1 WHERE "
                               "SEQUENCIAL_ROMANEIO = 9470")
                    .arg(c.chave ? QStringLiteral("'%1'").arg(QLatin1String(c.chave)) : QStringLiteral("NULL")));
        // SYSDATE is inserted without quotes so that the database evaluates it as the current
        // date.
        db.exec(QStringLiteral("UPDATE KEVRA_VEN.ROMANEIO SET DATA_FECHAMENTO_REMESSA = %1 WHERE SEQUENCIAL_ROMANEIO = "
                               "9470")
                    .arg(c.fechamento ? QLatin1String(c.fechamento) : QLatin1String("NULL")));
        db.exec(QStringLiteral("UPDATE KEVRA_VEN.PEDIDO SET SITUACAO = '%1' WHERE SEQUENCIAL_PEDIDO = 9471")
                    .arg(QLatin1String(c.situacaoPedido)));
        EXPECT_EQ(form->paginaNFe->remessaContaOrdemPendente(9470), c.pendente)
            << (c.chave ? "key" : "no key") << " " << (c.fechamento ? "closed" : "open") << " " << c.situacaoPedido;
    }
    // Load 9480 is closed with its key; a load without such orders is never pending.
    EXPECT_FALSE(form->paginaNFe->remessaContaOrdemPendente(9480));
    EXPECT_FALSE(form->paginaNFe->remessaContaOrdemPendente(9001));
}

// The refusal is expected as a line in the log, not as a message box. That the log lacks "Montando
// lote" and the simulator received nothing shows that the send stopped before a batch was put
// together.
TEST_F(RecusasNFe, ALoadWithAPendingRemittanceIsNotSent) {
    // Read before the screen opens, so the comparison at the end also covers changes made by
    // merely opening it.
    const QString antes = estado(9471);
    screen::ScreenScript script;
    abrirRomaneio(9470, script, [&](TF_eDoc_Nativo* f) {
        ticar(f->paginaNFe->Q_Romaneio, {9471});
        f->btnEnvia->Click();
        EXPECT_TRUE(
            log(f).contains("Para faturamentos do tipo Remessa por Conta e Ordem é necessário informar a "
                            "Chave de Acesso da Nota de Venda do Adquirente no Fechamento do Romaneio e "
                            "Fechar a Remessa."))
            << log(f).toStdString();
        EXPECT_FALSE(log(f).contains("Montando lote")) << log(f).toStdString();
    });
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(estado(9471), antes);
    EXPECT_EQ(simulador->batchesReceived(), 0);
}

// Ticking both kinds at once is refused as a whole: neither note goes out, not even the entry note
// that the message says to send first.
TEST_F(RecusasNFe, EntryAndReturnNotesOfAPurchaseOrderAreNotSentTogether) {
    screen::ScreenScript script;
    // Queued ahead of the modal although it appears inside it, so that it is ready when the button
    // is clicked.
    script.expectMessage("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!");
    abrirOrdem(9490, script, [&](TF_eDoc_Nativo* f) {
        ticar(f->paginaNFe->Q_OrdemCompra, {9491, 9492});
        f->btnEnvia->Click();
    });
    EXPECT_TRUE(script.satisfied());
    for (int id : {9491, 9492})
        EXPECT_EQ(estado(id), "D/1/-") << id;
    EXPECT_EQ(simulador->batchesReceived(), 0);
}

// An entry note and a return note of one order may carry the same number (each its own series):
// inverting the ticks flips each note, never the other one twice.
TEST_F(RecusasNFe, InvertingTheOrdersTicksFlipsEachNoteEvenWhenTwoShareANumber) {
    // Copies the number of 9491 to 9492 and moves 9492 to series 2, which leaves the series and
    // the id to tell the two apart.
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = (SELECT NUMERO_DOCUMENTO FROM KEVRA_NFE.NOTA_FISCAL "
        "WHERE ID_NOTA_FISCAL = 9491), SERIE = '2' WHERE ID_NOTA_FISCAL = 9492");
    screen::ScreenScript script;
    abrirOrdem(9490, script, [&](TF_eDoc_Nativo* f) {
        TQuery* lista = f->paginaNFe->Q_OrdemCompra;
        // Start is 9491 = 1 and 9492 = 0, so the inversion must give 0 and 1. A toggle that found
        // its rows by number would hit the first match twice, 1 to 0 and back to 1, and leave 9492
        // at 0.
        ticar(lista, {9491});
        f->b_InverterSelecao->Click();
        // Each row is located by id before it is read, since the inversion may leave the cursor
        // anywhere.
        ASSERT_TRUE(lista->Locate(QStringLiteral("ID_NOTA_FISCAL"), 9491));
        EXPECT_EQ(lista->FieldByName(QStringLiteral("SEL"))->AsInteger(), 0);
        ASSERT_TRUE(lista->Locate(QStringLiteral("ID_NOTA_FISCAL"), 9492));
        EXPECT_EQ(lista->FieldByName(QStringLiteral("SEL"))->AsInteger(), 1);
    });
    EXPECT_TRUE(script.satisfied());
}

// The same rule is checked at two levels: the page's own query, true for order 9490 and false for
// 8150, and the cancellation on the screen, which shows the message and then aborts.
TEST_F(RecusasNFe, ANoteOfAClosedSlaughterAssessmentIsNotCancelled) {
    EXPECT_TRUE(form->paginaNFe->existeApuracaoAbateFechada(9490));
    EXPECT_FALSE(form->paginaNFe->existeApuracaoAbateFechada(8150));
    screen::ScreenScript script;
    script.expectMessage(
        "Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate "
        "SIGSIF. Caso seja necessário reabra a apuração.!");
    abrirOrdem(9490, script, [&](TF_eDoc_Nativo* f) {
        // The flag is read before anything is ticked, so it has to be set by opening the order and
        // not by the choice of notes.
        EXPECT_TRUE(f->paginaNFe->V_ValidaSigSifApuracaoFechamentoAbate);
        ticar(f->paginaNFe->Q_OrdemCompra, {9493});
        // The facade is called directly, so its EAbort reaches the test after the message has been
        // shown.
        EXPECT_THROW(f->cancelarFacade(), EAbort);
    });
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(estado(9493), "A/1/-");
    // Reopened, the assessment no longer refuses.
    db.exec("UPDATE KEVRA_PCP.SIGSIF_APURACAO_ABATE SET SITUACAO = 'A' WHERE ID_SIGSIF_APURACAO_ABATE = 9490");
    // Only the query is asked again here; the screen and its flag are already gone.
    EXPECT_FALSE(form->paginaNFe->existeApuracaoAbateFechada(9490));
}

TEST_F(RecusasNFe, AnEntryNoteOfASettlementWhoseOrderHoldsCollectionGuidesIsNotCancelled) {
    // Note 9821 (origin 'FE') belongs to settlement 9820 of order 9820, which holds a guide;
    // company 2 requires the guides.
    EXPECT_EQ(form->paginaNFe->ordemCompraDoAcerto(9821), 9820);
    // Zero is the answer for a note that leads to no settlement order, so callers can tell it from
    // a real order id.
    EXPECT_EQ(form->paginaNFe->ordemCompraDoAcerto(1), 0);
    screen::ScreenScript script;
    script.expectMessage(
        "Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) de "
        "Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de prosseguir com o "
        "cancelamento.");
    // The screen is opened on a single note by gerenciarNFe, so neither helper fits: nothing is
    // ticked and the callback has to close the form itself.
    script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
        EXPECT_TRUE(f->paginaNFe->V_ExistGuiaRecolhimento);
        EXPECT_THROW(f->cancelarFacade(), EAbort);
        f->Close();
    });
    form->gerenciarNFe(9821);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(estado(9821), "A/1/-");
    // The refusal must also leave the cancellation mark for the books unset; NVL makes a null
    // count as 0.
    EXPECT_EQ(
        db.scalar("SELECT NVL(CANCELADA_LIVROS, 0) FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9821").toInt(), 0);
    // Once the guide is removed the order no longer holds the note back.
    db.exec("DELETE FROM KEVRA_PEC.ORDEM_COMPRA_GUIA_REC_ICMS WHERE ID_ORDEM_COMPRA_GADO = 9820");
    // The guide check takes the order and the company, and it is the deleted guide that turns its
    // answer to false, as company 2 still requires guides.
    EXPECT_FALSE(form->paginaNFe->verificaGuiaRecolhimento(9820, 2));
}

TEST_F(RecusasNFe, ANoteCarriedByAnActiveManifestIsNotCancelled) {
    // The refused attempt itself is played by the shared helper, which gets the form and the
    // database from here. What this test adds is that no batch reached the simulator.
    nfeteste::cancelarNotaDoManifesto(form, db);
    EXPECT_EQ(simulador->batchesReceived(), 0);
    // Once the manifest is cancelled the check lets the note through.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'C' WHERE ID_MDFE = 86");
    // A true answer means the cancellation is refused, so false is the result that lets note 8600
    // through.
    EXPECT_FALSE(form->paginaNFe->recusarCancelamentoPorMDFe(8600));
}

// The refusal comes after the operator has confirmed the undo, so the script needs the yes first
// and the message second.
TEST_F(RecusasNFe, TheInvoicingOfALoadWithAClosedRemittanceIsNotUndone) {
    screen::ScreenScript script;
    script.expectConfirmation("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    script.expectMessage(
        "Atenção! Este Romaneio possui Remessa por Conta e Ordem fechada.\rÉ necessário \"desfazer o "
        "fechamento\" da Remessa por Conta e Ordem desse romaneio para cancelar o faturamento.");
    abrirRomaneio(9480, script, [&](TF_eDoc_Nativo* f) {
        ticar(f->paginaNFe->Q_Romaneio, {9481});
        // No Locate is needed here because ticar left the cursor on note 9481. The two fields
        // confirm that the row meets the conditions being tested, a referenced remittance and a
        // required key, before the undo is tried.
        EXPECT_EQ(f->paginaNFe->Q_Romaneio->FieldByName("NOTA_REMESSA_REFERENCIADA")->AsInteger(), 1);
        EXPECT_EQ(f->paginaNFe->Q_Romaneio->FieldByName("EXIGIR_CHAVE_ADIQUIRENTE_ROMAN")->AsInteger(), 1);
        // The handler is called directly instead of through Click, so that the EAbort arrives at
        // EXPECT_THROW.
        EXPECT_THROW(f->btnDesfazerClick(nullptr), EAbort);
        // The buttons are back and the note is still ticked.
        EXPECT_TRUE(f->btnEnvia->Enabled());
        ASSERT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", 9481));
        EXPECT_EQ(f->paginaNFe->Q_Romaneio->FieldByName("SEL")->AsInteger(), 1);
    });
    EXPECT_TRUE(script.satisfied());
    // The outgoing note must still have its row, as an undo that had gone on would show here even
    // with the fiscal note's state unchanged.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 9481").toInt(), 1);
    EXPECT_EQ(estado(9481), "D/1/-");
}

TEST_F(RecusasNFe, AWebhookThatCannotBeReachedStopsTheUndoBeforeTheLoadChanges) {
    // Load 9001's order of note 9101 carries a reclassified item; the webhooks service is
    // configured at an address nothing answers.
    for (const char* sql : {
             "INSERT INTO KEVRA_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, CODIGO, DESCRICAO) VALUES (94901, '04', 'Produto "
             "Acabado')",
             "INSERT INTO KEVRA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ID_TIPO_ITEM_EFD) VALUES ('94901', "
             "'Carcaça', 94901)",
             "INSERT INTO KEVRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) VALUES "
             "(94901, 'P-9490', 'Traseiro', 94901)",
             "INSERT INTO KEVRA_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, OPERACAO) "
             "VALUES (94901, 94901, 'E')",
             "UPDATE KEVRA_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 9001 WHERE SEQUENCIAL_PEDIDO = 95001",
             "INSERT INTO KEVRA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
             "SEQ_CONTA_CORRENTE_ENTRADA) VALUES (94901, 95001, 94901, 94901)",
             "INSERT INTO KEVRA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO) "
             "VALUES (94901, 94901, 94901)",
         })
        db.exec(QString::fromUtf8(sql));
    // Checks the preparation itself: without a reclassified item found on the load, the undo might
    // have no reason to call the webhook, and the rest would prove nothing.
    EXPECT_TRUE(form->paginaNFe->romaneioPossuiItemLote(9001));
    EXPECT_FALSE(form->paginaNFe->romaneioPossuiItemLote(9470));
    db.exec(
        "INSERT INTO KEVRA_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (94901, 'QuorvidaWebhooks', "
        "'http://127.0.0.1:1')");
    // The resource points to the integration row through id 94901, so it goes in after it.
    db.exec(
        "INSERT INTO KEVRA_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, "
        "STORED_PROCEDURE) VALUES (94901, 94901, 'Reclassificacao', 'webhooks/reclassificacao')");
    screen::ScreenScript script;
    script.expectConfirmation("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    // Both questions are answered yes, as a no to either would end the undo before the webhook is
    // tried.
    script.expectConfirmation(
        "Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrYes);
    abrirRomaneio(9001, script, [&](TF_eDoc_Nativo* f) {
        ticar(f->paginaNFe->Q_Romaneio, {9101});
        // Three endings are told apart: no exception means the undo went on, EAbort means it
        // stopped without giving the reason, and another Exception must carry the communication
        // error. EAbort is itself an Exception, so its handler has to come first or the wider one
        // would take it.
        try {
            f->btnDesfazerClick(nullptr);
            ADD_FAILURE() << "the undo went on";
        } catch (const EAbort&) {
            ADD_FAILURE() << "a silent abort";
        } catch (const Exception& e) {
            // Only the fixed beginning is compared, because what follows can vary with the
            // connection failure.
            EXPECT_TRUE(e.Message.startsWith("Erro ao comunicar com o WebHooks \r")) << e.Message.toStdString();
        }
    });
    EXPECT_TRUE(script.satisfied());
    // Both the outgoing note and the fiscal note must still exist, which shows that the webhook is
    // called before either is removed.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 95001").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9101").toInt(), 1);
}

// The two confirmations have the same text and differ only in their answer, so their order
// matters: the first click gets the no, the second the yes and then the folder.
TEST_F(RecusasNFe, TheXmlExportIsConfirmedAndNamesTheFolder) {
    // Gives the note a stored document, so that the export has something to write.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = '<nfeProc versao=\"4.00\"/>' WHERE ID_NOTA_FISCAL = 8600");
    QTemporaryDir pasta;
    screen::ScreenScript script;
    // Declined: nothing is written.
    script.expectConfirmation("Deseja realmente Exportar o XML?", mrNo);
    script.expectConfirmation("Deseja realmente Exportar o XML?", mrYes);
    script.expectChoice(vcl::DialogKind::Folder, mrOk, pasta.path());
    abrirRomaneio(8600, script, [&](TF_eDoc_Nativo* f) {
        ticar(f->paginaNFe->Q_Romaneio, {8600});
        f->btnExporta->Click();
        EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(f->btnExporta->Enabled());
        f->btnExporta->Click();
        // One ticked note gives one file; the folder was still empty after the declined click.
        EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 1);
        EXPECT_TRUE(log(f).endsWith("Xml gerado com Sucesso no caminho: " + pasta.path())) << log(f).toStdString();
        EXPECT_TRUE(f->btnExporta->Enabled());
    });
    EXPECT_TRUE(script.satisfied());
}

// A refused export is one of its failures: after the warning the log keeps the blank red line
// and the refusal's message in red, nothing is asked and the buttons come back.
TEST_F(RecusasNFe, ARefusedXmlExportLeavesItsRedLines) {
    // P is neither authorised nor cancelled, the two situations the warning allows for export.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 8600");
    // The warning quotes the note's number, so it is read from the database to build the exact
    // text.
    const QString numero =
        db.scalar("SELECT NUMERO_DOCUMENTO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 8600").toString();
    const struct {
        const char* caso;
        QList<int> ticadas;
        QString aviso;
    } casos[] = {
        {"a note in processing",
         {8600},
         "A(s) nota(s) " + numero +
             " selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de notas fiscais "
             "Autorizadas ou Canceladas! "},
        {"nothing ticked", {}, QStringLiteral("Atenção! Selecione uma nota para prosseguir! ")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        screen::ScreenScript script;
        abrirRomaneio(8600, script, [&](TF_eDoc_Nativo* f) {
            TQuery* lista = f->paginaNFe->Q_Romaneio;
            // Sets each row in one pass: contains gives true or false, stored as 1 or 0. With the
            // empty list of the second case every row ends at 0.
            for (lista->First(); !lista->Eof(); lista->Next()) {
                lista->Edit();
                lista->FieldByName(QStringLiteral("SEL"))
                    ->SetAsInteger(
                        c.ticadas.contains(lista->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsInteger()));
                lista->Post();
            }
            // Emptied just before the click, so that the comparison of the whole log sees only
            // what the export writes.
            f->RichProgresso->Clear();
            script.expectMessage(c.aviso);
            f->btnExporta->Click();
            // The list must match entirely: an empty line, then the text of the abort. Index 1 in
            // the colour check is therefore the message line.
            EXPECT_EQ(f->RichProgresso->Lines(), QStringList({QString(), QStringLiteral("Operation aborted")}));
            EXPECT_EQ(f->RichProgresso->LineColor(1), clRed);
            EXPECT_TRUE(f->btnExporta->Enabled());
        });
        EXPECT_TRUE(script.satisfied());
        // Lets events still queued by the closed screen run before novoCentro prepares the next
        // case.
        QCoreApplication::processEvents();
        novoCentro();
    }
    // Only the first letter is compared, since the situation was changed to P by this test and has
    // to stay so.
    EXPECT_EQ(estado(8600).left(1), "P");
}

TEST_F(RecusasNFe, AFailedXmlExportSaysSoAndGivesTheExtrasBack) {
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = '<nfeProc versao=\"4.00\"/>' WHERE ID_NOTA_FISCAL = 8600");
    QTemporaryDir pasta;
    // A folder that is not there: the note's file cannot be written.
    const QString falta = QDir(pasta.path()).filePath("falta");
    // The expected file is named after the note's access key, inside the folder that does not
    // exist; the error message quotes this path, so it must match exactly.
    const QString arquivo = QDir(falta).filePath(
        db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 8600").toString() + ".xml");
    const QString mensagem = "Problemas ao exportar XML!\rNão foi possível gravar o arquivo " + arquivo;
    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Exportar o XML?", mrYes);
    script.expectChoice(vcl::DialogKind::Folder, mrOk, falta);
    script.expectMessage(mensagem);
    abrirRomaneio(8600, script, [&](TF_eDoc_Nativo* f) {
        ticar(f->paginaNFe->Q_Romaneio, {8600});
        // Disabled on purpose: if the button were enabled from the start, finding it enabled after
        // the failure would prove nothing.
        f->btnGerarBoleto->setEnabled(false);
        f->btnExporta->Click();
        EXPECT_TRUE(f->btnGerarBoleto->Enabled());
        EXPECT_TRUE(f->btnExporta->Enabled());
        // The failure has to stay readable in the log too, after the message box has been
        // dismissed.
        EXPECT_TRUE(log(f).contains("Problemas ao exportar XML!")) << log(f).toStdString();
    });
    EXPECT_TRUE(script.satisfied());
}
