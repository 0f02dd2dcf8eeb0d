// The point-of-sale methods on the native centre: the coupon goes to the document manager as it
// does from the other centre; a coupon the service rejected can be resolved here.

#include <QRegularExpression>

#include "../manager/PDVCentroTeste.h"
#include "FakeHttpServer.h"
#include "platform/rtl/Exception.h"
#include "edoc/common/ClienteManager.h"
#include "edoc/common/U_eDocCentro.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "edoc/native/U_eDoc_Nativo.h"

namespace {

using PDVNativo = pdvteste::CentroPDV<TF_eDoc_Nativo>;

// Coupon 8401 in processing here, and rejected at the service.
void rejeitarNoServico(hostsim::DocumentManagerSimulator& servico, hostsim::HostDb& db, const QString& chave) {
    hostsim::ServicoPDVSimulado::Cupom rejeitado;
    rejeitado.chave = chave;
    rejeitado.cnpj = QStringLiteral("11222333000181");
    rejeitado.situacao = QStringLiteral("REJEITADA");
    rejeitado.cstat = QStringLiteral("225");
    rejeitado.motivo = QStringLiteral("Rejeição: Falha no Schema XML");
    servico.pdv().cupons[chave] = rejeitado;
    db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 8401");
}

TEST_F(PDVNativo, SendsACouponThroughTheDocumentManager) {
    const QString chave = cupom("CHAVE_ACESSO", 8402).toString();
    ASSERT_TRUE(enviar(8402)) << fitaTexto().toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8402).toString(), "A");
    QString saida;
    EXPECT_TRUE(pdvteste::validoNoEsquemaNFe(cupom("XML_SEFAZ", 8402).toString(), pasta.path(), saida))
        << saida.toStdString();
    QFile log(pasta.filePath(QStringLiteral("manager.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString linhas = QString::fromUtf8(log.readAll());
    const int envia = linhas.indexOf("POST /ManagerAPIWeb/nfce/envia");
    EXPECT_GE(envia, 0);
    EXPECT_GT(linhas.indexOf("GET /ManagerAPIWeb/nfce/consulta?&Campos=", envia), envia);
    EXPECT_GT(linhas.indexOf("chave=" + chave, envia), envia);
}

TEST_F(PDVNativo, ResolvesACouponTheServiceRejected) {
    const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
    rejeitarNoServico(*servico, db, chave);
    form->pdv->ResolverNFCe(8401, chave, fita.get(), teNFCE);
    QStringList pedidos;
    for (const auto& r : servico->requisicoes())
        pedidos << r.caminho;
    EXPECT_TRUE(pedidos.contains("/ManagerAPIWeb/nfce/resolve")) << fitaTexto().toStdString();
    // Still rejected after the resolve: discarded and typed again.
    EXPECT_TRUE(pedidos.contains("/ManagerAPIWeb/nfce/descarta"));
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "D");
}

// The NF-e status through the document manager, when the service's certificate expired: the
// notice shows in the centre's communication panel with the operations held, the reply is not
// read, and a later good reply takes the notice away.
TEST_F(PDVNativo, AnExpiredCertificateInTheNFeStatusShowsTheNoticeUntilAGoodReply) {
    fakehttp::FakeHttpServer falso;
    falso.reply("GET", "/ManagerAPIWeb/nfe/status",
                {200, "Erro: Certificado vencido em 01/12/2026 23:59:59 - renove o certificado do emitente"});
    db.exec(QStringLiteral("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_PORTA = '%1'").arg(falso.port()));
    form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8401, oePDV);
    form->habilitarBotoes(true, 0);
    const TStatusNFCe st = form->pdv->ConsultarStatusNFe(fita.get());
    EXPECT_TRUE(st.Ambiente.isEmpty());
    EXPECT_EQ(form->avisosServico->MemoMensagemFalhaComunicacao->Text().trimmed(),
              "Atenção! Certificado vencido em 01/12/2026 23:59:59");
    EXPECT_TRUE(form->avisosServico->pnlStatusComunicacaoManager->isVisibleTo(form));
    EXPECT_FALSE(form->btnEnvia->Enabled());
    EXPECT_TRUE(form->btnDocumentos->Enabled());
    EXPECT_FALSE(form->GroupBoxProgresso->isVisibleTo(form));
    // The native centre puts the status line on the tape; the expired certificate gives no status.
    EXPECT_TRUE(fitaTexto().contains("Consultando Status do Serviço...")) << fitaTexto().toStdString();
    EXPECT_EQ(form->pdv->ConsultarStatusNFeParametros(), QString());
    // So does the no-key line of the XML request.
    form->pdv->RecuperarXMLNFCe(QStringLiteral(" "), fita.get(), 8401, teNFCE);
    EXPECT_TRUE(fitaTexto().contains("Não existe chave gerada para recuperar o xml.")) << fitaTexto().toStdString();

    falso.reply("GET", "/ManagerAPIWeb/nfe/status",
                {200,
                 "AMBIENTE=2 - Homologação|MODOATUAL=Normal|SCAN=107 Serviço em Operação;NORMAL=107 Serviço em "
                 "Operação;[Estatística]Documentos=0"});
    EXPECT_TRUE(form->pdv->ConsultarStatusNFeParametros().contains("MODOATUAL=Normal"));
    EXPECT_FALSE(form->avisosServico->pnlStatusComunicacaoManager->isVisibleTo(form));
    EXPECT_TRUE(form->btnEnvia->Enabled());
}

// A reply without the phrase while no notice shows leaves the buttons as the operation or the
// status interval set them; a notice of 100 characters is small and left-aligned, one of 99
// large, bold and centred after two empty lines.
TEST_F(PDVNativo, TheCertificateNoticeAndTheFailurePanelFollowTheTextGiven) {
    form->habilitarBotoes(false, 0);
    form->btnAtualizaStatus->setEnabled(false);
    EXPECT_FALSE(form->avisosServico->verificarCertificadoVencido(QStringLiteral("AMBIENTE=2 - Homologação")));
    EXPECT_FALSE(form->avisosServico->pnlStatusComunicacaoManager->isVisibleTo(form));
    EXPECT_FALSE(form->btnEnvia->Enabled());
    EXPECT_FALSE(form->btnAtualizaStatus->Enabled());

    EXPECT_TRUE(form->avisosServico->verificarCertificadoVencido(
        QStringLiteral("x: o certificado vencido em 02/03/2027 10:11:12!")));
    EXPECT_EQ(form->avisosServico->MemoMensagemFalhaComunicacao->Text().trimmed(),
              QStringLiteral("Atenção! certificado vencido em 02/03/2027 10:11:12!"));

    for (const int tamanho : {100, 99}) {
        SCOPED_TRACE(tamanho);
        const QString texto(tamanho, QLatin1Char('x'));
        form->avisosServico->exibirFalhaComunicacao(true, texto);
        const QFont fonte = form->avisosServico->MemoMensagemFalhaComunicacao->font();
        const Qt::Alignment alinhamento =
            form->avisosServico->MemoMensagemFalhaComunicacao->document()->defaultTextOption().alignment();
        if (tamanho > 99) {
            EXPECT_EQ(fonte.pointSize(), 8);
            EXPECT_FALSE(fonte.bold());
            EXPECT_EQ(alinhamento, Qt::AlignLeft);
            EXPECT_EQ(form->avisosServico->MemoMensagemFalhaComunicacao->Text(), texto);
        } else {
            EXPECT_EQ(fonte.pointSize(), 12);
            EXPECT_TRUE(fonte.bold());
            EXPECT_EQ(alinhamento, Qt::AlignHCenter);
            EXPECT_TRUE(
                form->avisosServico->MemoMensagemFalhaComunicacao->Text().startsWith(QStringLiteral("\n\n") + texto) ||
                form->avisosServico->MemoMensagemFalhaComunicacao->Text().startsWith(QStringLiteral("\r\n\r\n") +
                                                                                     texto));
        }
        EXPECT_TRUE(form->avisosServico->pnlStatusComunicacaoManager->isVisibleTo(form));
        EXPECT_FALSE(form->btnEnvia->Enabled());
    }
}

// The native centre's lines of a send (with the service's e-mail), a failed discard and a print
// reach the tape they were given, as the document manager's do.
TEST_F(PDVNativo, EveryLineOfTheOperationsReachesTheTape) {
    ASSERT_TRUE(enviar(8401)) << fitaTexto().toStdString();
    const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
    EXPECT_TRUE(fitaTexto().contains("   E-mail enviado para: maria@cliente.com.br")) << fitaTexto().toStdString();

    tape->Clear();
    EXPECT_THROW(form->pdv->DescartarNFCe(8401, QStringLiteral("41000000000000000000650010000000011000000010"),
                                          fita.get(), teNFCE),
                 Exception);
    EXPECT_TRUE(fitaTexto().contains("Problemas ao descartar")) << fitaTexto().toStdString();

    tape->Clear();
    form->pdv->ImprimirNFCe(chave, fita.get());
    EXPECT_TRUE(fitaTexto().contains("Imprimindo...")) << fitaTexto().toStdString();

    // A resolve writes the authority's processing time.
    tape->Clear();
    rejeitarNoServico(*servico, db, chave);
    form->pdv->ResolverNFCe(8401, chave, fita.get(), teNFCE);
    EXPECT_TRUE(
        QRegularExpression("Tempo de processamento Sefaz\\.\\.: \\d\\d:\\d\\d:\\d\\d").match(fitaTexto()).hasMatch())
        << fitaTexto().toStdString();
}

// A status the service answers with an exception is a failure, not a status: read as one it
// would name the normal mode for a service that did not answer.
TEST_F(PDVNativo, AnExceptionToTheCouponStatusIsRaisedAndNoStatusIsRead) {
    fakehttp::FakeHttpServer falso;
    falso.reply("GET", "/ManagerAPIWeb/nfce/status", {200, "EXCEPTION|EspdManServicoParado|Serviço parado"});
    db.exec(QStringLiteral("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_PORTA = '%1'").arg(falso.port()));
    form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8401, oePDV);
    QString erro;
    try {
        form->pdv->ConsultarStatusNFCe(fita.get());
    } catch (const Exception& e) {
        erro = e.Message;
    }
    EXPECT_TRUE(erro.contains("Serviço parado")) << erro.toStdString();
    EXPECT_TRUE(fitaTexto().contains("Consultando Status do Serviço...")) << fitaTexto().toStdString();
    EXPECT_FALSE(fitaTexto().contains("EXCEPTION")) << fitaTexto().toStdString();
}

}  // namespace

namespace {

// The native centre writes the consumption-tax reform's fields while the reform is in force on
// the coupon's day (coupon 8901: one item with the state's IBS, no city IBS and the CBS).
TEST_F(PDVNativo, TheReformsTaxesAreWrittenWhileTheReformIsInForce) {
    const QStringList reforma{"CST_UB13=000",     "CCLASSTRIB_UB14=000001", "VBC_UB16=30.00",    "PIBSUF_UB18=0.1000",
                              "VIBSUF_UB35=0.03", "PIBSMUN_UB37=0.0000",    "VIBSMUN_UB54=0.00", "VIBS_UB107=0.03",
                              "PCBS_UB56=0.9000", "VCBS_UB67=0.27",         "VBCIBSCBS=30.00",   "VIBSUF_W41=0.03",
                              "VIBSMUN_W46=0.00", "VIBS_W47=0.03",          "VCBS_W56=0.27",     "VNFTOT_W60=30.30"};
    struct Caso {
        const char* nome;
        const char* preparo;
        bool escrito;
    };
    const Caso casos[] = {
        {"in force", "", true},
        {"from next year", "UPDATE KEVRA_FIS.REFORMA_TRIBUTARIA_CONSUMO SET DATA_INICIO = ADD_MONTHS(SYSDATE, 12)",
         false},
        {"the reform cannot be asked about", "DROP TABLE KEVRA_FIS.REFORMA_TRIBUTARIA_CONSUMO", false},
    };
    for (const Caso& c : casos) {
        if (*c.preparo)
            db.exec(QString::fromUtf8(c.preparo));
        TNFCe cupom;
        cupom.id_NFCe = 8901;
        cupom.TipoEnvio = teNFCE;
        form->pdv->montarTX2Cupom(cupom, fita.get());
        QStringList lidas;
        for (const QString& l : cupom.NFCe)
            lidas << l.section('=', 0, 0).toUpper() + '=' + l.section('=', 1);
        for (const QString& campo : reforma)
            EXPECT_EQ(lidas.contains(campo), c.escrito) << c.nome << " " << campo.toStdString() << "\n"
                                                        << lidas.join('\n').toStdString();
        EXPECT_TRUE(lidas.contains("VNF_W16=30.00")) << c.nome;
    }
}

TEST_F(PDVNativo, ACouponWithTheReformsTaxesIsAuthorised) {
    ASSERT_TRUE(enviar(8901)) << fitaTexto().toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8901).toString(), "A");
    QString saida;
    EXPECT_TRUE(pdvteste::validoNoEsquemaNFe(cupom("XML_SEFAZ", 8901).toString(), pasta.path(), saida))
        << saida.toStdString();
    EXPECT_TRUE(cupom("TXT2", 8901).toString().contains("vCBS_UB67=0.27", Qt::CaseInsensitive));
}

}  // namespace

// The service's automatic numbering is the value of its line, however the service spaces it.
TEST_F(PDVNativo, TheAutomaticNumberingIsReadFromTheValueOfItsLine) {
    fakehttp::FakeHttpServer falso;
    db.exec(QStringLiteral("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_PORTA = '%1'").arg(falso.port()));
    form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8401, oePDV);
    const struct {
        const char* resposta;
        bool ativa;
    } casos[] = {
        {"ModoOperacao=1\r\nNumeroAutomatico = 1 ", true},
        {"ModoOperacao=1\r\nNumeroAutomatico=1", true},
        {"ModoOperacao=1\r\nNumeroAutomatico=0", false},
        {"ModoOperacao=1", false},
    };
    for (const auto& c : casos) {
        falso.reply("GET", "/ManagerAPIWeb/nfce/modo", {200, c.resposta});
        EXPECT_EQ(form->pdv->clientePDV().consultarNumeroAutomatico(QStringLiteral("NFCE")) == QLatin1String("1"),
                  c.ativa)
            << c.resposta;
    }
}

// While the service numbers the NFC-e itself the coupon is not sent: the tape says why and the
// coupon stays in typing.
TEST_F(PDVNativo, ACouponIsNotSentWhileTheServiceNumbersTheNFCeItself) {
    servico->pdv().numeracaoAutomatica = true;
    EXPECT_FALSE(enviar(8402));
    // The message's three lines, on the tape.
    EXPECT_TRUE(
        fitaTexto().contains(QStringLiteral("   Atenção! Operação não permitida!\n    O ducumento NFC-e está "
                                            "com numeração\n      automática ativa no ManagerEdoc.")))
        << fitaTexto().toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8402).toString(), "D");
    EXPECT_FALSE(caminhos().contains(QStringLiteral("/ManagerAPIWeb/nfce/envia")));
}

// A coupon that cannot be set to "not transmitted" says so, with the database's reason.
TEST_F(PDVNativo, ACouponThatCannotBeSetNotTransmittedRaisesWithTheDatabasesReason) {
    db.exec("DROP TABLE KEVRA_PDV.CUPOM");
    try {
        form->pdv->setarSituacaoCupomNaoTransmitido(8401);
        ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message.startsWith(QStringLiteral("Problemas ao setar a situação da NFCe para Não Transmitido\r")))
            << e.Message.toStdString();
        EXPECT_GT(e.Message.size(),
                  QStringLiteral("Problemas ao setar a situação da NFCe para Não Transmitido\r").size());
    }
}
