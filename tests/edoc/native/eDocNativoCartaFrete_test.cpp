/*
 * Prints and previews freight letters from the native centre's trip page and checks what each run
 * leaves in the database and on the captured pages. The fixture opens the centre on one trip and
 * swaps its printer for a collector. A test ticks CT-e by id, calls the page or clicks a button,
 * then compares emission rows, entry notes and page text. Dialogs are answered by a ScreenScript,
 * filled before the call that opens them. CT-e ids 97 and 98 go with letters 9701 and 9702. The
 * last two tests undo the invoicing, for a plain trip and for a romaneio's.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HostDb.h"
#include "ScreenScript.h"
#include "ViagemCentroTeste.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/dialogs/U_eDocImpressaoDocumentos.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "framework/U_Preview.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

namespace {

// The subcontracted trip 9701 on the trip page of a native centre: CT-e 9701 (CIOT) and 9702
// (no CIOT) authorised with their freight letters, 9703 in typing. The printer keeps the text
// of each page it gets.
class CartaFreteCTe : public ::testing::Test {
protected:
    void SetUp() override {
        // The session's user and company come before the centre is built: a later test compares
        // the recorded user with USER, and another changes the parameters of company 1.
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        centro = std::make_unique<edoctest::ViagemCentro>(9701);
        form = centro->form;
        // Takes the place of the printer and keeps each page's text operations, one per line. A
        // search in a page therefore matches inside one operation, not across a phrase that the
        // report draws in two pieces.
        form->paginaCTe->enviarImpressora = [this](TppReport& r) {
            for (const auto& p : r.Prepare().pages) {
                QStringList pagina;
                for (const auto& op : p.ops)
                    pagina << op.text;
                // Pages pile up over successive prints, so a test that prints again clears the
                // list before it counts.
                paginas << pagina.join('\n');
            }
        };
    }
    void marcar(const QList<int>& ids) { centro->marcar(ids); }
    // Counts the rows instead of testing for one, so that a letter recorded twice by a single run
    // shows up as 2.
    int emissoes(int carta) {
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.CTE_CARTA_FRETE_EMISSAO "
                                   "WHERE ID_CTE_CARTA_FRETE = %1")
                        .arg(carta))
            .toInt();
    }
    // Makes a letter count as already emitted without printing it. The row's id is 90000 plus the
    // letter, 99702 for letter 9702, so a second call for the same letter would repeat the id.
    void jaImpressa(int carta) {
        db.exec(QStringLiteral("INSERT INTO KEVRA_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, "
                               "ID_CTE_CARTA_FRETE, USUARIO, DATA) VALUES (%1, %2, 'DEMO', SYSDATE)")
                    .arg(90000 + carta)
                    .arg(carta));
    }
    // Entry notes are tied to their letter by SEQUENCIAL_CARTA_FRETE, which takes the same number
    // that the emission rows use.
    int notasEntrada(int carta) {
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_CARTA_FRETE = %1")
                        .arg(carta))
            .toInt();
    }

    // Declared before centro and so destroyed after it, because members are destroyed in reverse
    // order: the database object outlives the centre.
    hostsim::HostDb db;
    std::unique_ptr<edoctest::ViagemCentro> centro;
    // Borrowed from centro; it is valid only while centro lives and is not freed here.
    TF_eDoc_Nativo* form = nullptr;
    QStringList paginas;
};

}  // namespace

// The preview window prints too: a letter's emission is recorded before it is previewed, as
// before it is printed.
TEST_F(CartaFreteCTe, APreviewRecordsTheEmissionBeforeTheLetterIsShown) {
    marcar({97});
    screen::ScreenScript script;
    script.expectModal<TF_Preview>([this](TF_Preview* f) {
        // Read while the preview is still open, which is what proves the order: a row written on
        // closing would give 0 here.
        EXPECT_EQ(emissoes(9701), 1);
        f->setModalResult(mrOk);
    });
    form->paginaCTe->imprimeCartaFrete(false);
    EXPECT_TRUE(script.satisfied());
    // Counted again after the window closes, so that a second row added on the way out would be
    // noticed.
    EXPECT_EQ(emissoes(9701), 1);
    EXPECT_EQ(
        db.scalar("SELECT USUARIO FROM KEVRA_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = 9701").toString(),
        db.scalar("SELECT USER FROM DUAL").toString());
    // A preview that is merely closed sends nothing to the printer hook.
    EXPECT_TRUE(paginas.isEmpty());
}

TEST_F(CartaFreteCTe, APrintRecordsOneEmission) {
    marcar({97});
    form->paginaCTe->imprimeCartaFrete(true);
    EXPECT_EQ(emissoes(9701), 1);
    ASSERT_EQ(paginas.size(), 1);
    // The letter is one page that carries its content three times, so the notice, like the
    // driver's data below, must be found three times and not just once.
    EXPECT_EQ(paginas[0].count("REGISTRO NO CIOT: 970100000001"), 3) << paginas[0].toStdString();
    EXPECT_TRUE(paginas[0].contains("CONTRATO DE TRANSPORTES"));
    EXPECT_TRUE(paginas[0].contains("0000000019701"));
    // 3000 less INSS 110, SEST/SENAT 16.50, advance 1000, toll 180 and insurance 45.
    EXPECT_TRUE(paginas[0].contains("1.648,50")) << paginas[0].toStdString();
    // The words that mark a copy without value must be absent, since this is the letter's first
    // emission.
    EXPECT_FALSE(paginas[0].contains("S E M   V A L O R"));
    // The truck by its brand, plate and state.
    EXPECT_TRUE(paginas[0].contains("VOLVO ABC1D23 - PR")) << paginas[0].toStdString();
    // The driver from his staff record, and the CT-e's notes by number (the NF-e's from its key).
    for (const char* dado : {"Marek Kowalski", "98765432100", "7654321-0", "41991234567", "Curitiba", "01234567890",
                             "30/06/2029", "12345678919", "4560, 8811"})
        EXPECT_EQ(paginas[0].count(QString::fromUtf8(dado)), 3) << dado << "\n" << paginas[0].toStdString();
}

TEST_F(CartaFreteCTe, EachLetterGetsTheNoticesOfItsOwnContract) {
    marcar({97, 98});
    form->paginaCTe->imprimeCartaFrete(true);
    // Asserted, not just expected, because the lines below index both pages; they come in the
    // order 97, 98.
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_TRUE(paginas[0].contains("REGISTRO NO CIOT: 970100000001"));
    // The second letter has no CIOT. Finding the notice here would mean that the text of the first
    // contract was carried over to the next letter.
    EXPECT_FALSE(paginas[1].contains("REGISTRO NO CIOT"));
    EXPECT_TRUE(paginas[1].contains("NÃO VALE PARA RECEBIMENTO DE FRETE"));
    EXPECT_TRUE(paginas[1].contains("CARTA FRETE"));
    EXPECT_EQ(emissoes(9701), 1);
    EXPECT_EQ(emissoes(9702), 1);
}

TEST_F(CartaFreteCTe, ACarrierThatDropsTheHeaderPrintsLettersWithoutCiotWithoutIt) {
    // Both columns are set together: the company's carrier and the flag that drops the header.
    db.exec(
        "UPDATE KEVRA_VEN.PARAMETROS SET SEQUENCIAL_TRANSPORTADORA = 1, RETIRAR_CABECALHO_CARTA_FRETE = 1 "
        "WHERE CODIGO_EMPRESA = 1");
    marcar({97, 98});
    form->paginaCTe->imprimeCartaFrete(true);
    ASSERT_EQ(paginas.size(), 2);
    // With the same flag the two letters differ. The one with a CIOT keeps its advance section and
    // loses the contract title, while the one without a CIOT loses the header's fields as well.
    EXPECT_TRUE(paginas[0].contains("ADIANTAMENTO DE FRETE"));
    EXPECT_FALSE(paginas[0].contains("CONTRATO DE TRANSPORTES"));
    EXPECT_FALSE(paginas[1].contains("ADIANTAMENTO DE FRETE"));
    EXPECT_FALSE(paginas[1].contains("Inscr. Estadual"));
}

// One reprint of an already emitted letter. listado puts the user on the second-copy list,
// rascunho and resposta are what the dialog is given, and imprimir chooses print over preview. The
// last three are the outcome: rows added, the no-value mark, and whether a letter comes out at
// all.
struct CasoReimpressao {
    const char* nome;
    bool listado;
    bool rascunho;
    int resposta;
    bool imprimir;
    int emissoesAcrescidas;
    bool semValor;
    bool sai;
};
// A row is added in just the two cases where a listed user clears the draft box and answers yes,
// printed or previewed. An unlisted user gets no dialog, so his rascunho and resposta are not
// used, yet the letter still comes out, marked as without value.
const CasoReimpressao kReimpressoes[] = {
    {"usuario fora da lista", false, true, mrNone, true, 0, true, true},
    {"rascunho", true, true, mrYes, true, 0, true, true},
    {"copia valida", true, false, mrYes, true, 1, false, true},
    {"copia valida so visualizada", true, false, mrYes, false, 1, false, true},
    {"nao reimprime", true, false, mrNo, true, 0, false, false},
};

TEST_F(CartaFreteCTe, AReprintCountsOnlyAsAValidCopy) {
    // Without an earlier emission the first case would be a first print, not a reprint.
    jaImpressa(9702);
    for (const CasoReimpressao& c : kReimpressoes) {
        SCOPED_TRACE(c.nome);
        // The list is emptied for each case, or a user listed by one case would stay listed in the
        // next.
        db.exec("DELETE FROM KEVRA_FIS.PARAMETROS_USUARIO_2VIA");
        if (c.listado)
            db.exec("INSERT INTO KEVRA_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES ('DEMO')");
        paginas.clear();
        // The cases share one letter and its rows add up, from 1 at the start to 3 after the two
        // valid copies, so each case compares the difference and not the total.
        const int antes = emissoes(9702);
        marcar({98});
        screen::ScreenScript script;
        if (c.listado)
            script.expectModalNamed("TF_ReimpressaoCartaFrete", [&](TForm* f) {
                auto* box = dynamic_cast<TCheckBox*>(f->FindComponent("chkRascunho"));
                ASSERT_TRUE(box);
                // The box starts ticked, so a reprint is a draft unless the user clears it.
                EXPECT_TRUE(box->Checked());
                EXPECT_EQ(f->Height(), 150);
                EXPECT_TRUE(f->FindComponent("Image"));
                box->setChecked(c.rascunho);
                f->setModalResult(c.resposta);
            });
        // The preview window is scripted only when a letter comes out and is not printed; the
        // refused reprint opens none.
        if (c.sai && !c.imprimir)
            script.expectModal<TF_Preview>([](TF_Preview* f) { f->setModalResult(mrOk); });
        form->paginaCTe->imprimeCartaFrete(c.imprimir);
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(emissoes(9702) - antes, c.emissoesAcrescidas);
        // Previewed pages do not reach the hook, so the mark can be checked only on printed cases;
        // semValor is not compared for the others.
        if (c.imprimir) {
            ASSERT_EQ(paginas.size(), c.sai ? 1 : 0);
            if (c.sai) {
                EXPECT_EQ(paginas[0].contains("S E M   V A L O R"), c.semValor);
            }
        }
    }
}

TEST_F(CartaFreteCTe, OnlyAuthorisedOrContingencyCteOfAnotherOwnerGetALetter) {
    // Neither authorised nor issued in contingency, CT-e 98 has to be refused while 97 stays as it
    // was.
    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'P', FORMA_EMISSAO = 1 WHERE ID_CTE = 98");
    marcar({97, 98});
    {
        screen::ScreenScript script;
        script.expectMessage("O CT-e 9702 Não esta com situação Autorizada! Por favor Verifique.");
        form->paginaCTe->imprimeCartaFrete(true);
        EXPECT_TRUE(script.satisfied());
    }
    // The refusal skips that CT-e alone: the other one ticked with it is still printed.
    EXPECT_EQ(paginas.size(), 1);
    EXPECT_EQ(emissoes(9702), 0);

    // Issued in FS-DA it is printed before its authorisation.
    db.exec("UPDATE KEVRA_FIS.CTE SET FORMA_EMISSAO = 5 WHERE ID_CTE = 98");
    paginas.clear();
    marcar({98});
    form->paginaCTe->imprimeCartaFrete(true);
    EXPECT_EQ(emissoes(9702), 1);

    // The trip names its owner by the owner's entity code, which need not be the entity's id.
    db.exec("UPDATE KEVRA_VEN.ENTIDADE SET CODIGO_ENTIDADE = 97010 WHERE ID_ENTIDADE = 9701");
    db.exec("UPDATE KEVRA_FIS.CTE_VIAGEM SET SUBCONTRATADO_ID_ENTIDADE = 97010 WHERE ID_CTE_VIAGEM = 9701");
    // Letter 9701 was emitted by the first print of this test. Without this delete the next run
    // would be a reprint and would no longer show whether the owner was found.
    db.exec("DELETE FROM KEVRA_FIS.CTE_CARTA_FRETE_EMISSAO");
    paginas.clear();
    marcar({97});
    form->paginaCTe->imprimeCartaFrete(true);
    EXPECT_EQ(paginas.size(), 1);
    EXPECT_EQ(emissoes(9701), 1);
    // Cleared once more so that the 0 expected at the end means that nothing was recorded.
    db.exec("DELETE FROM KEVRA_FIS.CTE_CARTA_FRETE_EMISSAO");

    // An owner that is a registered carrier with a company's tax number is the own fleet.
    db.exec(
        "INSERT INTO KEVRA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, ID_ENTIDADE, CGC, CPF_CNPJ) "
        "VALUES (9701, 9701, NULL, '11.222.333/0001-81')");
    // The page from the previous print has to go, or the check for an empty list would fail on it.
    paginas.clear();
    marcar({97});
    form->paginaCTe->imprimeCartaFrete(true);
    EXPECT_TRUE(paginas.isEmpty());
    EXPECT_EQ(emissoes(9701), 0);
}

TEST_F(CartaFreteCTe, EachPrintedLetterGetsOneEntryNote) {
    marcar({97, 98});
    {
        screen::ScreenScript script;
        script.expectModal<TF_Preview>([](TF_Preview* f) { f->setModalResult(mrOk); });
        // A preview is enough for the entry notes that follow, because it records the emission
        // just as printing does.
        form->paginaCTe->imprimeCartaFrete(false);
    }
    // Called once and without arguments, it gives a note to both letters of the run before it.
    form->paginaCTe->geraNotaEntradaCartaFrete();
    EXPECT_EQ(notasEntrada(9701), 1);
    EXPECT_EQ(notasEntrada(9702), 1);

    // Reprinted, a letter gets a note only while it has none.
    {
        screen::ScreenScript script;
        // The reprint is declined, so the run ends without a new copy of either letter.
        script.expectModalNamed("TF_ReimpressaoCartaFrete", [](TForm* f) { f->setModalResult(mrNo); });
        form->paginaCTe->imprimeCartaFrete(true);
        EXPECT_TRUE(script.satisfied());
    }
    form->paginaCTe->geraNotaEntradaCartaFrete();
    // The repeated call checks that the counts stay at 1 however often the notes are asked for.
    form->paginaCTe->geraNotaEntradaCartaFrete();
    EXPECT_EQ(notasEntrada(9701), 1);
    EXPECT_EQ(notasEntrada(9702), 1);
}

TEST_F(CartaFreteCTe, TheDocumentsDialogPrintsTheLettersAndTheirEntryNotes) {
    marcar({97});
    screen::ScreenScript script;
    script.expectModal<TF_eDocImpressaoDocumentos>([](TF_eDocImpressaoDocumentos* d) {
        // The dialog offers what the ticked CT-e can print: its letter is enabled and already
        // ticked, while the contract and the fuelling are disabled.
        EXPECT_TRUE(d->chkCartaFrete->isEnabled());
        EXPECT_TRUE(d->chkCartaFrete->Checked());
        EXPECT_FALSE(d->chkContrato->isEnabled());
        EXPECT_FALSE(d->chkAbastecimento->isEnabled());
        // Printing is started from inside the open dialog, before its result is set.
        d->B_Imprime->Click();
        d->setModalResult(mrOk);
    });
    script.expectMessage("Processo Concluído!");
    form->btnDocumentos->Click();
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(emissoes(9701), 1);
    EXPECT_EQ(notasEntrada(9701), 1);
}

TEST_F(CartaFreteCTe, UndoingTheInvoicingCallsTheServerPerTickedCteAndStopsAtARefusal) {
    // CT-e 99 is the one in typing, the state in which the undoing is accepted.
    marcar({99});
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?", mrYes);
        script.expectMessage("Processamento Concluído!");
        form->btnDesfazerFaturamentoCTeClick(nullptr);
        EXPECT_TRUE(script.satisfied());
    }
    // The row carries the trip and ROMANEIO = 0, which tells this routine from the romaneio's.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.CTE_DESFATURAMENTO WHERE ID_CTE = 99 AND ID_CTE_VIAGEM = "
                        "9701 AND ROMANEIO = 0")
                  .toInt(),
              1);
    EXPECT_EQ(db.scalar("SELECT FATURADO FROM KEVRA_FIS.CTE WHERE ID_CTE = 99").toInt(), 0);

    // An authorised CT-e is refused before anything is undone.
    marcar({97, 99});
    screen::ScreenScript script;
    script.expectMessage("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!");
    // No confirmation is scripted here: the refusal comes before the question and ends the click
    // with EAbort.
    EXPECT_THROW(form->btnDesfazerFaturamentoCTeClick(nullptr), EAbort);
    EXPECT_TRUE(script.satisfied());
    // The one row is from the first half of the test. CT-e 99 was ticked too, so a second row
    // would mean that the batch was partly done.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.CTE_DESFATURAMENTO").toInt(), 1);
}

// The trip shown as a romaneio's (its CT-e carries a note of the load) undoes through the
// romaneio's routine.
TEST_F(CartaFreteCTe, UndoingTheInvoicingOfARomaneiosTripUsesTheRomaneiosRoutine) {
    // Load 9791 carries note 101, a document of the trip's CT-e 99 and the note of its trip order.
    db.exec("INSERT INTO KEVRA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA) VALUES (9791, 1, SYSDATE)");
    db.exec(
        "INSERT INTO KEVRA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, ID_NOTA_FISCAL, "
        "SEQUENCIAL_PEDIDO, SEQUENCIAL_CATEGORIA_PEDIDO, SEQUENCIAL_ROMANEIO) VALUES (9791, 1, 101, 1, 2, 9791)");
    // The CT-e and the load are joined by the access key, copied here from note 101, not by the
    // note's id.
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, NFE_CHAVE_ACESSO) SELECT 9791, 99, "
        "CHAVE_ACESSO "
        "FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101");
    // The trip order of CT-e 99 is the one of that note: the romaneio's trip list shows it.
    db.exec("UPDATE KEVRA_FIS.CTE_VIAGEM_PEDIDO SET SEQUENCIAL_NOTA_SAIDA = 9791 WHERE ID_CTE = 99");
    // Linking has to come before the undo: it finds trip 9701 from load 9791, and the undo then
    // takes the romaneio's road.
    form->paginaCTe->vincularViagemRomaneio(9791);
    EXPECT_EQ(form->paginaCTe->v_id_viagem_romaneio, 9701);
    marcar({99});
    screen::ScreenScript script;
    script.expectConfirmation("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?", mrYes);
    script.expectMessage("Processamento Concluído!");
    form->btnDesfazerFaturamentoCTeClick(nullptr);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.CTE_DESFATURAMENTO WHERE ID_CTE = 99 AND ROMANEIO = 1").toInt(),
              1);
    // Counts over all CT-e, so that a run which called both routines would fail.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.CTE_DESFATURAMENTO WHERE ROMANEIO = 0").toInt(), 0);
}
