// The point-of-sale side of the document-manager centre beyond the coupon's send: the
// intermediary of a sale in the coupon's text, an NF-e issued at the point of sale, the NF-e
// status as the points of sale read it, and the coupon printed on the application's printer.

#include <QRegularExpression>

#include "../../platform/report/DefaultLoopbackQueue.h"
#include "PDVCentroTeste.h"
#include "ScreenScript.h"
#include "edoc/manager/U_eDoc.h"
#include "platform/os/PrinterSpool.h"
#include "platform/os/Shell.h"
#include "platform/rtl/Exception.h"

namespace {

using PDVManagerCupom = pdvteste::CentroPDV<TF_eDoc>;

// Builds a coupon's text without going through the send, so a test can read the lines as they
// stand. Just the id and the kind of document are set on the TNFCe; montarTX2Cupom fills the NFCe
// list that is handed back.
QStringList tx2(TF_eDoc* form, IFitaCupom* fita, int id, TTipoEnvioNFCe tipo = teNFCE) {
    TNFCe cupom;
    cupom.id_NFCe = id;
    cupom.TipoEnvio = tipo;
    form->pdv->montarTX2Cupom(cupom, fita);
    return cupom.NFCe;
}

// The lines of one group ("YB") of a coupon's text, its opening and closing lines left out.
QStringList grupo(const QStringList& linhas, const QString& nome) {
    QStringList saida;
    const qsizetype inicio = linhas.indexOf(QStringLiteral("INCLUIRPARTE=") + nome);
    for (qsizetype i = inicio + 1; inicio >= 0 && i < linhas.size() && !linhas[i].startsWith("SALVARPARTE="); ++i)
        saida << linhas[i];
    return saida;
}

TEST_F(PDVManagerCupom, TheIntermediaryOfASaleIsDeclaredOnlyWhileItsNoteIsInForce) {
    struct Caso {
        const char* nome;
        int cupom;
        const char* preparo;    // SQL run first (empty: the seed as it is)
        const char* indicador;  // the header's indicator line; empty: none
        QStringList yb;
    };
    // The rows run in order on the same database and nothing is undone between them: the category
    // changed by the third row is still changed in the fourth and fifth. A new or moved row has to
    // be written with the SQL of the earlier ones in mind.
    const Caso casos[] = {
        {"through the marketplace", 8900, "", "1", {"CNPJ_YB02=14380200000121", "IDCADINTTRAN_YB03=serraazul-app"}},
        {"no order category", 8402, "", "0", {}},
        {"category without an intermediary",
         8900,
         "UPDATE KEVRA_PDV.CATEGORIA_PEDIDO SET UTILIZA_INTERMEDIADOR = NULL WHERE SEQUENCIAL_CATEGORIA_PEDIDO = 8900",
         "0",
         {}},
        {"note not yet in force",
         8900,
         "UPDATE KEVRA_PDV.NOTA_TECNICA_VIGENCIA SET DATA_VIGENCIA = SYSDATE + 30 WHERE CODIGO_NOTA = '2020.006'",
         "",
         {}},
        {"header's version in force, the payments' not",
         8900,
         "DELETE FROM KEVRA_PDV.NOTA_TECNICA_VIGENCIA WHERE CODIGO_NOTA = '2020.006' AND VERSAO = 1",
         "",
         {}},
    };
    for (const Caso& c : casos) {
        if (*c.preparo)
            db.exec(QString::fromUtf8(c.preparo));
        const QStringList linhas = tx2(form, fita.get(), c.cupom);
        // The search ignores case while the comparison below is exact. An indicator written in
        // another case, or written twice, is therefore found and fails the test instead of passing
        // as absent.
        const QStringList indicador = linhas.filter(
            QRegularExpression(QStringLiteral("^indIntermed_b25c="), QRegularExpression::CaseInsensitiveOption));
        // An empty indicator and "0" are different expectations: "0" is a sale declared as having
        // no intermediary, empty means the line must not be in the text at all because the note is
        // not in force.
        if (*c.indicador)
            EXPECT_EQ(indicador, QStringList{QStringLiteral("INDINTERMED_B25C=") + c.indicador}) << c.nome;
        else
            EXPECT_TRUE(indicador.isEmpty()) << c.nome;
        QStringList yb = grupo(linhas, QStringLiteral("YB"));
        // Tag names are compared in upper case but values keep their own: cnpj_yb02=14380200000121
        // becomes CNPJ_YB02=14380200000121, while serraazul-app stays in lower case. section('=',
        // 1) takes all that follows the first equals sign, so a value that holds another one is
        // not cut.
        for (QString& l : yb)
            l = l.section('=', 0, 0).toUpper() + '=' + l.section('=', 1);
        EXPECT_EQ(yb, c.yb) << c.nome << "\n" << linhas.join('\n').toStdString();
        // Needed beside the comparison of the lines, since an opened group with nothing in it
        // would also compare equal to an empty list.
        EXPECT_EQ(linhas.contains(QStringLiteral("INCLUIRPARTE=YB")), !c.yb.isEmpty()) << c.nome;
        // The intermediary's CNPJ never lands on a cash payment.
        EXPECT_TRUE(grupo(linhas, QStringLiteral("YA")).filter("CNPJ_YA05", Qt::CaseInsensitive).isEmpty()) << c.nome;
    }
}

TEST_F(PDVManagerCupom, ASaleThroughAnIntermediaryIsAuthorisedWithItsGroupInTheXml) {
    ASSERT_TRUE(enviar(8900)) << fitaTexto().toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8900).toString(), "A");
    const QString xml = cupom("XML_SEFAZ", 8900).toString();
    QString saida;
    EXPECT_TRUE(pdvteste::validoNoEsquemaNFe(xml, pasta.path(), saida)) << saida.toStdString();
    EXPECT_TRUE(xml.contains("<indIntermed>1</indIntermed>")) << xml.toStdString();
    EXPECT_TRUE(
        xml.contains("<infIntermed><CNPJ>14380200000121</CNPJ><idCadIntTran>serraazul-app</idCadIntTran>"
                     "</infIntermed>"))
        << xml.toStdString();
}

TEST_F(PDVManagerCupom, ThePointOfSalesNFeGoesAsModel55AndARefusalKeepsItsMotive) {
    const QString chave = cupom("CHAVE_ACESSO", 8902).toString();
    // The key starts with two digits of state, four of year and month and fourteen of CNPJ, so the
    // model stands at position 20, counted from zero. If the seed's key were of model 65 the rest
    // of the test would prove nothing, hence the ASSERT.
    ASSERT_EQ(chave.mid(20, 2), "55");
    const QStringList texto = tx2(form, fita.get(), 8902, TeNFE);
    EXPECT_TRUE(texto.contains("ID_A03=NFE" + chave, Qt::CaseInsensitive));
    EXPECT_TRUE(texto.contains("MOD_B06=55"));
    EXPECT_TRUE(texto.contains("SERIE_B07=2"));
    EXPECT_TRUE(texto.contains("NNF_B08=8902"));
    EXPECT_TRUE(texto.contains("TPIMP_B21=1"));
    // The subject of the mail is demanded only when the text has a recipient's e-mail; a seed
    // without one passes too.
    EXPECT_TRUE(texto.contains("Assunto= Você recebeu uma NF-e!") || !texto.join('\n').contains("EmailDestinatario"));

    servico->rejeitarEnvios(QStringLiteral("539"), QStringLiteral("Rejeição: CNPJ do destinatário inválido"));
    EXPECT_FALSE(form->pdv->EnviarNFCe(8902, fita.get(), normal(), TeNFE));
    EXPECT_NE(cupom("SITUACAO", 8902).toString(), "A");
    EXPECT_TRUE(fitaTexto().contains("CNPJ do destinatário inválido")) << fitaTexto().toStdString();

    // The same coupon is now sent for the second half of the test. The refusal is lifted, and the
    // coupon goes back to 'D' because a send accepts only coupons in typing.
    servico->rejeitarEnvios(QString(), QString());
    db.exec("UPDATE KEVRA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 8902");
    // The guard is given the address of the recorder, so the recorder is declared first and, by
    // the order of destruction, outlives it.
    os::RecordingShell aberto;
    os::ShellGuard guarda{&aberto};
    servico->limparRequisicoes();
    ASSERT_TRUE(form->pdv->EnviarNFCe(8902, fita.get(), normal(), TeNFE)) << fitaTexto().toStdString();
    EXPECT_EQ(cupom("SITUACAO", 8902).toString(), "A");
    const QString xml = cupom("XML_SEFAZ", 8902).toString();
    EXPECT_TRUE(xml.contains("<mod>55</mod>")) << xml.left(400).toStdString();
    QString saida;
    EXPECT_TRUE(pdvteste::validoNoEsquemaNFe(xml, pasta.path(), saida)) << saida.toStdString();
    const QStringList pedidos = caminhos();
    const qsizetype envia = pedidos.indexOf("POST nfe/envia");
    ASSERT_GE(envia, 0) << pedidos.join('\n').toStdString();
    // The consult is looked for in the full requests because the key travels in the query, which
    // the "METHOD path" strings compared here do not show. It must be the notes' path with this
    // very key.
    bool consultou = false;
    for (const auto& r : servico->requisicoes())
        consultou = consultou || (r.caminho == "/ManagerAPIWeb/nfe/consulta" && r.consulta.contains("chave=" + chave));
    EXPECT_TRUE(consultou);
    EXPECT_FALSE(pedidos.contains("POST nfce/envia")) << pedidos.join('\n').toStdString();
    // The authorised note's DANFE is fetched through the notes' print path and opened.
    ASSERT_EQ(aberto.pedidos.size(), 1);
    EXPECT_EQ(aberto.pedidos[0].verbo, "open");
    EXPECT_TRUE(aberto.pedidos[0].arquivo.endsWith(chave + ".pdf"));
    EXPECT_TRUE(aberto.pedidos[0].conteudo.startsWith("%PDF-"));
}

TEST_F(PDVManagerCupom, TheNFeStatusIsReadWithItsModeAndAServiceErrorRaises) {
    TStatusNFCe st = form->pdv->ConsultarStatusNFe(fita.get());
    EXPECT_EQ(st.Modo, 0);
    EXPECT_EQ(st.Ambiente, QStringLiteral("2 - Homologação"));
    EXPECT_TRUE(fitaTexto().contains("MODOATUAL=Normal")) << fitaTexto().toStdString();
    {
        // The expected message is queued before the call that shows it. The change of mode is then
        // seen through the status: Modo goes from 0 to 4, both in the reading written to the tape
        // and in the raw text parsed by ValidarStatusNFeParametros.
        screen::ScreenScript script;
        script.expectMessage(QStringLiteral("Modo de Emissão alterado com sucesso para Contingência SVCAN\r"));
        form->pdv->AlterarModoNFeParametros(QStringLiteral("SVCAN"));
    }
    st = form->pdv->ConsultarStatusNFe(fita.get());
    EXPECT_EQ(st.Modo, 4);
    EXPECT_TRUE(form->pdv->ConsultarStatusNFeParametros().contains("MODOATUAL=SVCAN"));
    EXPECT_EQ(TCentroPDV::ValidarStatusNFeParametros(form->pdv->ConsultarStatusNFeParametros()).Modo, 4);
    // An expired certificate shows its notice and gives no status.
    servico->definirVencimentoCertificado(QStringLiteral("11222333000181"), QStringLiteral("01/12/2020 23:59:59"));
    EXPECT_EQ(form->pdv->ConsultarStatusNFeParametros(), QString());
    // The expiry is taken back before the password is changed, so that the exceptions below come
    // from the refused login and not from the certificate.
    servico->definirVencimentoCertificado(QStringLiteral("11222333000181"), QString());

    db.exec("UPDATE KEVRA_PDV.PARAMETROS SET EDOC_SENHA = 'outra' WHERE CODIGO_EMPRESA = 1");
    // The set-up runs again after the UPDATE so that the centre works with the changed password.
    form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8401, oePDV);
    EXPECT_THROW(form->pdv->ConsultarStatusNFe(fita.get()), Exception);
    EXPECT_THROW(form->pdv->ConsultarStatusNFeParametros(), Exception);
}

// Terminal 8402 prints its coupons here: the PDF the service renders goes to the application's
// printer, a private scheduler's default queue on a network printer on loopback.
TEST_F(PDVManagerCupom, ALocallyPrintedCouponReachesThePrinterAndARefusedPrintIsAnError) {
    printtest::DefaultLoopbackQueue fila(QStringLiteral("Balcao"));
    // Without a working scheduler on the machine the test is skipped with the reason, not failed.
    if (!fila.ready())
        GTEST_SKIP() << fila.why().toStdString();
    os::ShellGuard desktop{nullptr};
    form->pdv->setarParametrosEDocNFCe(1, tcDBE, 8402, oePDV);

    ASSERT_TRUE(enviar(8402)) << fitaTexto().toStdString();
    const QString chave = cupom("CHAVE_ACESSO", 8402).toString();
    form->pdv->ImprimirNFCe(chave, fita.get());
    // Printing goes on after ImprimirNFCe returns, so the jobs are counted only once the queue is
    // empty.
    ASSERT_TRUE(os::PrinterSpool::waitUntilEmpty(fila.name(), 20000)) << fila.cups.log().toStdString();
    const QList<QByteArray> trabalhos = fila.printer.jobs();
    ASSERT_EQ(trabalhos.size(), 2) << "the first copy after the send, then the second";
    for (const QByteArray& t : trabalhos)
        EXPECT_TRUE(t.startsWith("%PDF-"));
    // The key may be printed in spaced groups and the text broken over lines. With every blank
    // removed its 44 digits are contiguous again, which is also why the expected texts below are
    // written without spaces.
    const QString lido = printtest::DefaultLoopbackQueue::pdfText(trabalhos.last()).simplified().remove(' ');
    EXPECT_TRUE(lido.contains(chave)) << lido.toStdString();
    // The consumer's receipt (DANFCE) with the way to consult it, not the A4 DANFE of a note.
    EXPECT_TRUE(lido.contains(QStringLiteral("DANFENFC-e")) &&
                lido.contains(QStringLiteral("ConsultepelaChavedeAcesso")))
        << lido.toStdString();
    bool segundaVia = false;
    for (const auto& r : servico->requisicoes())
        segundaVia = segundaVia || (r.caminho == "/ManagerAPIWeb/nfce/imprime" && r.consulta.contains("SEGUNDA%20VIA"));
    EXPECT_TRUE(segundaVia);

    ASSERT_TRUE(fila.reject());
    try {
        form->pdv->ImprimirNFCe(chave, fita.get());
        // ADD_FAILURE lets the test go on to the count of jobs after the catch; that count must
        // still be two, since the refused job may not reach the printer.
        ADD_FAILURE() << "a print the queue refused was taken as done";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("Não foi possível imprimir em Balcao")))
            << e.Message.toStdString();
    }
    EXPECT_EQ(fila.printer.jobs().size(), 2);
}

}  // namespace

namespace {

TEST_F(PDVManagerCupom, TheDocumentManagerCentreWritesNoneOfTheReformsFields) {
    // The pattern is tried on the whole line, values included: _UB needs a digit after it, while
    // IBS, CBS and W60 match anywhere. A product description in coupon 8901 holding one of these
    // would fail the test as well.
    const QStringList linhas = tx2(form, fita.get(), 8901);
    EXPECT_TRUE(
        linhas
            .filter(QRegularExpression(QStringLiteral("_UB\\d|IBS|CBS|W60"), QRegularExpression::CaseInsensitiveOption))
            .isEmpty())
        << linhas.join('\n').toStdString();
}

}  // namespace
