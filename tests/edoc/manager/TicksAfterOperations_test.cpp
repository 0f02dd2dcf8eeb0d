// After an operation every list of the centre comes back with exactly the operation's selection
// ticked: a document the person unticked before pressing stays unticked, though each list reads
// its documents in typing (or every released manifest) as ticked when it opens.

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include "DocumentManagerNFSe.h"
#include "ManagerCentroTeste.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/common/U_eDocPaginaNFe.h"
#include "edoc/common/U_eDoc_NFSe.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "edoc/manager/U_eDocCancelamento.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

// The document-manager centre of the NF-e and CT-e suites, its service keeping service invoices
// too (each send gets its key at once, so no key dialog asks for one).
class TicksAfterOperations : public managertest::ManagerNotasConhecimentos {
protected:
    void ajustarServico(hostsim::DocumentManagerSimulator::Options& o) override {
        o.arquivoNFSe = nfse.filePath(QStringLiteral("nfse.db"));
    }

    // The ids of the list's ticked rows, in the list's order.
    static QList<int> marcados(TQuery* lista, const char* coluna) {
        QList<int> ids;
        for (lista->First(); !lista->Eof(); lista->Next())
            if (lista->FieldByName("SEL")->AsInteger() == 1)
                ids << lista->FieldByName(coluna)->AsInteger();
        return ids;
    }

    QTemporaryDir nfse;
};

}  // namespace

// Service invoice 9901 sent alone and then cancelled alone: 9902, in typing, is ticked by the
// list after each operation and must come back unticked.
TEST_F(TicksAfterOperations, AfterAServiceInvoiceCancellationOnlyTheCancelledNoteIsTickedAgain) {
    servico->nfse().chaveAutomatica = true;
    LimpaClausulaIn(40);
    for (int id : {9901, 9902})
        InsereClausulaIn(40, id);
    form->paginaNFSe->TabSheetNFSe->setTabVisible(true);
    form->PageControl1->setActivePage(form->paginaNFSe->TabSheetNFSe);
    TQuery* lista = form->paginaNFSe->Q_NFSe;
    lista->Close();
    lista->ParamByName("id_nota_fiscal")->SetAsInteger(40);
    lista->Open();
    form->configurarConexaoManager(QString());
    marcar(lista, "ID_NOTA_FISCAL", {9901});
    {
        // The key dialog of the lot's line, left without a key: the city hall gave it already.
        screen::ScreenScript envio;
        envio.expectModal<TF_eDocSetaChaveNFSe>([](TF_eDocSetaChaveNFSe* d) { screen::click(d->B_Cancela); });
        form->paginaNFSe->enviarNFSeFacade(form->paginaNFSe->selecionarNFSe());
    }
    ASSERT_EQ(nota("SITUACAO", 9901).toString(), "A") << log().toStdString();
    ASSERT_EQ(marcados(lista, "ID_NOTA_FISCAL"), (QList<int>{9901}));

    EXPECT_TRUE(cancelarPelaPagina(QStringLiteral("Serviço não prestado ao cliente"))) << log().toStdString();
    ASSERT_EQ(nota("SITUACAO", 9901).toString(), "C") << log().toStdString();
    EXPECT_EQ(nota("SITUACAO", 9902).toString(), "D");
    EXPECT_EQ(marcados(lista, "ID_NOTA_FISCAL"), (QList<int>{9901}));
}

// The stand-alone CT-e list with trip 30's CT-e 91 and 93 in typing, 91 alone sent: the send
// ticks nothing again, and the insurance run after it ticks the CT-e of its selection query,
// the pending registrations (none here).
TEST_F(TicksAfterOperations, OnTheCteListTheInsuranceRunLeavesThePendingCteTicked) {
    LimpaClausulaIn(15);
    for (int id : {91, 93})
        InsereClausulaIn(15, id);
    form->paginaCTe->TabSheetCTe->setTabVisible(true);
    form->PageControl1->setActivePage(form->paginaCTe->TabSheetCTe);
    TQuery* lista = form->paginaCTe->Q_Cte;
    lista->Close();
    lista->Open();
    ASSERT_EQ(lista->RecordCount(), 2);
    form->configurarConexaoManager(lista->FieldByName("CNPJ")->AsString());
    form->paginaCTe->carregarModosCTe();
    form->caixaModo.comboModo->setItemIndex(0);
    marcar(lista, "ID_CTE", {91});
    form->enviarFacade();
    ASSERT_EQ(cte("SITUACAO", 91).toString(), "A") << log().toStdString();
    EXPECT_EQ(cte("SITUACAO", 93).toString(), "D");
    EXPECT_EQ(marcados(lista, "ID_CTE"), QList<int>{});
}

// Purchase order 9490's entry note 9491 sent without its return note 9492, both in typing. This
// centre's send of the entry note stops after putting it in processing (the seed gives it no
// key); a failed send comes back with its selection ticked all the same.
TEST_F(TicksAfterOperations, OnThePurchaseOrderListOnlyTheSentNotesAreTickedAgain) {
    form->PageControl1->setActivePage(form->paginaNFe->TabSheetOrdemCompra);
    form->paginaNFe->TabSheetOrdemCompra->setTabVisible(true);
    TQuery* lista = form->paginaNFe->Q_OrdemCompra;
    lista->Close();
    lista->ParamByName("id_ordem_compra_gado")->SetAsInteger(9490);
    lista->Open();
    form->configurarConexaoManager(QString());
    form->carregarModosNFe();
    form->caixaModo.comboModo->setItemIndex(0);
    marcar(lista, "ID_NOTA_FISCAL", {9491});
    form->enviarFacade();
    ASSERT_TRUE(log().contains("Montando lote de envio NFe")) << log().toStdString();
    EXPECT_EQ(nota("SITUACAO", 9491).toString(), "P") << log().toStdString();
    EXPECT_EQ(nota("SITUACAO", 9492).toString(), "D");
    EXPECT_EQ(marcados(lista, "ID_NOTA_FISCAL"), (QList<int>{9491}));
}

// Manifests 1 and 2 listed (the list ticks every manifest it shows); 1 alone sent and closed.
TEST_F(TicksAfterOperations, AfterAManifestCloseOnlyTheClosedManifestIsTickedAgain) {
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'F', NUMERO_MDFE = 46046 WHERE ID_MDFE = 1");
    LimpaClausulaIn(16);
    for (int id : {1, 2})
        InsereClausulaIn(16, id);
    form->PageControl1->setActivePage(form->paginaMDFe->TabSheetMDFe);
    form->paginaMDFe->TabSheetMDFe->setTabVisible(true);
    TQuery* lista = form->paginaMDFe->Q_MDFe;
    lista->Close();
    lista->Open();
    form->configurarConexaoManager(lista->FieldByName("EMITENTE_CNPJ")->AsString());
    form->paginaMDFe->carregarModosMDFe();
    marcar(lista, "ID_MDFE", {1});
    form->paginaMDFe->enviarMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
    auto situacao = [this] { return db.scalar("SELECT SITUACAO_MDFE FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 1"); };
    ASSERT_EQ(situacao().toString(), "A") << log().toStdString();
    ASSERT_EQ(marcados(lista, "ID_MDFE"), (QList<int>{1}));

    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
    form->paginaMDFe->encerrarFacade();
    EXPECT_TRUE(script.satisfied());
    ASSERT_EQ(situacao().toString(), "E") << log().toStdString();
    EXPECT_EQ(marcados(lista, "ID_MDFE"), (QList<int>{1}));
}
