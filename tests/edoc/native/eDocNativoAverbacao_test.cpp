/*
 * Runs the CT-e insurance registration of the native centre against a fake insurer and checks what
 * reaches the progress log and the database. The fixture opens trip 9701, puts the fake into the
 * CT-e page and ticks CT-e 97; a test then sets the fake's answer and calls the button's handler.
 * Results are read back from the CT-e's insurance row, from the registrations listed under
 * manifest 1 and from the calls the fake recorded. Type 0 is expected for a registration and type
 * 1 for a cancelled CT-e.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QPointer>

#include "HostDb.h"
#include "ScreenScript.h"
#include "ViagemCentroTeste.h"
#include "edoc/common/AverbacaoSeguroCTe.h"
#include "edoc/common/U_eDocPaginaCTe.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

using U_AverbacaoSeguro::TXMLAverbacao;

namespace {

// The insurer as the centre sees it: the answers the test gives, and the calls it got.
class SeguradoraFalsa : public IAverbacaoSeguroCTe {
public:
    // Has to be set before a run that reaches the insurer, because calling an empty std::function
    // throws.
    std::function<void(int tipo, TXMLAverbacao& r)> responde;
    QList<QPair<int, int>> chamadas;
    // The call is recorded before the answer is made, so one that ends in an exception still
    // counts. The result is reset as well, which keeps data of the previous CT-e out of this
    // answer.
    void AverbarCTe(int tipo, TXMLAverbacao& retorno, double id_cte) override {
        chamadas << qMakePair(tipo, static_cast<int>(id_cte));
        retorno = TXMLAverbacao();
        // The insurer answers with the CT-e's number (CT-e 97 is number 9701, 98 is 9702).
        retorno.NumDoc = QString::number(static_cast<int>(id_cte) + 9604);
        retorno.XML = QStringLiteral("<retorno/>");
        responde(tipo, retorno);
    }
};

// Trip 9701 on the trip page, CT-e 97 (number 9701) insured by insurer 1 and carried by manifest 1, whose
// insurance row lists its registrations.
class AverbacaoCTe : public ::testing::Test {
protected:
    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        // Puts CT-e 97 on manifest 1. The access key is copied from the CT-e's own row, so the two
        // cannot differ.
        db.exec(
            "INSERT INTO KEVRA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, INFORMAR_CTE_NFE, "
            "ID_CTE, CHAVE_ACESSO, NUMERO_DOCUMENTO, SERIE) SELECT 9801, 1, 1, 1, 97, CHAVE_ACESSO, '9701', '1' "
            "FROM KEVRA_FIS.CTE WHERE ID_CTE = 97");
        centro = std::make_unique<edoctest::ViagemCentro>(9701);
        form = centro->form;
        // The page shares the fake with the fixture, which keeps its own pointer to set answers
        // and read the calls.
        form->paginaCTe->averbacao = seguradora;
        marcar({97});
    }
    // Sets the tick of every CT-e in the trip's list: those not given are unticked.
    void marcar(const QList<int>& ids) { centro->marcar(ids); }
    QVariant seguro(const char* coluna, int id_cte = 97) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_FIS.CTE_SEGURO WHERE ID_CTE = %2")
                             .arg(QLatin1String(coluna))
                             .arg(id_cte));
    }
    int registrosMDFe(const QString& numero) {
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO = 1 "
                                   "AND NUMERO_AVERBACAO = '%1'")
                        .arg(numero))
            .toInt();
    }
    QString log() { return form->RichProgresso->Lines().join('\n'); }
    // Calls the handler directly, without going through the button, so the button's own state
    // plays no part.
    void averbar() { form->btnAverbarSeguroClick(nullptr); }

    hostsim::HostDb db;
    std::shared_ptr<SeguradoraFalsa> seguradora = std::make_shared<SeguradoraFalsa>();
    // Declared after the database and the insurer, hence destroyed before them: the form is freed
    // while both still exist.
    std::unique_ptr<edoctest::ViagemCentro> centro;
    TF_eDoc_Nativo* form = nullptr;
};

// What the insurer answers, followed by what must come of it. The two results are independent: an
// answer can be logged and still leave the row alone.
struct CasoResposta {
    const char* nome;
    U_AverbacaoSeguro::TTipoRetorno tipo;
    const char* codigo;
    const char* situacao;  // nullptr: the row is left as it was
    const char* linha;     // nullptr: nothing is logged
};
// 001 and 002 arrive with the same answer type and only the code separates them: 001 leaves the
// status null, 002 sets it to P. A test answer is kept exactly like a real registration.
const CasoResposta kRespostas[] = {
    {"averbado", U_AverbacaoSeguro::trAverbado, "", "A",
     "Averbação Seguro. CTe 9701 Averbado com Sucesso! Protocolo Averbação: PROT-1"},
    {"ja averbado", U_AverbacaoSeguro::trErroAverbacao, "001", nullptr,
     "Averbação Seguro. CTe 9701. Erro: 001 | recusa"},
    {"recusado", U_AverbacaoSeguro::trErroAverbacao, "002", "P", "Averbação Seguro. CTe 9701. Erro: 002 | recusa"},
    {"teste", U_AverbacaoSeguro::trTeste, "", "A",
     "Averbação Seguro. CTe 9701 Averbado com Sucesso! Protocolo Averbação: PROT-1"},
    {"sem web service", U_AverbacaoSeguro::trNaoUtilizaWebService, "", nullptr, nullptr},
};

}  // namespace

TEST_F(AverbacaoCTe, EachAnswerOfTheInsurerIsLoggedAndKeptAsItSays) {
    for (const CasoResposta& c : kRespostas) {
        SCOPED_TRACE(c.nome);
        // The row and the manifest's list are reset for each answer; otherwise the A of the first
        // case would still be there when the second expects null.
        db.exec("UPDATE KEVRA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL, NUMERO_AVERBACAO = NULL WHERE ID_CTE = 97");
        db.exec("DELETE FROM KEVRA_FIS.MDFE_SEGURO_AVERBACAO WHERE NUMERO_AVERBACAO = 'PROT-1'");
        // Each run leaves the pending CT-e ticked (none here): CT-e 97 is ticked again.
        marcar({97});
        seguradora->responde = [&](int tipo, TXMLAverbacao& r) {
            EXPECT_EQ(tipo, 0);
            r.tipoRetorno = c.tipo;
            r.CodigoErro = QString::fromLatin1(c.codigo);
            r.DescCompletaErro = QStringLiteral("recusa");
            r.ProtocoloAverbacao = QStringLiteral("PROT-1");
        };
        averbar();
        if (c.situacao)
            EXPECT_EQ(seguro("SITUACAO_AVERBACAO").toString(), QString::fromLatin1(c.situacao));
        else
            EXPECT_TRUE(seguro("SITUACAO_AVERBACAO").isNull());
        // The last case compares the entire log with the opening line, which holds only if a run
        // begins with an empty log.
        if (c.linha)
            EXPECT_TRUE(log().contains(QString::fromUtf8(c.linha))) << log().toStdString();
        else
            EXPECT_EQ(log(), "Iniciando processo de Averbação Seguro CTe...");
        // Only an answer that leaves status A may list the protocol under the manifest; in the
        // other cases the count must be 0.
        const bool registrado = c.situacao && QLatin1String(c.situacao) == QLatin1String("A");
        EXPECT_EQ(registrosMDFe("PROT-1"), registrado ? 1 : 0);
        if (registrado) {
            EXPECT_EQ(seguro("NUMERO_AVERBACAO").toString(), "PROT-1");
            EXPECT_EQ(seguro("ORIGEM_AVERBACAO").toString(), "A");
            // Without the insurer's date the server's moment is kept.
            EXPECT_FALSE(seguro("DATA_AVERBACAO").isNull());
            // The order's insurance row of the trip is a further place that must receive the
            // protocol.
            EXPECT_EQ(db.scalar("SELECT NUMERO_AVERBACAO FROM KEVRA_FIS.CTE_VIAGEM_PEDIDO_SEGURO "
                                "WHERE ID_CTE_VIAGEM_PEDIDO_SEGURO = 9701")
                          .toString(),
                      "PROT-1");
        }
    }
}

TEST_F(AverbacaoCTe, TheManifestListsARegistrationOnceAndLosesItWhenTheCteIsCancelled) {
    seguradora->responde = [](int, TXMLAverbacao& r) {
        r.tipoRetorno = U_AverbacaoSeguro::trAverbado;
        // Date and time come as separate texts and must end up in one column, checked below as
        // 16/12/2026 10:15.
        r.DataAverbacao = QStringLiteral("16/12/2026");
        r.HoraAverbacao = QStringLiteral("10:15:00");
        // The cancellation's answer carries the registration it cancels.
        r.ProtocoloAverbacao = QStringLiteral("REG-9701");
    };
    averbar();
    averbar();
    EXPECT_EQ(registrosMDFe("REG-9701"), 1);
    EXPECT_EQ(db.scalar("SELECT TO_CHAR(DATA_AVERBACAO, 'DD/MM/YYYY HH24:MI') FROM KEVRA_FIS.CTE_SEGURO "
                        "WHERE ID_CTE = 97")
                  .toString(),
              "16/12/2026 10:15");

    // The CT-e's own status decides the kind of call: once it is C, the next run asks for type 1.
    // The list is reopened to pick up the new status, and the CT-e is ticked afterwards because
    // the ticks belong to the opened list.
    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 97");
    form->paginaCTe->Q_Viagem->Close();
    form->paginaCTe->Q_Viagem->Open();
    marcar({97});
    averbar();
    EXPECT_EQ(seguradora->chamadas.last(), qMakePair(1, 97));
    EXPECT_EQ(seguro("SITUACAO_AVERBACAO").toString(), "C");
    EXPECT_FALSE(seguro("XML_RETORNO_CANCELAMENTO").isNull());
    // The manifest's row of the protocol the cancellation answered goes.
    EXPECT_EQ(registrosMDFe("REG-9701"), 0);
    // The registration that remains has another protocol, so the removal goes by protocol and does
    // not empty the manifest's list.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO = 1").toInt(), 1);
}

TEST_F(AverbacaoCTe, PendingCancelledCteAreRetriedAndStandInKeyOneAfterwards) {
    // CT-e 9702, cancelled yesterday, whose cancellation of the registration failed.
    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'C' WHERE ID_CTE = 98");
    // A cancelled CT-e with status P is what the run must find by itself, since only 97 is ticked.
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_SEGURO (ID_CTE_SEGURO, ID_CTE, ID_SEGURADORA, RESPONSAVEL_SEGURO, "
        "SITUACAO_AVERBACAO, XML_RETORNO_AVERBACAO) VALUES (9702, 98, 1, 4, 'P', '<retorno/>')");
    // Retrying is a setting of the insurer, with a limit in days: 5 here, which the end of this
    // test exceeds.
    db.exec(
        "UPDATE KEVRA_FIS.SEGURADORA SET BO_ENVIAR_AVERBACAO_PENDENTE = 1, NUMERO_DIA_ENVIO = 5 "
        "WHERE ID_SEGURADORA = 1");
    seguradora->responde = [](int, TXMLAverbacao& r) {
        r.tipoRetorno = U_AverbacaoSeguro::trAverbado;
        r.ProtocoloAverbacao = QStringLiteral("X-") + r.NumDoc;
    };
    averbar();
    ASSERT_EQ(seguradora->chamadas.size(), 2);
    // The ticked CT-e goes first as a registration, and the pending one follows as a cancellation.
    EXPECT_EQ(seguradora->chamadas[0], qMakePair(0, 97));
    EXPECT_EQ(seguradora->chamadas[1], qMakePair(1, 98));
    EXPECT_EQ(seguro("SITUACAO_AVERBACAO", 98).toString(), "C");
    // Key 1 now lists the pending CT-e, and the reopened list ticks the selection query's CT-e.
    TQuery* selecao = form->paginaCTe->Q_CTeSelecionado;
    ASSERT_EQ(selecao->RecordCount(), 1);
    EXPECT_EQ(selecao->FieldByName("ID_CTE")->AsInteger(), 98);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 1").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT NUMERO FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 1").toInt(), 98);
    ASSERT_TRUE(form->paginaCTe->Q_Viagem->Locate("ID_CTE", 97));
    // 97 was ticked before the run and is not any more: the ticks now follow key 1, which was
    // refilled with the pending CT-e.
    EXPECT_EQ(form->paginaCTe->Q_Viagem->FieldByName("SEL")->AsInteger(), 0);
    ASSERT_TRUE(form->paginaCTe->Q_Viagem->Locate("ID_CTE", 98));
    EXPECT_EQ(form->paginaCTe->Q_Viagem->FieldByName("SEL")->AsInteger(), 1);

    // Outside the insurer's days nothing is retried.
    db.exec("UPDATE KEVRA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P' WHERE ID_CTE = 98");
    // The status has just been put back to P, so the emission date, 9 days back against a limit of
    // 5, is what keeps the retry out.
    db.exec("UPDATE KEVRA_FIS.CTE SET DATA_EMISSAO = SYSDATE - 9 WHERE ID_CTE = 98");
    seguradora->chamadas.clear();
    averbar();
    EXPECT_EQ(seguradora->chamadas.size(), 1);
}

// A failure of the insurer's client stops the batch: its message in red, the next CT-e are not
// registered, the list is reopened with the selection ticked.
TEST_F(AverbacaoCTe, AnInsurerThatCannotBeReachedStopsTheBatch) {
    // Only 9701 fails. 9702 would be accepted if it were asked, so its absence from the calls and
    // the log shows that the batch stopped.
    seguradora->responde = [](int, TXMLAverbacao& r) {
        if (r.NumDoc == QLatin1String("9701"))
            throw Exception(QStringLiteral("Tempo esgotado na seguradora"));
        r.tipoRetorno = U_AverbacaoSeguro::trAverbado;
        r.ProtocoloAverbacao = QStringLiteral("X-") + r.NumDoc;
    };
    marcar({97, 98});
    averbar();
    EXPECT_EQ(seguradora->chamadas, (QList<QPair<int, int>>{qMakePair(0, 97)}));
    const QStringList linhas = form->RichProgresso->Lines();
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_EQ(linhas.last(), "Tempo esgotado na seguradora") << log().toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(linhas.size() - 1), clRed);
    EXPECT_FALSE(log().contains("9702")) << log().toStdString();
    EXPECT_TRUE(seguro("SITUACAO_AVERBACAO").isNull()) << "the failed CT-e keeps its rows as they were";
    EXPECT_TRUE(seguro("SITUACAO_AVERBACAO", 98).isNull());
    // Both ticks survive the failure, unlike after a completed run, so the same selection can be
    // sent again.
    for (const int id : {97, 98}) {
        ASSERT_TRUE(form->paginaCTe->Q_Viagem->Locate("ID_CTE", id));
        EXPECT_EQ(form->paginaCTe->Q_Viagem->FieldByName("SEL")->AsInteger(), 1) << id;
    }
}

// The fake has no answer set here, so a call that still reached it would throw. The run must log
// its opening line and leave the status null.
TEST_F(AverbacaoCTe, ACentreWithoutAnInsurerClientRegistersNothing) {
    form->paginaCTe->averbacao.reset();
    averbar();
    EXPECT_EQ(log(), "Iniciando processo de Averbação Seguro CTe...");
    EXPECT_TRUE(seguro("SITUACAO_AVERBACAO").isNull());
}
