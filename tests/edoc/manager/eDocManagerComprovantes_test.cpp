/*
 * Drives the receipts dialog and the conference query of the document-manager centre against the
 * test database. Input goes through the numbered lists of KEVRA.CLAUSULA_IN: a test refills a
 * list, reopens the query that depends on it and then looks at previews, titles or fields. Dialog
 * answers are queued before the click, because the modals open while the click handler is still
 * running.
 */
#include <gtest/gtest.h>

#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaNFe_Relatorios.h"
#include "edoc/dialogs/U_eDoc_Impressao_Comprovantes.h"
#include "framework/U_Preview.h"
#include "platform/report/PreviewWidget.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

class ManagerComprovantes : public managertest::ManagerNotasConhecimentos {
protected:
    // Load 8701's page with note 8701 ticked.
    void romaneio8701() {
        // List 14 is emptied before load 8701 goes in, so a repeated call in the case loop does
        // not pile up rows.
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 8701);
        form->PageControl1->setActivePage(form->paginaNFe->TabSheetRomaneio);
        form->paginaNFe->Q_Romaneio->Close();
        form->paginaNFe->Q_Romaneio->Open();
        marcar(form->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", {8701});
    }
    // Counts the planted row 99 of list 12: 1 means the receipts run left that list alone, 0 that
    // it emptied it.
    int chave12() {
        return db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 12 AND NUMERO = 99").toInt();
    }
};

}  // namespace

// The receipts leave the romaneio list alone and act only on the delivery receipt and the stub
// relation: the stub control and the loading list are offered and do nothing.
TEST_F(ManagerComprovantes, OnlyTheDeliveryReceiptAndTheStubRelationAreActedOn) {
    struct Caso {
        bool entrega, canhotos, controle, expedicao;
        int previews;
    };
    for (const Caso& c :
         {Caso{false, false, true, false, 0}, Caso{false, false, false, true, 0}, Caso{true, true, true, true, 2}}) {
        SCOPED_TRACE(c.previews);
        romaneio8701();
        LimpaClausulaIn(12);
        InsereClausulaIn(12, 99);
        screen::ScreenScript script;
        script.expectModal<TF_eDoc_Impressao_Comprovantes>([c](TF_eDoc_Impressao_Comprovantes* d) {
            d->cbxComprovanteEntrega->setChecked(c.entrega);
            d->cbxRelacaoCanhotos->setChecked(c.canhotos);
            d->cbxControleCanhoto->setChecked(c.controle);
            d->cbxRomaneioExpedicao->setChecked(c.expedicao);
            d->B_Visualiza->Click();
        });
        QStringList titulos;
        // The third case ticks four boxes but queues 2 previews; the first two cases queue none,
        // so a preview there has no answer waiting.
        for (int i = 0; i < c.previews; ++i)
            script.expectModal<TF_Preview>([&](TF_Preview* p) {
                titulos << p->ppViewer1->report().title;
                p->setModalResult(mrOk);
            });
        form->btnComprovanteClick(nullptr);
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(chave12(), 1);
        if (c.previews) {
            EXPECT_EQ(titulos, QStringList({QStringLiteral("Comprovante de Entrega"),
                                            QString::fromUtf8("Relação de Canhotos")}));
        }
    }
}

// The conference report gives the recipient's street and number, without the complement.
TEST_F(ManagerComprovantes, ConferenceAddressHasStreetAndNumberOnly) {
    // List 5 is refilled before the query is closed and reopened, so that the row read belongs to
    // note 8702.
    LimpaClausulaIn(5);
    InsereClausulaIn(5, 8702);
    TQuery* q = form->paginaNFe->relatoriosNFe().Q_DanfeConferencia;
    q->Close();
    q->Open();
    ASSERT_FALSE(q->IsEmpty());
    EXPECT_EQ(q->FieldByName("ENDERECO_DESTINATARIO")->AsString(), QString::fromUtf8("Rua das Araucárias,451"));
}
