#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>

#include "HostDb.h"
#include "edoc/dialogs/U_eDocContingenciaEPEC.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TcxGrid.h"
#include "shared/U_KEVRA.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"

namespace {

// The dialog over company 2's two EPEC notes of the demo (103 and 104, from notes of sales),
// with a centre that walks the list it is given as the centres do: the first row twice (the
// lot check, then the notes), authorising each note in processing and logging it in green.
class ContingenciaEPEC : public ::testing::Test {
protected:
    void SetUp() override {
        log = new TRichEdit(nullptr, nullptr);
        dialogo = TForm::Create<TF_eDocContingenciaEPEC>(
            Application, 2.0,
            [this](TQuery* notas) {
                log->Clear();
                notas->First();
                for (notas->First(); !notas->Eof(); notas->Next()) {
                    const QString id = notas->FieldByName(QStringLiteral("ID_NOTA_FISCAL"))->AsString();
                    resolvidas << id;
                    db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = ") +
                            id);
                    log->AddLine(QStringLiteral("NFe: ") +
                                     notas->FieldByName(QStringLiteral("NUMERO_DOCUMENTO"))->AsString() +
                                     QStringLiteral(" : Autorizado o uso da NF-e"),
                                 clGreen);
                }
            },
            log);
        dialogo->FormCreate(nullptr);
        dialogo->b_localizaClick(nullptr);
    }
    void TearDown() override {
        delete dialogo;
        delete log;
    }
    QVariant nota(const char* coluna, int id) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %2")
                             .arg(QLatin1String(coluna))
                             .arg(id));
    }

    hostsim::HostDb db;
    TRichEdit* log = nullptr;
    TF_eDocContingenciaEPEC* dialogo = nullptr;
    QStringList resolvidas;

    // The dialog on screen with the focus on its grid, so a batch's end shows where it leaves it.
    void naTela() {
        dialogo->Show();
        dialogo->activateWindow();
        dialogo->cxGridNFe->SetFocus();
        QApplication::processEvents();
        ASSERT_FALSE(dialogo->RichProgresso->Focused());
    }
};

TEST_F(ContingenciaEPEC, TheListShowsTheServersDescriptionsAndEveryColumnOfTheGrid) {
    TQuery* q = dialogo->Q_Nota;
    ASSERT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("MODO")->AsString(), db.scalar("SELECT KEVRA_NFE.descricao_forma_emissao(4) FROM dual"));
    EXPECT_EQ(q->FieldByName("ESPECIE")->AsString(), "NFE");
    EXPECT_EQ(q->FieldByName("CRIACAO")->AsString().left(5), "DEMO ");
    EXPECT_EQ(q->FieldByName("QTD_TOTAL")->AsInteger(), 2);
    // Both wait in processing: the list counts them with the errors, as the server sees them.
    EXPECT_EQ(dialogo->lblErrosQTD->Caption(), "2");
    EXPECT_EQ(dialogo->lblTransmQTD->Caption(), "0 / 2");
    QStringList titulos;
    for (int i = 1; i < dialogo->cxGridNFeDBTableView1->ColumnCount(); ++i)
        titulos << dialogo->cxGridNFeDBTableView1->Column(i)->Caption;
    EXPECT_EQ(titulos, QStringList({"Mod.", "Esp.", "Serie ", "Documento", "Chave", "Modo ", "Situação", "Destinatário",
                                    "Razão Social", "Emissão", "Saída/Entrada", "Valor Total", "Categoria ",
                                    "Usuário Criação", "Chave de Acesso"}));
    EXPECT_FALSE(dialogo->btnExportaRomaneioExcel->isVisibleTo(dialogo));
    EXPECT_EQ(dialogo->btnExportaRomaneioExcel->Caption(), "Exportar para Excel");
}

TEST_F(ContingenciaEPEC, ResolveRegeneratesEachTickedNoteAndItsItemsFromTheSalesNoteAndCountsEveryNoteSent) {
    naTela();
    dialogo->b_ResolverClick(nullptr);
    // Note 104 is generated again from its two sales items; 103 from its one.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 104").toInt(), 2);
    EXPECT_EQ(db.scalar("SELECT SUM(QUANTIDADE) FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 104").toDouble(), 50);
    EXPECT_EQ(db.scalar("SELECT MAX(DESCRICAO) FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 103").toString(),
              "Trigo em grão");
    EXPECT_EQ(db.scalar("SELECT MAX(NCM) FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 104").toString(), "12019000");
    EXPECT_DOUBLE_EQ(nota("VALOR_TOTAL", 104).toDouble(), 500.0);
    EXPECT_DOUBLE_EQ(nota("PESO_BRUTO", 104).toDouble(), 120.0);
    EXPECT_EQ(db.scalar("SELECT KEVRA.PKG_RPL.REPLICATION_MODE FROM dual").toInt(), 0);

    EXPECT_EQ(resolvidas, QStringList({"103", "104"}));
    EXPECT_EQ(dialogo->lblTransmQTD->Caption(), "2 / 2");
    // The centre's lines keep their colours; the dialog closes in black, the log in focus.
    const QStringList linhas = dialogo->RichProgresso->Lines();
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas.at(0), "NFe: 7103 : Autorizado o uso da NF-e");
    EXPECT_EQ(dialogo->RichProgresso->LineColor(0), clGreen);
    EXPECT_EQ(linhas.at(2), "Processo Concluído");
    EXPECT_EQ(dialogo->RichProgresso->LineColor(2), clBlack);
    EXPECT_TRUE(dialogo->RichProgresso->Focused());
    EXPECT_TRUE(dialogo->B_Grava->Enabled() && dialogo->b_Resolver->Enabled());
    // The list keeps what it read until it is searched again; then the notes sent stay in sight
    // with their new situation and the count of the batch.
    EXPECT_EQ(dialogo->lblAutorizadosQTD->Caption(), "0");
    dialogo->b_localizaClick(nullptr);
    EXPECT_EQ(dialogo->Q_Nota->RecordCount(), 2);
    EXPECT_EQ(dialogo->lblAutorizadosQTD->Caption(), "2");
    EXPECT_EQ(dialogo->lblErrosQTD->Caption(), "0");
    EXPECT_EQ(dialogo->lblTransmQTD->Caption(), "2 / 2");
}

// Each origin's note is generated again from the items of its own source document only: a
// service note, an entry, a cattle entry by species, by description and by both, a customer's
// return and a return to a supplier.
TEST_F(ContingenciaEPEC, ResolveRegeneratesANoteFromTheSourceItsOriginNames) {
    db.exec(
        "INSERT INTO KEVRA_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, CODIGO_PRODUTO, "
        "DESCRICAO, QUANTIDADE, SEQUENCIAL_ITEM_NOTA_SERVICO, VALOR_UNITARIO, PESO) VALUES (90306, 103, '1001', "
        "'Trigo em grão', 5, 90306, 20, 15)");
    db.exec(
        "INSERT INTO KEVRA_MAT.ITEM_ENTRADA (ID_ITEM_ENTRADA, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
        "CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (90301, 90301, 103, '1002', 4, 2.5, 40)");
    db.exec(
        "INSERT INTO KEVRA_PEC.ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_PRODUTO, "
        "QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (90302, 103, '1001', 3, 100, 900)");
    db.exec(
        "INSERT INTO KEVRA_PEC.ITEM_DESCRICAO_NOTA (ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA, "
        "CODIGO_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (90303, 103, '1002', 2, 50, 400)");
    db.exec(
        "INSERT INTO KEVRA_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA) VALUES (904, 103)");
    db.exec(
        "INSERT INTO KEVRA_VEN.DEVOLUCAO_CLIENTE_NOTA (ID_DEVOLUCAO_CLIENTE_NOTA, ID_DEVOLUCAO_CLIENTE) "
        "VALUES (9041, 904)");
    db.exec(
        "INSERT INTO KEVRA_VEN.DEVOLUCAO_CLIENTE_ITEM (ID_DEVOLUCAO_CLIENTE_ITEM, ID_DEVOLUCAO_CLIENTE_NOTA, "
        "CODIGO_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (90304, 9041, '1001', 7, 10, 70)");
    db.exec("INSERT INTO KEVRA_MAT.NOTA_DEVOLUCAO (ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) VALUES (905, 103)");
    db.exec(
        "INSERT INTO KEVRA_MAT.ENTRADA_NOTA_DEVOLUCAO (ID_ENTRADA_NOTA_DEVOLUCAO, ID_NOTA_DEVOLUCAO) "
        "VALUES (9051, 905)");
    db.exec(
        "INSERT INTO KEVRA_PEC.ITEM_NOTA_DEVOLUCAO (ID_ITEM_NOTA_DEVOLUCAO, ID_ENTRADA_NOTA_DEVOLUCAO, "
        "CODIGO_PRODUTO, QUANTIDADE, VALOR_UNITARIO, PESO) VALUES (90305, 9051, '1002', 9, 1, 90)");
    const struct {
        const char* origem;
        int itens;
        double valor, peso;
        const char* descricoes;
    } casos[] = {
        {"A", 1, 100.0, 15.0, "Trigo em grão"},
        {"ES", 1, 10.0, 40.0, "Soja em grão"},
        {"FEA", 1, 300.0, 900.0, "Trigo em grão"},
        {"FEM", 1, 100.0, 400.0, "Soja em grão"},
        {"FE", 2, 400.0, 1300.0, "Soja em grão|Trigo em grão"},
        {"DS", 1, 70.0, 70.0, "Trigo em grão"},
        {"DE", 1, 9.0, 90.0, "Soja em grão"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.origem);
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET ORIGEM = '%1', SITUACAO = 'P' WHERE "
                               "ID_NOTA_FISCAL = 103")
                    .arg(QLatin1String(c.origem)));
        dialogo->b_localizaClick(nullptr);
        dialogo->b_ResolverClick(nullptr);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 103").toInt(), c.itens);
        QStringList descricoes;
        auto q =
            NovaConsulta({QStringLiteral("select DESCRICAO from KEVRA_NFE.ITEM_NOTA where ID_NOTA_FISCAL = 103 "
                                         "order by DESCRICAO")});
        for (q->Open(); !q->Eof(); q->Next())
            descricoes << q->FieldByName(QStringLiteral("DESCRICAO"))->AsString();
        EXPECT_EQ(descricoes.join(QLatin1Char('|')), QString::fromUtf8(c.descricoes));
        EXPECT_DOUBLE_EQ(nota("VALOR_TOTAL", 103).toDouble(), c.valor);
        EXPECT_DOUBLE_EQ(nota("PESO_BRUTO", 103).toDouble(), c.peso);
    }
}

// Another company's EPEC note waits in processing too: the list and the batch leave it out, as
// it would go to the authority under this company's certificate.
TEST_F(ContingenciaEPEC, AnotherCompanysEpecNoteIsNeitherListedNorSent) {
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 4, SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 101");
    ASSERT_EQ(nota("CODIGO_EMPRESA", 101).toInt(), 1);
    dialogo->b_localizaClick(nullptr);
    EXPECT_EQ(dialogo->Q_Nota->RecordCount(), 2);
    EXPECT_FALSE(dialogo->Q_Nota->Locate("ID_NOTA_FISCAL", 101));
    dialogo->B_GravaClick(nullptr);
    EXPECT_EQ(resolvidas, QStringList({"103", "104"}));
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "P");
}

TEST_F(ContingenciaEPEC, AnUntickedNoteIsNeitherRegeneratedNorSentNorCounted) {
    // The unticked note first in the list, or after the ticked one.
    const struct {
        int desmarcada;
        const char* resolvida;
    } casos[] = {{103, "104"}, {104, "103"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.desmarcada);
        db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL IN (103, 104)");
        resolvidas.clear();
        dialogo->b_localizaClick(nullptr);
        const int itens = db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = %1")
                                        .arg(c.desmarcada))
                              .toInt();
        ASSERT_TRUE(dialogo->Q_Nota->Locate("ID_NOTA_FISCAL", c.desmarcada));
        dialogo->Q_Nota->Edit();
        dialogo->Q_Nota->FieldByName("SEL")->SetAsInteger(0);
        dialogo->Q_Nota->Post();
        dialogo->b_ResolverClick(nullptr);
        EXPECT_EQ(resolvidas, QStringList({c.resolvida}));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = %1")
                                .arg(c.desmarcada))
                      .toInt(),
                  itens);
        EXPECT_EQ(nota("SITUACAO", c.desmarcada).toString(), "P");
        EXPECT_EQ(dialogo->lblTransmQTD->Caption(), "1 / 2");
    }
}

// The server refuses a note of an origin it does not know: the batch stops there with the
// server's message, the note regenerated before stays committed, and both buttons work again.
TEST_F(ContingenciaEPEC, ARegenerationTheServerRefusesStopsTheBatchKeepingTheNotesBefore) {
    naTela();
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET ORIGEM = 'X' WHERE ID_NOTA_FISCAL = 104");
    db.exec("DELETE FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 103");
    try {
        dialogo->b_ResolverClick(nullptr);
        FAIL() << "the refusal was swallowed";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains("Origem de nota inválida: 'X'")) << e.Message.toStdString();
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 103").toInt(), 1);
    EXPECT_TRUE(resolvidas.isEmpty());
    EXPECT_TRUE(dialogo->B_Grava->Enabled() && dialogo->b_Resolver->Enabled());
    EXPECT_FALSE(dialogo->vEnviandoSefaz);
    EXPECT_TRUE(dialogo->RichProgresso->Focused());
}

TEST_F(ContingenciaEPEC, TransmitSendsWithoutRegenerating) {
    db.exec("UPDATE KEVRA_NFE.ITEM_NOTA SET DESCRICAO = 'TEXTO DA NOTA' WHERE ID_NOTA_FISCAL = 103");
    dialogo->B_GravaClick(nullptr);
    EXPECT_EQ(db.scalar("SELECT DESCRICAO FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 103").toString(),
              "TEXTO DA NOTA");
    EXPECT_EQ(resolvidas, QStringList({"103", "104"}));
}

}  // namespace
