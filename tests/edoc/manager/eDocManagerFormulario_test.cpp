/*
 * Drives the document-manager centre through a load's print panel as a user would, with every
 * dialog answered by a script prepared before it opens. One note is sent to a printer that cannot
 * be found and another is cancelled, both inside the same modal centre. The database is read after
 * the centre has closed, so the checks see what was stored and not what the page shows.
 */
#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/dialogs/U_eDocValidaNumeroNota.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

using ManagerFormularioPreImpresso = managertest::ManagerNotasConhecimentos;

}  // namespace

// Company 98 prints its notes on pre-printed forms; the document-manager centre opens its load
// 8750 on the print panel as the native one does, with its own cancellation dialog.
TEST_F(ManagerFormularioPreImpresso, TheLoadsPrintPanelPrintsAndCancelsInTheBooks) {
    // The preference names a printer that does not exist, so the print attempt ends in the message
    // scripted below. The nvl gives entity 0 to a user without an employee row.
    db.exec(
        "INSERT INTO KEVRA.USUARIO_PREFERENCIAS (USERNAME, TELA, PREFERENCIA, ID_USUARIO_PREFERENCIAS, ID_ENTIDADE, "
        "UTILIZA_IMPRESSAO_EDOC, IMPRESSORA) VALUES (TRIM(USER), 'F_EDOC', 'IMPRESSAO_EDOC 98761', 98761, nvl((select "
        "max(ID_ENTIDADE) from KEVRA_RH.FUNCIONARIO where upper(USERNAME) = TRIM(USER)), 0), 1, 'Inexistente')");
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 8750);
    screen::ScreenScript script;
    script.expectModal<TF_eDoc>([&](TF_eDoc* f) {
        // These inner expectations have to be queued before the clicks further down, because a
        // click opens its dialogs while it is still running.
        script.expectModal<TF_eDocValidaNumeroNota>([](TF_eDocValidaNumeroNota* d) {
            d->Edit1->setText(QStringLiteral("501"));
            d->SpeedButton2->Click();
        });
        script.expectMessage("A Nota 501 não foi impressa.\rImpressora não encontrada: Inexistente");
        script.expectConfirmation("Deseja realmente Cancelar esta(s) Nota(s)?", IDYES);
        script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* d) {
            EXPECT_EQ(d->ClassName(), "TF_eDocCancelamento");
            d->MemoJustificativaCancelamento->setPlainText(QStringLiteral("Formulário danificado na impressora"));
            d->B_Sair->Click();
        });
        EXPECT_TRUE(f->paginaNFe->Pnl_Impressao->Visible());
        marcar(f->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", {8751});
        f->paginaNFe->btnImprimeNota->Click();
        marcar(f->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", {8754});
        f->paginaNFe->BtnCancelaIntegral->Click();
        f->Close();
    });
    form->gerenciarRomaneio();
    EXPECT_TRUE(script.satisfied());
    // The failed print leaves note 8751 at 'D'; the cancelled note 8754 is at 'C' and also flagged
    // in the books.
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 8751").toString(), "D");
    EXPECT_EQ(db.scalar("SELECT SITUACAO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 8754").toString(), "C");
    EXPECT_EQ(db.scalar("SELECT CANCELADA_LIVROS FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 8754").toInt(), 1);
}
