#include <gtest/gtest.h>

#include <QSet>

#include "HostDb.h"
#include "edoc/dialogs/U_eDocContingenciaEPEC.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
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
    EXPECT_EQ(dialogo->lblAutorizadosQTD->Caption(), "2");
    EXPECT_EQ(dialogo->lblErrosQTD->Caption(), "0");
    // The centre's lines keep their colours; the dialog closes in black.
    const QStringList linhas = dialogo->RichProgresso->Lines();
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas.at(0), "NFe: 7103 : Autorizado o uso da NF-e");
    EXPECT_EQ(dialogo->RichProgresso->LineColor(0), clGreen);
    EXPECT_EQ(linhas.at(2), "Processo Concluído");
    EXPECT_EQ(dialogo->RichProgresso->LineColor(2), clBlack);
    EXPECT_TRUE(dialogo->B_Grava->Enabled() && dialogo->b_Resolver->Enabled());
}

TEST_F(ContingenciaEPEC, AnUntickedNoteIsNeitherRegeneratedNorSent) {
    ASSERT_TRUE(dialogo->Q_Nota->Locate("ID_NOTA_FISCAL", 104));
    dialogo->Q_Nota->Edit();
    dialogo->Q_Nota->FieldByName("SEL")->SetAsInteger(0);
    dialogo->Q_Nota->Post();
    dialogo->b_ResolverClick(nullptr);
    EXPECT_EQ(resolvidas, QStringList({"103"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 104").toInt(), 1);
    EXPECT_EQ(nota("SITUACAO", 104).toString(), "P");
    EXPECT_EQ(dialogo->lblTransmQTD->Caption(), "1 / 2");
}

// The server refuses a note of an origin it does not know: the batch stops there with the
// server's message, the note regenerated before stays committed, and both buttons work again.
TEST_F(ContingenciaEPEC, ARegenerationTheServerRefusesStopsTheBatchKeepingTheNotesBefore) {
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
}

TEST_F(ContingenciaEPEC, TransmitSendsWithoutRegenerating) {
    db.exec("UPDATE KEVRA_NFE.ITEM_NOTA SET DESCRICAO = 'TEXTO DA NOTA' WHERE ID_NOTA_FISCAL = 103");
    dialogo->B_GravaClick(nullptr);
    EXPECT_EQ(db.scalar("SELECT DESCRICAO FROM KEVRA_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 103").toString(),
              "TEXTO DA NOTA");
    EXPECT_EQ(resolvidas, QStringList({"103", "104"}));
}

}  // namespace
