#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "NfeAuthoritySimulator.h"
#include "ScreenScript.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"
#include "shared/U_KEVRA.h"

// The native centre's NF-e road where it meets a transaction or a contingency note: the EPEC
// note the authority answers in processing is sent again once, and a cancellation inside a
// transaction the caller holds keeps to its own savepoint.

namespace {

const QString kSenhaReenvio = QStringLiteral("r33nv-A1");

class NFeReenvioTransacao : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kSenhaReenvio);
    }
    static void TearDownTestSuite() { delete dir; }

    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        simulador = std::make_unique<hostsim::NfeAuthoritySimulator>(hostsim::NfeAuthoritySimulator::Options{
            certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_SCHEMAS_DIR "/nfe-4.00/")});
        simulador->start();
        const QString ini = pasta.filePath(QStringLiteral("nfeConfig.ini"));
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write(hostsim::NfeAuthoritySimulator::componentConfiguration(
                    simulador->baseUrl(), pasta.filePath(QStringLiteral("xml")), certs.caCert,
                    {QStringLiteral("PR"), QStringLiteral("SC")})
                    .toUtf8());
        f.close();
        form = TForm::Create<TF_eDoc_Nativo>(Application);
        guarda = form;
        form->spdNFe->LoadConfig(ini);
        form->spdNFe->CNPJ = QStringLiteral("11222333000181");
        form->spdNFe->UF = QStringLiteral("PR");
        form->spdNFe->CaminhoCertificado = certs.clientPkcs12;
        form->spdNFe->SenhaCertificado = kSenhaReenvio;
        form->FIntervaloConsultaSefaz = 10;
        form->definirEsperaRecibo(10);
        form->caixaModo.lblAmbiente->setCaption(QStringLiteral("Homologação"));
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
    }

    QVariant coluna(const char* nome, int id) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = %2")
                             .arg(QLatin1String(nome))
                             .arg(id));
    }
    QString log() { return form->RichProgresso->Lines().join(QLatin1Char('\n')); }
    void envia(int id) {
        auto q = NovaConsulta({QStringLiteral("select ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CHAVE_ACESSO from "
                                              "KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = %1")
                                   .arg(id)});
        q->Open();
        TRetornoManager retorno;
        form->paginaNFe->enviarLoteNFe(q.get(), retorno);
    }

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    hostsim::HostDb db;
    QTemporaryDir pasta;
    std::unique_ptr<hostsim::NfeAuthoritySimulator> simulador;
    TF_eDoc_Nativo* form = nullptr;
    QPointer<TF_eDoc_Nativo> guarda;
};

}  // namespace

// Note 103 is company 2's EPEC note; the authority already holds it, so every send of it is
// answered as a duplicate, in processing. The centre sends it once more and then stops.
TEST_F(NFeReenvioTransacao, AnEpecNoteAnsweredInProcessingIsSentAgainOnlyOnce) {
    const QString chave = coluna("CHAVE_ACESSO", 103).toString();
    form->spdNFe->UF = QStringLiteral("SC");  // company 2's state: its authoriser
    simulador->registerEpec(chave);
    simulador->registerNote(chave, QStringLiteral("141260000000103"), QStringLiteral("100"));
    envia(103);
    EXPECT_EQ(simulador->batchesReceived(), 2) << log().toStdString();
    EXPECT_EQ(coluna("SITUACAO", 103).toString(), "P");
    EXPECT_TRUE(log().contains("Duplicidade de NF-e")) << log().toStdString();

    // The guard is the send's own: the next send of the note gets its one re-send again.
    envia(103);
    EXPECT_EQ(simulador->batchesReceived(), 4);
}

// Inside the caller's transaction a refused cancellation undoes only its own work, an accepted
// one leaves the transaction open, and both keep what the caller wrote before.
TEST_F(NFeReenvioTransacao, ACancellationInsideTheCallersTransactionKeepsToItsSavepoint) {
    envia(101);
    ASSERT_EQ(coluna("SITUACAO", 101).toString(), "A") << log().toStdString();
    const QString protocolo = coluna("NUMERO_PROTOCOLO", 101).toString();
    form->respostasCancelamento().informar(QStringLiteral("Cancelamento por erro de digitacao do pedido"), QString(), 0,
                                           0, 0, true);

    screen::ScreenScript script;  // a message box here is a failure, shown with its text
    TDatabase& base = db.database();
    base.StartTransaction();
    db.exec("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (77, 101)");
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = '141000000000000' WHERE ID_NOTA_FISCAL = 101");
    form->paginaNFe->cancelarNFe(101);
    EXPECT_TRUE(base.InTransaction()) << "the caller's transaction is not ended";
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 101).toInt(), 0);
    EXPECT_NE(coluna("SITUACAO", 101).toString(), "C");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 77").toInt(), 1);

    db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = '%1' WHERE "
                           "ID_NOTA_FISCAL = 101")
                .arg(protocolo));
    form->paginaNFe->cancelarNFe(101);
    EXPECT_TRUE(base.InTransaction());
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "C") << log().toStdString();
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 101).toInt(), 1);
    base.Commit();
    EXPECT_EQ(coluna("SITUACAO", 101).toString(), "C");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 77").toInt(), 1);
}
