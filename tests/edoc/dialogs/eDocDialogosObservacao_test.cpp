/*
 * Drives the observation editor through its save button and then reads the database to see what
 * was stored. A fixture creates the editor over a data source, hands it a stub centre that
 * supplies the selected documents, and scripts what happens while the modal is open. The note and
 * CT-e tests fill the centre's selection; the manifest tests leave it null and put the id in the
 * row as ID_DOCUMENTO. The script has to be ready before ShowModal, because that call returns
 * after the editor has closed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBMemo.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "edoc/records/IImplementsEdoc.h"
#include "edoc/dialogs/U_eDocObservacao.h"

namespace {

// A centre whose only service here is its current selection of notes or CT-e.
class CentroSelecao : public IImplementsEdoc {
public:
    // Borrowed pointers: the tests own the queries in local unique_ptrs, which must outlive the
    // editor's save. A test that sets neither leaves both selections null, as the manifest tests
    // do.
    TQuery* notas = nullptr;
    TQuery* ctes = nullptr;
    void parametroControleDataFaturamento(int, const QString&, int) override {}
    void gerenciarRomaneio() override {}
    void gerenciarCTe() override {}
    void gerenciarMDFe() override {}
    void gerenciarViagem() override {}
    void gerenciarNFSe(int) override {}
    void gerenciarOrdemCompra(int) override {}
    TNFe gerenciarNFe(int) override { return {}; }
    void fncSetIdentificador(const QString&) override {}
    void fncSetEmitenteCTe(double) override {}
    TQuery* selecionarNFe() override { return notas; }
    TQuery* selecionarCTe() override { return ctes; }
};

const QString kVarias = QStringLiteral(
    "Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada em todas NFe´s selecionadas.\r\n"
    "Cofirma a operação?");

// GoogleTest builds a fresh fixture for each test, so the selection in centro starts null again.
// The queries and data sources are locals of the test bodies and so are destroyed before db.
class Observacao : public ::testing::Test {
protected:
    std::unique_ptr<TQuery> consulta(const QString& sql) {
        auto q = std::make_unique<TQuery>(nullptr);
        q->DatabaseName = QStringLiteral("Data_Base");
        q->SQL = QStringList{sql};
        q->Open();
        return q;
    }
    // The editor as a centre opens it over its observation row.
    TF_eDocObservacao* abre(const QString& tipo, const QString& situacao, TDataSource* ds) {
        auto* e = TForm::Create<TF_eDocObservacao>(Application);
        e->prc_set_situacaoDocumento(situacao);
        e->prc_set_tipoObservacao(tipo);
        e->prc_set_database(QStringLiteral("Data_Base"));
        e->prc_set_dsObservacoes(ds);
        e->prc_set_telaEdoc(&centro);
        return e;
    }
    // Types the text as the user does and saves it, answering the question on several documents.
    void grava(TF_eDocObservacao* e, const QString& texto, int resposta = 0) {
        screen::ScreenScript script;
        // Zero means that no question is expected; mrNo and mrYes are non-zero and become the
        // scripted answer.
        if (resposta)
            script.expectConfirmation(kVarias, resposta);
        script.expectModal<TF_eDocObservacao>([&](TF_eDocObservacao* f) {
            screen::typeText(f->DBMemo1, texto);
            f->B_Grava->Click();
        });
        e->ShowModal();
        // Checked after the modal has closed, so an expected question that was not asked fails the
        // test.
        EXPECT_TRUE(script.satisfied());
    }

    hostsim::HostDb db;
    CentroSelecao centro;
};

TEST_F(Observacao, TheTextGoesIntoEverySelectedOutgoingNoteOnlyWhenTheUserConfirms) {
    // Three notes are selected while the editor's row below shows note 1 alone, so a count of 3
    // proves that the save follows the selection and not the row.
    auto notas =
        consulta("select ID_NOTA_FISCAL id_nota_fiscal from KEVRA_MAT.NOTA_SAIDA where ID_NOTA_FISCAL in (1, 2, 3)");
    centro.notas = notas.get();
    auto linha =
        consulta("select 'ns' TIPO, OBSERVACOES_CORPO OBSERVACOES from KEVRA_MAT.NOTA_SAIDA where ID_NOTA_FISCAL = 1");
    TDataSource ds(nullptr);
    ds.SetDataSet(linha.get());
    const QString contagem =
        "select count(*) from KEVRA_MAT.NOTA_SAIDA where OBSERVACOES_CORPO = 'Entregar pela doca 3'";

    auto* e = abre("ns", "A", &ds);
    grava(e, "Entregar pela doca 3", mrNo);
    e->Free();
    EXPECT_EQ(db.scalar(contagem).toInt(), 0);

    e = abre("ns", "A", &ds);
    grava(e, "Entregar pela doca 3", mrYes);
    e->Free();
    EXPECT_EQ(db.scalar(contagem).toInt(), 3);
    // Three notes with the new text and three with non-null text together mean that no further
    // note holds an observation.
    EXPECT_EQ(db.scalar("select count(*) from KEVRA_MAT.NOTA_SAIDA where OBSERVACOES_CORPO is not null").toInt(), 3);
    // The editor stores only what its save wrote: the centre's row is left unposted.
    EXPECT_EQ(linha->State(), dsBrowse);
}

TEST_F(Observacao, ACancelledDocumentIsShownReadOnlyAndItsSaveWritesTheUnchangedText) {
    db.exec(
        "update KEVRA_FIS.CTE set OBSERVACOES_GERAIS = 'Carga refrigerada' where ID_CTE = (select min(ID_CTE) from "
        "KEVRA_FIS.CTE)");
    auto ctes = consulta("select min(ID_CTE) id_cte from KEVRA_FIS.CTE");
    centro.ctes = ctes.get();
    auto linha = consulta(
        "select 'ct' TIPO, OBSERVACOES_GERAIS OBSERVACOES from KEVRA_FIS.CTE where ID_CTE = (select min(ID_CTE) from "
        "KEVRA_FIS.CTE)");
    TDataSource ds(nullptr);
    ds.SetDataSet(linha.get());
    auto* e = abre("ct", "C", &ds);
    // Filled inside the modal handler and checked after the editor is freed. somenteLeitura starts
    // false, so the test also fails if the handler does not run.
    bool somenteLeitura = false;
    QString texto;
    screen::ScreenScript script;
    script.expectModal<TF_eDocObservacao>([&](TF_eDocObservacao* f) {
        somenteLeitura = f->DBMemo1->ReadOnly();
        texto = f->DBMemo1->Text();
        f->B_Grava->Click();
    });
    e->ShowModal();
    e->Free();
    EXPECT_TRUE(somenteLeitura);
    EXPECT_EQ(texto, "Carga refrigerada");
    EXPECT_EQ(
        db.scalar("select OBSERVACOES_GERAIS from KEVRA_FIS.CTE where ID_CTE = (select min(ID_CTE) from KEVRA_FIS.CTE)")
            .toString(),
        "Carga refrigerada");
}

TEST_F(Observacao, AManifestsTextIsSavedWhileInTypingAndRefusedOnceSent) {
    // Built by hand instead of through consulta, because the id has to be bound before the query
    // opens.
    auto linha = std::make_unique<TQuery>(nullptr);
    linha->DatabaseName = QStringLiteral("Data_Base");
    linha->SQL = QStringList{
        "select 'mdf' TIPO, INFORMACAO_COMPLEMENTAR OBSERVACOES, ID_MDFE ID_DOCUMENTO, SITUACAO_MDFE SITUACAO"
        "  from KEVRA_FIS.MDFE where ID_MDFE = :ID_MDFE"};
    TDataSource ds(nullptr);
    ds.SetDataSet(linha.get());
    // Closing and reopening makes the row pick up the SITUACAO_MDFE that db.exec has just changed
    // directly in the table.
    const auto abreLinha = [&](int id) {
        linha->Close();
        linha->ParamByName("ID_MDFE")->SetAsInteger(id);
        linha->Open();
    };
    db.exec("update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'D' where ID_MDFE = 1");
    abreLinha(1);
    auto* e = abre("mdf", "D", &ds);
    grava(e, "Entrega agendada para 07:00");
    e->Free();
    EXPECT_EQ(db.scalar("select INFORMACAO_COMPLEMENTAR from KEVRA_FIS.MDFE where ID_MDFE = 1").toString(),
              "Entrega agendada para 07:00");

    db.exec("update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'A' where ID_MDFE = 1");
    abreLinha(1);
    e = abre("mdf", "A", &ds);
    {
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("Problemas ao gravar Observações!\r\n"
                           "O MDF-e não está em digitação: suas observações não podem ser alteradas."));
        script.expectModal<TF_eDocObservacao>([&](TF_eDocObservacao* f) {
            // The attempted edit must not reach the table: the check after the block still expects
            // the text saved under 'D'.
            screen::typeText(f->DBMemo1, " e outro texto");
            f->B_Grava->Click();
        });
        e->ShowModal();
        EXPECT_TRUE(script.satisfied());
    }
    e->Free();
    EXPECT_EQ(db.scalar("select INFORMACAO_COMPLEMENTAR from KEVRA_FIS.MDFE where ID_MDFE = 1").toString(),
              "Entrega agendada para 07:00");
}

TEST_F(Observacao, TheSaveEndsOnlyTheTransactionItStarted) {
    auto linha = std::make_unique<TQuery>(nullptr);
    linha->DatabaseName = QStringLiteral("Data_Base");
    // This row has no TIPO or SITUACAO column, so the type and the state come from the values
    // given to abre.
    linha->SQL = QStringList{
        "select INFORMACAO_COMPLEMENTAR OBSERVACOES, ID_MDFE ID_DOCUMENTO from KEVRA_FIS.MDFE "
        "where ID_MDFE = 1"};
    TDataSource ds(nullptr);
    ds.SetDataSet(linha.get());
    db.exec("update KEVRA_FIS.MDFE set SITUACAO_MDFE = 'D' where ID_MDFE = 1");
    linha->Open();
    // Saved (the text) and refused (a manifest no longer in typing): either way the caller's
    // transaction stays open, and it alone decides what the session keeps.
    for (const char* situacao : {"D", "A"}) {
        SCOPED_TRACE(situacao);
        db.exec(QStringLiteral("update KEVRA_FIS.MDFE set SITUACAO_MDFE = '%1' where ID_MDFE = 1").arg(situacao));
        linha->Close();
        linha->Open();
        // Opened by the test in the role of the caller, before the editor exists. A save that
        // committed or rolled back this transaction would make the InTransaction check fail.
        db.database().StartTransaction();
        auto* e = abre("mdf", situacao, &ds);
        screen::ScreenScript script;
        // The refusal is scripted for the second pass only; under 'D' an announced message would
        // leave the script unsatisfied.
        if (QLatin1String(situacao) == QLatin1String("A"))
            script.expectMessage(
                QStringLiteral("Problemas ao gravar Observações!\r\n"
                               "O MDF-e não está em digitação: suas observações não podem ser alteradas."));
        script.expectModal<TF_eDocObservacao>([&](TF_eDocObservacao* f) {
            screen::typeText(f->DBMemo1, "Texto da transação do chamador");
            f->B_Grava->Click();
        });
        e->ShowModal();
        EXPECT_TRUE(script.satisfied());
        e->Free();
        EXPECT_TRUE(db.database().InTransaction());
        // Drops the text saved under 'D' and closes the transaction, so that the next pass can
        // start its own.
        db.database().Rollback();
    }
}

}  // namespace
