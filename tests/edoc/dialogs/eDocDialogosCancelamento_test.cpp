/*
 * Tests the dialog that asks why a fiscal document is being cancelled and hands the answer to its
 * caller through a callback. The fixture creates the dialog over queries built from constants and
 * records a copy of the answer at each callback: one when OK is accepted and one more when the
 * dialog is destroyed. Which panels appear, and what OK demands, depends on the page it is opened
 * from, the company's parameters and the number of notes shipped by reader. Transfers between
 * orders go through a replaceable factory, so the later tests install small substitutes that count
 * or record the calls.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>

#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/db/TField.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRadioButton.h"
#include "platform/vcl/TSpeedButton.h"
#include "edoc/dialogs/U_ExportacaoProdutosExpedidos.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "platform/vcl/DataSetTableModel.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TcxGridSite.h"

namespace {

// Shown for a justification of fewer than 15 characters; one of exactly 15 is accepted.
const QString kCurta = QStringLiteral("A justificativa deve conter mais de 15 caracteres!");
// Well over the minimum length, for tests in which the justification must not be the reason for a
// refusal.
const QString kJustificativa = QStringLiteral("Manifesto emitido com o veículo errado");

// What a centre's callback copies from the dialog, once per call.
struct Copia {
    // The order of these fields matters: the callback fills the struct from a braced list, by
    // position. The two integers of reception and destination sit side by side, so swapping them
    // would still compile.
    bool cancelar = false;
    QString justificativa;
    QString motivo;
    int reimprime = -1;
    int recepcao = -1;
    int destino = -1;
};

// Holds the database, the answers received so far and the queries a helper has to keep alive for a
// dialog it returns.
class Cancelamento : public ::testing::Test {
protected:
    // Opens a query over the given SQL and hands it to the caller, who owns it. With cached
    // updates, Edit and Post stay in memory, which lets the tests change rows selected from dual,
    // where there is no table to write to.
    std::unique_ptr<TQuery> consulta(const QString& sql, bool cache = false) {
        auto q = std::make_unique<TQuery>(nullptr);
        q->DatabaseName = QStringLiteral("Data_Base");
        q->CachedUpdates = cache;
        q->SQL = QStringList{sql};
        q->Open();
        return q;
    }
    // Creates the dialog with a callback that appends to copias. The caller has to free the dialog
    // before the queries and the fixture go, because its destruction calls back once more and the
    // callback uses the fixture.
    TF_eDocNFeCancelamento* cria(TQuery* notas, TQuery* parametros, bool romaneio) {
        return TForm::Create<TF_eDocNFeCancelamento>(Application, notas, parametros, romaneio, [this](TObject* s) {
            auto* dialogo = dynamic_cast<TF_eDocNFeCancelamento*>(s);
            if (!dialogo)
                return;
            // The values are copied at once, since the dialog that owns them may be in the middle
            // of its own destruction.
            copias.push_back({dialogo->vCancelar, dialogo->MemoJustificativaCancelamento->Text(),
                              dialogo->vMotivoCancelamento, dialogo->vReimprime, dialogo->vRecepcaoFisica,
                              dialogo->vPedidoDestino});
        });
    }
    // One note of order 71 shipped box by box.
    std::unique_ptr<TQuery> notaComLeitor() {
        // The casts give the null columns a numeric type, so the tests can later store a reception
        // or an order number in them.
        return consulta(
            "select 1 sequencial_nota, 1 codigo_empresa, 501 numero_documento, 2 qtd_itens_leitor, 71 "
            "sequencial_pedido,"
            " cast(null as number) id_recepcao_produto, cast(null as number) sequencial_pedido_destino,"
            " 0 finalizada_tranferencia_pedido from dual",
            true);
    }
    // Notes shipped box by box (qtd_itens_leitor > 0) and one that was not, as the centre's
    // selection carries them, in cached updates.
    std::unique_ptr<TQuery> notasComLeitor() {
        // Notes 501 and 502 have reader items, 2 and 1 of them, and 503 has none, so the dialog
        // has a row to leave out.
        return consulta(
            "select 1 sequencial_nota, 1 codigo_empresa, 501 numero_documento, 2 qtd_itens_leitor, 71 "
            "sequencial_pedido,"
            " cast(null as number) id_recepcao_produto, cast(null as number) sequencial_pedido_destino,"
            " 0 finalizada_tranferencia_pedido from dual"
            " union all select 2, 1, 502, 1, 72, null, null, 0 from dual"
            " union all select 3, 1, 503, 0, 73, null, null, 0 from dual",
            true);
    }

    // The dialog for notasComLeitor's notes to be invoiced again, both of its reader rows sent to
    // order 80 and transferred there.
    TF_eDocNFeCancelamento* transferidasAoPedido80(TQuery* notas) {
        // Callers need to have installed a substitute transfer already, because the loop below
        // runs a transfer for each row.
        db.exec("UPDATE KEVRA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1 WHERE CODIGO_EMPRESA = 1");
        db.exec("INSERT INTO KEVRA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (10, 1, 0)");
        // Orders 80 and 85 are both approved and on a romaneio not yet shipped. Either can serve
        // as a destination, and a test can move a row from 80 to 85.
        db.exec(
            "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, SEQUENCIAL_ROMANEIO) "
            "SELECT 80, 1, 'A', 10 FROM DUAL UNION ALL SELECT 85, 1, 'A', 10 FROM DUAL");
        // Kept in a member, as the dialog returned goes on using the query after this helper has
        // ended.
        parametrosLeitor = consulta("select 0 utiliza_nfe from dual");
        auto* d = cria(notas, parametrosLeitor.get(), true);
        d->FormShow(d);
        // The reason is chosen before the rows are touched, as the transfer belongs to the new
        // invoicing and not to a withdrawn sale.
        d->rdbNovoFaturamento->setChecked(true);
        EXPECT_TRUE(d->pnlDocumentosItensLeitor->Visible());
        // The dialog has filtered the query by now, so the loop meets the two reader notes and not
        // 503.
        for (notas->First(); !notas->Eof(); notas->Next()) {
            notas->Edit();
            notas->FieldByName("sequencial_pedido_destino")->SetAsInteger(80);
            notas->Post();
            screen::ScreenScript script;
            script.expectMessage(QStringLiteral("Transferência Concluída"));
            // The handler is called directly for the current row, and each row must report its own
            // finished transfer.
            d->cxGrid2Level1NotasFatbotaoTranferenciaExpedicaoPropertiesButtonClick(d->cxGrid2);
            EXPECT_TRUE(script.satisfied());
        }
        return d;
    }

    // The dialog shown for notaComLeitor's note, its company asking for the physical reception.
    TF_eDocNFeCancelamento* mostraLeitorExigindoRecepcao() {
        // The parameter is written before the dialog is created and shown, so that the dialog
        // finds it when it decides which panels to offer.
        db.exec("UPDATE KEVRA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1 WHERE CODIGO_EMPRESA = 1");
        parametrosLeitor = consulta("select 0 utiliza_nfe from dual");
        notaLeitor = notaComLeitor();
        auto* d = cria(notaLeitor.get(), parametrosLeitor.get(), true);
        d->FormShow(d);
        return d;
    }

    hostsim::HostDb db;
    QList<Copia> copias;
    // Declared after db, so both queries are destroyed before the database they were opened on.
    std::unique_ptr<TQuery> parametrosLeitor;
    std::unique_ptr<TQuery> notaLeitor;
};

TEST_F(Cancelamento, FromTheManifestPageOnlyAJustificationOfAtLeast15CharactersIsAsked) {
    auto parametros = consulta("select 0 utiliza_nfe from dual");
    // Never opened: outside the romaneio page the dialog asks for the justification and has no use
    // for rows of notes.
    TQuery fechada(nullptr);
    auto* d = cria(&fechada, parametros.get(), false);
    d->FormShow(d);
    for (TPanel* p : {d->pnlMotivoCancelamento, d->pnlRecepcaoFisica, d->pnlPedidoDestino, d->pnlDocumentosItensLeitor})
        EXPECT_FALSE(p->Visible()) << p->Name.toStdString();

    // The empty text and one of 14 characters are refused. With the accepted text of 15 further
    // down, the limit is tested on both sides.
    const struct {
        QString texto;
        QString recusa;
    } casos[] = {{QString(), kCurta}, {QStringLiteral("Erro de digita"), kCurta}};  // 14
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto.size());
        screen::ScreenScript script;
        script.expectMessage(c.recusa);
        d->MemoJustificativaCancelamento->setText(c.texto);
        EXPECT_THROW(d->btnOK->Click(), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
    // Neither refused click reached the callback, so a caller cannot mistake an attempt for an
    // answer.
    EXPECT_TRUE(copias.isEmpty());

    d->MemoJustificativaCancelamento->setText(QStringLiteral("Erro de digitac"));  // exactly 15
    d->btnOK->Click();
    ASSERT_EQ(copias.size(), 1);
    EXPECT_TRUE(copias[0].cancelar);
    EXPECT_EQ(copias[0].justificativa, "Erro de digitac");
    // D is the reason in force when nothing is chosen, and with the panels hidden both reception
    // and destination are reported as 0.
    EXPECT_EQ(copias[0].motivo, "D");
    EXPECT_EQ(copias[0].recepcao, 0);
    EXPECT_EQ(copias[0].destino, 0);

    // A caller reads its copy before it frees the dialog: the destruction reports no confirmation.
    d->Free();
    ASSERT_EQ(copias.size(), 2);
    EXPECT_FALSE(copias[1].cancelar);
    EXPECT_EQ(copias[1].reimprime, 0);
}

TEST_F(Cancelamento, TheReprintChoiceIsDroppedWhenTheCompanyUsesNFe) {
    for (int utiliza : {0, 1}) {
        SCOPED_TRACE(utiliza);
        // The list belongs to the fixture and would otherwise still hold the first round's two
        // copies.
        copias.clear();
        auto parametros = consulta(QStringLiteral("select %1 utiliza_nfe from dual").arg(utiliza));
        TQuery fechada(nullptr);
        // Deleted directly, as a caller holding it in a smart pointer does: still reported once.
        std::unique_ptr<TF_eDocNFeCancelamento> d(cria(&fechada, parametros.get(), false));
        // The reprint is asked for before the dialog is shown, which is when it can be dropped.
        d->imprime = 1;
        d->FormShow(d.get());
        d->MemoJustificativaCancelamento->setText(kJustificativa);
        d->btnOK->Click();
        d.reset();
        ASSERT_EQ(copias.size(), 2);
        // With utiliza_nfe at 0 the 1 set above comes through; with 1 it comes back as 0.
        EXPECT_EQ(copias[0].reimprime, utiliza == 1 ? 0 : 1);
        EXPECT_TRUE(copias[0].cancelar);
        EXPECT_FALSE(copias[1].cancelar);
        // The copy made at destruction carries no reprint in either round, so it cannot repeat
        // what OK has already reported.
        EXPECT_EQ(copias[1].reimprime, 0);
    }
}

TEST_F(Cancelamento, ShownModallyOkClosesWithTheAnswerAndLeavingWithoutOkConfirmsNothing) {
    auto parametros = consulta("select 0 utiliza_nfe from dual");
    TQuery fechada(nullptr);
    {
        auto* d = cria(&fechada, parametros.get(), false);
        screen::ScreenScript script;
        script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* f) {
            f->MemoJustificativaCancelamento->setText(kJustificativa);
            f->btnOK->Click();
        });
        EXPECT_EQ(d->ShowModal(), mrOk);
        // The callback has run before ShowModal returns, and freeing the dialog is not needed for
        // the answer to arrive.
        ASSERT_EQ(copias.size(), 1);
        EXPECT_EQ(copias[0].justificativa, kJustificativa);
        d->Free();
    }
    // Drops both the confirmed copy and the one made when the first dialog was freed, so the
    // second half counts from zero.
    copias.clear();
    {
        auto* d = cria(&fechada, parametros.get(), false);
        screen::ScreenScript script;
        script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* f) {
            f->MemoJustificativaCancelamento->setText(kJustificativa);
            // The justification is valid here too, so leaving by this button is the only
            // difference from the first half.
            f->SpeedButton3->Click();
        });
        EXPECT_NE(d->ShowModal(), mrOk);
        // Closing without OK reports nothing by itself. The single copy comes from Free and is not
        // confirmed.
        EXPECT_TRUE(copias.isEmpty());
        d->Free();
        ASSERT_EQ(copias.size(), 1);
        EXPECT_FALSE(copias[0].cancelar);
    }
}

// Walks through the refusals in the order a user would meet them: no reception on the first row,
// an open one on the second, then a correction that lets OK through.
TEST_F(Cancelamento, SeveralReaderNotesFromTheRomaneioPageNeedAClosedReceptionOnEveryRow) {
    // The reception is required and its automatic creation is turned off, so the user has to name
    // one for each note.
    db.exec(
        "UPDATE KEVRA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1, REALIZA_RECEPCAO_AUTO = 0 "
        "WHERE CODIGO_EMPRESA = 1");
    // Notes 1 and 2 of the demo, their orders shipped with the reader; receptions 40 and 41 are
    // closed, 42 (of note 2) is still open.
    db.exec(
        "INSERT INTO KEVRA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, "
        "MODO_EMBARQUE) "
        "SELECT SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO, 1, 'L' FROM KEVRA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA "
        "IN (1, 2)");
    // A reception counts as closed by its closing date: 40 and 41 get the current date and 42 gets
    // NULL.
    db.exec(
        "INSERT INTO KEVRA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, "
        "SEQUENCIAL_NOTA_SAIDA, "
        "DATA_ENCERRAMENTO) SELECT 40, 1, 'N', 1, SYSDATE FROM DUAL UNION ALL SELECT 41, 1, 'N', 2, SYSDATE FROM DUAL "
        "UNION ALL SELECT 42, 1, 'N', 2, NULL FROM DUAL");
    // Each reception receives one item of its own.
    db.exec(
        "INSERT INTO KEVRA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) "
        "SELECT 1, 40 FROM DUAL UNION ALL SELECT 2, 41 FROM DUAL UNION ALL SELECT 3, 42 FROM DUAL");
    auto parametros = consulta("select 0 utiliza_nfe from dual");
    auto notas = notasComLeitor();
    notas->First();
    notas->Edit();
    notas->FieldByName("id_recepcao_produto")->SetAsInteger(9);  // left over from an earlier opening
    notas->Post();
    auto* d = cria(notas.get(), parametros.get(), true);
    d->FormShow(d);
    EXPECT_TRUE(d->vNotaFaturamento);
    EXPECT_TRUE(d->vExigeRecepcaoFisicaDesistencia);
    // Of the three notes selected, 501 and 502 have reader items, which gives 2. More than one
    // such note brings up the grid in place of the single reception panel.
    EXPECT_EQ(d->vQtdNfeSelecComLeitor, 2);
    EXPECT_TRUE(d->vVariosDocumentosComLeitor);
    EXPECT_TRUE(d->pnlMotivoCancelamento->Visible());
    EXPECT_TRUE(d->pnlDocumentosItensLeitor->Visible());
    EXPECT_FALSE(d->pnlRecepcaoFisica->Visible());
    // The grid lists the reader notes only, each starting without a reception.
    EXPECT_EQ(notas->RecordCount(), 2);
    notas->First();
    EXPECT_TRUE(notas->FieldByName("id_recepcao_produto")->IsNull());

    d->MemoJustificativaCancelamento->setText(kJustificativa);
    {
        screen::ScreenScript script;
        // The first row without a reception is the one named, even though 502 has none either.
        script.expectMessage(
            QStringLiteral("ATENÇÃO!\r\nPara o motivo \"Desistência da Venda\" é obrigatório informar uma "
                           "Recepção Física encerrada para Documento Nº 501,\r\n e a mesma se encontra sem "
                           "preenchimento! Por favor, verifique!"));
        EXPECT_THROW(d->btnOK->Click(), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
    // Writes a reception into the row the cursor is on. It does not move, so the caller positions
    // the query first.
    const auto informa = [&](int recepcao) {
        notas->Edit();
        notas->FieldByName("id_recepcao_produto")->SetAsInteger(recepcao);
        notas->Post();
    };
    // Reception 40 is closed and belongs to note 501, so posting it raises no message.
    notas->First();
    informa(40);
    notas->Next();
    const QString aberta = QStringLiteral(
        "Documento Nº 502, não será possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! "
        "Por favor, verifique!");
    {
        // Checked when the field changes and again when the row is posted.
        screen::ScreenScript script;
        script.expectMessage(aberta);
        script.expectMessage(aberta);
        informa(42);
        EXPECT_TRUE(script.satisfied());
    }
    // The open reception stays in the row, and coming back to the row checks it again.
    notas->First();
    {
        screen::ScreenScript script;
        script.expectMessage(aberta);
        notas->Next();
        EXPECT_TRUE(script.satisfied());
    }
    {
        // Putting the row in edit mode to correct it checks it once more.
        screen::ScreenScript script;
        script.expectMessage(aberta);
        // The message comes from entering edit mode with 42 still in the row. Once 41 is in place,
        // the change and the post are accepted.
        informa(41);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_TRUE(copias.isEmpty());
    d->btnOK->Click();
    ASSERT_EQ(copias.size(), 1);
    EXPECT_EQ(copias[0].motivo, "D");
    // OK hands the centre back its whole selection.
    EXPECT_FALSE(notas->Filtered());
    EXPECT_EQ(notas->RecordCount(), 3);
    // The centre then walks its selection to cancel each note: the dialog, confirmed, warns of
    // no reception any more.
    {
        screen::ScreenScript script;
        notas->Last();
        informa(42);
        // The empty body is intended: moving from row to row is what set off the check while the
        // dialog was waiting for an answer.
        for (notas->First(); !notas->Eof(); notas->Next()) {
        }
        EXPECT_TRUE(script.satisfied());
    }
    d->Free();
}

// With a single reader note the dialog uses its own edits instead of the grid. Each step repairs
// one thing and meets the next refusal, until OK goes through.
TEST_F(Cancelamento, OneReaderNoteForReinvoicingNeedsADestinationOtherThanItsOwnOrderAndAFinishedTransfer) {
    // The note's own order is 71, which is what the destination is compared with.
    auto* d = mostraLeitorExigindoRecepcao();
    EXPECT_TRUE(d->pnlRecepcaoFisica->Visible());
    EXPECT_TRUE(d->edtRecepcaoFisica->Enabled());
    EXPECT_FALSE(d->edtPedidoDestino->Enabled());

    d->rdbNovoFaturamento->setChecked(true);
    // The two reasons exclude each other's edit: a withdrawn sale needs a reception, a new
    // invoicing needs a destination order.
    EXPECT_TRUE(d->edtPedidoDestino->Enabled());
    EXPECT_FALSE(d->edtRecepcaoFisica->Enabled());
    EXPECT_TRUE(d->btnTranferenciaExpedicao->Visible());
    EXPECT_TRUE(d->pnlRealizouTransferencia->Visible());

    {
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "));
        // Origin and destination are the same order, so the answer is false along with the
        // message; no exception is raised here.
        EXPECT_FALSE(d->ValidaPedido(71, 71, 0));
    }
    d->MemoJustificativaCancelamento->setText(kJustificativa);
    {
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("ATENÇÃO! Para o motivo \"Novo Faturamento\" é obrigatório informar uma Pedido "
                           "de Destino e o mesmo se encontra sem preenchimento! Por favor, verifique!"));
        EXPECT_THROW(d->btnOK->Click(), EAbort);
    }
    // Filling in the destination settles the previous refusal, and the next click fails because
    // the boxes have not been transferred yet.
    d->edtPedidoDestino->setText("80");
    {
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("ATENÇÃO!\r\nNão é possível prosseguir com o Cancelamento porque restaram itens "
                           "da expedição pra serem transferidos para o Pedido de Destino! Por favor, clique "
                           "novamente em \"Transferência Expedição."));
        EXPECT_THROW(d->btnOK->Click(), EAbort);
    }
    EXPECT_TRUE(copias.isEmpty());
    // With one note this box states that the transfer was made, as the grid's tick does for each
    // row when there are several.
    d->ckbRealizaTransferencia->setChecked(true);
    d->btnOK->Click();
    ASSERT_EQ(copias.size(), 1);
    // N stands for the new invoicing. The destination is passed on, and the reception stays 0
    // because its edit was disabled.
    EXPECT_EQ(copias[0].motivo, "N");
    EXPECT_EQ(copias[0].destino, 80);
    EXPECT_EQ(copias[0].recepcao, 0);
    d->Free();
}

// Prepares five destination orders, one acceptable and four that each break a different rule, and
// tries them on the same dialog.
TEST_F(Cancelamento, ADestinationOrderMustBeApprovedOnARomaneioNotShippedAndFreeOfSimilarOrCompositeProducts) {
    db.exec(
        "INSERT INTO KEVRA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) "
        "SELECT 10, 1, 0 FROM DUAL UNION ALL SELECT 11, 1, 1 FROM DUAL");
    // Order 80 is the good one. Order 81 is on romaneio 11, which has been shipped, and 82 has the
    // right romaneio but is not in situation A. Orders 83 and 84 differ from 80 in their products.
    db.exec(
        "INSERT INTO KEVRA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, SITUACAO, SEQUENCIAL_ROMANEIO) "
        "SELECT 80, 1, 'A', 10 FROM DUAL UNION ALL SELECT 81, 1, 'A', 11 FROM DUAL UNION ALL "
        "SELECT 82, 1, 'C', 10 FROM DUAL UNION ALL SELECT 83, 1, 'A', 10 FROM DUAL UNION ALL "
        "SELECT 84, 1, 'A', 10 FROM DUAL");
    // Products decide the last two cases: order 83 holds product 2 and order 84 product 3, while
    // 80 and 81 hold product 1.
    db.exec(
        "INSERT INTO KEVRA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) "
        "SELECT 800, 80, 1 FROM DUAL UNION ALL SELECT 810, 81, 1 FROM DUAL UNION ALL "
        "SELECT 830, 83, 2 FROM DUAL UNION ALL SELECT 840, 84, 3 FROM DUAL");
    // Order 81's own boxes have left; product 2 has a similar one; product 3 is a virtual composition.
    db.exec("INSERT INTO KEVRA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO) VALUES (1, 810)");
    db.exec(
        "INSERT INTO KEVRA_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) VALUES (1, 2, "
        "NULL)");
    // The composition is found by material and not by product, so product 3 is first tied to
    // material 300, which the next statement marks as virtual.
    db.exec("UPDATE KEVRA_VEN.PRODUTO SET CODIGO_MATERIAL = 300 WHERE SEQUENCIAL_PRODUTO = 3");
    db.exec("INSERT INTO KEVRA_MAT.COMPOSICAO_MATERIAL (CODIGO_MATERIAL, VIRTUAL) VALUES (300, 1)");

    auto parametros = consulta("select 0 utiliza_nfe from dual");
    auto notas = notaComLeitor();
    auto* d = cria(notas.get(), parametros.get(), true);
    d->FormShow(d);
    d->rdbNovoFaturamento->setChecked(true);
    // Orders 83 and 84 get the same wording, but the text for similar products ends in an extra
    // space, so the table can tell which of the two checks spoke.
    const QString manualmente = QStringLiteral(
        "O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a transferência "
        "de "
        "produtos Expedidos manualmente!");
    const struct {
        const char* pedido;
        QString recusa;
    } casos[] = {
        {"80", QString()},
        {"82",
         QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou "
                        "não está na situação de Aprovado! Por favor, verifique!")},
        {"81", QStringLiteral(
                   "Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!")},
        {"83", manualmente + QStringLiteral(" ")},
        {"84", manualmente},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pedido);
        screen::ScreenScript script;
        d->edtPedidoDestino->setText(QString::fromLatin1(c.pedido));
        if (c.recusa.isEmpty()) {
            // The good order must pass in silence, which also shows that the setup itself gives no
            // cause for refusal.
            EXPECT_NO_THROW(d->ValidaPedidoDestino());
        } else {
            script.expectMessage(c.recusa);
            EXPECT_THROW(d->ValidaPedidoDestino(), EAbort);
        }
        EXPECT_TRUE(script.satisfied());
    }
    {
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por "
                           "favor, verifique!"));
        // The same order 81 is refused for another reason here: this check looks at the romaneio's
        // shipping, while the one in the loop reported the boxes that had left.
        EXPECT_FALSE(d->ValidaPedido(71, 81, 0));
    }
    EXPECT_TRUE(d->ValidaPedido(71, 80, 0));
    d->Free();
}

}  // namespace

namespace {

// The dialogs make the transfer T while it lives, the transfer form again afterwards.
template <class T>
struct UsaTransferencia {
    // The factory is static and so shared by all dialogs. The object has to exist before the
    // dialog makes its transfer, and T needs a default constructor.
    UsaTransferencia() {
        TF_eDocNFeCancelamento::setCriaTransferenciaExpedicao([](TComponent*) { return new T; });
    }
    // Restores the real transfer form even when an assertion leaves the test early, so later tests
    // do not inherit the substitute.
    ~UsaTransferencia() {
        TF_eDocNFeCancelamento::setCriaTransferenciaExpedicao(
            [](TComponent* o) -> ITransferenciaExpedicao* { return new TF_ExportacaoProdutosExpedidos(o); });
    }
};

// A transfer that always finishes and whose undo always fails (the destination keeps boxes).
class TransferenciaSemVolta : public ITransferenciaExpedicao {
public:
    void SetarPedidoOrigemDestino(double, double) override {}
    bool DesfazerTransferenciaPedidoOrigemDestino(double, double) override {
        ++desfeitas;
        return false;
    }
    bool vFinalizadaTransferencia() const override { return true; }
    // Static because the dialog creates the transfer itself through the factory and the test never
    // sees the instance. A test has to reset it before counting.
    static inline int desfeitas = 0;
};

}  // namespace

TEST_F(Cancelamento, AFailedUndoAtCloseKeepsTheDialogOpen) {
    UsaTransferencia<TransferenciaSemVolta> usa;
    TransferenciaSemVolta::desfeitas = 0;
    auto parametros = consulta("select 0 utiliza_nfe from dual");
    auto notas = notaComLeitor();
    auto* d = cria(notas.get(), parametros.get(), true);
    // Shown without a modal loop, so the test can go on working with the open dialog and call its
    // close handler itself.
    d->Show();
    d->rdbNovoFaturamento->setChecked(true);
    d->edtPedidoDestino->setText("80");
    {
        screen::ScreenScript script;
        script.expectMessage(QStringLiteral("Transferência Concluída"));
        // The transfer finishes at once, which leaves the dialog with boxes in order 80 that it
        // must return if it is closed without an answer.
        d->btnTranferenciaExpedicao->Click();
        EXPECT_TRUE(script.satisfied());
    }
    // The boxes are still in order 80: every close is refused, with no question.
    for (int vez = 1; vez <= 2; ++vez) {
        screen::ScreenScript script;
        // Starts from an action that would close the dialog, so caNone afterwards can only have
        // been set by FormClose.
        TCloseAction acao = caHide;
        d->FormClose(d, acao);
        EXPECT_EQ(acao, caNone);
        EXPECT_TRUE(script.satisfied());
    }
    // The undo was tried again on the second close: a first failure is not remembered as done.
    EXPECT_EQ(TransferenciaSemVolta::desfeitas, 2);
    // Freeing does not ask the close handler for leave, and the answer reported on the way out is
    // still not a confirmation.
    d->Free();
    ASSERT_FALSE(copias.isEmpty());
    EXPECT_FALSE(copias.last().cancelar);
}

namespace {

// A transfer that finishes, and whose undo succeeds, counting both.
class TransferenciaDeIdaEVolta : public ITransferenciaExpedicao {
public:
    // The destinations are kept in order, so a test can tell which order a call was about and not
    // just how many calls there were.
    void SetarPedidoOrigemDestino(double, double destino) override { transferidas << destino; }
    bool DesfazerTransferenciaPedidoOrigemDestino(double, double destino) override {
        desfeitas << destino;
        return true;
    }
    bool vFinalizadaTransferencia() const override { return true; }
    static inline QList<double> transferidas, desfeitas;
};

// Focuses the destination column of the dialog's grid on the current row.
void focaDestino(TF_eDocNFeCancelamento* d) {
    // The column is found by its field, ignoring case, because its position in the grid depends on
    // which columns are visible.
    TcxGridDBTableView* vista = d->cxGrid2Level1NotasFat;
    for (TcxGridDBColumn* c : vista->VisibleColumns())
        if (c->FieldName.compare("sequencial_pedido_destino", Qt::CaseInsensitive) == 0)
            vista->setFocusedColumn(c);
    // An assertion in a helper leaves only the helper; it marks the test as failed, but the caller
    // goes on.
    ASSERT_EQ(vista->FocusedColumn()->FieldName.toLower(), "sequencial_pedido_destino");
}

}  // namespace

// A row whose destination changes after its transfer gets the transfer undone on Enter, and
// its tick goes with it: OK then asks for the transfer to the new order.
TEST_F(Cancelamento, EnterOnAChangedDestinationUndoesTheRowsTransferAndItsTick) {
    UsaTransferencia<TransferenciaDeIdaEVolta> usa;
    TransferenciaDeIdaEVolta::desfeitas.clear();
    auto notas = notasComLeitor();
    auto* d = transferidasAoPedido80(notas.get());
    // Presses Enter in one of two ways. With true the key goes through the grid, which must move
    // to the next row. With false the handler is called directly, to see that it sets the key to 0
    // and so consumes it.
    const auto enter = [&](bool teclado) {
        focaDestino(d);
        if (teclado) {
            // Enter pressed in the grid reaches the handler, which moves to the next row.
            const int linha = notas->CurrentRow();
            screen::pressKey(d->cxGrid2->Site(), 13);
            EXPECT_EQ(notas->CurrentRow(), linha + 1);
            return;
        }
        Word tecla = 13;
        d->cxGrid2Level1NotasFatEditKeyDown(d->cxGrid2->Site(), tecla, TShiftState());
        EXPECT_EQ(tecla, 0);
    };
    notas->First();
    // The destination is still the one transferred to, so this Enter has nothing to undo. The
    // single entry expected further down would show it if it did.
    enter(true);
    notas->First();
    notas->Edit();
    // The row was transferred to order 80 and now names 85, so its boxes are where the row no
    // longer points.
    notas->FieldByName("sequencial_pedido_destino")->SetAsInteger(85);
    notas->Post();
    enter(false);
    // The undo is asked for with the earlier destination, 80, since that is the order holding the
    // boxes, and it is asked for once.
    EXPECT_EQ(TransferenciaDeIdaEVolta::desfeitas, QList<double>{80});
    notas->First();
    EXPECT_EQ(notas->FieldByName("finalizada_tranferencia_pedido")->AsInteger(), 0);
    d->MemoJustificativaCancelamento->setText(kJustificativa);
    {
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("ATENÇÃO!\r\nNão é possível prosseguir com o Cancelamento porque restaram itens "
                           "da expedição pra serem transferidos para o Pedido de Destino! Por favor, clique "
                           "novamente em \"Transferência Expedição."));
        // With the first row's tick gone, OK is refused, even though the second row's destination
        // was not changed.
        EXPECT_THROW(d->btnOK->Click(), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_TRUE(copias.isEmpty());
    d->Free();
}

// The new order typed into the destination cell and ended with Enter is the one the dialog
// weighs: the transfer to the earlier order is undone, its tick goes, and the grid moves on.
TEST_F(Cancelamento, EnterAfterTypingANewDestinationInTheCellUndoesTheRowsTransfer) {
    UsaTransferencia<TransferenciaDeIdaEVolta> usa;
    TransferenciaDeIdaEVolta::desfeitas.clear();
    auto notas = notasComLeitor();
    auto* d = transferidasAoPedido80(notas.get());
    TcxGridSite* site = d->cxGrid2->Site();
    notas->First();
    focaDestino(d);
    // Enter on the unchanged cell comes first, as in the previous test, and must not cause an
    // undo.
    screen::pressKey(site, 13);
    notas->First();
    focaDestino(d);
    const QModelIndex celula = site->currentIndex();
    site->edit(celula);
    // The editor widget exists only after edit() has opened the cell, and the assertion stops the
    // test before a null pointer is used.
    QWidget* editor = site->indexWidget(celula);
    ASSERT_TRUE(editor);
    editor->setFocus();
    // End puts the caret after "80", two backspaces empty the cell, and 8 and 5 make the new
    // order.
    for (const Word tecla : {Word(VK_END), Word(VK_BACK), Word(VK_BACK), Word('8'), Word('5')})
        screen::pressKeyOn(editor, tecla);
    screen::pressKeyOn(editor, 13);
    // Lets events still queued after the Enter run before the results are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(TransferenciaDeIdaEVolta::desfeitas, QList<double>{80});
    // Rows count from 0, so 1 is the second row: the grid has moved on from the first one.
    EXPECT_EQ(notas->CurrentRow(), 1);
    notas->First();
    EXPECT_EQ(notas->FieldByName("sequencial_pedido_destino")->AsInteger(), 85);
    EXPECT_EQ(notas->FieldByName("finalizada_tranferencia_pedido")->AsInteger(), 0);
    d->Free();
}

namespace {

// A transfer that finishes, recording each origin and destination.
class TransferenciaRegistrada : public ITransferenciaExpedicao {
public:
    // Both orders are kept as a pair, because the test has to show that origin and destination
    // come from the same row.
    void SetarPedidoOrigemDestino(double origem, double destino) override { pares.append({origem, destino}); }
    bool DesfazerTransferenciaPedidoOrigemDestino(double, double) override { return true; }
    bool vFinalizadaTransferencia() const override { return true; }
    static inline QList<QPair<double, double>> pares;
};

}  // namespace

// Several reader notes to be invoiced again: each row of the grid carries its own transfer
// button, and the one clicked transfers that row's order to that row's destination and ticks
// that row alone.
TEST_F(Cancelamento, TheTransferButtonOfAGridRowTransfersThatRow) {
    UsaTransferencia<TransferenciaRegistrada> usa;
    TransferenciaRegistrada::pares.clear();
    db.exec("UPDATE KEVRA_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = 1 WHERE CODIGO_EMPRESA = 1");
    auto parametros = consulta("select 0 utiliza_nfe from dual");
    // Two reader notes, from orders 71 and 72. Unlike the shared helper's rows, these also carry
    // botao_tranferencia_pedido.
    auto notas = consulta(
        "select 1 sequencial_nota, 1 codigo_empresa, 501 numero_documento, 2 qtd_itens_leitor, 71 sequencial_pedido,"
        " cast(null as number) id_recepcao_produto, cast(null as number) sequencial_pedido_destino,"
        " 0 finalizada_tranferencia_pedido, 0 botao_tranferencia_pedido from dual"
        " union all select 2, 1, 502, 1, 72, null, null, 0, 0 from dual",
        true);
    auto* d = cria(notas.get(), parametros.get(), true);
    // The grid has to be on screen, since the test takes a cell's rectangle from it and clicks
    // there with the mouse.
    d->Show();
    d->rdbNovoFaturamento->setChecked(true);
    ASSERT_TRUE(d->cxGrid2->isVisible());
    ASSERT_TRUE(d->cxGrid2Level1NotasFatbotaoTranferenciaExpedicao->Visible());
    EXPECT_FALSE(d->FindComponent(QStringLiteral("pnlBotoesGrade"))) << "no row of buttons under the grid";
    // The destinations differ, 80 for the first row and 81 for the second, so a transfer taken
    // from the wrong row would show.
    int destino = 80;
    for (notas->First(); !notas->Eof(); notas->Next()) {
        notas->Edit();
        notas->FieldByName("sequencial_pedido_destino")->SetAsInteger(destino++);
        notas->Post();
    }
    // The cursor goes back to the first row on purpose: the click lands on the second, so the
    // handler must follow the row clicked and not the one that was current.
    notas->First();

    TcxGridDBColumn* botao = d->cxGrid2Level1NotasFatbotaoTranferenciaExpedicao;
    // The model counts visible columns, so the button's index is looked up among those and is -1
    // if the column is hidden.
    const int coluna = static_cast<int>(d->cxGrid2Level1NotasFat->VisibleColumns().indexOf(botao));
    ASSERT_GE(coluna, 0);
    TcxGridSite* grade = d->cxGrid2->Site();
    const QRect celula = grade->visualRect(d->cxGrid2Level1NotasFat->model()->index(1, coluna));
    {
        screen::ScreenScript script;
        script.expectMessage(QStringLiteral("Transferência Concluída"));
        screen::clickInGrid(grade, celula.center());
        EXPECT_TRUE(script.satisfied());
    }
    // One pair only, the second row's order 72 and its destination 81.
    const QList<QPair<double, double>> esperado{{72, 81}};
    EXPECT_EQ(TransferenciaRegistrada::pares, esperado);
    notas->First();
    // The first row keeps 0 and the second, the one clicked, gets 1.
    EXPECT_EQ(notas->FieldByName("finalizada_tranferencia_pedido")->AsInteger(), 0);
    notas->Next();
    EXPECT_EQ(notas->FieldByName("finalizada_tranferencia_pedido")->AsInteger(), 1);
    d->Free();
}

// The reception typed for a single note must be a whole number: leaving the edit raises the
// conversion error, while the answer counts such a text as no reception (and the dialog going
// away raises nothing).
TEST_F(Cancelamento, AReceptionTextThatIsNotANumberRaisesTheConversionErrorOnLeavingTheEdit) {
    auto* d = mostraLeitorExigindoRecepcao();
    ASSERT_TRUE(d->edtRecepcaoFisica->Enabled());
    d->edtRecepcaoFisica->setText(QStringLiteral("12a"));
    {
        // The script expects no message: the bad text has to come out as an exception to the
        // caller and not as a dialog.
        screen::ScreenScript script;
        EXPECT_THROW(d->edtRecepcaoFisicaExit(d->edtRecepcaoFisica), EConvertError);
        EXPECT_TRUE(script.satisfied());
    }
    // The text "12a" is still in the edit when the dialog goes. Its last report must cope with it,
    // and gives 0 as the reception.
    d->Free();
    ASSERT_EQ(copias.size(), 1);
    EXPECT_FALSE(copias[0].cancelar);
    EXPECT_EQ(copias[0].recepcao, 0);
}
