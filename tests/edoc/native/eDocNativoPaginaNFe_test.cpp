/*
 * Drives the native e-Doc centre through its own entry points against the demo database and a
 * simulated tax authority, then checks both the screen and the stored rows. A test that shows the
 * centre first tells a ScreenScript which windows and messages to expect, because the entry call
 * is modal and returns only after the form is closed; its checks run inside that callback. The
 * load reaches the entry through key 14 of KEVRA.CLAUSULA_IN, and the grid's ticks are the SEL
 * column of Q_Romaneio, which the buttons read. The centre frees itself once events are processed
 * after an entry, so a test that opens it again needs novoCentro() first. A second fixture starts
 * with two notes already authorised, for printing, preview and cancellation.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "../../platform/report/CupsServer.h"
#include "CentroNFeTeste.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "platform/os/Folders.h"
#include "platform/os/Shell.h"
#include "edoc/common/EscritoresNFe.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "framework/U_Preview.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/os/PrinterSpool.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/U_KEVRA.h"

namespace {

// The demo host with its load 9001 (60 notes in typing, pending slips on 9101 and 9102, the
// re-delivery 9160) and a centre set up as the factory does.
class PaginaNFeRomaneio : public nfeteste::CentroNFe {
protected:
    // The centre on load 9001; `act` runs while it is shown.
    void abrirRomaneio(const std::function<void(TF_eDoc_Nativo*)>& act, screen::ScreenScript& script,
                       int romaneio = 9001) {
        // gerenciarRomaneio() takes no argument: the load travels under key 14. The key is cleared
        // first, so the load inserted next is the one it finds there.
        LimpaClausulaIn(14);
        InsereClausulaIn(14, romaneio);
        // The expectation has to be registered before the entry is called, since that call blocks
        // while the form is shown. A failed ASSERT inside `act` returns from `act` alone, so
        // Close() still runs and the modal loop ends instead of hanging the test.
        script.expectModal<TF_eDoc_Nativo>([act](TF_eDoc_Nativo* f) {
            act(f);
            f->Close();
        });
        form->gerenciarRomaneio();
    }
    // Adds up SEL over the whole list, each ticked row counting 1. The walk uses the form's own
    // query and leaves it at the end, so a caller must Locate a note again before it reads or
    // edits a row.
    int ticados(TQuery* lista) {
        int n = 0;
        for (lista->First(); !lista->Eof(); lista->Next())
            n += lista->FieldByName(QStringLiteral("SEL"))->AsInteger();
        return n;
    }
    QString log(TF_eDoc_Nativo* f) { return f->RichProgresso->Lines().join(QLatin1Char('\n')); }
};

}  // namespace

// The entry's last step closes the form's queries, with the hand-over of the load.
TEST_F(PaginaNFeRomaneio, TheEntryClosesTheFormsQueriesWhenItEnds) {
    screen::ScreenScript script;
    bool aberta = false;
    // The open state is taken while the form is shown, as the entry has closed the query by the
    // time abrirRomaneio returns. Without this reading, a query that never opened would pass the
    // later check too.
    abrirRomaneio([&](TF_eDoc_Nativo* f) { aberta = f->paginaNFe->Q_Romaneio->Active(); }, script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(aberta);
    // The form can still be read here because no events have been processed since the entry ended;
    // its deletion takes place when they are.
    EXPECT_FALSE(form->paginaNFe->Q_Romaneio->Active());
    EXPECT_FALSE(form->Q_Parametros->Active());
}

TEST_F(PaginaNFeRomaneio, TheLoadListsItsNotesWithPendingSlipsAndTheRedelivery) {
    // Gives the title of note 9101 a bank other than the 341 expected for 9105 below, so the two
    // sources of the charge data can be told apart.
    db.exec("UPDATE KEVRA_FIN.TITULO_RECEBER SET CODIGO_BANCO = 1 WHERE SEQUENCIAL_TITULO_RECEBER = 95001");
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET ESPECIE = 'NF' WHERE ID_NOTA_FISCAL = 9103");
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            TQuery* q = f->paginaNFe->Q_Romaneio;
            ASSERT_EQ(q->RecordCount(), 60);
            // The load opens with every note ticked, which is why tests that need a smaller
            // selection press the untick button first.
            EXPECT_EQ(ticados(q), 60);
            EXPECT_EQ(q->FieldByName("VALOR_TOTAL")->DisplayFormat, "#,0.00");
            EXPECT_EQ(q->FieldByName("PESO_BRUTO")->DisplayFormat, "#,0.000");
            EXPECT_EQ(f->paginaNFe->v_sequencial_romaneio_selecionado, 9001);
            // The columns must agree row by row: 9101 has two pending slips and is drawn in red,
            // 9103 has none and keeps the default colour. 9160 is a re-delivery with no pending
            // slip, so re-delivery by itself does not turn the cell red.
            const struct {
                int id;
                int pendentes;
                const char* reentrega;
                TColor cor;
            } casos[] = {{9101, 2, "Não", clRed},
                         {9102, 1, "Não", clRed},
                         {9103, 0, "Não", clDefault},
                         {9160, 0, "Sim", clDefault}};
            for (const auto& c : casos) {
                ASSERT_TRUE(q->Locate("ID_NOTA_FISCAL", c.id)) << c.id;
                EXPECT_EQ(q->FieldByName("QUANTIDADE_BOLETOS_PENDENTES")->AsInteger(), c.pendentes) << c.id;
                EXPECT_EQ(q->FieldByName("REENTREGA")->AsString(), QString::fromUtf8(c.reentrega)) << c.id;
                EXPECT_EQ(q->FieldByName("SITUACAO_NOTA")->AsString(), "Digitação") << c.id;
                TcxCellStyle estilo;
                // The draw handler is called directly with a fresh style, so no painting is
                // needed. It takes the row counted from zero, whereas RecNo() counts from one: the
                // first record is passed as 0.
                f->paginaNFe->DBTVRomaneioCustomDrawCell(q->RecNo() - 1, f->paginaNFe->DBTVRomaneioBoletosPendentes,
                                                         estilo);
                EXPECT_EQ(estilo.FontColor, c.cor) << c.id;
                // The slip's image only beside a count of pending slips.
                EXPECT_EQ(estilo.Image.isNull(), c.pendentes == 0) << c.id;
            }
            // Read on the row where the loop stopped, note 9160, the one re-delivery among the
            // rows checked above.
            EXPECT_EQ(q->FieldByName("QTDE_REENTREGA")->AsInteger(), 1);
            // Each note's own species.
            for (const auto& [id, especie] : {std::pair{9103, "NF"}, {9101, "NFE"}}) {
                // The species of 9103 was changed to NF at the start while 9101 keeps NFE, so a
                // single value taken for the whole load would fail one of the two passes.
                ASSERT_TRUE(q->Locate("ID_NOTA_FISCAL", id));
                EXPECT_EQ(q->FieldByName("ESPECIE")->AsString(), especie) << id;
            }
            // The charge type and bank are the note's titles', else (9105, none of its own) those of
            // its order's title not yet tied to a note; the duplicate mark the order's charge type.
            const struct {
                int id;
                const char* especie;
                int banco;
                const char* duplicata;
            } cobrancas[] = {{9101, "Cobrança bancária", 1, "N"}, {9105, "Cobrança bancária", 341, "S"}};
            // 9101 answers with bank 1 from its own title, as set above, and 9105 with 341 from
            // its order's title. The duplicate mark differs as well, N against S, although both
            // show the same charge type.
            for (const auto& c : cobrancas) {
                ASSERT_TRUE(q->Locate("ID_NOTA_FISCAL", c.id)) << c.id;
                EXPECT_EQ(q->FieldByName("ESPECIE_COBRANCA")->AsString(), QString::fromUtf8(c.especie)) << c.id;
                EXPECT_EQ(q->FieldByName("BANCO")->AsInteger(), c.banco) << c.id;
                EXPECT_EQ(q->FieldByName("DUPLICATA")->AsString(), c.duplicata) << c.id;
            }
            EXPECT_TRUE(f->paginaNFe->btnExportaRomaneioExcel->Visible());
            EXPECT_TRUE(f->Panel1->Visible());
            EXPECT_EQ(f->caixaModo.lblAmbiente->Caption(), "Homologação");
            EXPECT_EQ(f->caixaModo.lblSefaz->Caption(), "Serviço em operação");
            EXPECT_EQ(f->caixaModo.lblScan->Caption(), "Status do serviço não consultado - SEFAZ em Operação");
        },
        script);
    EXPECT_TRUE(script.satisfied());
    // The entry removes its own key when it ends, so a load left over from one opening cannot
    // enter the next.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 14").toInt(), 0);
}

TEST_F(PaginaNFeRomaneio, SelectAllAsksWhetherOnlyTheFirstFiftyAreTicked) {
    // One pass for each answer to the question: Yes ticks 50 of the 60 notes, No ticks all 60.
    for (const auto& [resposta, esperados] : {std::pair{IDYES, 50}, std::pair{IDNO, 60}}) {
        // The second pass finds the guard empty, because the processEvents() at the end of the
        // first one let the closed centre be deleted. Touching the form without making a new one
        // would use a freed object.
        if (!guarda)
            novoCentro();
        screen::ScreenScript script;
        script.expectConfirmation("Deseja selecionar apenas as 50 primeiras NFe´s ?", resposta);
        abrirRomaneio(
            [&, esperados = esperados](TF_eDoc_Nativo* f) {
                // Since the load opens fully ticked, everything is unticked first. Otherwise the
                // count after the next button could come from the opening state rather than from
                // the button.
                f->b_DesmarcarTodos->Click();
                EXPECT_EQ(ticados(f->paginaNFe->Q_Romaneio), 0);
                f->b_SelecionarTodos->Click();
                EXPECT_EQ(ticados(f->paginaNFe->Q_Romaneio), esperados);
                if (esperados == 50) {
                    // The first fifty rows the grid shows, by note number.
                    EXPECT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", 9150));
                    // The notes run from 9101, so 9150 is the fiftieth row and 9151 the first one
                    // left out. Checking both sides of the limit catches a selection that has the
                    // right size but the wrong rows.
                    EXPECT_EQ(f->paginaNFe->Q_Romaneio->FieldByName("SEL")->AsInteger(), 1);
                    EXPECT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", 9151));
                    EXPECT_EQ(f->paginaNFe->Q_Romaneio->FieldByName("SEL")->AsInteger(), 0);
                }
                f->b_InverterSelecao->Click();
                // Inverting 50 ticks of 60 leaves 10, and inverting all 60 leaves none.
                EXPECT_EQ(ticados(f->paginaNFe->Q_Romaneio), 60 - esperados);
            },
            script);
        EXPECT_TRUE(script.satisfied());
        QCoreApplication::processEvents();
    }
}

TEST_F(PaginaNFeRomaneio, TheTicksOfACollapsedGroupGoToTheSelection) {
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            // Grouped by re-delivery, both groups collapsed: the grid shows two group rows.
            TcxGridDBTableView* view = f->paginaNFe->DBTVRomaneio;
            // Re-delivery splits the load into 59 notes marked Não and the single one marked Sim,
            // hence exactly two rows once both groups are collapsed.
            view->ColumnByFieldName("REENTREGA")->setGroupIndex(0);
            view->FullCollapse();
            ASSERT_EQ(view->ViewRowCount(), 2);
            // Called directly, with no button that might expand the groups first. The 60 rows
            // under key 1 show that the selection is built from the data and not from the rows
            // visible in the grid.
            f->paginaNFe->selecionarNotasRomaneio();
            EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 1").toInt(), 60);
            // Note 9160 is the one re-delivery counted, even though its row is hidden in a
            // collapsed group.
            EXPECT_EQ(f->paginaNFe->V_QtdeReentradaSelecionado, 1);
        },
        script);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(PaginaNFeRomaneio, TheSelectionButtonsExpandTheGroupsFirst) {
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            TcxGridDBTableView* view = f->paginaNFe->DBTVRomaneio;
            TQuery* q = f->paginaNFe->Q_Romaneio;
            view->ColumnByFieldName("REENTREGA")->setGroupIndex(0);
            // Each button on a grid collapsed again: every row of the load changes.
            view->FullCollapse();
            f->b_DesmarcarTodos->Click();
            EXPECT_EQ(ticados(q), 0);
            // 60 note rows plus 2 group rows. The count shows that the button itself left the
            // groups open.
            EXPECT_EQ(view->ViewRowCount(), 62) << "two groups, both open";
            view->FullCollapse();
            // Starting from nothing ticked, the first inversion must give 60 and the second 0.
            // Rows skipped inside a collapsed group would keep their old value and spoil both
            // totals.
            f->b_InverterSelecao->Click();
            EXPECT_EQ(ticados(q), 60);
            view->FullCollapse();
            f->b_InverterSelecao->Click();
            EXPECT_EQ(ticados(q), 0);
        },
        script);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(PaginaNFeRomaneio, SendOnTheLoadAuthorisesTheTickedNotes) {
    // The situations are read straight after the click, so the simulated authority is given no
    // rounds of processing to go through before its answer.
    simulador->setProcessingRounds(0);
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            // The untick button clears the whole load, so the two notes ticked next are the whole
            // batch. Each tick is an Edit and a Post on the list, the way a user's click would
            // leave the row.
            f->b_DesmarcarTodos->Click();
            for (int id : {9104, 9105}) {
                ASSERT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", id));
                f->paginaNFe->Q_Romaneio->Edit();
                f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
                f->paginaNFe->Q_Romaneio->Post();
            }
            f->btnEnvia->Click();
            for (int id : {9104, 9105}) {
                EXPECT_EQ(coluna("SITUACAO", id).toString(), "A") << log(f).toStdString();
                // An authorised note must also carry the authority's protocol, whose 15 digits are
                // checked in the database and not on the screen.
                EXPECT_EQ(coluna("NUMERO_PROTOCOLO", id).toString().size(), 15);
            }
            // 9106 was left unticked and must stay in typing, which shows that the send follows
            // the ticks and not the whole load.
            EXPECT_EQ(coluna("SITUACAO", 9106).toString(), "D");
            // The list shows the new situations.
            ASSERT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", 9104));
            // The new situation is read from the list itself, located again because the send may
            // have moved or reopened it. A list that was not refreshed would still show D here.
            EXPECT_EQ(f->paginaNFe->Q_Romaneio->FieldByName("SITUACAO")->AsString(), "A");
        },
        script);
    EXPECT_TRUE(script.satisfied());
}

// An EPEC note resolved on the load page goes out in its normal transmission and comes back
// ticked on the load's own list, in its new situation; the NF-e page's list stays closed, so
// the page's later operations still work on the load.
TEST_F(PaginaNFeRomaneio, AnEpecNoteResolvedOnTheLoadComesBackTickedOnTheLoadsList) {
    // The access key contains the form of emission, so a note turned into EPEC needs a new key.
    // The 4 is passed as a literal because SQL evaluates the right-hand sides of an UPDATE with
    // the row's old values: FORMA_EMISSAO would still give the previous form.
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 4, MOTIVO_CONTINGENCIA = 'SEFAZ FORA "
        "DO AR NO MOMENTO DA EMISSAO', CHAVE_ACESSO = KEVRA_FIS.PKG_MDFE.CHAVE_ACESSO(41, DATA_EMISSAO, "
        "'11222333000181', MODELO, SERIE, NUMERO_DOCUMENTO, 4, SENHA_CHAVE_ACESSO) WHERE ID_NOTA_FISCAL = 9104");
    // The key is read back after the UPDATE, so the authority registers the EPEC under the same
    // key that the note will present when it is resolved.
    simulador->registerEpec(coluna("CHAVE_ACESSO", 9104).toString());
    simulador->setProcessingRounds(0);
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            TQuery* lista = f->paginaNFe->Q_Romaneio;
            f->b_DesmarcarTodos->Click();
            ASSERT_TRUE(lista->Locate("ID_NOTA_FISCAL", 9104));
            lista->Edit();
            lista->FieldByName("SEL")->SetAsInteger(1);
            lista->Post();
            f->btnResolve->Click();
            EXPECT_EQ(coluna("SITUACAO", 9104).toString(), "A") << log(f).toStdString();
            // Opening the NF-e page's list here would make it a candidate for the active list, and
            // later buttons could then work on it instead of the load. Both the closed query and
            // listaAtiva() are checked for that reason.
            EXPECT_FALSE(f->paginaNFe->Q_NFe->Active());
            EXPECT_EQ(f->listaAtiva(), lista);
            // ticados() leaves the list at its end, which is why the note is located again before
            // its tick and situation are read.
            EXPECT_EQ(ticados(lista), 1);
            ASSERT_TRUE(lista->Locate("ID_NOTA_FISCAL", 9104));
            EXPECT_EQ(lista->FieldByName("SEL")->AsInteger(), 1);
            EXPECT_EQ(lista->FieldByName("SITUACAO")->AsString(), "A");
        },
        script);
    EXPECT_TRUE(script.satisfied());
}

// A pre-authorisation the financing platform refuses stops the send as any failed send does: no
// note changes, the list comes back ticked as it was and the reason follows a blank line.
// The load's charge type and bank are its order's own title's (the order pays in the wallet).
TEST_F(PaginaNFeRomaneio, ARefusedPreAuthorisationComesBackTickedWithItsReasonInRed) {
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            TQuery* lista = f->paginaNFe->Q_Romaneio;
            ASSERT_TRUE(lista->Locate("ID_NOTA_FISCAL", 8747));
            EXPECT_EQ(lista->FieldByName("ESPECIE_COBRANCA")->AsString(), "Cobrança bancária");
            EXPECT_EQ(lista->FieldByName("BANCO")->AsInteger(), 341);
            EXPECT_EQ(lista->FieldByName("DUPLICATA")->AsString(), "S");
            EXPECT_EQ(lista->FieldByName("MODO")->AsString(), "Normal");
            // Load 8747 has one ticked note on opening, so the send needs no ticking by the test.
            EXPECT_EQ(ticados(lista), 1);
            f->btnEnvia->Click();
            EXPECT_EQ(coluna("SITUACAO", 8747).toString(), "D");
            EXPECT_EQ(ticados(lista), 1);
            ASSERT_TRUE(lista->Locate("ID_NOTA_FISCAL", 8747));
            EXPECT_EQ(lista->FieldByName("SEL")->AsInteger(), 1);
            const QStringList linhas = f->RichProgresso->Lines();
            // indexOf with a regular expression must match the entire line, hence the `.*` on both
            // sides of the text.
            const qsizetype razao = linhas.indexOf(QRegularExpression(QStringLiteral(".*Pré-autorização vencida.*")));
            // Asks for more than 0 and not merely for a match: -1 would mean no such line, and at
            // 0 there would be no previous line to read in the check for the blank one.
            ASSERT_GT(razao, 0) << log(f).toStdString();
            EXPECT_EQ(f->RichProgresso->LineColor(int(razao)), clRed);
            EXPECT_TRUE(linhas.at(razao - 1).isEmpty());
            // The refusal has to come before the batch is assembled; a line about the batch would
            // mean the send went on after the platform had said no.
            EXPECT_FALSE(log(f).contains("Montando lote")) << log(f).toStdString();
        },
        script, 8747);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(PaginaNFeRomaneio, EntriesWithNothingToManageWarnAndCleanUp) {
    {
        // A load without notes: nothing is shown and key 14 is cleared.
        screen::ScreenScript script;
        // The key is filled by hand because abrirRomaneio() expects the centre to be shown, and
        // for a load without notes it never is.
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 424242);
        form->gerenciarRomaneio();
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 14").toInt(), 0);
    }
    // The centre that found nothing to manage is deleted while events are processed, so the guard
    // can be checked for null only after this call.
    QCoreApplication::processEvents();
    EXPECT_FALSE(guarda);
    {
        // A note that does not exist: the warning, an empty result, and the centre is not used
        // after it freed itself.
        novoCentro();
        screen::ScreenScript script;
        script.expectMessage("Não foi encontrado nenhum documento eletrônico a ser gerenciado");
        // The result is held by value and so outlives the centre. With no note found it comes back
        // with id 0 and an empty situation, which a caller can test without touching the form.
        const TNFe nota = form->gerenciarNFe(424242);
        EXPECT_EQ(nota.id_nota, 0);
        EXPECT_TRUE(nota.situacao.isEmpty());
        EXPECT_TRUE(script.satisfied());
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(guarda);
}

TEST_F(PaginaNFeRomaneio, TheNotePageSetsUpTheModesAlsoForACompanyThatOnlyPrints) {
    // With UTILIZA_NFE at 0 the operations panel gives way to the print panel. The mode box must
    // be filled all the same, with the three modes listed and Normal chosen, since its setup does
    // not depend on which panel is shown.
    db.exec("UPDATE KEVRA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1");
    screen::ScreenScript script;
    script.expectModal<TF_eDoc_Nativo>([](TF_eDoc_Nativo* f) {
        EXPECT_TRUE(f->paginaNFe->Pnl_Impressao->Visible());
        EXPECT_FALSE(f->Panel1->Visible());
        EXPECT_EQ(f->caixaModo.comboModo->Items(), QStringList({"Normal", "SVC-RS", "EPEC"}));
        EXPECT_EQ(f->caixaModo.comboModo->ItemIndex(), 0);
        EXPECT_EQ(f->caixaModo.lblSefaz->Caption(), "Serviço em operação");
        EXPECT_EQ(f->caixaModo.lblAmbiente->Caption(), "Homologação");
        f->Close();
    });
    form->gerenciarNFe(101);
    EXPECT_TRUE(script.satisfied());
}

// "Gerar Boleto" is one of the operations: it shows wherever they show and goes with them in
// the layout of a company that only prints its notes (load 8750 of company 98).
TEST_F(PaginaNFeRomaneio, GerarBoletoShowsWithTheOperationsAndGoesWithThemWhenTheCompanyOnlyPrints) {
    // Returns an opener and runs nothing yet: the table below is built in full before any entry is
    // called. The load number is captured by value because the outer parameter is gone by the time
    // the opener runs.
    const auto romaneio = [this](int r) {
        return [this, r] {
            InsereClausulaIn(14, r);
            form->gerenciarRomaneio();
        };
    };
    // The parameters change when this case is opened and are not put back, so the order of the
    // table matters: cases of company 1 that come after it see the monitoring switched on.
    const auto seguindoViagens = [this, romaneio] {
        db.exec(
            "UPDATE KEVRA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'R' WHERE "
            "CODIGO_EMPRESA = 1");
        romaneio(9001)();
    };
    const struct {
        const char* caso;
        std::function<void()> abrir;
        bool operacoes;
        bool monitoramento;
    } casos[] = {
        {"the load", romaneio(9001), true, false},
        {"the load of a company that follows its trips", seguindoViagens, true, true},
        {"a print-only company's load", romaneio(8750), false, false},
        {"the purchase order", [this] { form->gerenciarOrdemCompra(8150); }, true, false},
        // Company 1 follows its trips from the second case on.
        {"the single note", [this] { form->gerenciarNFe(101); }, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Clears the load of the previous case. The purchase order and single note cases pass
        // their document as an argument and put nothing under key 14.
        LimpaClausulaIn(14);
        screen::ScreenScript script;
        script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
            EXPECT_EQ(f->Panel1->Visible(), c.operacoes);
            EXPECT_EQ(f->paginaNFe->Pnl_Impressao->Visible(), !c.operacoes);
            EXPECT_EQ(f->btnGerarBoleto->parentWidget(), static_cast<QWidget*>(f->Panel1));
            // isVisibleTo(f) answers for the button and its parents up to the form, so a button
            // that is itself visible but sits on a hidden panel counts as hidden.
            EXPECT_EQ(f->btnGerarBoleto->isVisibleTo(f), c.operacoes);
            EXPECT_EQ(f->BtnMonitoramento->isVisibleTo(f), c.monitoramento);
            // Each operation shown has a place of its own in the row, inside the form's width.
            QList<TSpeedButton*> mostrados;
            for (QWidget* w : f->Panel1->findChildren<QWidget*>()) {
                auto* b = dynamic_cast<TSpeedButton*>(w);
                if (!b || !b->isVisibleTo(f))
                    continue;
                // Each visible button is compared with those already collected and then added, so
                // every pair is checked once. The limit on its right edge catches a button pushed
                // out of the row when another one is shown.
                EXPECT_LT(b->geometry().right(), 1060) << b->Name.toStdString();
                for (TSpeedButton* outro : mostrados)
                    EXPECT_FALSE(b->geometry().intersects(outro->geometry()))
                        << b->Name.toStdString() << " " << outro->Name.toStdString();
                mostrados << b;
            }
            f->Close();
        });
        c.abrir();
        EXPECT_TRUE(script.satisfied());
        QCoreApplication::processEvents();
        // The closed centre was deleted during processEvents(), and the openers of the next cases
        // go through `form`, so a new one must be in place before the loop goes on.
        novoCentro();
    }
}

TEST_F(PaginaNFeRomaneio, TheNotePageReturnsTheNoteAndCopiesItsKey) {
    screen::ScreenScript script;
    script.expectModal<TF_eDoc_Nativo>([](TF_eDoc_Nativo* f) {
        EXPECT_FALSE(f->Panel4->Visible());
        // The key is copied while the form is open and the clipboard is read after it has closed,
        // so the text must not depend on the form still being there.
        f->CopiarChaveAcesso1Click(nullptr);
        f->Close();
    });
    // Closing the form without any operation still returns the note that was opened, in its
    // current situation, here D.
    const TNFe nota = form->gerenciarNFe(101);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(nota.id_nota, 101);
    EXPECT_EQ(nota.situacao, "D");
    EXPECT_EQ(Clipboard()->AsText(),
              db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 101").toString());
}

namespace {

// The load's notes 9104 and 9105 authorised through the authority, 9106 still in typing.
class PaginaNFeImpressao : public PaginaNFeRomaneio {
protected:
    // Sends the batch straight through the page, without opening the form. The query carries the
    // three columns the batch is given: id, number and access key. The final ASSERT matters, since
    // a fatal failure in SetUp makes GoogleTest skip the test body instead of running it on notes
    // that were never authorised.
    void SetUp() override {
        PaginaNFeRomaneio::SetUp();
        auto lote =
            NovaConsulta({QStringLiteral("select ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CHAVE_ACESSO from "
                                         "KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL in (9104, 9105)")});
        lote->Open();
        TRetornoManager retorno;
        form->paginaNFe->enviarLoteNFe(lote.get(), retorno);
        ASSERT_EQ(coluna("SITUACAO", 9105).toString(), "A");
    }
    // Ticks exactly the given notes of the load.
    static void ticar(TF_eDoc_Nativo* f, std::initializer_list<int> ids) {
        // Clearing all ticks first is what makes the selection exact, as the load opens with every
        // note ticked and an earlier call may have left others.
        f->b_DesmarcarTodos->Click();
        for (int id : ids) {
            // A failed ASSERT leaves this helper only and the calling test goes on, so the first
            // failure in the output is the one to read.
            ASSERT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", id));
            f->paginaNFe->Q_Romaneio->Edit();
            f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
            f->paginaNFe->Q_Romaneio->Post();
        }
    }
};

}  // namespace

TEST_F(PaginaNFeImpressao, PrinterModePrintsTheAuthorisedNotesAndNamesTheOneInTyping) {
    printtest::CupsServer cups;
    // The spool needs a scheduler of its own. Where none can be started the test is skipped with
    // the reason, so a machine without CUPS does not report a failure.
    if (!cups.available())
        GTEST_SKIP() << "no private CUPS scheduler: " << cups.why().toStdString();
    printtest::LoopbackPrinter impressora;
    ASSERT_TRUE(cups.addSocketQueue("Expedicao", impressora.port()));
    screen::ScreenScript script;
    // 9106 is the one note in typing among the three ticked, so it alone is named, and the second
    // sentence appears because the other two were printed.
    script.expectMessage(
        "Os Documentos 9106 não serão impressos pois não se encontram Autorizados, Cancelados ou "
        "Denegados!\rOS outros Documentos Selecionados foram impressos!");
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            ticar(f, {9104, 9105, 9106});
            f->preferenciaImpressao->FNomeImpressora = QStringLiteral("Expedicao");
            f->btnImprime->Click();
        },
        script);
    EXPECT_TRUE(script.satisfied());
    // Printing goes on in the background after the click returns. The bytes received by the
    // printer are complete only once the queue is empty, so counting earlier could miss a
    // document.
    ASSERT_TRUE(os::PrinterSpool::waitUntilEmpty("Expedicao", 30000)) << cups.log().toStdString();
    // Every PDF starts with this header, so counting it counts documents: one for 9104 and one for
    // 9105.
    EXPECT_EQ(impressora.received().count("%PDF-"), 2) << cups.log().toStdString();
    // The note that could not be printed is left under key 5, the list from which the tests of the
    // conference report read as well.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO = 9106").toInt(), 1);
}

TEST_F(PaginaNFeImpressao, PdfModeMergesTheDanfesAndAFailedNoteEndsTheRunSilently) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 1");
    // A note authorised elsewhere whose XML never reached the row nor the component's folder.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 9107");
    const QString juntados = os::temporaryFolder();
    // Files left by earlier runs match the same pattern and would break the count of one merged
    // file below.
    for (const QString& f : QDir(juntados).entryList({"Danfe*.pdf"}))
        QFile::remove(QDir(juntados).filePath(f));
    // The merged file is opened through the shell.
    os::RecordingShell shell;
    // This guard hides the fixture's member of the same name for the rest of the test. It is
    // declared after the shell it points to, so it is destroyed first and never refers to a shell
    // that is gone.
    os::ShellGuard guarda(&shell);
    // Two printable notes: one merged file and the closing message. With the failing note as
    // well the run ends at it silently: no line, no message and nothing more printed.
    screen::ScreenScript script;
    script.expectMessage("Documentos impressos na impressora padrão!");
    QString registro;
    bool botoes = false;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            ticar(f, {9104, 9105});
            f->btnImprime->Click();
            // The two good notes are ticked again with the failing one. The script expects a
            // single closing message, so a second message from this run would not pass.
            ticar(f, {9104, 9105, 9107});
            f->btnImprime->Click();
            // The log and the button state are copied out here because the form is closed as soon
            // as this callback returns.
            registro = log(f);
            botoes = f->btnImprime->Enabled();
        },
        script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_FALSE(registro.contains("Falha ao obter a DANFE da NFe!")) << registro.toStdString();
    EXPECT_TRUE(botoes);
    const QStringList pdfs = QDir(juntados).entryList({"Danfe*.pdf"});
    // Two runs but one file and one request to open it: the run that ended at 9107 neither merged
    // nor opened anything for the notes before it.
    ASSERT_EQ(pdfs.size(), 1);
    ASSERT_EQ(shell.pedidos.size(), 1);
    EXPECT_EQ(shell.pedidos.first().verbo, "open");
    EXPECT_TRUE(shell.pedidos.first().arquivo.endsWith(pdfs.first()));
    // qpdf checks the structure of the merged file and pdfinfo its length. Two pages are expected,
    // one for each DANFE, so a file that held only the first note would be noticed.
    QProcess qpdf;
    qpdf.start("qpdf", {"--check", QDir(juntados).filePath(pdfs.first())});
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAll().toStdString();
    QProcess info;
    info.start("pdfinfo", {QDir(juntados).filePath(pdfs.first())});
    info.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(info.readAll()).contains(QRegularExpression("Pages:\\s+2\\n")));
}

TEST_F(PaginaNFeImpressao, PdfModeHandsACancelledNoteToTheConferenceReportOnly) {
    db.exec(
        "UPDATE KEVRA_NFE.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1, NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 1");
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 9108");
    os::RecordingShell shell;
    os::ShellGuard guarda(&shell);
    // A cancelled note with the stamp and one in typing: no PDF is made, so nothing counts as
    // printed and the warning names no document.
    screen::ScreenScript script;
    script.expectMessage(
        "Os Documentos  não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            ticar(f, {9108, 9110});
            f->btnImprime->Click();
        },
        script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(shell.pedidos.isEmpty());
    // Both notes are handed over under key 5, the cancelled one as well as the one in typing,
    // which gives the count of 2.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO IN (9108, 9110)").toInt(),
              2);
}

// A viewer that cannot open the merged DANFEs takes nothing from the preview: the note in typing
// still reaches the conference report, and the failure is not reported.
TEST_F(PaginaNFeImpressao, AMergedDanfeThatCannotBeOpenedStillLeavesTheConferenceReport) {
    struct ShellSemVisualizador : os::Shell {
        bool open(const QString&) override {
            // Counted before the throw, so the check for 1 proves that the centre did try to open
            // the file and that the failure really took place.
            ++pedidos;
            throw Exception(QStringLiteral("Nenhum visualizador de PDF"));
        }
        bool print(const QString&) override { return false; }
        int pedidos = 0;
    } shell;
    os::ShellGuard guardaShell(&shell);
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            ticar(f, {9105, 9106});
            // Registered while the centre is already open, as the preview is a second modal window
            // on top of it. Accepting it at once lets the Click() below return.
            script.expectModal<TF_Preview>([](TF_Preview* p) { p->setModalResult(mrOk); });
            f->btnPreview->Click();
            EXPECT_EQ(shell.pedidos, 1) << log(f).toStdString();
            // Failures are written to the log in red, so every line is checked for colour and not
            // for a particular text: an unexpected wording would be caught too.
            for (int linha = 0; linha < f->RichProgresso->LineCount(); ++linha)
                EXPECT_NE(f->RichProgresso->LineColor(linha), clRed) << f->RichProgresso->Lines()[linha].toStdString();
            EXPECT_TRUE(f->btnPreview->Enabled());
        },
        script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO = 9106").toInt(), 1);
}

TEST_F(PaginaNFeImpressao, PrintingTakesTheNotesStoredXmlAndOnlyThePreviewTheComponentsFile) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 1");
    // Note 9107 authorised with no XML in its row; the component kept one in its folder.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A', ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = 9107");
    // The component names the file after the note's access key, so the path is built from the key
    // stored in the row of 9107.
    const QString arquivo =
        QDir(form->spdNFe->DiretorioXmlDestinatario).filePath(coluna("CHAVE_ACESSO", 9107).toString() + "-nfe.xml");
    QDir().mkpath(QFileInfo(arquivo).path());
    {
        QFile xml(arquivo);
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        // The contents are borrowed from 9105, an authorised note with a complete XML. That also
        // gives the preview check a known text to compare with.
        xml.write(coluna("ARQUIVO_NFE", 9105).toString().toUtf8());
    }
    os::RecordingShell shell;
    os::ShellGuard guarda(&shell);
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            ticar(f, {9107});
            // Printing: the row's empty XML makes no DANFE; the run ends silently, the row as it was.
            f->btnImprime->Click();
            // The file is already in the folder at this point, so a null column shows that
            // printing did not go and fetch it.
            EXPECT_TRUE(coluna("ARQUIVO_NFE", 9107).isNull());
            EXPECT_TRUE(shell.pedidos.isEmpty());
            // The preview takes the component's file and stores it in the note.
            ticar(f, {9107});
            // Same note, same file, other button: the preview fills the column, and from then on
            // the row has an XML of its own.
            f->btnPreview->Click();
            EXPECT_EQ(coluna("ARQUIVO_NFE", 9107).toString(), coluna("ARQUIVO_NFE", 9105).toString());
        },
        script);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(PaginaNFeRomaneio, BillingDatesAreComparedAsDates) {
    // The rows give one date for each state: the 10th open (A), the 11th closed (F) and the 12th
    // in state P, which is refused as not opened. The 13th gets no row and must be answered like
    // the 12th.
    db.exec(
        "INSERT INTO KEVRA_FIS.CONTROLE_DATA_FATURAMENTO (CODIGO_EMPRESA, DATA_FATURAMENTO, SITUACAO) VALUES "
        "(1, TO_DATE('10/11/2026', 'DD/MM/YYYY'), 'A')");
    db.exec(
        "INSERT INTO KEVRA_FIS.CONTROLE_DATA_FATURAMENTO (CODIGO_EMPRESA, DATA_FATURAMENTO, SITUACAO) VALUES "
        "(1, TO_DATE('11/11/2026', 'DD/MM/YYYY'), 'F')");
    db.exec(
        "INSERT INTO KEVRA_FIS.CONTROLE_DATA_FATURAMENTO (CODIGO_EMPRESA, DATA_FATURAMENTO, SITUACAO) VALUES "
        "(1, TO_DATE('12/11/2026', 'DD/MM/YYYY'), 'P')");
    // A row whose date carries a time is not that day's open date.
    db.exec(
        "INSERT INTO KEVRA_FIS.CONTROLE_DATA_FATURAMENTO (CODIGO_EMPRESA, DATA_FATURAMENTO, SITUACAO) VALUES "
        "(1, TO_DATE('14/11/2026 08:30', 'DD/MM/YYYY HH24:MI'), 'A')");
    // Against the open 10th, an equal date passes, a later one is refused as greater and an
    // earlier one as belonging to another billing date. In the remaining cases both dates are
    // equal, so the state of the billing date alone decides.
    const struct {
        const char* faturamento;
        const char* nota;
        const char* mensagem;  // empty: allowed
    } casos[] = {
        {"10/11/2026", "10/11/2026", ""},
        // As texts "09/12/2026" sorts before "10/11/2026"; as dates it comes after.
        {"10/11/2026", "09/12/2026", "A Data Movimento 09/12/2026 maior que a Data do Faturamento 10/11/2026"},
        // The texts are shown as they were given.
        {"10/11/2026", "9/11/2026",
         "Operação não permitida! A nota selecionada não pertence a mesma data de faturamento escolhida na tela "
         "principal! (Data Saída Nota: 9/11/2026 Data de Faturamento: 10/11/2026)"},
        {"11/11/2026", "11/11/2026", "Operação não permitida! A Data de Faturamento escolhida está Fechada! "},
        {"12/11/2026", "12/11/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
        {"13/11/2026", "13/11/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
        {"14/11/2026", "14/11/2026", "Operação não permitida! A Data de Faturamento escolhida não foi aberta! "},
    };
    for (const auto& c : casos) {
        screen::ScreenScript script;
        if (*c.mensagem) {
            script.expectMessage(QString::fromUtf8(c.mensagem));
            // A refusal is first shown to the user and then raised as EAbort, so the caller stops
            // without having a second message to show. Both halves are checked, the message
            // through the script.
            EXPECT_THROW(form->paginaNFe->validarDataFaturamento(c.faturamento, c.nota, 1), EAbort) << c.mensagem;
        } else {
            EXPECT_NO_THROW(form->paginaNFe->validarDataFaturamento(c.faturamento, c.nota, 1));
        }
        EXPECT_TRUE(script.satisfied()) << c.mensagem;
    }
    // A text that is not a date reaches the caller as the conversion error, with no message.
    for (const auto& [faturamento, nota] : {std::pair{"31/02/2026", "10/11/2026"}, {"10/11/2026", "31/02/2026"}}) {
        // 31 February is tried once on each side, as either argument may be the one that cannot be
        // converted. The script expects nothing, so a refusal message would count as a failure.
        screen::ScreenScript script;
        EXPECT_THROW(form->paginaNFe->validarDataFaturamento(faturamento, nota, 1), EConvertError) << faturamento;
        EXPECT_TRUE(script.satisfied());
    }
    // With no load list open there is nothing to check.
    form->parametroControleDataFaturamento(1, QStringLiteral("13/11/2026"), 1);
    // The billing date set here, the 13th, has no row and was refused above. That nothing is
    // thrown therefore shows that the check was not made, and not that it passed.
    EXPECT_NO_THROW(form->paginaNFe->validarDataFaturamentoRomaneio());
}

TEST_F(PaginaNFeRomaneio, TheBillingCheckReadsTheNotesOwnDepartureDate) {
    db.exec(
        "INSERT INTO KEVRA_FIS.CONTROLE_DATA_FATURAMENTO (CODIGO_EMPRESA, DATA_FATURAMENTO, SITUACAO) VALUES "
        "(1, TO_DATE('10/11/2026', 'DD/MM/YYYY'), 'A')");
    // The load's notes carry their emission date and no departure date: the list shows none,
    // and an empty text is no date.
    db.exec(
        "UPDATE KEVRA_NFE.NOTA_FISCAL SET DATA_EMISSAO = TO_DATE('10/11/2026', 'DD/MM/YYYY'), "
        "DATA_SAIDA_ENTRADA = NULL WHERE ID_NOTA_FISCAL BETWEEN 9101 AND 9160");
    // The billing date is open and equal to the notes' emission date. A check that fell back on
    // the emission date would pass, so the error expected below can only come from the departure
    // date.
    form->parametroControleDataFaturamento(1, QStringLiteral("10/11/2026"), 1);
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            TQuery* q = f->paginaNFe->Q_Romaneio;
            ASSERT_TRUE(q->Locate("ID_NOTA_FISCAL", 9101));
            EXPECT_TRUE(q->FieldByName("DATA_SAIDA_ENTRADA")->IsNull());
            // The missing date is read as an empty text, and converting it fails. The caller gets
            // the conversion error and no refusal message, as for any other text that is not a
            // date.
            EXPECT_THROW(f->paginaNFe->validarDataFaturamentoRomaneio(), EConvertError);
        },
        script);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(PaginaNFeRomaneio, UndoingTheInvoicingKeepsEachRowInItsOwnTransaction) {
    // Notes 9101 and 9102 used retained ICMS-ST units of entry item 9901; the order of 9102 is
    // blocked, so the server refuses to undo it.
    db.exec(
        "INSERT INTO KEVRA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, QUANTIDADE) "
        "VALUES (9901, 9901, '1001', 100)");
    // Three exit notes share entry item 9901 and use 10, 5 and 20 of its 100 units. All start with
    // 0 units available, so any other figure at the end was written by the undoing.
    for (const auto& [id, notaSaida, usadas] : {std::tuple{9901, 95001, 10}, {9902, 95002, 5}, {9903, 95003, 20}})
        db.exec(QStringLiteral("INSERT INTO KEVRA_VEN.CONTROLE_ICMSST_RETIDO (ID_CONTROLE_ICMSST_RETIDO, "
                               "SEQUENCIAL_NOTA_SAIDA, ID_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
                               "UNIDADES_UTILIZADAS, UNIDADES_DISPONIVEIS) VALUES (%1, %2, 9901, 9901, '1001', %3, 0)")
                    .arg(id)
                    .arg(notaSaida)
                    .arg(usadas));
    db.exec("UPDATE KEVRA_VEN.PEDIDO SET SITUACAO = 'B' WHERE SEQUENCIAL_PEDIDO = 95002");
    screen::ScreenScript script;
    // The two questions come in this order. The second is asked because the load's re-delivery,
    // 9160, is not among the ticked notes.
    script.expectConfirmation("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    script.expectConfirmation(
        "Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?", mrYes);
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            f->b_DesmarcarTodos->Click();
            for (int id : {9101, 9102}) {
                ASSERT_TRUE(f->paginaNFe->Q_Romaneio->Locate("ID_NOTA_FISCAL", id));
                f->paginaNFe->Q_Romaneio->Edit();
                f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(1);
                f->paginaNFe->Q_Romaneio->Post();
            }
            // The handler is called directly so that the server's refusal of 9102 reaches this
            // check as an exception. 9101 comes first in the list and is already finished by then,
            // which is what lets the test tell one transaction from two.
            EXPECT_THROW(f->btnDesfazerClick(nullptr), Exception);
        },
        script);
    EXPECT_TRUE(script.satisfied());
    // The first row is undone, its units given back and its control row gone.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 95001").toInt(), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9101").toInt(), 0);
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM KEVRA_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = 95001").toInt(),
        0);
    // The units are counted again on the row of one of the other exit notes of the entry item:
    // its quantity less what those notes used (100 - 5 - 20).
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_VEN.CONTROLE_ICMSST_RETIDO WHERE UNIDADES_DISPONIVEIS = 75 "
                        "AND SEQUENCIAL_NOTA_SAIDA IN (95002, 95003)")
                  .toInt(),
              1);
    // The second is rolled back whole: its note, its output note and its control row kept.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 95002").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9102").toInt(), 1);
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM KEVRA_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = 95002").toInt(),
        1);
    // The order of the undone note is back in situation A, so it can be told from the blocked one,
    // which had been set to B.
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM KEVRA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 95001").toString(), "A");
}

TEST_F(PaginaNFeRomaneio, NativeInvalidationKeepsTheProtocolAndTheAuthoritysReply) {
    // Fills all four fields every time, so no text from a previous case can satisfy or break the
    // next one.
    const auto preencher = [](TF_Inutilizacao_eDoc* d, const char* serie, const char* inicial, const char* final_,
                              const char* motivo) {
        d->edSerie->setText(QString::fromUtf8(serie));
        d->edFaixaInicial->setText(QString::fromUtf8(inicial));
        d->edFaixaFinal->setText(QString::fromUtf8(final_));
        d->edMotivo->setText(QString::fromUtf8(motivo));
    };
    // One fault in each row: a missing first number, a missing last number, a missing series, a
    // range turned round (12 to 10) and a reason of only 12 characters. The other fields are
    // valid, so the message can only be about the fault.
    const struct {
        const char* serie;
        const char* inicial;
        const char* final_;
        const char* motivo;
        const char* mensagem;
    } recusas[] = {
        {"1", "", "10", "Numeracao pulada na emissao", "O Campo faixa inicial deve ser preenchido!"},
        {"1", "10", "", "Numeracao pulada na emissao", "O Campo faixa final deve ser preenchido!"},
        {"", "10", "12", "Numeracao pulada na emissao", "O Campo Série deve ser preenchido!"},
        {"1", "12", "10", "Numeracao pulada na emissao",
         "O campo faixa inicial não pode ser maior que o campo faixa final!"},
        {"1", "10", "12", "Curto demais", "O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"},
    };
    // The same dialog serves all the refusals and then the accepted request, which shows that a
    // refusal leaves it usable.
    auto* dialogo = new TF_Inutilizacao_eDoc(form);
    dialogo->setarTipoInutilizacao(0);
    dialogo->FormShow(dialogo);
    for (const auto& c : recusas) {
        screen::ScreenScript script;
        // The confirmation is asked before the fields are checked, so even a request that will be
        // refused has to answer it first.
        script.expectConfirmation("Deseja realmente Inutilizar essa faixa de numeração?", IDYES);
        script.expectMessage(QString::fromUtf8(c.mensagem));
        preencher(dialogo, c.serie, c.inicial, c.final_, c.motivo);
        dialogo->B_GravaClick(nullptr);
        EXPECT_TRUE(script.satisfied()) << c.mensagem;
    }
    {
        // One number, a reason of exactly 15 characters: accepted by the authority's schema.
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Inutilizar essa faixa de numeração?", IDYES);
        script.expectMessage("102 - Inutilização de número homologado");
        preencher(dialogo, "1", "9990", "9990", "Numero saltado.");
        dialogo->B_GravaClick(nullptr);
        EXPECT_TRUE(script.satisfied());
    }
    // The five refusals wrote nothing: the list holds the accepted request alone.
    EXPECT_EQ(dialogo->Q_Inutilizacao->RecordCount(), 1);
    // The fields are emptied after a success, so the same range is not sent again by a second
    // click.
    EXPECT_TRUE(dialogo->edSerie->Text().isEmpty());
    // Reads a column without any filter, which works because the table holds a single row at this
    // point. A test that adds another range before these checks needs a condition here.
    const auto valor = [&](const char* coluna) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_MAT.INUTILIZACAO_NFE").arg(QLatin1String(coluna)));
    };
    EXPECT_EQ(valor("NUMERO_PROTOCOLO").toString(), dialogo->protocolo());
    EXPECT_EQ(valor("NUMERO_PROTOCOLO").toString().size(), 15);
    // The whole reply of the authority is kept beside the protocol, and its root element is enough
    // to recognise it.
    EXPECT_TRUE(valor("XML").toString().contains("<retInutNFe")) << valor("XML").toString().toStdString();
    EXPECT_EQ(valor("SERIE").toString(), "1");
    EXPECT_EQ(valor("NUMERO_INICIAL").toInt(), 9990);
    EXPECT_EQ(valor("INDICADOR_OPERACAO").toInt(), 1);
    EXPECT_EQ(valor("CODIGO_EMPRESA").toInt(), 1);
    // Deleted before the centre is freed, because the dialog was created with that form as its
    // owner.
    delete dialogo;

    // With no native centre open the dialog says so, and nothing is written.
    guarda->Free();
    // The release of the centre is completed while events are processed. Without this the next
    // dialog could still find a native centre open.
    QCoreApplication::processEvents();
    // Created without an owner, as there is no centre left to own it.
    auto* sozinho = new TF_Inutilizacao_eDoc(nullptr);
    sozinho->setarTipoInutilizacao(0);
    sozinho->FormShow(sozinho);
    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Inutilizar essa faixa de numeração?", IDYES);
    script.expectMessage(
        "Problemas ao inutilizar faixa de numeração!\rA inutilização pela SEFAZ exige o Gerenciador "
        "e-Doc (central nativa) aberto para a empresa.");
    preencher(sozinho, "1", "9991", "9992", "Numeracao pulada na emissao");
    sozinho->B_GravaClick(nullptr);
    EXPECT_TRUE(script.satisfied());
    // Still the one row of the accepted request: the range 9991 to 9992 left no record.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_MAT.INUTILIZACAO_NFE").toInt(), 1);
    delete sozinho;
}

TEST_F(PaginaNFeImpressao, CancelOnTheLoadCancelsTheTickedAuthorisedNotes) {
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            ticar(f, {9104});
            // These expectations are added inside the callback, after the centre's own window, in
            // the order in which the click brings them up: first the question, then the dialog for
            // the reason.
            script.expectConfirmation("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
            script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* d) {
                d->MemoJustificativaCancelamento->setPlainText(
                    QStringLiteral("Pedido cancelado pelo cliente antes da saida"));
                d->btnOK->Click();
            });
            f->btnCancela->Click();
        },
        script);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(coluna("SITUACAO", 9104).toString(), "C");
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_CANCELAMENTO", 9104).toString().size(), 15);
    // 9105 is just as authorised as 9104 but was not ticked, so it must not be cancelled along
    // with it.
    EXPECT_EQ(coluna("SITUACAO", 9105).toString(), "A");
    // The books took the cancellation once: the host refuses a second one, which would have left
    // the event's protocol and XML out of the row.
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 9104).toInt(), 1);
    EXPECT_TRUE(coluna("XML_CANCELAMENTO", 9104).toString().contains("<procEventoNFe"));
    // Checked last and on the same note: a second cancellation raises an exception, so the
    // complete row above can only come from a single one.
    EXPECT_THROW(edoc::cancelarNFeBanco(9104, 0, QString(), QString(), QString()), Exception);
}

// The trip of a monitored load goes once none of its notes is left invoiced, also when the
// cancellation dialog is closed unconfirmed (load 9950, whose trip stayed after its notes were
// cancelled in the books); while a note is still invoiced the trip's rule keeps it.
TEST_F(PaginaNFeRomaneio, TheTripRuleDecidesAfterTheCancellationDialogWhateverItsAnswer) {
    // Switches on trip monitoring for company 1. The service address points at the local machine,
    // so the attempt to cancel the trip sends nothing outside.
    db.exec(
        "UPDATE KEVRA_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'R', "
        "WEB_SERVICE_URL = 'http://127.0.0.1:1/' WHERE CODIGO_EMPRESA = 1");
    db.exec("UPDATE KEVRA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A' WHERE SEQUENCIAL_ROMANEIO = 9950");
    // The notes are put back to authorised so that the cancel button accepts them, although the
    // books may already show them as cancelled. The trip rule is thus tested on the output notes
    // and not on this column.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (9951, 9952)");
    const struct {
        const char* caso;
        const char* saida;  // the load's output notes
        bool viagem;
    } casos[] = {
        {"every note cancelled in the books", "C", true},
        {"the notes still invoiced", "I", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Each pass rewrites the situation of every output note of the load, so the second case
        // does not depend on what the first one left.
        db.exec(QStringLiteral("UPDATE KEVRA_MAT.NOTA_SAIDA SET SITUACAO = '%1' WHERE SEQUENCIAL_ROMANEIO = 9950")
                    .arg(QLatin1String(c.saida)));
        screen::ScreenScript script;
        abrirRomaneio(
            [&](TF_eDoc_Nativo* f) {
                TQuery* lista = f->paginaNFe->Q_Romaneio;
                ASSERT_TRUE(lista->Locate("ID_NOTA_FISCAL", 9951));
                lista->Edit();
                lista->FieldByName("SEL")->SetAsInteger(1);
                lista->Post();
                script.expectConfirmation("Deseja realmente Cancelar esta(s) NFe(s)?", mrYes);
                // Closing the dialog without its OK button means no cancellation is sent. Whatever
                // happens to the trip afterwards comes from the rule alone.
                script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* d) { d->Close(); });
                f->btnCancela->Click();
                // The log line marks the start of the trip's cancellation: it must appear with
                // every output note at C and be absent while they are at I.
                EXPECT_EQ(log(f).contains("Iniciando o cancelamento da Integração da Viagem..."), c.viagem)
                    << log(f).toStdString();
            },
            script, 9950);
        EXPECT_TRUE(script.satisfied());
        // The note is still authorised in both cases, which confirms that the dialog closed
        // without a cancellation.
        EXPECT_EQ(coluna("SITUACAO", 9951).toString(), "A");
        QCoreApplication::processEvents();
        // The next pass opens the load again and needs a new centre, since the closed one has just
        // been deleted.
        novoCentro();
    }
}

// A load with manifests: the manifest page shows the load's released ones.
TEST_F(PaginaNFeRomaneio, TheLoadsReleasedManifestsAreOnTheManifestPage) {
    // Both manifests are tied to the same load and differ in SITUACAO_FECHAMENTO, F against A, so
    // this column alone decides which of them is listed.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 9001, SITUACAO_FECHAMENTO = 'F' WHERE ID_MDFE = 1");
    db.exec("UPDATE KEVRA_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 9001, SITUACAO_FECHAMENTO = 'A' WHERE ID_MDFE = 2");
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            EXPECT_TRUE(f->paginaMDFe->TabSheetMDFe->TabVisible());
            TQuery* q = f->paginaMDFe->Q_MDFe;
            // Two manifests belong to the load and one is shown: number 1, the one closed with F.
            // The count guards against the open one being listed next to it.
            ASSERT_EQ(q->RecordCount(), 1);
            EXPECT_EQ(q->FieldByName("ID_MDFE")->AsInteger(), 1);
        },
        script);
    EXPECT_TRUE(script.satisfied());
}

// The demo's load 8600 carries its own authorised manifest.
TEST_F(PaginaNFeRomaneio, TheSeededLoadShowsItsAuthorisedManifest) {
    screen::ScreenScript script;
    abrirRomaneio(
        [&](TF_eDoc_Nativo* f) {
            // The load has a single note and a single manifest, and nothing is updated beforehand,
            // so the values come from the demo data as it stands.
            ASSERT_EQ(f->paginaNFe->Q_Romaneio->RecordCount(), 1);
            EXPECT_TRUE(f->paginaMDFe->TabSheetMDFe->TabVisible());
            TQuery* q = f->paginaMDFe->Q_MDFe;
            ASSERT_EQ(q->RecordCount(), 1);
            EXPECT_EQ(q->FieldByName("ID_MDFE")->AsInteger(), 86);
            EXPECT_EQ(q->FieldByName("SITUACAO_MDFE")->AsString(), "A");
        },
        script, 8600);
    EXPECT_TRUE(script.satisfied());
}
