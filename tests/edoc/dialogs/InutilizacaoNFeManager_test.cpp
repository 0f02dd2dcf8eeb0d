/*
 * Drives the number-range invalidation dialog against a simulated document manager and a test
 * database, so that the request, its answer and the stored row are checked together. The fixture
 * starts the simulator, writes its address into the parameters of company 98 and then shows the
 * dialog. The tests fill in a range, confirm it and compare the closing message, the dialog's
 * protocol and the table INUTILIZACAO_NFE. The service has to be running and registered before the
 * dialog sends anything.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocumentManagerSimulator.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"
#include "platform/db/TQuery.h"
#include "platform/net/TIdHTTP.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TEdit.h"

namespace {

const QString kSenhaInutNFe = QStringLiteral("gerenciador-nfe-8150");
const QString kConfirmaInutNFe = QStringLiteral("Deseja realmente Inutilizar essa faixa de numeração?");

// Company 98 asks the document manager (messenger "M") for its NF-e invalidations.
class InutilizacaoNFeManager : public ::testing::Test {
protected:
    void SetUp() override {
        hostsim::DocumentManagerSimulator::Options o;
        o.senha = kSenhaInutNFe;
        servico = std::make_unique<hostsim::DocumentManagerSimulator>(o);
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(98); END;");
        // The port is known once start() has returned, so the service is already up when the row
        // is written. The password must equal the one given to the simulator above, or the two
        // sides would not agree.
        db.exec(
            QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                           "EDOC_GRUPO = 'KEVRA', EDOC_USUARIO = 'kevra', EDOC_SENHA = '%2' WHERE CODIGO_EMPRESA = 98")
                .arg(servico->start())
                .arg(kSenhaInutNFe));
        dialogo = std::make_unique<TF_Inutilizacao_eDoc>(nullptr);
        dialogo->setarTipoInutilizacao(0);
        dialogo->FormShow(dialogo.get());
    }
    void preencher(const char* inicial, const char* final_) {
        dialogo->edSerie->setText(QStringLiteral("1"));
        dialogo->edFaixaInicial->setText(QString::fromLatin1(inicial));
        dialogo->edFaixaFinal->setText(QString::fromLatin1(final_));
        // The accents and the ampersand make this a text that needs encoding and escaping on its
        // way to the service.
        dialogo->edMotivo->setText(QStringLiteral("Numeração saltada & perdida"));
    }
    // Confirms and answers the one message the request ends with, which it returns.
    QString inutilizar() {
        screen::ScreenScript script;
        script.expectConfirmation(kConfirmaInutNFe, IDYES);
        script.expectChoice(vcl::DialogKind::Message, mrOk);
        // Both answers are queued before this call because the handler raises its questions while
        // it runs.
        dialogo->B_GravaClick(nullptr);
        EXPECT_TRUE(script.satisfied());
        return script.seen().isEmpty() ? QString() : script.seen().last().text;
    }
    int linhas() { return db.scalar("SELECT COUNT(*) FROM KEVRA_MAT.INUTILIZACAO_NFE").toInt(); }

    // Declared first and so destroyed last: the dialog goes before the simulator, and both before
    // the database.
    hostsim::HostDb db;
    std::unique_ptr<hostsim::DocumentManagerSimulator> servico;
    std::unique_ptr<TF_Inutilizacao_eDoc> dialogo;
};

}  // namespace

TEST_F(InutilizacaoNFeManager, TheServiceInvalidatesTheRangeAndTheRowKeepsItsProtocol) {
    preencher("4410", "4412");
    EXPECT_EQ(inutilizar(), QStringLiteral("102 Inutilização de número homologado"));
    ASSERT_EQ(linhas(), 1);
    EXPECT_FALSE(dialogo->protocolo().isEmpty());
    EXPECT_EQ(db.scalar("SELECT NUMERO_PROTOCOLO FROM KEVRA_MAT.INUTILIZACAO_NFE").toString(), dialogo->protocolo());
    // One number checks two columns: 98 * 100000 + 4412 = 9804412.
    EXPECT_EQ(db.scalar("SELECT CODIGO_EMPRESA * 100000 + NUMERO_FINAL FROM KEVRA_MAT.INUTILIZACAO_NFE").toInt(),
              9804412);
    EXPECT_EQ(dialogo->Q_Inutilizacao->RecordCount(), 1);
}

TEST_F(InutilizacaoNFeManager, AnAcceptedRangeWhoseRowCannotBeWrittenShowsItsProtocol) {
    // Without the sequence the row cannot be inserted although the service accepts the range,
    // which leaves a protocol and no row.
    db.exec("DROP SEQUENCE KEVRA_MAT.SQ_INUTILIZACAO_NFE");
    preencher("4420", "4420");
    const QString mensagem = inutilizar();
    EXPECT_FALSE(dialogo->protocolo().isEmpty());
    EXPECT_TRUE(mensagem.startsWith(QStringLiteral("Problemas ao inutilizar faixa de numeração!\r")))
        << mensagem.toStdString();
    EXPECT_TRUE(mensagem.endsWith(QStringLiteral("\rProtocolo da inutilização: ") + dialogo->protocolo()))
        << mensagem.toStdString();
    EXPECT_EQ(linhas(), 0);
}

TEST_F(InutilizacaoNFeManager, TheDialogsCallsToTheServiceHaveTimeLimits) {
    // The installation's limit for the document manager (60 s without a setting), to connect and
    // for the whole exchange: a service that stops answering never freezes the dialog.
    EXPECT_EQ(dialogo->IdHTTP1->ConnectTimeout, 60000);
    EXPECT_EQ(dialogo->IdHTTP1->ReadTimeout, 60000);
}
