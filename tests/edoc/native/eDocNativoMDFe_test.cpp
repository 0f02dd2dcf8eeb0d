/*
 * Runs the MDF-e page of the document centre from end to end: sending, consulting, cancelling,
 * closing, driver inclusion, preview, export, mail and observations. The suite shares one
 * authority simulator and its certificates, while a test gets its own database object, form and
 * component configuration. The usual path is to change rows in the database, call entrega so that
 * the page reads them again, run a page action and then compare the row, the progress log and what
 * the simulated servers received. Dialogs are answered by a ScreenScript, whose expectations must
 * be registered before the action that opens them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "framework/C_PesquisaGlobal5.h"
#include "platform/vcl/Colors.h"
#include "platform/rtl/Exception.h"
#include "FakeHttpServer.h"
#include "../../platform/fiscal/FakeSmtpServer.h"
#include "../../platform/fiscal/FiscalTestSupport.h"
#include "HostDb.h"
#include "LoopbackCertificates.h"
#include "MdfeAuthoritySimulator.h"
#include "ScreenActions.h"
#include "platform/vcl/TDBMemo.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TPageControl.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/fiscal/TspdMDFe.h"
#include "shared/U_KEVRA.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TMemo.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/dialogs/U_eDocObservacao.h"
#include "edoc/native/U_eDoc_Nativo.h"
#include "edoc/common/U_eDocPaginaMDFe.h"

#include "QtPrinters.h"

namespace {

// Used both to create the certificates and to configure the component, so the two cannot drift
// apart.
const QString kSenhaMdfe = QStringLiteral("s3nh@-A1");

// The demo host, the authority simulator over mutual TLS and a centre whose MDF-e component
// holds the company's certificate, with manifest 1 released and handed over.
class PaginaMDFe : public ::testing::Test {
protected:
    // Done once for the suite. The certificates are created before the simulator, which receives
    // their paths together with the schema folder it validates against.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        certs = hostsim::LoopbackCertificates::create(dir->path(), kSenhaMdfe);
        simulador = new hostsim::MdfeAuthoritySimulator(
            {certs.serverCert, certs.serverKey, certs.caCert, QStringLiteral(KEVRA_SCHEMAS_DIR "/mdfe-3.00/")});
        simulador->start();
    }
    // The simulator goes first, as it was given paths to files in the directory that is deleted
    // after it.
    static void TearDownTestSuite() {
        delete simulador;
        delete dir;
    }

    void SetUp() override {
        // The session's user and company are set before the form is created, so that its queries
        // open in that context.
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        // Each test its own manifest number, so its key (and the files named by it in the
        // shared temporary folder) differ from those of tests running beside it.
        const int numero = QRandomGenerator::global()->bounded(100000, 999999);
        // The upper bound of bounded is exclusive, so the number lies between 100000 and 999998
        // and cannot meet the 999999 that one test gives to manifest 4. The closing state "F"
        // marks the manifest as released, which the page needs to list it.
        db.exec(
            QStringLiteral("UPDATE KEVRA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'F', NUMERO_MDFE = %1 WHERE ID_MDFE = 1")
                .arg(numero));
        xml = new QTemporaryDir;
        const QString ini = xml->filePath(QStringLiteral("mdfeConfig.ini"));
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        // The configuration names the simulator's address, this test's own XML folder and the CA
        // to accept. The file is closed before LoadConfig, so that all of it is on disk when it is
        // read.
        f.write(hostsim::MdfeAuthoritySimulator::componentConfiguration(
                    simulador->baseUrl(), xml->filePath(QStringLiteral("xml")), certs.caCert)
                    .toUtf8());
        f.close();
        form = TForm::Create<TF_eDoc_Nativo>(Application);
        guarda = form;
        // The company's data and the certificate are set after the file is loaded, so these values
        // are the ones in force for the test.
        form->spdMDFe->LoadConfig(ini);
        form->spdMDFe->CNPJ = QStringLiteral("11222333000181");
        form->spdMDFe->UF = QStringLiteral("PR");
        form->spdMDFe->CaminhoCertificado = certs.clientPkcs12;
        form->spdMDFe->SenhaCertificado = kSenhaMdfe;
        form->paginaMDFe->carregarModosMDFe();
        // Manifest 1 handed over alone is the starting state of a test; one that needs others
        // calls entrega again.
        entrega({1});
    }
    void TearDown() override {
        QCoreApplication::processEvents();
        // guarda becomes empty when the form is destroyed, while form would keep pointing at freed
        // memory. Testing guarda avoids freeing twice a form that was already closed and released.
        if (guarda)
            guarda->Free();
        delete xml;
    }

    // Q_MDFe keeps the rows it read when it was opened, so call this after changing a manifest in
    // the database; without it the page would judge the old state. The previous selection is
    // replaced, not extended.
    void entrega(const QList<int>& ids) {
        LimpaClausulaIn(16);
        for (int id : ids)
            InsereClausulaIn(16, id);
        form->paginaMDFe->Q_MDFe->Close();
        form->paginaMDFe->Q_MDFe->Open();
    }
    // Reads the table and not the page's dataset, so a check made with it shows what was really
    // stored.
    QVariant coluna(const char* nome, int id = 1) {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM KEVRA_FIS.MDFE WHERE ID_MDFE = %2").arg(QLatin1String(nome)).arg(id));
    }
    QStringList log() { return form->RichProgresso->Lines(); }
    // Returns the first result line in the log, or an empty string if there is none. After several
    // operations that is the oldest one, so clear the log before looking for a later result.
    QString linhaResultado() {
        for (const QString& l : log())
            if (l.startsWith(QStringLiteral("MDFe: ")))
                return l;
        return {};
    }
    // The selection is taken from the ticks at the moment of the call.
    void envia() { form->paginaMDFe->enviarMDFeSelecionados(form->paginaMDFe->selecionarMDFe()); }

    static inline QTemporaryDir* dir = nullptr;
    static inline hostsim::LoopbackCertificates certs;
    static inline hostsim::MdfeAuthoritySimulator* simulador = nullptr;
    hostsim::HostDb db;
    QTemporaryDir* xml = nullptr;
    TF_eDoc_Nativo* form = nullptr;
    // Watches form and empties itself when the form is destroyed.
    QPointer<TF_eDoc_Nativo> guarda;
};

}  // namespace

TEST_F(PaginaMDFe, SendAuthorisesTheManifestAndStoresProtocolXmlAndText) {
    // NEXTVAL uses up one number, so the send is expected to draw the one after it: if 40 is read
    // here, the lot must be 41.
    const double lote = db.scalar("SELECT KEVRA_FIS.SQ_MDFE_NUMERO_LOTE.NEXTVAL FROM DUAL").toDouble() + 1;
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO").toString().size(), 15);
    EXPECT_FALSE(coluna("DATA_AUTORIZACAO").isNull());
    EXPECT_EQ(coluna("USUARIO_TRANSMISSAO").toString(), "DEMO");
    EXPECT_EQ(coluna("FORMA_EMISSAO").toInt(), 1);
    EXPECT_TRUE(coluna("CONTINGENCIA_DATA").isNull());

    const QString chave = coluna("CHAVE_ACESSO").toString();
    ASSERT_EQ(chave.size(), 44);
    // The component names its file by the 44-digit key. The stored XML must equal that file's
    // content, so the row holds the document with its authorisation.
    const QString arquivo = QDir(form->spdMDFe->DiretorioXmlDestinatario).filePath(chave + "-mdfe.xml");
    ASSERT_TRUE(QFile::exists(arquivo));
    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(coluna("ARQUIVO_MDFE").toString(), QString::fromUtf8(f.readAll()));
    // The line break belongs to the search, so that lot 4 is not taken for found in "idLote=41".
    EXPECT_TRUE(coluna("ARQUIVO_TX2").toString().contains(QStringLiteral("idLote=%1\r\n").arg(lote)));

    EXPECT_TRUE(log().contains("Montando lote de envio MDFe..."));
    EXPECT_TRUE(linhaResultado().contains(" : Resultado: 100  Autorizado o uso do MDF-e"))
        << linhaResultado().toStdString();
    // The list is read again and the manifest ticked again.
    EXPECT_EQ(form->paginaMDFe->Q_MDFe->FieldByName("SITUACAO_MDFE")->AsString(), "A");
    EXPECT_EQ(form->paginaMDFe->Q_MDFe->FieldByName("SEL")->AsInteger(), 1);

    // A consult of an authorised manifest in processing brings it back to "A".
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'P', NUMERO_PROTOCOLO = NULL WHERE ID_MDFE = 1");
    entrega({1});
    form->RichProgresso->Clear();
    // The protocol was emptied together with the state change, so the 15 digits checked below can
    // come only from the consult.
    form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO").toString().size(), 15);
}

// The authority answers in its state's time (PR, -03:00); on a workstation whose clock is UTC
// the authorisation is stored in the workstation's time, after the emission, not three hours
// before it.
TEST_F(PaginaMDFe, TheStoredAuthorisationIsNotEarlierThanTheEmissionOnAWorkstationInUtc) {
    // The zone holds for as long as this object lives, so it must cover the emission date, the
    // send and the checks.
    const fiscaltest::WorkstationZone utc("UTC0");
    db.exec("UPDATE KEVRA_FIS.MDFE SET DATA_EMISSAO = SYSDATE WHERE ID_MDFE = 1");
    entrega({1});
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    // Makes sure the authority did answer with the -03:00 offset; otherwise the comparison below
    // would prove nothing.
    EXPECT_TRUE(coluna("ARQUIVO_MDFE").toString().contains("-03:00</dhRecbto>"));
    const QString datas = db.scalar(
                                "SELECT TO_CHAR(DATA_EMISSAO, 'HH24:MI:SS') || ' / ' || "
                                "TO_CHAR(DATA_AUTORIZACAO, 'HH24:MI:SS') FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 1")
                              .toString();
    // The two bounds catch an error in either direction. For an authorisation at 12:00 UTC,
    // keeping the authority's local 09:00 falls before the emission, and shifting the wrong way to
    // 15:00 falls after SYSDATE.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 1 AND DATA_AUTORIZACAO >= DATA_EMISSAO "
                        "AND DATA_AUTORIZACAO <= SYSDATE")
                  .toInt(),
              1)
        << "emission / authorisation: " << datas.toStdString();
}

TEST_F(PaginaMDFe, ARejectionLeavesTheManifestInProcessingWithTheAuthoritysReason) {
    // A state the authority's schema refuses.
    db.exec("UPDATE KEVRA_FIS.MDFE SET UF_DESCARREGAMENTO_FINAL = 'XX' WHERE ID_MDFE = 1");
    envia();
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P");
    EXPECT_TRUE(coluna("NUMERO_PROTOCOLO").isNull());
    EXPECT_TRUE(linhaResultado().contains(" : Resultado: 215  Rejeição: Falha no schema XML"))
        << linhaResultado().toStdString();
    // The line's place in the log is also its index for the colour, as both count the lines of the
    // same control.
    EXPECT_EQ(form->RichProgresso->LineColor(log().indexOf(linhaResultado())), clRed);

    // Sending again is refused while it is in processing.
    screen::ScreenScript script;
    script.expectMessage(
        "Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso tenha MDFe "
        "em Processamento.");
    // The page itself refuses here: the manifest is still "P" after the rejection, and the message
    // points to the consult as the way out.
    envia();
    EXPECT_TRUE(script.satisfied());
}

TEST_F(PaginaMDFe, SelectionChecksRefuseBeforeAnythingIsSent) {
    {
        // Contingency without a reason.
        form->caixaModo.comboModo->setItemIndex(1);
        screen::ScreenScript script;
        script.expectMessage("Atenção! Informe o motivo da Contingência para prosseguir! ");
        envia();
        EXPECT_TRUE(script.satisfied());
        // The state is still "D", so the refusal came before the manifest was marked as being in
        // processing.
        EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "D");
    }
    {
        // Depends on the mode combo still being at item 1 from the block above; in normal mode the
        // consult would go ahead.
        screen::ScreenScript script;
        script.expectMessage("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
        form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
        EXPECT_TRUE(script.satisfied());
    }
    // Back to the normal mode, so that the next refusal can come only from the empty selection and
    // not from the missing reason.
    form->caixaModo.comboModo->setItemIndex(0);
    {
        // Nothing ticked: the empty selection is refused.
        form->paginaMDFe->selecionarTodosMDFe(0);
        screen::ScreenScript script;
        script.expectMessage("Atenção! Selecione um MDFe para prosseguir! ");
        envia();
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "D");
    }
}

TEST_F(PaginaMDFe, CloseAndCancelRoundTripsWithTheAuthority) {
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();

    // Cancelling: the justification given, the authority's 135 and the cancelled state.
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
        script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* d) {
            d->MemoJustificativaCancelamento->setPlainText(QStringLiteral("Viagem cancelada pelo contratante"));
            d->btnOK->Click();
        });
        // The confirmation comes first and the justification dialog after it; both are registered
        // by now because the call returns only when the whole operation is over.
        form->paginaMDFe->cancelarMDFeFacade();
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "C") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_CANCELAMENTO").toString().size(), 15);
    EXPECT_EQ(coluna("JUSTIFICATIVA_CANCELAMENTO").toString(), "Viagem cancelada pelo contratante");
    EXPECT_FALSE(coluna("DATA_CANCELAMENTO").isNull());
    EXPECT_TRUE(log().contains("Evento registrado e vinculado a MDF-e"));

    // The authority refuses a second cancellation: the manifest stays in processing and its
    // reason is logged in red.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'A' WHERE ID_MDFE = 1");
    // The row was set back to "A" by hand, so the page lets the cancellation through, while the
    // authority still holds the first one and refuses the second as a duplicate.
    entrega({1});
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
        script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* d) {
            d->MemoJustificativaCancelamento->setPlainText(QStringLiteral("Segunda tentativa de cancelamento"));
            d->btnOK->Click();
        });
        form->paginaMDFe->cancelarMDFeFacade();
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P");
    // The refused attempt must not replace the justification of the cancellation that the
    // authority accepted.
    EXPECT_EQ(coluna("JUSTIFICATIVA_CANCELAMENTO").toString(), "Viagem cancelada pelo contratante");
    const int recusa = log().indexOf("Rejeição: Duplicidade de evento");
    // indexOf gives -1 when the line is missing, which is no valid line for the colour check, so
    // the test stops here.
    ASSERT_GE(recusa, 0) << log().join('\n').toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(recusa), clRed);
    // The refusal left the row in "P"; it is put back to "C" by hand for the check that follows.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'C' WHERE ID_MDFE = 1");
    entrega({1});

    // A cancelled manifest is neither cancelled again nor closed.
    {
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) %1 pois somente é permitido o "
                           "cancelamento de MDFe Autorizadas! ")
                .arg(coluna("NUMERO_MDFE").toString()));
        // The page shows the message and then aborts with EAbort, before any confirmation: the
        // script has none registered.
        EXPECT_THROW(form->paginaMDFe->cancelarMDFeFacade(), EAbort);
        EXPECT_TRUE(script.satisfied());
    }
}

TEST_F(PaginaMDFe, ClosingAnAuthorisedManifestRecordsTheClosingProtocol) {
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    form->PageControl1->setActivePage(form->paginaMDFe->TabSheetMDFe);
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
        form->paginaMDFe->encerrarFacade();
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "E") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_ENCERRAMENTO").toString().size(), 15);
    EXPECT_FALSE(coluna("DATA_ENCERRAMENTO").isNull());
    EXPECT_EQ(coluna("USUARIO_ENCERRAMENTO").toString(), "DEMO");
    // 132 is the result code logged for the closing, and the prefix match leaves the authority's
    // wording free.
    EXPECT_TRUE(linhaResultado().contains(" : Resultado: 132")) << log().join('\n').toStdString();

    // A closed manifest is refused for cancellation at the selection check.
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) %1 pois somente é permitido o "
                                        "cancelamento de MDFe Autorizadas! ")
                             .arg(coluna("NUMERO_MDFE").toString()));
    // The state is now "E", not "A", so the selection check refuses it before asking for a
    // confirmation.
    EXPECT_THROW(form->paginaMDFe->cancelarMDFeFacade(), EAbort);
}

TEST_F(PaginaMDFe, DriverInclusionPostsToTheDocumentManagerAndRecordsTheDriver) {
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A");
    fakehttp::FakeHttpServer manager;
    manager.reply("POST", "/ManagerAPIWeb/mdfe/inccond", {200, "OK|135|Evento registrado"});
    const QString url = QString::fromStdString(manager.baseUrl());
    const QString hostPorta = url.mid(url.indexOf("//") + 2);
    db.exec(QStringLiteral(
                "UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '%1', EDOC_PORTA = '%2', EDOC_GRUPO = 'G1', "
                "EDOC_USUARIO = 'admin', EDOC_SENHA = 'segredo', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1")
                .arg(hostPorta.section(':', 0, 0), hostPorta.section(':', 1, 1)));
    db.exec("UPDATE KEVRA.CONFIG_KEVRA SET CODIGO_FUNCAO_MOTORISTA = 10");
    db.exec("UPDATE KEVRA_VEN.ENTIDADE SET NOME = 'Marcos & Filhos=1' WHERE ID_ENTIDADE = 31");
    // The form's parameters were read before the update, so the query is opened again for the
    // request to go to the fake server.
    form->Q_Parametros->Close();
    form->Q_Parametros->ParamByName("CODIGO_EMPRESA")->SetAsInteger(1);
    form->Q_Parametros->Open();

    screen::ScreenScript script;
    script.expectModal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5* f) {
        // ASSERT_TRUE returns from the handler alone: if the code is not found, the search closes
        // without mrOk and no driver is chosen.
        ASSERT_TRUE(f->Query->Locate("Código", 3));
        f->setModalResult(mrOk);
    });
    screen::click(form->paginaMDFe->btnInserirCondutor);
    EXPECT_TRUE(script.satisfied());

    ASSERT_EQ(manager.requests().size(), 1u);
    const auto pedido = manager.lastRequest();
    EXPECT_EQ(pedido.header("Cookie"), "ManagerAPIWeb=cnpj=11222333000181&grupo=G1&usuario=admin&senha=segredo;");
    const std::string chave = coluna("CHAVE_ACESSO").toString().toStdString();
    // "ChaveNota=" has 10 characters, so the first 54 characters of the body must be that name
    // followed by the 44-digit key.
    EXPECT_EQ(pedido.body.substr(0, 10 + chave.size()), "ChaveNota=" + chave);
    EXPECT_NE(pedido.body.find("&NumProtocolo=" + coluna("NUMERO_PROTOCOLO").toString().toStdString()),
              std::string::npos);
    // The name "Marcos & Filhos=1" was chosen for its separators. Unencoded, the "&" would end the
    // field and "=" would start a value; encoded they travel as %26 and %3D, with the space as
    // %20.
    EXPECT_NE(pedido.body.find(
                  "&SequenciaEvento=1&Documento=ICO&NomeCondutor=Marcos%20%26%20Filhos%3D1&CPFCondutor=98765432100"),
              std::string::npos)
        << pedido.body;
    // The table gets the name as it is registered, not in the encoded form that was sent.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 1 AND ID_ENTIDADE = 31 "
                        "AND CPF = '98765432100' AND NOME = 'Marcos & Filhos=1'")
                  .toInt(),
              1);
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "A");

    // With a denied manifest after it, the driver goes on the first and the walk stops at the second.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'F', NUMERO_MDFE = 999999 WHERE ID_MDFE = 4");
    entrega({1, 4});
    script.expectModal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5* f) {
        ASSERT_TRUE(f->Query->Locate("Código", 2));
        f->setModalResult(mrOk);
    });
    // Registered together with the search above, since one click leads to both: the driver is
    // chosen, goes on manifest 1, and then manifest 4 is refused.
    script.expectMessage(
        "Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!");
    form->RichProgresso->Clear();
    screen::click(form->paginaMDFe->btnInserirCondutor);
    EXPECT_TRUE(script.satisfied());
    // One request from the first click and one from the second: nothing was sent for manifest 4.
    EXPECT_EQ(manager.requests().size(), 2u);
    // The log keeps the steps of the driver included before the walk stopped.
    EXPECT_GE(log().filter("Recebendo Retorno...").size(), 1) << log().join('\n').toStdString();
    EXPECT_EQ(
        db.scalar(
              "SELECT COUNT(*) FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 1 AND ID_ENTIDADE = 30 AND ORIGEM = 'E'")
            .toInt(),
        1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = 4").toInt(), 1);
}

TEST_F(PaginaMDFe, PreviewExportsTheAuthorisedDamdfeAndNamesTheOnesLeftOut) {
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A");
    // Manifest 4 listed again in typing with normal emission: not printed.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'D', SITUACAO_FECHAMENTO = 'F' WHERE ID_MDFE = 4");
    entrega({1, 4});
    const QString chave = coluna("CHAVE_ACESSO").toString();
    const QString pdf = form->GetNomeDiretorioTemp() + chave + ".pdf";
    // A PDF left under this name would satisfy the existence check below, so it is removed before
    // the preview.
    QFile::remove(pdf);
    screen::ScreenScript script;
    // The update of manifest 4 leaves its number alone, so it is named here as 104. Manifest 1 is
    // still printed, as the second sentence of the message says.
    script.expectMessage(
        "Os Documentos 104 não serão impressos pois não se encontram Autorizados, Cancelados ou "
        "Denegados!\rOS outros Documentos Selecionados foram impressos!");
    form->paginaMDFe->previewMDFe();
    EXPECT_TRUE(script.satisfied());
    ASSERT_TRUE(QFile::exists(pdf));
    QFile f(pdf);
    f.open(QIODevice::ReadOnly);
    // The first five bytes show that a PDF was written and not just an empty file.
    EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
}

TEST_F(PaginaMDFe, ExportWritesTheStoredXmlIntoTheChosenFolder) {
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A");
    QTemporaryDir pasta;
    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Exportar o XML?", mrYes);
    // The folder dialog is answered with this test's own directory, where the exported file is
    // then expected.
    script.expectChoice(vcl::DialogKind::Folder, mrOk, pasta.path());
    form->paginaMDFe->exportarXmlMDFeFacade();
    EXPECT_TRUE(script.satisfied());
    // The export names the file by the key and ".xml" alone, unlike the component's own file,
    // which ends in "-mdfe.xml".
    QFile f(pasta.filePath(coluna("CHAVE_ACESSO").toString() + ".xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log().join('\n').toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()), coluna("ARQUIVO_MDFE").toString());
}

TEST_F(PaginaMDFe, ContingencySendStoresTheReasonAndLeavesTheManifestInProcessing) {
    // The reasons are loaded and one is chosen before the send, because contingency without a
    // reason is refused.
    form->caixaModo.carregarMotivosContingencia(QStringLiteral("Falha de comunicação com a SEFAZ"));
    form->caixaModo.ComboBoxMotivoContingencia->setItemIndex(0);
    form->caixaModo.comboModo->setItemIndex(1);
    {
        screen::ScreenScript script;
        script.expectMessage(
            "Modo de Emissão alterado com sucesso para Contingência Contingencia\rInforme o Motivo da "
            "Contingência.");
        // The mode is taken from the combo's text, so the item must be selected before this call.
        form->paginaMDFe->alterarModoMDFe(form->caixaModo.comboModo->Text());
        EXPECT_TRUE(script.satisfied());
    }
    envia();
    // Nothing has authorised the manifest yet, so it stays in processing with emission form 2, and
    // the reason and its date are kept for the later transmission.
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("FORMA_EMISSAO").toInt(), 2);
    EXPECT_FALSE(coluna("CONTINGENCIA_DATA").isNull());
    EXPECT_EQ(coluna("CONTINGENCIA_JUSTIFICATIVA").toString(), "Falha de comunicação com a SEFAZ");
    EXPECT_TRUE(coluna("ARQUIVO_TX2").toString().contains("tpEmis_15=2\r\n"));
    // The signed document the component keeps for printing is stored with the manifest.
    EXPECT_TRUE(coluna("ARQUIVO_MDFE").toString().contains("<tpEmis>2</tpEmis>"));
    EXPECT_TRUE(linhaResultado().endsWith(" : Resultado: MDFe emitido em Contingência"))
        << linhaResultado().toStdString();
    // Green and not red: being issued in contingency is a success for the page, although the state
    // is "P".
    EXPECT_EQ(form->RichProgresso->LineColor(log().indexOf(linhaResultado())), clGreen);
}

TEST_F(PaginaMDFe, EmailSendsTheDamdfeAndXmlToThePartiesBillingAddress) {
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A");
    // The port is taken from the running fake server and written into the parameters, from where
    // the page must pick it up.
    fiscaltest::FakeSmtpServer smtp;
    db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = %1, "
                           "EMAIL_REMETENTE = 'mdfe@serraazul.com.br' WHERE CODIGO_EMPRESA = 1")
                .arg(smtp.port()));
    // One party keeps an address: the fake server takes one mail.
    db.exec("DELETE FROM KEVRA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE <> 1");
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja reenviar o email da MDFe?", mrYes);
        form->paginaMDFe->reenviarEmailMDFeFacade();
        EXPECT_TRUE(script.satisfied());
    }
    // The server is brought to its end before its recipients and message are read, so that the
    // mail is complete.
    smtp.finish();
    // The whole list is compared, so a second recipient would fail the test as much as a missing
    // one.
    EXPECT_EQ(smtp.recipients, (std::vector<std::string>{"<faturamento@serraazul.com.br>"}));
    EXPECT_NE(smtp.message.find("Subject: "), std::string::npos);
    // Both attachments are recognised in the raw message by file names made of the access key.
    EXPECT_NE(smtp.message.find(coluna("CHAVE_ACESSO").toString().toStdString() + ".pdf"), std::string::npos);
    EXPECT_NE(smtp.message.find(coluna("CHAVE_ACESSO").toString().toStdString() + ".xml"), std::string::npos);
    const QString enviado =
        QStringLiteral("! MDFe: %1 ! Destinatário :faturamento@serraazul.com.br").arg(coluna("NUMERO_MDFE").toString());
    EXPECT_TRUE(log().contains(enviado)) << log().join('\n').toStdString();

    // Without any address nothing is sent and no recipient line is written.
    db.exec("DELETE FROM KEVRA_VEN.ENTIDADE_EMAIL");
    // Clears the recipient line of the first mail, which would otherwise still be found by the
    // check below.
    form->RichProgresso->Clear();
    screen::ScreenScript script;
    script.expectConfirmation("Deseja reenviar o email da MDFe?", mrYes);
    form->paginaMDFe->reenviarEmailMDFeFacade();
    EXPECT_TRUE(log().filter("Destinatário").isEmpty());

    // The check refuses an empty selection.
    form->paginaMDFe->selecionarTodosMDFe(0);
    script.expectMessage("Atenção! Selecione uma MDFe para prosseguir! ");
    // With no manifest ticked the page aborts before asking whether to send, so the message is the
    // only dialog registered here.
    EXPECT_THROW(form->paginaMDFe->reenviarEmailMDFeFacade(), EAbort);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(PaginaMDFe, ObservationsEditTheManifestInTypingAndRefuseTheOthers) {
    screen::ScreenScript script;
    script.expectModal<TF_eDocObservacao>([](TF_eDocObservacao* d) {
        // The text is typed into the data-aware memo and saved by the dialog's own button, so the
        // whole path from the control to the column is covered.
        screen::typeText(d->DBMemo1, QStringLiteral("Entregar no portão 2"));
        d->B_Grava->Click();
    });
    screen::click(form->paginaMDFe->btnObservacaoMDFe);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(coluna("INFORMACAO_COMPLEMENTAR").toString(), "Entregar no portão 2");

    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'A' WHERE ID_MDFE = 1");
    entrega({1});
    // No dialog handler is registered this time: once the manifest is authorised, the click may
    // show the message and nothing else.
    script.expectMessage("Somente é permitido alterar observações de MDFe em digitaçao!");
    screen::click(form->paginaMDFe->btnObservacaoMDFe);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(PaginaMDFe, TheSendButtonOfTheShownCentreTransmitsTheHandedOverManifest) {
    screen::ScreenScript script;
    QString situacao;
    script.expectModal<TF_eDoc_Nativo>([&](TF_eDoc_Nativo* f) {
        f->btnEnvia->Click();
        // Read while the centre is still open, because its dataset is not to be relied on once the
        // form has been closed.
        situacao = f->paginaMDFe->Q_MDFe->FieldByName("SITUACAO_MDFE")->AsString();
        f->Close();
    });
    // Shows the centre modally and returns after the handler has closed it, so situacao is filled
    // by the next line.
    form->gerenciarMDFe();
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(situacao, "A");
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "A");
}

TEST_F(PaginaMDFe, TickedManifestsGoInOneBatch) {
    const int numero = QRandomGenerator::global()->bounded(100000, 999999);
    // The key and its digit are emptied with the new number, as a key left from before would still
    // contain the old one.
    db.exec(
        QStringLiteral("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'D', SITUACAO_FECHAMENTO = 'F', CHAVE_ACESSO = NULL, "
                       "CHAVE_ACESSO_DIGITO = NULL, NUMERO_MDFE = %1 WHERE ID_MDFE = 2")
            .arg(numero));
    entrega({1, 2});
    envia();
    EXPECT_EQ(coluna("SITUACAO_MDFE", 1).toString(), "A") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("SITUACAO_MDFE", 2).toString(), "A") << log().join('\n').toStdString();
    // Cuts from "idLote=" up to the carriage return: "idLote=7\r\n" gives "idLote=7".
    auto lote = [this](int id) {
        const QString tx2 = coluna("ARQUIVO_TX2", id).toString();
        const int i = tx2.indexOf("idLote=");
        return tx2.mid(i, tx2.indexOf('\r', i) - i);
    };
    // Two empty texts would also be equal, so the lot must be shown to exist before the two are
    // compared.
    EXPECT_FALSE(lote(1).isEmpty());
    EXPECT_EQ(lote(1), lote(2));
    EXPECT_EQ(log().filter(" adicionado ao lote.").size(), 2);
}

// Each row: what the user does on the page with the smallest data that shows the fault, and
// what the page now does.
TEST_F(PaginaMDFe, SendResolveAndModeHandleTheCasesThatLostOrCorruptedData) {
    struct Caso {
        const char* nome;
        std::function<void()> faz;
    };
    // The cases run in this order on one database. The loop resets manifest 1 alone, so changes to
    // manifest 2, to the note and to the insurance carry over: a case must set the columns it
    // depends on, and the one that empties the insurance responsible comes last because a send
    // after it would be refused.
    const Caso casos[] = {
        {"a consult answering 105 leaves the manifest in processing with the authority's text",
         [&] {
             // Manifest 2 of the demo data is in processing.
             simulador->registerManifest(coluna("CHAVE_ACESSO", 2).toString(), QString(), QStringLiteral("105"));
             // The authority was told beforehand to answer 105 for this manifest's key; the list
             // then holds manifest 2 alone, so the first result line is its own.
             entrega({2});
             form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
             EXPECT_EQ(coluna("SITUACAO_MDFE", 2).toString(), "P");
             const QString linha = linhaResultado();
             EXPECT_TRUE(linha.endsWith(" : Resultado: 105  Lote em processamento")) << log().join('\n').toStdString();
             EXPECT_EQ(form->RichProgresso->LineColor(log().indexOf(linha)), clRed);
         }},
        {"re-ticking leaves a transaction the host holds open",
         [&] {
             // Ticking edits rows of the list. It must neither commit nor roll back a transaction
             // that the host opened earlier, so that one has to be still active afterwards.
             db.database().StartTransaction();
             form->paginaMDFe->remarcarSelecaoMDFe(form->paginaMDFe->selecionarMDFe());
             EXPECT_TRUE(db.database().InTransaction());
             db.database().Rollback();
         }},
        {"a later manifest of the selection whose load has an unsettled note stops the send",
         [&] {
             // Ties manifest 2 to load 1, so that the state of that load's notes decides whether
             // it may be sent; note 2 is then put in processing.
             db.exec(
                 "UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'D', SITUACAO_FECHAMENTO = 'F', NUMERO_MDFE = 777001, "
                 "SEQUENCIAL_ROMANEIO = 1 WHERE ID_MDFE = 2");
             db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 2");
             entrega({1, 2});
             screen::ScreenScript script;
             script.expectMessage(
                 "Atenção! Não foi possível transmitir MDFe: Documento 777001\rPossui nota(s) em que "
                 "a situação não está Autorizada, Cancelada ou Contingência.");
             EXPECT_THROW(envia(), EAbort);
             EXPECT_TRUE(script.satisfied());
             // Manifest 1 has no fault of its own and comes first, yet stays in typing: the whole
             // selection is checked before a send begins.
             EXPECT_EQ(coluna("SITUACAO_MDFE", 1).toString(), "D");
         }},
        {"two series sharing a number are each sent once",
         [&] {
             const QString numero = coluna("NUMERO_MDFE").toString();
             // The series changes and the number is the same as manifest 1's. Clearing the load
             // removes the tie to the unsettled note that the case before this one left behind.
             db.exec(
                 QStringLiteral(
                     "UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'D', SITUACAO_FECHAMENTO = 'F', SERIE = '2', "
                     "CHAVE_ACESSO = NULL, CHAVE_ACESSO_DIGITO = NULL, SEQUENCIAL_ROMANEIO = NULL, NUMERO_MDFE = %1 "
                     "WHERE ID_MDFE = 2")
                     .arg(numero));
             entrega({1, 2});
             envia();
             EXPECT_EQ(coluna("SITUACAO_MDFE", 1).toString(), "A") << log().join('\n').toStdString();
             EXPECT_EQ(coluna("SITUACAO_MDFE", 2).toString(), "A") << log().join('\n').toStdString();
             // The series is part of the access key, so two manifests with the same number still
             // get different keys; a selection kept by number alone would mix them up.
             EXPECT_NE(coluna("CHAVE_ACESSO", 1), coluna("CHAVE_ACESSO", 2));
         }},
        {"answering No to the mode change puts the combo back",
         [&] {
             form->PageControl1->setActivePage(form->paginaMDFe->TabSheetMDFe);
             form->caixaModo.comboModo->setItemIndex(0);
             // Moves from item 0 to item 1 as a person would, so that the handler has a former
             // choice to go back to.
             form->caixaModo.comboModo->setItemIndex(1);
             screen::ScreenScript script;
             script.expectConfirmation("Deseja realmente mudar o Modo de Transmissão?", mrNo);
             // The close-up handler is called directly, as setting the index from code does not
             // stand for the person closing the list.
             form->comboModoCloseUp(form->caixaModo.comboModo);
             EXPECT_TRUE(script.satisfied());
             EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), 0);
             EXPECT_EQ(form->spdMDFe->ModoOperacao, moNormal);
         }},
        {"an insurance responsible outside the authority's values is refused before sending",
         [&] {
             // The table takes 1, 2, 4 and 5 or none; none is no value the authority accepts.
             db.exec("UPDATE KEVRA_FIS.MDFE_SEGURO SET RESPONSAVEL_SEGURO = NULL WHERE ID_MDFE = 1");
             screen::ScreenScript script;
             script.expectMessage(
                 QStringLiteral("Atenção! O seguro da(s) MDFe(s) %1 não informa um responsável aceito "
                                "pela SEFAZ.\rInforme no seguro o responsável \"Emitente do MDF-e\" ou "
                                "\"Tomador de Serviço\".")
                     .arg(coluna("NUMERO_MDFE").toString()));
             envia();
             EXPECT_TRUE(script.satisfied());
             EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "D");
             // The loop empties this column before the case, so a null here shows that not even
             // the lot's text was built.
             EXPECT_TRUE(coluna("ARQUIVO_TX2").isNull());
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from the fixture's manifest 1 in typing, handed over alone.
        db.exec(
            "UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'D', CHAVE_ACESSO = NULL, ARQUIVO_TX2 = NULL WHERE ID_MDFE = 1");
        // The list is read again after the reset, otherwise the page would still hold manifest 1
        // in the state the last case left.
        entrega({1});
        // linhaResultado returns the first result in the log, so the lines of the earlier cases
        // must go.
        form->RichProgresso->Clear();
        c.faz();
    }
}

// After an operation the ticks are its selection: a manifest the person unticked before
// pressing stays unticked, though the list reads every released manifest as ticked.
TEST_F(PaginaMDFe, AfterACancellationOnlyTheCancelledSelectionIsTickedAgain) {
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    entrega({1, 2});
    TQuery* lista = form->paginaMDFe->Q_MDFe;
    for (lista->First(); !lista->Eof(); lista->Next()) {
        lista->Edit();
        // Both manifests arrive ticked from the list; this leaves 1 ticked and unticks 2 in the
        // dataset, as the person would.
        lista->FieldByName("SEL")->SetAsInteger(lista->FieldByName("ID_MDFE")->AsInteger() == 1 ? 1 : 0);
        lista->Post();
    }
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
        script.expectModal<TF_eDocNFeCancelamento>([](TF_eDocNFeCancelamento* d) {
            d->MemoJustificativaCancelamento->setPlainText(QStringLiteral("Viagem cancelada pelo contratante"));
            d->btnOK->Click();
        });
        form->paginaMDFe->cancelarMDFeFacade();
        EXPECT_TRUE(script.satisfied());
    }
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "C") << log().join('\n').toStdString();
    QMap<int, int> ticks;
    for (lista->First(); !lista->Eof(); lista->Next())
        ticks[lista->FieldByName("ID_MDFE")->AsInteger()] = lista->FieldByName("SEL")->AsInteger();
    // Reading the list again would tick both, so a 0 for manifest 2 shows that the operation's own
    // selection was put back over what the query returned.
    EXPECT_EQ(ticks, (QMap<int, int>{{1, 1}, {2, 0}}));
}
