/*
 * Drives the NF-e centre's form on a consumer note against a simulated authority. The fixture
 * writes the consumer component's configuration into a temporary program folder; the tests then
 * open note 8550, set FIs_NFCe and call prepararNFCe, in that order, before they touch spdNFCe.
 * One test authorises the note, prints it and cancels it, and the others look at the service
 * status. Results are read back from the form's labels and log, from the database rows and from
 * the files the component leaves on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CentroNFeTeste.h"
#include "edoc/records/EdocRegistros.h"
#include "edoc/tx2/Tx2NFe.h"
#include "edoc/tx2/Tx2Texto.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/TspdNFCe.h"
#include "platform/os/Folders.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTimer.h"

namespace {

// Shared by the simulator and the ini file, so both sides hold the same token.
const QString kCsc = QStringLiteral("CSC-DE-TESTE-0123456789");

// The centre opened on the demo's consumer note 8550 (model 65, company 1): its component made
// for the company from "nfceConfig.ini" beside the host program, as the factory makes it.
class CentroNFCe : public nfeteste::CentroNFe {
protected:
    void SetUp() override {
        // The simulator, XML folder and certificates used below are inherited, so the base set-up
        // runs first.
        nfeteste::CentroNFe::SetUp();
        simulador->acceptConsumerToken(QStringLiteral("1"), kCsc);
        programa = std::make_unique<QTemporaryDir>();
        QFile f(programa->filePath(QStringLiteral("nfceConfig.ini")));
        f.open(QIODevice::WriteOnly);
        f.write(hostsim::NfeAuthoritySimulator::consumerComponentConfiguration(
                    simulador->baseUrl(), xml->filePath(QStringLiteral("xmlnfce")), certs.caCert,
                    QStringLiteral("000001"), kCsc)
                    .toUtf8());
        // Closing flushes the buffered text, so the file is complete before prepararNFCe makes the
        // component from it.
        f.close();
        os::setHostProgramFolder(programa->path());
    }
    void TearDown() override {
        // The folder was set through a free function, outside the fixture, so it is reset here,
        // while the temporary directory still exists.
        os::setHostProgramFolder(QString());
        nfeteste::CentroNFe::TearDown();
    }

    // What the host's point of sale did: the note authorised by the consumer-note authoriser,
    // its protocol and XML in the row.
    void abrirNotaAutorizada() {
        // The query is closed before its parameter changes and reopened so that the row is fetched
        // for the new id.
        form->paginaNFe->Q_NFe->Close();
        form->paginaNFe->Q_NFe->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsInteger(8550);
        form->paginaNFe->Q_NFe->Open();
        ASSERT_EQ(form->paginaNFe->Q_NFe->FieldByName(QStringLiteral("IS_NFCE"))->AsInteger(), 1);
        form->paginaNFe->FIs_NFCe = true;
        form->prepararNFCe();
        ASSERT_NE(form->spdNFCe, nullptr);
        // The certificate is set on the component itself, so this can only come after prepararNFCe
        // has made it.
        form->spdNFCe->CaminhoCertificado = certs.clientPkcs12;
        form->spdNFCe->SenhaCertificado = nfeteste::kSenha;
        TNFe nota;
        nota.id_nota = 8550;
        // Only the id is filled in beforehand; the note's fields and the access key used below
        // come from this call.
        TMontadorTX2NFe().montarTX2NFe(nota);
        // Read from the inside out: the fields become TX2 text, the text becomes XML, the XML is
        // signed, and the signed note is sent.
        const QString resposta =
            form->spdNFCe->EnviarNF(QStringLiteral("1"),
                                    form->spdNFCe->AssinarNota(form->spdNFCe->ConverterLoteParaXml(
                                        textoTX2(nota.NFe), lkTXTDataSet, QStringLiteral("pl_010b"), false)),
                                    false);
        // indexOf gives -1 when the reply carries no protocol, which stops here with the whole
        // reply as the message.
        const int p = resposta.indexOf(QStringLiteral("<nProt>"));
        ASSERT_GE(p, 0) << resposta.toStdString();
        QFile proc(QDir(form->spdNFCe->DiretorioXmlDestinatario).filePath(nota.chave_acesso + "-nfe.xml"));
        ASSERT_TRUE(proc.open(QIODevice::ReadOnly));
        auto grava =
            NovaConsulta({QStringLiteral("update KEVRA_NFE.NOTA_FISCAL set NUMERO_PROTOCOLO = :p, "
                                         "ARQUIVO_NFE = :x where ID_NOTA_FISCAL = 8550")});
        // The tag is 7 characters long and the protocol 15: with the tag at position 200,
        // characters 207 to 221 are stored.
        grava->ParamByName(QStringLiteral("p"))->SetAsString(resposta.mid(p + 7, 15));
        grava->ParamByName(QStringLiteral("x"))->SetAsString(QString::fromUtf8(proc.readAll()));
        grava->ExecSQL();
    }
    QString log() { return form->RichProgresso->Lines().join(QLatin1Char('\n')); }

    // Held by the fixture so that the folder lasts for the whole test; it is deleted with the
    // fixture.
    std::unique_ptr<QTemporaryDir> programa;
};

}  // namespace

TEST_F(CentroNFCe, ThePointOfSaleNoteShowsItsServicePrintsItsDanfceAndIsCancelledThroughItsComponent) {
    abrirNotaAutorizada();
    // A failed ASSERT inside the helper returns only from the helper, so the test has to stop
    // itself.
    if (HasFatalFailure())
        return;
    form->prepararModosNFe();
    EXPECT_EQ(form->caixaModo.comboModo->Items().size(), 1);
    EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), QStringLiteral("Serviço em operação")) << log().toStdString();
    EXPECT_FALSE(form->caixaModo.GroupBoxMotivoContingencia->isVisible());

    auto selecao =
        NovaConsulta({QStringLiteral("select ID_NOTA_FISCAL, NUMERO_DOCUMENTO, CHAVE_ACESSO, ARQUIVO_NFE "
                                     "from KEVRA_NFE.NOTA_FISCAL where ID_NOTA_FISCAL = 8550")});
    selecao->Open();
    const QString pdf = xml->filePath(QStringLiteral("danfce.pdf"));
    form->exportarDanfe(selecao.get(), pdf);
    QProcess texto;
    // The "-" sends the extracted text to standard output, where readAll picks it up.
    texto.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    texto.waitForFinished(30000);
    const QString lido = QString::fromUtf8(texto.readAll());
    EXPECT_TRUE(lido.contains(QStringLiteral("DANFE NFC-e"))) << lido.toStdString();
    EXPECT_TRUE(lido.contains(QStringLiteral("ETIQUETA TERMICA 100X150"))) << lido.toStdString();

    // A refused event leaves the point-of-sale note as it was: not in processing, not cancelled
    // in the books.
    form->respostasCancelamento().informar(QStringLiteral("Venda cancelada a pedido do consumidor no caixa"), QString(),
                                           0, 0, 0, true);
    // The real protocol is kept so that it can be put back for the second attempt.
    const QString protocolo = coluna("NUMERO_PROTOCOLO", 8550).toString();
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = '141000000000000' WHERE ID_NOTA_FISCAL = 8550");
    form->paginaNFe->cancelarNFe(8550);
    EXPECT_EQ(coluna("SITUACAO", 8550).toString(), "A") << log().toStdString();
    EXPECT_EQ(coluna("CANCELADA_LIVROS", 8550).toInt(), 0);
    EXPECT_TRUE(log().contains("Rejeição: Protocolo de Autorização de Uso difere do cadastrado"))
        << log().toStdString();
    // The coupon is marked inside the event's transaction: a refused event leaves it unmarked.
    const auto cupom = [&](const char* campo) {
        return db.scalar(QStringLiteral("SELECT %1 FROM KEVRA_PDV.CUPOM WHERE ID_CUPOM = 8550").arg(campo));
    };
    const QVariant situacaoCupom = cupom("SITUACAO");
    EXPECT_NE(situacaoCupom.toString(), "C");
    EXPECT_TRUE(cupom("CANCELAMENTO_MOTIVO").isNull());

    // Only the protocol changes between the two attempts, so the different outcome comes from it.
    db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = '%1' WHERE ID_NOTA_FISCAL = 8550")
                .arg(protocolo));
    form->paginaNFe->cancelarNFe(8550);
    EXPECT_EQ(coluna("SITUACAO", 8550).toString(), "C") << log().toStdString();
    EXPECT_TRUE(coluna("XML_CANCELAMENTO", 8550).toString().contains("<procEventoNFe"));
    EXPECT_EQ(cupom("SITUACAO").toString(), "C");
    EXPECT_EQ(cupom("CANCELAMENTO_MOTIVO").toString(), "Venda cancelada a pedido do consumidor no caixa");
    EXPECT_FALSE(cupom("CANCELAMENTO_DATA").isNull());
    EXPECT_FALSE(cupom("CANCELAMENTO_USER").toString().isEmpty());
    // The event file must be in the consumer component's folder and absent from the NF-e
    // component's, which shows which of the two handled the cancellation.
    EXPECT_TRUE(QFile::exists(QDir(form->spdNFCe->DiretorioXmlDestinatario)
                                  .filePath(coluna("CHAVE_ACESSO", 8550).toString() + "-caneve.xml")));
    EXPECT_FALSE(QFile::exists(QDir(form->spdNFe->DiretorioXmlDestinatario)
                                   .filePath(coluna("CHAVE_ACESSO", 8550).toString() + "-caneve.xml")));
}

TEST_F(CentroNFCe, WithoutItsConfigurationTheConsumerServiceCannotBeAsked) {
    // Removed after SetUp wrote it and before prepararNFCe: the component is still made, but
    // without its configuration.
    QFile::remove(programa->filePath(QStringLiteral("nfceConfig.ini")));
    form->paginaNFe->Q_NFe->Close();
    form->paginaNFe->Q_NFe->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsInteger(8550);
    form->paginaNFe->Q_NFe->Open();
    form->paginaNFe->FIs_NFCe = true;
    form->prepararNFCe();
    ASSERT_NE(form->spdNFCe, nullptr);
    form->prepararModosNFe();
    // The status never raises: the label says the service could not be asked.
    EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), QStringLiteral("Não foi possível verificar o status do serviço"));
}

TEST_F(CentroNFCe, TheStatusRefreshOfAPointOfSaleNoteAsksTheConsumerServiceInTheRefreshsSteps) {
    form->paginaNFe->Q_NFe->Close();
    form->paginaNFe->Q_NFe->ParamByName(QStringLiteral("ID_NOTA_FISCAL"))->SetAsInteger(8550);
    form->paginaNFe->Q_NFe->Open();
    form->paginaNFe->FIs_NFCe = true;
    form->prepararNFCe();
    ASSERT_NE(form->spdNFCe, nullptr);
    form->spdNFCe->CaminhoCertificado = certs.clientPkcs12;
    form->spdNFCe->SenhaCertificado = nfeteste::kSenha;
    form->prepararModosNFe();
    // The NF-e component points at no authority: only the consumer service can answer.
    QFile config(configuracao());
    // Opening for writing truncates the earlier configuration, and configurarCentro runs only once
    // the new one is closed.
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(hostsim::NfeAuthoritySimulator::componentConfiguration(QStringLiteral("https://127.0.0.1:1"),
                                                                        xml->filePath(QStringLiteral("xml")),
                                                                        certs.caCert, {QStringLiteral("PR")})
                     .toUtf8());
    config.close();
    configurarCentro();
    // While the button is off nothing is asked.
    form->caixaModo.lblSefaz->setCaption(QStringLiteral("antes"));
    form->btnAtualizaStatus->setEnabled(false);
    form->paginaNFe->atualizarStatusNFe();
    EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), "antes");
    // On: the consumer service is asked, the button stays off until its timer and, with a
    // valid certificate, the log is cleared.
    form->btnAtualizaStatus->setEnabled(true);
    // Switched off first, so finding it enabled afterwards shows that the refresh started it.
    form->TimerAtualizaStatus->setEnabled(false);
    // Gives the log something to lose; without this line an empty log would prove nothing.
    form->exibirLog(QStringLiteral("linha anterior"), clBlack);
    form->paginaNFe->atualizarStatusNFe();
    // The marker is gone and the NF-e address cannot answer, so this text comes from the consumer
    // service.
    EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), QStringLiteral("Serviço em operação"));
    EXPECT_FALSE(form->btnAtualizaStatus->Enabled());
    EXPECT_TRUE(form->TimerAtualizaStatus->Enabled());
    EXPECT_EQ(log(), QString());
}
