/*
 * Opens the purchase-order dialog for order 8150 and checks the notes its page lists and the
 * switches it leaves off. Each check runs in a handler registered on a ScreenScript before the
 * dialog is opened, because the form can only be inspected while it is up. Database changes are
 * made before the opening they should affect.
 */
#include <gtest/gtest.h>

#include "CentroNFeTeste.h"
#include "ScreenScript.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

// The seed's cattle order 8150: one open settlement gathering a note of each source.
class OrdemCompraGado : public nfeteste::CentroNFe {
protected:
    // The notes the purchase-order page lists, as "tipo:id".
    QStringList listadas() {
        QStringList notas;
        screen::ScreenScript script;
        script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
            TQuery* q = f->paginaNFe->Q_OrdemCompra;
            for (q->First(); !q->Eof(); q->Next())
                notas << q->FieldByName(QStringLiteral("TIPO"))->AsString() + QLatin1Char(':') +
                             q->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsString();
            // Without this the modal would stay open after the rows are read.
            f->Close();
        });
        form->gerenciarOrdemCompra(8150);
        // Tells an empty list apart from a dialog that never appeared.
        EXPECT_TRUE(script.satisfied());
        return notas;
    }
};

}  // namespace

TEST_F(OrdemCompraGado, TheSettlementsNotesComeFromEverySourceOnceTheSettlementIsClosedOrTheNoteIsFinal) {
    // Open settlement: the producer's note still in typing (8186) stays out.
    EXPECT_EQ(listadas(),
              (QStringList{"E:8185", "E:8189", "E:8190", "E:8191", "E:8192", "S:8187", "S:8188", "S:8193"}));
    db.exec("UPDATE KEVRA_PEC.ACERTO SET ENCERRADO = 1 WHERE ID_ACERTO = 8150");
    novoCentro();
    // Closing the settlement adds only E:8186. The comparison is order-sensitive, so it also pins
    // E before S and ascending ids within each.
    EXPECT_EQ(listadas(),
              (QStringList{"E:8185", "E:8186", "E:8189", "E:8190", "E:8191", "E:8192", "S:8187", "S:8188", "S:8193"}));
}

TEST_F(OrdemCompraGado, ThePurchaseOrderPageLeavesTheTripMonitoringAndSafeTraceSwitchesOff) {
    // Both switches are turned on in the parameters, so the false values below cannot merely echo
    // disabled settings.
    db.exec(
        "UPDATE KEVRA_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R', UTILIZA_MONITORAMENTO_VIAGEM = 1, "
        "INTEGRA_SAFE_TRACE = 1");
    screen::ScreenScript script;
    script.expectModal<TF_eDoc_Nativo>([](TF_eDoc_Nativo* f) {
        EXPECT_FALSE(f->paginaNFe->utilizaSistemaMonitoramento);
        EXPECT_FALSE(f->paginaNFe->utilizaIntegracaoSafeTrace);
        EXPECT_FALSE(f->BtnMonitoramento->Visible());
        EXPECT_TRUE(f->Q_Parametros->Active());
        f->Close();
    });
    form->gerenciarOrdemCompra(8150);
    EXPECT_TRUE(script.satisfied());
}
