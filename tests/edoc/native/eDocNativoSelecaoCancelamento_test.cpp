// The centre's selection carries what the cancellation dialog reads of notes shipped box by
// box with the reader, so that a cancellation on the romaneio page offers "Novo Faturamento".

#include <gtest/gtest.h>

#include "CentroNFeTeste.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TPanel.h"
#include "shared/U_KEVRA.h"

namespace {

class SelecaoCancelamento : public nfeteste::CentroNFe {};

}  // namespace

TEST_F(SelecaoCancelamento, AReaderShippedNoteOffersTheNewInvoicingWithItsOrder) {
    const struct {
        int romaneio;
        int nota;
        int leitor;  // orders of the note shipped with the reader
        int pedido;
        bool motivo;  // the dialog asks the cancellation's motive
    } casos[] = {{8810, 8810, 1, 8160, true}, {9001, 9101, 0, 95001, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nota);
        if (!guarda)
            novoCentro();
        screen::ScreenScript script;
        script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
            for (f->paginaNFe->Q_Romaneio->First(); !f->paginaNFe->Q_Romaneio->Eof();
                 f->paginaNFe->Q_Romaneio->Next()) {
                f->paginaNFe->Q_Romaneio->Edit();
                f->paginaNFe->Q_Romaneio->FieldByName("SEL")->SetAsInteger(
                    f->paginaNFe->Q_Romaneio->FieldByName("ID_NOTA_FISCAL")->AsInteger() == c.nota ? 1 : 0);
                f->paginaNFe->Q_Romaneio->Post();
            }
            TQuery* selecao = f->selecionarNFe();
            ASSERT_EQ(selecao->RecordCount(), 1);
            EXPECT_EQ(selecao->FieldByName("QTD_ITENS_LEITOR")->AsInteger(), c.leitor);
            EXPECT_EQ(selecao->FieldByName("SEQUENCIAL_PEDIDO")->AsInteger(), c.pedido);
            EXPECT_EQ(selecao->FieldByName("SEQUENCIAL_NOTA")->AsInteger(),
                      db.scalar(QStringLiteral("SELECT SEQUENCIAL_NOTA_SAIDA FROM KEVRA_MAT.NOTA_SAIDA WHERE "
                                               "ID_NOTA_FISCAL = %1")
                                    .arg(c.nota))
                          .toInt());
            auto* dialogo = TForm::Create<TF_eDocNFeCancelamento>(Application, selecao, f->Q_ParametrosVendas, true,
                                                                  [](TObject*) {});
            dialogo->FormShow(dialogo);
            EXPECT_EQ(dialogo->pnlMotivoCancelamento->Visible(), c.motivo);
            EXPECT_EQ(dialogo->pnlPedidoDestino->Visible(), c.motivo);
            // The dialog's entries stay in the selection's cache: the database is not written.
            if (c.motivo) {
                selecao->Edit();
                selecao->FieldByName("SEQUENCIAL_PEDIDO_DESTINO")->SetAsInteger(8161);
                selecao->Post();
                EXPECT_EQ(selecao->FieldByName("SEQUENCIAL_PEDIDO_DESTINO")->AsInteger(), 8161);
            }
            dialogo->Release();
            f->Close();
        });
        LimpaClausulaIn(14);
        InsereClausulaIn(14, c.romaneio);
        form->gerenciarRomaneio();
        EXPECT_TRUE(script.satisfied());
        QCoreApplication::processEvents();
    }
}
