// The point-of-sale methods on the document-manager centre: a coupon sent, rejected, resolved,
// resent from the host's sending thread, cancelled, and the readings and writers beside them.

#include <atomic>
#include <thread>

#include <QRegularExpression>
#include <QThread>

#include "PDVCentroTeste.h"
#include "ScreenScript.h"
#include "edoc/manager/U_eDoc.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/os/Shell.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TComboBox.h"

namespace {

using PDVManager = pdvteste::CentroPDV<TF_eDoc>;

TEST_F(PDVManager, SendsACouponThatTheServiceAuthorisesAndStoresItsSchemaValidXml) {
    // 8401: a card sale through the terminal (VISA) to an identified consumer; 8402: an
    // unidentified consumer paying cash with change, one item of CST 900.
    for (int id : {8401, 8402}) {
        const QString chave = cupom("CHAVE_ACESSO", id).toString();
        // Emptied on each round, so the positions found below belong to this coupon's send and not
        // to the one before.
        servico->limparRequisicoes();
        ASSERT_TRUE(enviar(id)) << fitaTexto().toStdString();
        EXPECT_EQ(cupom("SITUACAO", id).toString(), "A") << fitaTexto().toStdString();
        EXPECT_FALSE(cupom("NUMERO_PROTOCOLO", id).toString().isEmpty());
        EXPECT_FALSE(cupom("DATA_AUTORIZACAO", id).isNull());
        QString saida;
        EXPECT_TRUE(pdvteste::validoNoEsquemaNFe(cupom("XML_SEFAZ", id).toString(), pasta.path(), saida))
            << saida.toStdString();
        EXPECT_TRUE(cupom("XML_SEFAZ", id).toString().contains("<mod>65</mod>"));
        // The service was asked for the send, then for the key the coupon's text carried.
        const auto pedidos = servico->requisicoes();
        // envia ends at the last send and consulta at the first consult of this key. With the
        // requests send, consult, consult they are 0 and 1. A consult made before the send would
        // give a smaller consulta and fail, and -1 marks a request that was never made.
        int envia = -1, consulta = -1;
        for (int i = 0; i < pedidos.size(); ++i) {
            if (pedidos[i].caminho == "/ManagerAPIWeb/nfce/envia")
                envia = i;
            if (pedidos[i].caminho == "/ManagerAPIWeb/nfce/consulta" && pedidos[i].consulta.contains("chave=" + chave))
                consulta = consulta < 0 ? i : consulta;
        }
        EXPECT_GE(envia, 0);
        EXPECT_GT(consulta, envia);
        EXPECT_TRUE(fitaTexto().contains("Autorizado o uso da NFCe")) << fitaTexto().toStdString();
        EXPECT_FALSE(cupom("LOG_OPERACAO_VENDA", id).toString().isEmpty());
    }
    const QString cartao = cupom("TXT2", 8401).toString();
    // The line break is part of the expected text, so the value must be exactly 01 and not merely
    // start with it.
    EXPECT_TRUE(cartao.contains("tBand_YA06=01\r\n", Qt::CaseInsensitive)) << cartao.toStdString();
    EXPECT_TRUE(cartao.contains("tpIntegra_YA04a=1\r\n", Qt::CaseInsensitive));
    EXPECT_TRUE(cartao.contains("CPF_E03=52998224725"));
    EXPECT_TRUE(cartao.contains("EmailDestinatario=maria@cliente.com.br"));
    // Terminal 8401 prints on the service's printer: the text names it.
    EXPECT_TRUE(cartao.contains("Impressora=CAIXA01"));
    const QString dinheiro = cupom("TXT2", 8402).toString();
    // _E0 is common to the recipient's tags, such as CPF_E03 in the card sale above, so one search
    // rules out the whole group.
    EXPECT_FALSE(dinheiro.contains("_E0")) << "an unidentified consumer has no recipient";
    // The amount handed over is declared, not the total of the sale: 20.00 paid with 5.00 of
    // change is a sale of 15.00.
    EXPECT_TRUE(dinheiro.contains("vPag_YA03=20.00", Qt::CaseInsensitive)) << dinheiro.toStdString();
    EXPECT_TRUE(dinheiro.contains("vTroco_YA09=5.00", Qt::CaseInsensitive));
    EXPECT_TRUE(dinheiro.contains("CSOSN_N12A=900"));
    EXPECT_FALSE(dinheiro.contains("EmailDestinatario"));

    // Company 3's terminal: a regular-regime company without a street number, a debit card
    // typed by hand.
    form->pdv->setarParametrosEDocNFCe(3, tcDBE, 8431, oePDV);
    ASSERT_TRUE(enviar(8431)) << fitaTexto().toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8431).toString(), "A");
    QString saida;
    EXPECT_TRUE(pdvteste::validoNoEsquemaNFe(cupom("XML_SEFAZ", 8431).toString(), pasta.path(), saida))
        << saida.toStdString();
    const QString debito = cupom("TXT2", 8431).toString();
    // The company has no street number, and the text says SN instead of leaving the field empty.
    EXPECT_TRUE(debito.contains("NRO_C07=SN"));
    // A debit card typed by hand names no brand nor operator: only a credit card does.
    EXPECT_FALSE(debito.contains("tBand_YA06=", Qt::CaseInsensitive)) << debito.toStdString();
    EXPECT_FALSE(debito.contains("CNPJ_YA05=", Qt::CaseInsensitive)) << debito.toStdString();
    // 2 is the value for a card typed by hand; the sale through the terminal above has 1.
    EXPECT_TRUE(debito.contains("tpIntegra_YA04a=2", Qt::CaseInsensitive));
}

TEST_F(PDVManager, ARejectedCouponIsDiscardedAndTypedAgainWhileADuplicityStaysInProcessing) {
    struct Caso {
        const char* motivo;
        const char* situacao;
        bool descartado;
    };
    // Both rows are refused with the same code, 539, set in the loop. What tells them apart is the
    // text of the motive: a duplicity means the service or the authority may already hold the
    // document, so the coupon is neither discarded nor put back in typing.
    const Caso casos[] = {
        {"Rejeição: CNPJ do destinatário inválido", "D", true},
        {"Rejeição: Duplicidade de NF-e", "P", false},
    };
    for (const Caso& c : casos) {
        // The send accepts only a coupon in typing, so each round puts it back there whatever the
        // round before left.
        db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8401");
        servico->pdv().rejeicaoStatus = QStringLiteral("539");
        servico->pdv().rejeicaoMotivo = QString::fromUtf8(c.motivo);
        servico->limparRequisicoes();
        EXPECT_FALSE(enviar(8401));
        EXPECT_EQ(cupom("SITUACAO", 8401).toString(), c.situacao) << c.motivo;
        EXPECT_EQ(caminhos().contains("POST nfce/descarta"), c.descartado) << c.motivo;
    }
}

// A service that answers "authorised" without the protocol: the send fails in red and the
// coupon stays in processing, nothing stored as authorised.
TEST_F(PDVManager, AnAuthorisationWithoutItsProtocolLeavesTheCouponInProcessing) {
    // The reply still says authorised; only the protocol is withheld. The coupon must not go back
    // to typing either, because the sale may in fact have been authorised and a new send would
    // duplicate it.
    servico->pdv().autorizarSemProtocolo = true;
    EXPECT_FALSE(enviar(8401));
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "P") << fitaTexto().toStdString();
    EXPECT_TRUE(cupom("NUMERO_PROTOCOLO", 8401).toString().isEmpty());
    EXPECT_TRUE(cupom("DATA_AUTORIZACAO", 8401).isNull());
    EXPECT_TRUE(fitaTexto().contains("O retorno indica documento autorizado sem o protocolo de autorização."))
        << fitaTexto().toStdString();
    EXPECT_FALSE(fitaTexto().contains("Autorizado o uso da NFCe"));
}

TEST_F(PDVManager, RefusesACouponNotInTypingOrAContingencyWithoutAMotive) {
    screen::ScreenScript script;
    // Each message is queued right before the send that must show it. The first send is stopped by
    // the coupon's state, as 8403 is in processing; the second by the emission, as code 9 comes
    // with no MotivoContingencia.
    script.expectMessage(
        QStringLiteral("Atenção! Somente é permitido enviar NFCe em Digitação!\rUtilize o botão "
                       "resolver caso tenha NFCe em Processamento."));
    EXPECT_FALSE(enviar(8403));
    script.expectMessage(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
    TFormaEmissao offline;
    offline.codigo = 9;
    offline.descricao = QStringLiteral("OFFLINE");
    EXPECT_FALSE(form->pdv->EnviarNFCe(8401, fita.get(), offline, teNFCE));
    // Both refusals come before anything is posted. Requests that only read are not forbidden
    // here.
    for (const QString& c : caminhos())
        EXPECT_FALSE(c.startsWith("POST")) << c.toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "D");
}

TEST_F(PDVManager, AnOfflineRegistrationIsSuccessOnlyInContingency) {
    servico->pdv().modo = QStringLiteral("10");
    // The terminal made the coupon's key for the off-line emission.
    db.exec("UPDATE KEVRA_PDV.CUPOM SET TIPO_EMISSAO_NFCE = 9 WHERE ID_CUPOM = 8402");
    // The emission type is one of the key's fields, so TIPO_EMISSAO_NFCE is updated first and the
    // key computed from the row afterwards. In the other order the key would still carry the old
    // type.
    db.exec("UPDATE KEVRA_PDV.CUPOM SET CHAVE_ACESSO = KEVRA_PDV.CHAVE_ACESSO_CUPOM(ID_CUPOM) WHERE ID_CUPOM = 8402");
    TFormaEmissao offline;
    offline.codigo = 9;
    offline.descricao = QStringLiteral("OFFLINE");
    offline.MotivoContingencia = QStringLiteral("Sem comunicação com a SEFAZ");
    EXPECT_TRUE(form->pdv->EnviarNFCe(8402, fita.get(), offline, teNFCE)) << fitaTexto().toStdString();
    // The send returns true, yet the coupon stays in typing: off-line it is registered at the
    // service but not authorised, so it may not be marked 'A'.
    EXPECT_EQ(cupom("SITUACAO", 8402).toString(), "D");
    EXPECT_TRUE(fitaTexto().contains("NFCe emitida em Contingência OFFLINE"));
    // The same registration answered to a normal send is no success.
    db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8401");
    // The service is still in mode 10 and answers as before; only the form of emission passed by
    // the caller has changed, and that decides between success and failure.
    EXPECT_FALSE(enviar(8401));
}

TEST_F(PDVManager, SetUpRefusesMissingSettingsAndForgetsTheLastConnection) {
    EXPECT_FALSE(form->pdv->ServerURL().isEmpty());
    // Company 2 has no settings. FAIL leaves the test at once without throwing, so it is not
    // caught by the handler below.
    try {
        form->pdv->setarParametrosEDocNFCe(2, tcDBE, 0, oePDV);
        FAIL() << "company without settings accepted";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains("não foram encontrados para a empresa 2")) << e.Message.toStdString();
    }
    // The address was filled when the test began. A failed set-up must leave none behind, or a
    // later call could go out on the connection of the previous company.
    EXPECT_TRUE(form->pdv->ServerURL().isEmpty());
    // A group made only of blanks counts as not configured.
    db.exec("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_GRUPO = '  ' WHERE CODIGO_EMPRESA = 1");
    try {
        form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8401, oePDV);
        FAIL() << "blank group accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Atenção! Grupo não configurado!"));
    }
}

TEST_F(PDVManager, ResolveFailuresDiscardOnlyWhenTheServiceKnowsTheCoupon) {
    struct Caso {
        const char* erro;
        bool descartado;
    };
    const Caso casos[] = {
        {"EspdManNFCeHandleNotFoundException Documento não encontrado", false},
        {"EspdManNFCeException Falha na SEFAZ", true},
    };
    for (const Caso& c : casos) {
        db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8401");
        // A deferred send leaves a copy of the coupon at the service without an answer, which
        // gives the resolve something to work on. The result of enviar is of no interest here.
        servico->pdv().adiar = true;
        enviar(8401);
        const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
        // The deferred send puts the coupon back in typing, so processing is set by hand: it is
        // the state a resolve starts from.
        db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 8401");
        // The exception's name in the reply makes the difference. With HandleNotFound the service
        // has no document, so there is nothing to discard; with another failure its copy must be
        // discarded first. Both ways end with the coupon in typing.
        servico->pdv().erroResolve = QString::fromUtf8(c.erro);
        servico->limparRequisicoes();
        form->pdv->ResolverNFCe(8401, chave, fita.get(), teNFCE);
        EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "D") << c.erro;
        EXPECT_EQ(caminhos().contains("POST nfce/descarta"), c.descartado) << c.erro;
        // The service forgets its coupons, so the next round's send does not meet the copy left by
        // this one.
        servico->pdv().cupons.clear();
    }
}

TEST_F(PDVManager, AServiceThatCannotBeReachedLeavesTheCouponInProcessing) {
    servico->pdv().adiar = true;
    enviar(8401);
    const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
    db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 8401");
    // The first consult answers; the resolve meets a stopped service.
    servico->falharRequisicoes(0);
    // Shows that the service answers and holds the coupon as ENVIADA before it is stopped, so the
    // exception below is due to the lost connection alone.
    const TRetornoManager r = form->pdv->consultarCupomManager(chave, teNFCE, 8401);
    EXPECT_EQ(r.situacao, "ENVIADA");
    servico->stop();
    EXPECT_THROW(form->pdv->ResolverNFCe(8401, chave, fita.get(), teNFCE), Exception);
    // With no answer nobody knows whether the coupon was authorised. Back in typing it could be
    // sent a second time, so it must stay in processing.
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "P");
}

// The resolve is answered, but the consult after it says "authorised" without the protocol:
// what became of the coupon is unknown, so it is neither discarded nor typed again.
TEST_F(PDVManager, AnAuthorisationWithoutItsProtocolAfterAResolveLeavesTheCouponInProcessing) {
    servico->pdv().adiar = true;
    enviar(8401);
    const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
    db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 8401");
    // Set only after the deferred send, so it acts on the consult that follows the resolve and not
    // on the first send.
    servico->pdv().autorizarSemProtocolo = true;
    servico->limparRequisicoes();
    form->pdv->ResolverNFCe(8401, chave, fita.get(), teNFCE);
    EXPECT_TRUE(caminhos().contains("POST nfce/resolve"));
    EXPECT_FALSE(caminhos().contains("POST nfce/descarta"));
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "P") << fitaTexto().toStdString();
    EXPECT_TRUE(cupom("NUMERO_PROTOCOLO", 8401).toString().isEmpty());
    EXPECT_TRUE(fitaTexto().contains("O retorno indica documento autorizado sem o protocolo de autorização."))
        << fitaTexto().toStdString();
    EXPECT_TRUE(fitaTexto().contains("A NFCe continua em processamento."));
}

TEST_F(PDVManager, TheSendingThreadResendsAPendingCouponOnTheScreensThread) {
    servico->pdv().adiar = true;
    enviar(8402);
    // Held at the service as received, back in typing here.
    EXPECT_EQ(cupom("SITUACAO", 8402).toString(), "D");
    servico->pdv().adiar = false;
    // Qt reports a widget or timer touched from another thread; none may be.
    static QStringList avisos;
    // The list is static because the handler is passed as a plain function pointer, and a lambda
    // that captures cannot become one. Being static it also outlives the test, so it is emptied
    // before each run.
    avisos.clear();
    const QtMessageHandler anterior =
        qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext&, const QString& m) {
            // Debug and information messages are left out; warnings and worse are kept. Of these
            // only the ones that speak of threads count in the check further down.
            if (tipo != QtDebugMsg && tipo != QtInfoMsg)
                avisos << m;
        });
    // fim is atomic because one thread writes it while the other polls it. autorizado and erro can
    // be plain variables: they are read only after the join, when the thread has ended.
    std::atomic<bool> fim{false};
    bool autorizado = false;
    QString erro;
    // An exception that left the thread's function would end the whole program, so it is caught
    // here and its message checked on the test's thread. The main loop has to keep turning
    // meanwhile: the resend is carried out on that thread, and a bare join would leave both
    // waiting for each other.
    std::thread envio([&] {
        try {
            autorizado = form->pdv->ReenviarNFCe(8402, fita.get(), normal(), QStringLiteral("DEMO"), teNFCE, 1);
        } catch (const Exception& e) {
            erro = e.Message;
        }
        // Set after the try block, so the loop below ends whether the resend returned or raised.
        fim = true;
    });
    // The screen's thread keeps its loop running while the resend is carried out on it.
    while (!fim)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    envio.join();
    // The former handler is put back before the checks, so later tests do not write into this
    // list.
    qInstallMessageHandler(anterior);
    EXPECT_TRUE(avisos.filter("thread", Qt::CaseInsensitive).isEmpty()) << avisos.join('\n').toStdString();
    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    EXPECT_TRUE(autorizado) << fitaTexto().toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8402).toString(), "A");
}

TEST_F(PDVManager, AResendOfACouponTheServiceDoesNotKnowSendsItOrAnnulsIt) {
    // 8403 is in processing with a key the service never saw.
    EXPECT_TRUE(form->pdv->ReenviarNFCe(8403, fita.get(), normal(), QStringLiteral("DEMO"), teNFCE, 0))
        << fitaTexto().toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8403).toString(), "A");
    // The second half takes a coupon in state 'I' that the service does not know either. Instead
    // of being sent like 8403 it ends in 'B', the call returns false and the tape says so.
    db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'I', SITUACAO_CUPOM_IGNORADO = 'N' WHERE ID_CUPOM = 8402");
    EXPECT_FALSE(form->pdv->ReenviarNFCe(8402, fita.get(), normal(), QStringLiteral("DEMO"), teNFCE, 0));
    EXPECT_EQ(cupom("SITUACAO", 8402).toString(), "B");
    EXPECT_TRUE(fitaTexto().contains("Documento Não encontrado. Cupom foi ANULADA"));
}

TEST_F(PDVManager, CancelsOnlyWhatTheServiceCancelledAndRollsBackTheRest) {
    ASSERT_TRUE(enviar(8401));
    const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
    // Refused at the service: the coupon stays authorised, nothing of the cancellation kept.
    servico->pdv().recusarCancelamento = true;
    // A refusal by the service raises nothing here, so the outcome is read from the row: still 'A'
    // and without a cancellation date. The second call has the very same arguments; only the
    // service's answer is different.
    form->pdv->CancelarNFCe(8401, chave, QStringLiteral("Cliente desistiu da compra"), fita.get(),
                            QStringLiteral("DEMO"), teNFCE);
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "A");
    EXPECT_TRUE(cupom("CANCELAMENTO_DATA", 8401).isNull());
    // Accepted: cancelled with the event's protocol.
    servico->pdv().recusarCancelamento = false;
    form->pdv->CancelarNFCe(8401, chave, QStringLiteral("Cliente desistiu da compra"), fita.get(),
                            QStringLiteral("DEMO"), teNFCE);
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "C") << fitaTexto().toStdString();
    // State 'C' alone is not enough: the protocol of the cancellation and the reason given by the
    // caller must be stored with it.
    EXPECT_FALSE(cupom("CANCELAMENTO_PROTOCOLO", 8401).toString().isEmpty());
    EXPECT_EQ(cupom("CANCELAMENTO_MOTIVO", 8401).toString(), "Cliente desistiu da compra");
}

// The authority takes a reason of 15 to 255 characters: a shorter, empty or longer one is
// refused at the service and the coupon stays authorised without cancellation data.
TEST_F(PDVManager, ACancellationReasonOutsideFifteenTo255CharactersIsRefused) {
    ASSERT_TRUE(enviar(8401));
    const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
    // The sizes are 3, 0, 18 and 256. The third is within the range even when trimmed to 16, so it
    // is refused for the blanks at its ends and not for its length. "Cliente desisti", used after
    // the loop, has exactly 15 and passes.
    for (const QString& motivo :
         {QStringLiteral("abc"), QString(), QStringLiteral(" Cliente desistiu "), QString(256, QLatin1Char('x'))}) {
        form->pdv->CancelarNFCe(8401, chave, motivo, fita.get(), QStringLiteral("DEMO"), teNFCE);
        EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "A") << motivo.size();
        EXPECT_TRUE(cupom("CANCELAMENTO_DATA", 8401).isNull()) << motivo.size();
        EXPECT_TRUE(fitaTexto().contains("Falha no Schema XML")) << fitaTexto().toStdString();
    }
    // Fifteen characters are enough.
    form->pdv->CancelarNFCe(8401, chave, QStringLiteral("Cliente desisti"), fita.get(), QStringLiteral("DEMO"), teNFCE);
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "C") << fitaTexto().toStdString();
}

// The lines of a send (with the service's e-mail), a failed discard, a resolve, a print, the
// no-key XML request and the NF-e status reach the tape they were given.
TEST_F(PDVManager, EveryLineOfTheOperationsReachesTheTape) {
    ASSERT_TRUE(enviar(8401)) << fitaTexto().toStdString();
    const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
    EXPECT_TRUE(fitaTexto().contains("   E-mail enviado para: maria@cliente.com.br")) << fitaTexto().toStdString();
    // The send's lines are the coupon's sale log too.
    EXPECT_TRUE(cupom("LOG_OPERACAO_VENDA", 8401).toString().contains("E-mail enviado para")) << "sale log";

    // The tape is emptied before each operation, so a line can only be credited to the call just
    // made.
    tape->Clear();
    // The service has never seen this key. The failure is written to the tape first and then
    // raised, so the caller learns of it as well.
    EXPECT_THROW(form->pdv->DescartarNFCe(8401, QStringLiteral("41000000000000000000650010000000011000000010"),
                                          fita.get(), teNFCE),
                 Exception);
    EXPECT_TRUE(fitaTexto().contains("   Problemas ao descartar no Manager e-Doc! ")) << fitaTexto().toStdString();

    tape->Clear();
    form->pdv->ImprimirNFCe(chave, fita.get());
    // simplified() joins the lines and squeezes the blanks, and the comparison is for equality:
    // the ruler and one line of text are all a successful print may write.
    EXPECT_EQ(fitaTexto().simplified(), QStringLiteral("---------------------------------------- Imprimindo..."));

    // So do the no-key XML line and the NF-e status line.
    tape->Clear();
    // A key made of a single blank is treated as no key: the call writes its line and returns
    // without an exception.
    form->pdv->RecuperarXMLNFCe(QStringLiteral(" "), fita.get(), 8401, teNFCE);
    EXPECT_EQ(fitaTexto().trimmed(), QStringLiteral("Não existe chave gerada para recuperar o xml."));

    tape->Clear();
    form->pdv->ConsultarStatusNFe(fita.get());
    EXPECT_TRUE(fitaTexto().contains("Consultando Status do Serviço...")) << fitaTexto().toStdString();

    db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8402");
    // Deferral is on only for this send, leaving 8402 pending so that the resolve has an answer to
    // fetch and a processing time to report.
    servico->pdv().adiar = true;
    enviar(8402);
    servico->pdv().adiar = false;
    tape->Clear();
    form->pdv->ResolverNFCe(8402, cupom("CHAVE_ACESSO", 8402).toString(), fita.get(), teNFCE);
    EXPECT_TRUE(
        fitaTexto().contains(QRegularExpression(QStringLiteral("Tempo de processamento Sefaz\\.\\.: "
                                                               "\\d\\d:\\d\\d:\\d\\d"))))
        << fitaTexto().toStdString();
}

// The coupon's PDF on screen comes through the notes' print path, opened; a mail the service
// refuses is reported as not sent, and the error goes on to the caller.
TEST_F(PDVManager, ThePreviewUsesTheNotesPrintPathAndARefusedMailIsNotReportedAsSent) {
    ASSERT_TRUE(enviar(8401)) << fitaTexto().toStdString();
    const QString chave = cupom("CHAVE_ACESSO", 8401).toString();
    os::RecordingShell aberto;
    os::ShellGuard guarda{&aberto};
    // The send may have asked for a print of its own. With its requests cleared, the paths checked
    // below are those of the preview alone.
    servico->limparRequisicoes();
    tape->Clear();
    form->pdv->PreviewNFCe(chave, fita.get());
    EXPECT_TRUE(caminhos().contains("GET nfe/imprime")) << caminhos().join('\n').toStdString();
    EXPECT_FALSE(caminhos().contains("GET nfce/imprime")) << caminhos().join('\n').toStdString();
    // An ASSERT, since last() may not be called on an empty list.
    ASSERT_FALSE(aberto.pedidos.isEmpty());
    EXPECT_TRUE(aberto.pedidos.last().arquivo.endsWith(chave + ".pdf"));
    EXPECT_TRUE(aberto.pedidos.last().conteudo.startsWith("%PDF-"));
    EXPECT_TRUE(fitaTexto().contains("  Gerando PDF...")) << fitaTexto().toStdString();

    tape->Clear();
    EXPECT_THROW(form->pdv->EnviarEmailNFCe(8401, QStringLiteral("sem-arroba"), chave, fita.get(), teNFCE), Exception);
    EXPECT_TRUE(fitaTexto().contains("   E-mail não enviado para: sem-arroba")) << fitaTexto().toStdString();
    // "E-mail não enviado para" does not contain this text, so the search tells the two reports
    // apart.
    EXPECT_FALSE(fitaTexto().contains("E-mail enviado para")) << fitaTexto().toStdString();
}

// A payment code of the instant-payment note before it comes into force stops the text after
// the red line of the progress log: nothing is posted, no English abort reaches the tape, and
// the coupon stays in processing.
TEST_F(PDVManager, APaymentCodeNotYetInForceStopsTheSendSilently) {
    // Code 17 is one of the four that depend on the technical note. It is put on the payment form
    // itself, so the sale in coupon 8402 picks it up without a change to its own rows.
    db.exec("UPDATE KEVRA_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PGTO_SEFAZ = '17' WHERE CODIGO_FORMA_PAGAMENTO = 8401");
    // In a month, and later today: the workstation's day is before the moment it comes into force.
    for (const char* vigencia : {"SYSDATE + 30", "TRUNC(SYSDATE) + 1 - 1 / 86400"}) {
        SCOPED_TRACE(vigencia);
        // A day has 86400 seconds, so TRUNC(SYSDATE) + 1 - 1 / 86400 is 23:59:59 of today. A
        // comparison of the days alone would take the note as already in force; the time has to
        // count as well.
        db.exec(QStringLiteral("UPDATE KEVRA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = %1 WHERE CODIGO_NOTA = "
                               "'2020.006' AND VERSAO = 1")
                    .arg(QLatin1String(vigencia)));
        // The round before ended with the coupon in processing, and from there the send would be
        // refused for its state and never reach the check of the payment code.
        db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8402");
        tape->Clear();
        form->RichProgresso->Clear();
        servico->limparRequisicoes();
        EXPECT_FALSE(enviar(8402));
        // A silent abort carries a standard English message of its own. Neither it nor any other
        // mention of an abort may reach an operator reading the tape.
        EXPECT_FALSE(fitaTexto().contains("Operation aborted")) << fitaTexto().toStdString();
        EXPECT_FALSE(fitaTexto().contains("Abort", Qt::CaseInsensitive)) << fitaTexto().toStdString();
        // The tape names why, in red.
        EXPECT_TRUE(fitaTexto().contains("   Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19)"))
            << fitaTexto().toStdString();
        // The tape is still closed with its ending line although the send stopped halfway, so the
        // log of this coupon does not run into the next.
        EXPECT_TRUE(fitaTexto().simplified().endsWith(
            "Término do Envio da NFCe a SEFAZ ----------------------------------------"))
            << fitaTexto().toStdString();
        EXPECT_FALSE(caminhos().contains("POST nfce/envia")) << caminhos().join('\n').toStdString();
        EXPECT_EQ(cupom("SITUACAO", 8402).toString(), "P");
        EXPECT_TRUE(form->RichProgresso->Lines().join('\n').contains(
            "Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia"))
            << form->RichProgresso->Lines().join('\n').toStdString();
    }
}

TEST_F(PDVManager, ACashClosingAfterTheSaleForbidsTheCancellation) {
    ASSERT_TRUE(enviar(8401));
    // A closing of the same terminal dated tomorrow is certain to be later than the sale just
    // authorised.
    db.exec(
        "INSERT INTO KEVRA_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) VALUES (8401, 8401, "
        "SYSDATE + 1)");
    screen::ScreenScript script;
    script.expectMessage(
        QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já "
                       "realizado."));
    // The message has already been shown when EAbort is raised. By the convention of that class it
    // stops the caller without a second message.
    EXPECT_THROW(
        form->pdv->CancelarNFCe(8401, cupom("CHAVE_ACESSO", 8401).toString(), QStringLiteral("Cliente desistiu"),
                                fita.get(), QStringLiteral("DEMO"), teNFCE),
        EAbort);
    EXPECT_EQ(cupom("SITUACAO", 8401).toString(), "A");
}

// The first of the table's patterns the description holds wins; ALELO is asked before the ELO
// it holds (else every Alelo card would read as Elo). The acquirer names the brand when the
// operator is not known.
TEST_F(PDVManager, CardBrandsFollowTheTablesPatternsInOrder) {
    // Order matters for more than Alelo: "Hipercard" holds "Hiper" too and must give 07, not 17.
    // "Mastercard-Maestro" is one description with two names and must still give a single code.
    const std::pair<const char*, const char*> casos[] = {
        {"Alelo Refeição", "10"},     {"ELO Débito", "06"},       {"Hipercard", "07"}, {"Hiper", "17"},
        {"Visa Electron", "01"},      {"American Express", "03"}, {"Cartão VR", "26"}, {"Banricompras", "99"},
        {"Mastercard-Maestro", "02"}, {"Diners Club Intl", "05"}};
    TQuery q;
    q.SetDatabase(&sessao.database());
    // SqlBandeiraCartao returns a piece of SQL and not a code, so it is tried by letting the
    // database evaluate it on DUAL. NVL over TRIM turns to the acquirer when the description is
    // missing or blank.
    q.SQL = {QStringLiteral("SELECT ") + SqlBandeiraCartao(QStringLiteral("NVL(TRIM(:DESCRICAO), :ADQUIRENTE)")) +
             QStringLiteral(" B FROM DUAL")};
    // One query serves all the cases: it is closed before the parameters change and opened again,
    // so that each result belongs to the values just set.
    const auto bandeira = [&](const QString& descricao, const QString& adquirente) {
        q.Close();
        q.ParamByName(QStringLiteral("DESCRICAO"))->SetAsString(descricao);
        q.ParamByName(QStringLiteral("ADQUIRENTE"))->SetAsString(adquirente);
        q.Open();
        return q.Field(0)->AsString();
    };
    for (const auto& [descricao, codigo] : casos)
        EXPECT_EQ(bandeira(QString::fromUtf8(descricao), QString()), QString::fromLatin1(codigo)) << descricao;
    EXPECT_EQ(bandeira(QString(), QStringLiteral("Mastercard")), QStringLiteral("02"));
}

TEST(PDVLeitura, ConsultLinesMapSituationsByTheMotive) {
    // "K" stands for a right key of a consumer note.
    const QString chave = fiscal::AccessKey::compose(
        QStringLiteral("41"), QStringLiteral("2601"), QStringLiteral("11222333000181"), QStringLiteral("65"),
        QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("57467386"));
    // Both separators are part of the pattern, so only a field that is exactly K is replaced and
    // the other fields keep their places.
    const auto comChave = [&chave](const char* linha) {
        return QString::fromUtf8(linha).replace(QStringLiteral("|K|"), QLatin1Char('|') + chave + QLatin1Char('|'));
    };
    struct Caso {
        const char* linha;
        const char* situacao;
    };
    // The situation word does not settle the result. AUTORIZADA gives A or, with a denial, G;
    // REJEITADA gives G for a denial, P for a duplicity and D for the rest. ENVIADA with a motive
    // saying the note is already authorised stays in P.
    const Caso casos[] = {
        {"141|K|100|Autorizado o uso|AUTORIZADA|Não||||1|1||", "A"},
        {"141|K|150|Autorizado o uso, fora de prazo|AUTORIZADA|Não||||1|1||", "A"},
        {"141|K|110|Uso Denegado|AUTORIZADA|Não||||1|1||", "G"},
        {"141|K|301|Uso Denegado: Irregularidade fiscal do emitente|REJEITADA|Não||||1|1||", "G"},
        {"|K|204|Rejeição: Duplicidade de NF-e|REJEITADA|Não||||1|1||", "P"},
        {"|K|539|Rejeição: CNPJ inválido|REJEITADA|Não||||1|1||", "D"},
        {"|K|102|Inutilização homologada|INUTILIZADA|Não||||1|1||", "D"},
        {"|K|000|existe nfe ja autorizado|ENVIADA|Não||||1|1||", "P"},
        {"|K|000|NULL|CANCELADA|Não||||1|1||", "C"},
        {"|K|000|NULL|RECEBIDA|Não||||1|1||", "P"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(LerRetornoCupom(comChave(c.linha), QStringLiteral("|"), 1).situacao, QString::fromUtf8(c.situacao))
            << c.linha;
    // Counting from zero, the fields read here are the protocol at 0, the key at 1, the date at 8,
    // the number at 9 and the recipient's XML at 12. An empty field still holds its place between
    // two separators; dropping it would shift all that follow.
    const TRetornoManager r =
        LerRetornoCupom(comChave("141|K|100|ok|AUTORIZADA|Sim|a@b.c||01/02/2026 10:00:00|12|1||<![CDATA[<x/>]]>"),
                        QStringLiteral("|"), 7);
    EXPECT_EQ(r.protocolo, "141");
    // The check digit is the last of the key's 44.
    EXPECT_EQ(r.digitoChaveAcesso, chave.right(1));
    EXPECT_EQ(r.dataAutorizacao, "01/02/2026 10:00:00");
    EXPECT_EQ(r.numero_documento, "12");
    EXPECT_EQ(r.xmlDestinatario, "<![CDATA[<x/>]]>");
}

// A reply that says "authorised" is an authorisation only with its protocol, a 44-digit key with
// its right check digit and no rejection's code; anything else is an error.
TEST(PDVLeitura, AnAuthorisationWithoutProtocolOrRightKeyOrWithARejectionsCodeIsAnError) {
    const QString chave = fiscal::AccessKey::compose(
        QStringLiteral("41"), QStringLiteral("2601"), QStringLiteral("11222333000181"), QStringLiteral("65"),
        QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("57467386"));
    QString digitoErrado = chave;
    // Index 43 is the last digit. Adding one modulo 10 always gives a different digit, 9 becoming
    // 0, so the key keeps its length and fails only on the check digit.
    digitoErrado[43] = QChar(u'0' + (chave.at(43).digitValue() + 1) % 10);
    // The same digits, one of them written in another script: no key.
    QString outraEscrita = chave;
    // U+0660 is the Arabic-Indic zero, so this is the same digit in that script. Unicode counts it
    // as a digit with the same value: a check by isDigit and digitValue would accept the key, so
    // only 0 to 9 may pass.
    outraEscrita[10] = QChar(char16_t(0x0660 + chave.at(10).digitValue()));
    const struct {
        QString linha;
        const char* motivo;
    } casos[] = {
        {"|" + chave + "|100|Autorizado o uso|AUTORIZADA|Não||||1|1||", "sem o protocolo de autorização"},
        {"141|" + chave.left(30) + "|100|Autorizado o uso|AUTORIZADA|Não||||1|1||", "chave de acesso inválida"},
        {"141|" + digitoErrado + "|100|Autorizado o uso|AUTORIZADA|Não||||1|1||", "chave de acesso inválida"},
        {"141|" + outraEscrita + "|100|Autorizado o uso|AUTORIZADA|Não||||1|1||", "chave de acesso inválida"},
        {"141|" + chave + "|999|Rejeição: Erro não catalogado|AUTORIZADA|Não||||1|1||", "código de rejeição 999"},
    };
    // Each row breaks one condition and leaves the others right, and the message has to name that
    // condition. ADD_FAILURE lets the remaining rows run after one is wrongly accepted.
    for (const auto& c : casos) {
        try {
            LerRetornoCupom(c.linha, QStringLiteral("|"), 1);
            ADD_FAILURE() << "read as authorised: " << c.linha.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.motivo))) << e.Message.toStdString();
        }
    }
}

TEST(PDVLeitura, StatusRepliesOfBothKinds) {
    const QString resposta = QStringLiteral(
        "AMBIENTE=2 - Homologação|MODOATUAL=SVCAN|SCAN=107 Serviço em Operação;NORMAL=107 Serviço em "
        "Operação;[Estatística]x");
    // inicial holds what is kept when the reply names no known mode. 7 is none of the modes
    // expected from the replies below, so finding it again means the mode was left alone.
    TStatusNFCe inicial;
    inicial.Modo = 7;
    // SVCAN is not a mode of the consumer's coupon, so this reading keeps 7, while the NF-e
    // reading of the same reply further down gives 4.
    EXPECT_EQ(TCentroPDV::ValidarStatusNFCe(resposta, inicial).Modo, 7);
    EXPECT_EQ(TCentroPDV::ValidarStatusNFCe(resposta, inicial).Ambiente, "2 - Homologação");
    EXPECT_EQ(TCentroPDV::ValidarStatusNFCe(QStringLiteral("MODOATUAL=FS NORMAL=x"), inicial).Modo, 1);
    // Mode names are the service's own, compared exactly: another spelling leaves the mode.
    EXPECT_EQ(TCentroPDV::ValidarStatusNFCe(QStringLiteral("MODOATUAL=Normal NORMAL=x"), inicial).Modo, 0);
    EXPECT_EQ(TCentroPDV::ValidarStatusNFCe(QStringLiteral("MODOATUAL=normal NORMAL=x"), inicial).Modo, 7);
    // The text after NORMAL is taken up to the [Estatística] mark. Without that mark there is no
    // end to cut at, and the status stays empty.
    EXPECT_TRUE(TCentroPDV::ValidarStatusNFCe(QStringLiteral("AMBIENTE=1 MODOATUAL=Normal NORMAL=1234abc"), inicial)
                    .SitSefaz.isEmpty());
    EXPECT_EQ(TCentroPDV::ValidarStatusNFeParametros(resposta, inicial).Modo, 4);
    // The NF-e reading skips twelve characters after each marker, the NFC-e one four.
    const QString nfe = QStringLiteral(
        "AMBIENTE=1 MODOATUAL=Normal SCAN=123456789012Em operação NORMAL=abcdefghijkl"
        "Serviço ativo[Estatística]");
    // 123456789012 is exactly the twelve characters skipped, and the text stops before the NORMAL
    // marker. With abcd the coupon's reading skips four and gets Ativo.
    EXPECT_EQ(TCentroPDV::ValidarStatusNFeParametros(nfe).SitScan, "Em operação");
    EXPECT_EQ(TCentroPDV::ValidarStatusNFeParametros(nfe).SitSefaz, "Serviço ativo");
    EXPECT_EQ(
        TCentroPDV::ValidarStatusNFCe(QStringLiteral("MODOATUAL=Normal SCAN=1234Ok NORMAL=abcdAtivo[Estatística]"))
            .SitSefaz,
        "Ativo");
}

TEST_F(PDVManager, AnAcceptedInvalidationIsNoErrorAndARejectedOneRaisesItsMotive) {
    const TRetornoManager r =
        form->pdv->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("8450"), QStringLiteral("8455"),
                                  QStringLiteral("Numeração pulada no caixa"), true, teNFCE);
    EXPECT_EQ(r.codigoRetorno, "102");
    // The numbers reach the service as given, from 8450 to 8455, in a single request.
    EXPECT_EQ(servico->pdv().inutilizacoes, QStringList{"1;8450;8455"});
    try {
        // The range runs backwards, from 9 to 3. The service's motive must come up as the whole
        // message, with nothing added to it.
        form->pdv->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("3"),
                                  QStringLiteral("Numeração pulada no caixa"), true, teNFCE);
        FAIL() << "rejection not raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Rejeição: Faixa de numeração inválida"));
    }
}

TEST_F(PDVManager, ModeSwitchesTranslateTheModeAndReportTheServicesRefusal) {
    screen::ScreenScript script;
    // The caller's code 9 is translated to the service's mode 10. No message is queued for this
    // switch, unlike the ones that follow.
    form->pdv->SetarModoManagerNFCe(QStringLiteral("9"));
    EXPECT_EQ(servico->pdv().modo, "10");
    // No mode for the code: the service refuses, and the refusal is shown, not taken as done.
    script.expectMessage(QStringLiteral("Problemas ao alterar Modo!\rEspdManModoException Modo inválido: "));
    // Code 2 has no translation, so the mode in the service's refusal is empty and its text ends
    // after the colon. The mode must still be 10 afterwards.
    form->pdv->SetarModoManagerNFCe(QStringLiteral("2"));
    EXPECT_EQ(servico->pdv().modo, "10");
    script.expectMessage(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência FS-DA\r"));
    form->pdv->AlterarModoNFeParametros(QStringLiteral("FS-DA"));
    // The screen's name FS-DA and the service's name FSDA differ, so the translation is checked at
    // the service and not by the message alone.
    EXPECT_EQ(servico->modo(QStringLiteral("nfe")), "FSDA");
    script.expectMessage(QStringLiteral("Modo de Emissão alterado com sucesso para Normal"));
    form->pdv->AlterarModoNFeParametros(QStringLiteral("Normal"));
    EXPECT_EQ(servico->modo(QStringLiteral("nfe")), "NORMAL");
}

TEST_F(PDVManager, ContingencyMotivesSkipEmptyAndBlankEntries) {
    TComboBox combo(form);
    form->pdv->CarregarMotivosContingenciaNFCe(&combo);
    EXPECT_EQ(combo.Items(),
              (QStringList{QStringLiteral("Sem comunicação com a SEFAZ"), QStringLiteral("Falha de energia no link")}));
    // Nothing is selected beforehand, so the first motive cannot be taken for the operator's
    // choice.
    EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST_F(PDVManager, TheScreenOriginStoresTheTapeOnlyWhenAskedTo) {
    form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8401, oeGerenciadoreDOC);
    db.exec("UPDATE KEVRA_PDV.CUPOM SET LOG_OPERACAO_VENDA = '<p>venda anterior</p>' WHERE ID_CUPOM = 8401");
    // With the origin set to the screen, a line goes to the tape and leaves the stored sale log as
    // it was.
    form->pdv->RegistrarLogNFCe(QStringLiteral("linha da tela"), fita.get(), 8401);
    EXPECT_EQ(cupom("LOG_OPERACAO_VENDA", 8401).toString(), "<p>venda anterior</p>");
    // "Gravar" is a command here and not a line of text: it stores what the tape holds, adds it to
    // the earlier log instead of replacing it, and does not itself appear on the tape.
    form->pdv->RegistrarLogNFCe(QStringLiteral("Gravar"), fita.get(), 8401);
    const QString log = cupom("LOG_OPERACAO_VENDA", 8401).toString();
    EXPECT_TRUE(log.contains("venda anterior"));
    EXPECT_TRUE(log.contains("linha da tela"));
    EXPECT_EQ(tape->Lines().filter("Gravar").size(), 0);
}

TEST_F(PDVManager, EmissionTypeChangesReachEveryActiveTerminalAndTheirLog) {
    const int ativos = db.scalar("SELECT COUNT(*) FROM KEVRA_PDV.PDV WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1").toInt();
    // With fewer than two active terminals the test could not show that the change reaches all of
    // them.
    ASSERT_GE(ativos, 2);
    form->pdv->AtualizarTipoEmissaoPDVs(QStringLiteral("9"), tcDBE, 1, QStringLiteral("Queda do link"), 0);
    // The count takes in the whole company, active or not, so equality also proves that no
    // inactive terminal was switched. 8409 is then checked by name and keeps its 1.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_PDV.PDV WHERE CODIGO_EMPRESA = 1 AND TIPO_EMISSAO = '9'").toInt(),
              ativos);
    EXPECT_EQ(db.scalar("SELECT TIPO_EMISSAO FROM KEVRA_PDV.PDV WHERE SEQUENCIAL_PDV = 8409").toString(), "1");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_PDV.PDV WHERE CONTINGENCIA_DATA IS NOT NULL").toInt(), 0);
    form->pdv->InserirLogTipoEmissao(8402, 9, 5, 1, QStringLiteral("Queda do link"), QStringLiteral("DEMO"),
                                     QStringLiteral("OFFLINE"), tcDBE);
    EXPECT_EQ(db.scalar("SELECT MOTIVO FROM KEVRA_PDV.PDV_LOG_TIPO_EMISSAO WHERE SEQUENCIAL_PDV = 8402").toString(),
              "Queda do link");
    // The change was made at 8402, which has the bare motive in its log. The other terminal's
    // entry names 8402 as the source, so its own log explains a change nobody made there.
    EXPECT_EQ(db.scalar("SELECT MOTIVO FROM KEVRA_PDV.PDV_LOG_TIPO_EMISSAO WHERE SEQUENCIAL_PDV = 8401").toString(),
              QStringLiteral("Tipo Emissão Alterado pelo PDV:  8402 Motivo: Queda do link"));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_PDV.PDV_LOG_TIPO_EMISSAO").toInt(), 2);
}

}  // namespace
