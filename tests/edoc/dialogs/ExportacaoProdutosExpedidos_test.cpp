/*
 * Checks the form that moves shipped boxes from one order to another and back, on a host database
 * filled by a seed script. The helpers transferir() and desfazer() each create a form of their
 * own, so an undo can rely only on what the transfer left in the database: the box rows and the
 * control rows. Counting helpers then show on which order or line the boxes stand. Dialogs are
 * scripted before the call that opens them, since a modal form blocks until it is closed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HostDatabase.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"
#include "framework/NumEdit.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

// Notice for the one box of order 8160 whose product has no line in the destination; both
// transfers that expect it leave that box behind.
const QString kFicouAcem = QStringLiteral(
    "Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.\n"
    "00008152 - Acém bovino congelado");

// The seed's orders: 8160 shipped six boxes (three rib, two rump, one chuck), 8161 carries rib
// and rump, 8180 lives on MASTER.
class TransferenciaExpedicao : public ::testing::Test {
protected:
    // The member db is already built, with Seed::None, when this body runs, so the script loads
    // into a database without the usual seed.
    TransferenciaExpedicao() {
        hostsim::HostDatabase::runScriptFile(
            db.host(), hostsim::HostDatabase::seedFolder() + QStringLiteral("/60_nfepages20.sql"));
    }
    // Read on "Data_Base", which may hold a transaction of its own.
    int numero(const QString& sql) {
        // Reads the first field of the first row, so the query has to return a row: callers pass a
        // count, a sum or a selection by key.
        TQuery q(nullptr);
        q.DatabaseName = QStringLiteral("Data_Base");
        q.SQL = QStringList{sql};
        q.Open();
        return q.Fields().at(0)->AsInteger();
    }
    int caixasNaLinha(int item) {
        return numero(
            QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = %1")
                .arg(item));
    }
    // The first argument fills both %1 places, so with master set the boxes and their lines are
    // both read through names such as KEVRA_VEN.MASTER$ITEM_PEDIDO_LOTE.
    int caixasDoPedido(int pedido, bool master = false) {
        return numero(
            QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.%1ITEM_PEDIDO_LOTE L, KEVRA_VEN.%1ITEM_PEDIDO I "
                           "WHERE I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO AND I.SEQUENCIAL_PEDIDO "
                           "= %2")
                .arg(master ? QStringLiteral("MASTER$") : QString())
                .arg(pedido));
    }
    int controles() { return numero(QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.CONTROLE_ETIQUETA")); }
    // The re-invoicing transfer as the cancellation dialog runs it, the form left with "Sair".
    bool transferir(double origem, double destino, const QString& aviso = QString()) {
        // Both expectations have to stand before SetarPedidoOrigemDestino(), which comes back only
        // after the modal form is left. The notice, if there is one, is expected ahead of the
        // form.
        screen::ScreenScript script;
        if (!aviso.isEmpty())
            script.expectMessage(aviso);
        script.expectModal<TF_ExportacaoProdutosExpedidos>(
            [](TF_ExportacaoProdutosExpedidos* f) { f->B_Sair->Click(); });
        std::unique_ptr<TF_ExportacaoProdutosExpedidos> f(new TF_ExportacaoProdutosExpedidos(Application));
        f->SetarPedidoOrigemDestino(origem, destino);
        EXPECT_TRUE(script.satisfied());
        // Read once the modal form has closed. The tests see false both when one box stays behind
        // and when nothing moves at all.
        return f->vFinalizadaTransferencia();
    }
    bool desfazer(double origem, double destino) {
        // No message is scripted here; the one undo that is refused with a message builds its own
        // form and script.
        screen::ScreenScript script;
        std::unique_ptr<TF_ExportacaoProdutosExpedidos> f(new TF_ExportacaoProdutosExpedidos(Application));
        return f->DesfazerTransferenciaPedidoOrigemDestino(origem, destino);
    }

    hostsim::HostDb db{hostsim::HostDb::Seed::None};
};

TEST_F(TransferenciaExpedicao, ReInvoicingMovesTheCarriedBoxesWithAControlRowEachAndTheUndoTakesThemBack) {
    // The centre's own selection under key 1 is left alone.
    db.exec(QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 555)"));
    // Nothing shipped to the destination yet: the undo has nothing to do.
    EXPECT_TRUE(desfazer(8160, 8161));
    EXPECT_EQ(caixasDoPedido(8160), 6);

    EXPECT_FALSE(transferir(8160, 8161, kFicouAcem));  // the chuck box stays behind
    EXPECT_EQ(caixasNaLinha(8163), 3);
    EXPECT_EQ(caixasNaLinha(8164), 2);
    EXPECT_EQ(caixasNaLinha(8162), 1);
    EXPECT_EQ(controles(), 5);
    EXPECT_EQ(
        numero(QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.CONTROLE_ETIQUETA WHERE SEQUENCIAL_PEDIDO_ORIGEM "
                              "= 8160 AND SEQUENCIAL_PEDIDO_DESTINO = 8161 AND USUARIO_TRANSFERENCIA IS NOT NULL")),
        5);
    // Only the moved boxes lose their entry-consistency rows.
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.CONSISTENCIA_ITEM_RECEPCAO")), 1);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE NUMERO_CAIXA = "
                                    "'000081750001'")),
              1);
    // Two columns in one number: EXPEDIDO 1 times 10 plus QUANTIDADE_EXPEDIDA 3 gives 13.
    EXPECT_EQ(numero(QStringLiteral("SELECT EXPEDIDO * 10 + QUANTIDADE_EXPEDIDA FROM KEVRA_VEN.ITEM_PEDIDO WHERE "
                                    "SEQUENCIAL_ITEM_PEDIDO = 8163")),
              13);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 1 AND NUMERO = 555")), 1);

    EXPECT_TRUE(desfazer(8160, 8161));
    // The boxes return to the very lines they came from, three ribs and two rumps, and not just to
    // the order.
    EXPECT_EQ(caixasNaLinha(8160), 3);
    EXPECT_EQ(caixasNaLinha(8161), 2);
    EXPECT_EQ(caixasDoPedido(8161), 0);
    EXPECT_EQ(controles(), 0);  // the way back removes the rows of the way there
}

TEST_F(TransferenciaExpedicao, AnOrderOnMasterIsReachedThroughTheLinkAndBoxesAreCopiedAcrossIt) {
    EXPECT_FALSE(transferir(8160, 8180, kFicouAcem));
    EXPECT_EQ(caixasDoPedido(8160), 1);
    EXPECT_EQ(caixasDoPedido(8180, true), 5);
    // A copy starts over on the other side: a key of that side's sequence, released, the session's user.
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.MASTER$ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE "
                                    ">= 700000 AND LIBERADO = 1 AND USUARIO_CRIACAO IS NOT NULL AND NUMERO_CAIXA LIKE "
                                    "'0000817%'")),
              5);
    // Two lines on the other side, rib and rump, are now marked as shipped.
    EXPECT_EQ(numero(QStringLiteral("SELECT SUM(EXPEDIDO) FROM KEVRA_VEN.MASTER$ITEM_PEDIDO")), 2);
    EXPECT_EQ(controles(), 5);

    EXPECT_TRUE(desfazer(8160, 8180));
    EXPECT_EQ(caixasDoPedido(8180, true), 0);
    EXPECT_EQ(caixasDoPedido(8160), 6);
    // The boxes that come back are copies once more, with new keys from 900000 up. The sixth box
    // of the order did not travel and keeps its old key, hence 5 and not 6.
    EXPECT_EQ(
        numero(QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE >= 900000")),
        5);
    EXPECT_EQ(controles(), 0);
}

TEST_F(TransferenciaExpedicao, CompositeOriginsAreNeverMovedAutomaticallyAndTheirUndoRefuses) {
    // Marking one product is enough to hold back the whole order: all six boxes stay, and no
    // notice about unlisted products is expected.
    db.exec(QStringLiteral("UPDATE KEVRA_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = 1 WHERE SEQUENCIAL_PRODUTO = 8150"));
    EXPECT_FALSE(transferir(8160, 8161));
    EXPECT_EQ(caixasDoPedido(8160), 6);
    // One box is put on the destination by hand. Without it the undo would find nothing shipped
    // there and succeed with nothing to do, as at the start of the first test.
    db.exec(
        QStringLiteral("UPDATE KEVRA_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = 8163 WHERE "
                       "ID_ITEM_PEDIDO_LOTE = 8170"));
    screen::ScreenScript script;
    script.expectMessage(
        QStringLiteral("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem "
                       "transferidos para o Pedido de Destino! Por favor, clique novamente em \"Transferência "
                       "Expedição\" de todos os Pedidos de Destino"));
    std::unique_ptr<TF_ExportacaoProdutosExpedidos> f(new TF_ExportacaoProdutosExpedidos(Application));
    EXPECT_FALSE(f->DesfazerTransferenciaPedidoOrigemDestino(8160, 8161));
    EXPECT_TRUE(script.satisfied());
}

TEST_F(TransferenciaExpedicao, InteractiveRefusals) {
    const struct {
        double origem;
        double destino;
        QString mensagem;
    } casos[] = {
        {8160, 0, QStringLiteral("Pedido Inexistente ou já Faturado!")},  // invoiced outside a cancellation
        {8161, 8161, QStringLiteral("Pedido de Origem e Destino iguais, verifique!")},
        {8161, 9999, QStringLiteral("Pedido Inexistente, Cancelado ou já Faturado!")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        // executandoCancelamentoNFe is not set on this form. The last test sets it before leaving
        // the fields, and there the same origin 8160 is accepted.
        std::unique_ptr<TF_ExportacaoProdutosExpedidos> f(new TF_ExportacaoProdutosExpedidos(Application));
        screen::ScreenScript script;
        script.expectMessage(c.mensagem);
        f->nedtPedOrigem->setValue(c.origem);
        f->nedtPedDestino->setValue(c.destino);
        // Both exit handlers run inside one block, so the check holds whichever of the two fields
        // refuses.
        EXPECT_THROW(
            {
                f->nedtPedOrigemExit(nullptr);
                f->nedtPedDestinoExit(nullptr);
            },
            EAbort);
        EXPECT_TRUE(script.satisfied());
    }
}

TEST_F(TransferenciaExpedicao, AFailingTransferInsideTheCallersTransactionTakesBackOnlyItsOwnWork) {
    // The transfer writes a control row for each box, so without this table it fails with
    // ORA-00942.
    db.exec(QStringLiteral("DROP TABLE KEVRA_VEN.CONTROLE_ETIQUETA"));
    std::unique_ptr<TF_ExportacaoProdutosExpedidos> f(new TF_ExportacaoProdutosExpedidos(Application));
    f->executandoCancelamentoNFe = true;
    f->nedtPedOrigem->setValue(8160);
    f->nedtPedDestino->setValue(8161);
    screen::ScreenScript script;
    // The exit handlers are called by hand in field order, orders first and then items, and before
    // the transaction starts.
    f->nedtPedOrigemExit(nullptr);
    f->nedtPedDestinoExit(nullptr);
    f->Edt_ItemOrigemExit(nullptr);
    f->Edt_ItemDestinoExit(nullptr);
    TDatabase& base = db.database();
    base.StartTransaction();
    {
        // A row written by the caller inside its own transaction. If the form rolled back
        // everything and not just its own work, this row would be gone too.
        TQuery marca(nullptr);
        marca.DatabaseName = QStringLiteral("Data_Base");
        marca.SQL = QStringList{QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (99, 1)")};
        marca.ExecSQL();
    }
    const screen::Raised r = screen::clickRaising(f->btnOrigemDestinoTodos);
    EXPECT_EQ(r.className, QStringLiteral("Exception"));
    EXPECT_TRUE(r.message.contains(QStringLiteral("ORA-00942"))) << r.message.toStdString();
    // The failure must not end a transaction the form did not start. The counts below then show
    // that all six boxes and their six consistency rows are back, with the caller's row still
    // there.
    EXPECT_TRUE(base.InTransaction());
    EXPECT_EQ(caixasDoPedido(8160), 6);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM KEVRA_VEN.CONSISTENCIA_ITEM_RECEPCAO")), 6);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 99")), 1);
    // The transaction belongs to the test, which has to close it itself.
    base.Rollback();
}

}  // namespace
