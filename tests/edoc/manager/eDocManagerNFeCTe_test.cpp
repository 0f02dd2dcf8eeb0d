/*
 * Drives the manager's NF-e, CT-e and MDF-e handling against a simulated service: lots, refusals,
 * cancellations, stored XML, mail, insurance and the certificate's warning. Tests list documents
 * with paginaNFe() or paginaViagem(), set the simulator to accept, refuse or fail, and call the
 * page's own methods. They then compare three records of the same event: the database row, the
 * requests the service received and the lines of the progress log. Simulator settings stay in
 * force until changed, so a test that needs a refusal and then a success resets them in between.
 * Other tests hand reply lines or XML straight to the form, without a send.
 */
#include <QDate>
#include <QTemporaryDir>

#include "InsurerSimulator.h"
#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TLabel.h"
#include "shared/InstallationSettings.h"

using managertest::ManagerNotasConhecimentos;
using managertest::SeguradoraDeTeste;
using managertest::validoNoEsquema;

// Checks the whole round trip: both notes are posted in one request, fetched by one consult on the
// lot, and stored with a 15-character protocol and an XML that passes the official schema.
TEST_F(ManagerNotasConhecimentos, TwoNotesGoAsOneLotAndComeBackAuthorisedWithTheirSchemaValidXml) {
    enviarNotas();
    for (int id : {101, 102}) {
        EXPECT_EQ(nota("SITUACAO", id).toString(), "A") << log().toStdString();
        EXPECT_EQ(nota("NUMERO_PROTOCOLO", id).toString().size(), 15);
        QString saida;
        const QString xml = nota("ARQUIVO_NFE", id).toString();
        // saida receives the validator's output and is printed when the check fails; pasta is
        // handed over as the working folder.
        EXPECT_TRUE(
            validoNoEsquema(xml, QStringLiteral(KEVRA_SCHEMAS_DIR "/nfe-4.00/procNFe_v4.00.xsd"), pasta->path(), saida))
            << saida.toStdString() << xml.left(300).toStdString();
        EXPECT_TRUE(xml.contains("<Signature")) << xml.left(200).toStdString();
    }
    // One lot POST and its consult by lot; every request names the issuer in its login.
    const auto envios = pedidos("/ManagerAPIWeb/nfe/envia");
    ASSERT_EQ(envios.size(), 1);
    // The field's own '=' is literal and the one inside its value is encoded as %3D. The text of
    // the lot is thus a single form field, however many equals signs it has.
    EXPECT_TRUE(envios.first().corpo.startsWith("arquivo=NumLote%3D"));
    const auto consultas = pedidos("/ManagerAPIWeb/nfe/consulta");
    ASSERT_EQ(consultas.size(), 1);
    EXPECT_TRUE(consultas.first().consulta.contains("Visao=TspdNFe&Filtro=lote="))
        << consultas.first().consulta.toStdString();
    for (const auto& r : servico->requisicoes())
        EXPECT_EQ(r.cnpj, "11222333000181") << r.caminho.toStdString();
}

// A lot of several notes goes as one request, however long its text, and each note comes back
// authorised.
TEST_F(ManagerNotasConhecimentos, ALotOfSeveralNotesGoesWholeAndEachComesBackAuthorised) {
    const QList<int> notas{101, 102, 9101, 9102, 9103};
    TRetornoManager ultimo;
    form->paginaNFe->enviarLoteNFe(paginaNFe(notas), ultimo);
    const auto envios = pedidos("/ManagerAPIWeb/nfe/envia");
    ASSERT_EQ(envios.size(), 1);
    // Guards the premise of the test: with a short body, one request would prove nothing about
    // long lots.
    EXPECT_GT(envios.first().corpo.size(), 8192);
    for (int id : notas)
        EXPECT_EQ(nota("SITUACAO", id).toString(), "A") << id << log().toStdString();
}

TEST_F(ManagerNotasConhecimentos, ARejectedNoteIsDiscardedAndReturnsToTyping) {
    // The refusal is set before the send and applies to both notes, hence the two discards below,
    // one for each note.
    servico->rejeitarEnvios("225", "Rejeição: Falha no Schema XML da NF-e");
    enviarNotas();
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "D") << log().toStdString();
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/descarta").size(), 2);
    // The key is still on the note's row but leads to no document at the service, so the note can
    // be corrected and sent anew.
    EXPECT_FALSE(servico->documento(nota("CHAVE_ACESSO", 101).toString()).has_value());
}

TEST_F(ManagerNotasConhecimentos, AServiceErrorEndsTheSendBeforeANoteIsTouched) {
    paginaNFe({101});
    // Armed after the page is built, so that the send's own first request takes the failure. That
    // request comes before the lot's post: the exception reaches the caller with nothing posted
    // and the note still in typing.
    servico->falharRequisicoes(1);
    TRetornoManager r;
    EXPECT_THROW(form->paginaNFe->enviarLoteNFe(form->paginaNFe->Q_NFeSelecionada, r), Exception);
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "D");
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/envia").isEmpty());
}

TEST_F(ManagerNotasConhecimentos, ACancellationCommitsTheBooksOnlyWhenTheServiceCancels) {
    enviarNotas();
    ASSERT_EQ(nota("SITUACAO", 101).toString(), "A") << log().toStdString();
    const QString justificativa = QStringLiteral("Desistência do cliente & erro no pedido");

    // Refused by the authority (217): the server's cancellation is undone.
    servico->rejeitarCancelamentos("217", "Rejeição: NF-e não consta na base de dados da SEFAZ");
    form->respostasCancelamento().informar(justificativa, "D", 0, 0, 0, true);
    form->paginaNFe->cancelarNFe(101);
    EXPECT_NE(nota("CANCELADA_LIVROS", 101).toInt(), 1) << log().toStdString();
    EXPECT_NE(nota("SITUACAO", 101).toString(), "C");

    // Accepted: one CANCELAR_NFE committed with the note cancelled; the "&" stayed inside the
    // one justification field.
    servico->rejeitarCancelamentos(QString(), QString());
    // The refused attempt is checked just for not being 'C', so the row is set to 'A' by hand. The
    // second attempt then starts from a known state.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 101");
    form->paginaNFe->cancelarNFe(101);
    EXPECT_EQ(nota("SITUACAO", 101).toString(), "C") << log().toStdString();
    EXPECT_EQ(nota("CANCELADA_LIVROS", 101).toInt(), 1);
    EXPECT_EQ(nota("JUSTIFICATIVA_CANCELAMENTO", 101).toString(), justificativa);
    EXPECT_EQ(nota("NUMERO_PROTOCOLO_CANCELAMENTO", 101).toString().size(), 15);
    EXPECT_TRUE(nota("XML_CANCELAMENTO", 101).toString().contains("procCancNFe"));
    const auto doc = servico->documento(nota("CHAVE_ACESSO", 101).toString());
    ASSERT_TRUE(doc.has_value());
    // The text contains "&", which ends a field in a form body when it is sent unencoded. Equality
    // at the service as well as in the note's row shows that the justification was not cut after
    // "cliente".
    EXPECT_EQ(doc->justificativa, justificativa);

    // With no justification of the dialog's nor of the note's, the books and the service take
    // the same typing error's one.
    form->respostasCancelamento().informar(QString(), "D", 0, 0, 0, true);
    form->paginaNFe->cancelarNFe(102);
    EXPECT_EQ(nota("SITUACAO", 102).toString(), "C") << log().toStdString();
    // Note and service are compared with each other as well as with the default text, so the two
    // cannot drift apart when no reason is given.
    const auto outro = servico->documento(nota("CHAVE_ACESSO", 102).toString());
    ASSERT_TRUE(outro.has_value());
    EXPECT_EQ(outro->justificativa, QStringLiteral("Erro na Digitação da Nota Fiscal"));
    EXPECT_EQ(nota("JUSTIFICATIVA_CANCELAMENTO", 102).toString(), outro->justificativa);
}

// The cancellation button's walk: a cancelled note the platform financed is cancelled there
// once, by the note's cancellation, after the note is written cancelled and before its green
// result lines.
TEST_F(ManagerNotasConhecimentos, TheCancellationOfAFinancedNoteAsksThePlatformOnce) {
    enviarNotas();
    ASSERT_EQ(nota("SITUACAO", 101).toString(), "A") << log().toStdString();
    // Marks the note as financed after it was authorised and before the walk starts, so the
    // cancellation finds something to undo at the platform.
    db.financiarNotaSupplierPay(101, 4701);
    form->respostasCancelamento().informar(QStringLiteral("Desistência do cliente"), "D", 0, 0, 0, true);
    TQuery* selecao = paginaNFe({101});
    // Clears the send's lines, so the counts and positions below refer to the cancellation alone.
    form->RichProgresso->Clear();
    form->paginaNFe->gerenciaCancelamento(selecao);
    ASSERT_EQ(nota("SITUACAO", 101).toString(), "C") << log().toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_VEN.SUPPLIER_PAY_LOG WHERE OPERACAO = 'CANCELARFATURAMENTO' "
                        "AND ID_NOTA_FISCAL = 101")
                  .toInt(),
              1);
    const QStringList linhas = form->RichProgresso->Lines();
    EXPECT_EQ(linhas.count(QStringLiteral("Supplier Pay - Solicitando Cancelamento ...")), 1) << log().toStdString();
    const qsizetype pedido = linhas.indexOf(QStringLiteral("Supplier Pay - Cancelamento Ok"));
    ASSERT_GE(pedido, 0) << log().toStdString();
    // The last blank line of the log has to come after the platform's confirmation, so that
    // confirmation cannot be the end of the walk's output. The check above rules out the -1 that
    // indexOf gives for a missing line.
    EXPECT_LT(pedido, linhas.lastIndexOf(QString()));
}

TEST_F(ManagerNotasConhecimentos, OnlyAWholeAuthorisedXmlReplacesTheStoredOne) {
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = '<nfeProc>guardado</nfeProc>' WHERE ID_NOTA_FISCAL = 102");
    paginaNFe({102});
    const struct {
        const char* xml;
        bool substitui;
    } casos[] = {
        {"<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe>", false},  // cut reply
        {"<retConsSitNFe><cStat>217</cStat></retConsSitNFe>", false},                            // another document
        {"<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe/></nfeProc>", true},
    };
    for (const auto& c : casos) {
        TRetornoManager r;
        r.id_documento = 102;
        r.chaveAcesso = nota("CHAVE_ACESSO", 102).toString();
        r.xmlDestinatario = QString::fromUtf8(c.xml);
        form->gravarXMLNFe(r);
        EXPECT_EQ(nota("ARQUIVO_NFE", 102).toString() != "<nfeProc>guardado</nfeProc>", c.substitui) << c.xml;
    }
    // A failed fetch (the service does not know the note) keeps it too.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = '<nfeProc>guardado</nfeProc>' WHERE ID_NOTA_FISCAL = 102");
    // xmlDestinatario is left empty, so there is no XML to take from the reply. The note was not
    // sent in this test and the service does not hold its key, so the fetch brings nothing and the
    // stored text must remain.
    TRetornoManager r;
    r.id_documento = 102;
    r.chaveAcesso = nota("CHAVE_ACESSO", 102).toString();
    form->gravarXMLNFe(r);
    EXPECT_EQ(nota("ARQUIVO_NFE", 102).toString(), "<nfeProc>guardado</nfeProc>");
}

// The CT-e's stored XML is replaced only by a whole authorised CT-e: a cut reply, another
// document or a failed fetch (a CT-e the service does not hold) keeps it.
TEST_F(ManagerNotasConhecimentos, OnlyAWholeAuthorisedCteXmlReplacesTheStoredOne) {
    // Called twice: before the cases, and again after them because the last case replaces the
    // stored XML and the failed fetch needs it back.
    const auto guardar = [this] {
        db.exec("UPDATE KEVRA_FIS.CTE SET ARQUIVO_CTE = '<cteProc>guardado</cteProc>' WHERE ID_CTE = 91");
    };
    guardar();
    paginaViagem();
    const struct {
        const char* xml;
        bool substitui;
    } casos[] = {
        {"<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe>", false},
        {"<retConsSitCTe><cStat>217</cStat></retConsSitCTe>", false},
        {"<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe/></cteProc>", true},
    };
    for (const auto& c : casos) {
        TRetornoManager r;
        r.id_documento = 91;
        r.chaveAcesso = cte("CHAVE_ACESSO", 91).toString();
        r.xmlDestinatario = QString::fromUtf8(c.xml);
        // The CT-e is written through its own page, whereas the NF-e above goes through the form.
        // The rule is the same: the root element must be the authorised document's and must be
        // closed.
        form->paginaCTe->gravarXMLRetornoCTe(r);
        EXPECT_EQ(cte("ARQUIVO_CTE", 91).toString() != "<cteProc>guardado</cteProc>", c.substitui) << c.xml;
    }
    guardar();
    TRetornoManager r;
    r.id_documento = 91;
    r.chaveAcesso = cte("CHAVE_ACESSO", 91).toString();
    form->paginaCTe->gravarXMLRetornoCTe(r);
    EXPECT_EQ(cte("ARQUIVO_CTE", 91).toString(), "<cteProc>guardado</cteProc>");
}

// A CT-e the service reports cancelled whose cancellation XML cannot be fetched keeps the event
// XML it has stored: a failed fetch or a cut event does not wipe it.
TEST_F(ManagerNotasConhecimentos, ACancellationXmlThatCannotBeFetchedKeepsTheStoredOne) {
    db.exec(
        "UPDATE KEVRA_FIS.CTE SET SITUACAO = 'A', XML_CANCELAMENTO = '<procEventoCTe>guardado</procEventoCTe>' "
        "WHERE ID_CTE = 91");
    paginaViagem();
    TRetornoManager r;
    r.id_documento = 91;
    r.situacao = QStringLiteral("C");
    r.chaveAcesso = cte("CHAVE_ACESSO", 91).toString();
    // At this point the service has no document under this key. The reported situation is still
    // applied and the row turns to 'C'; just the event XML is left as it was.
    form->paginaCTe->aplicarSituacaoCTe(r, false);
    EXPECT_EQ(cte("SITUACAO", 91).toString(), "C");
    EXPECT_EQ(cte("XML_CANCELAMENTO", 91).toString(), "<procEventoCTe>guardado</procEventoCTe>");

    // An event the service cuts short is no XML to store either; a whole one replaces it.
    hostsim::DocumentManagerSimulator::Documento doc;
    doc.tipo = QStringLiteral("cte");
    doc.cnpj = QStringLiteral("11222333000181");
    doc.chave = r.chaveAcesso;
    doc.numero = cte("NUMERO_DOCUMENTO", 91).toString();
    doc.serie = QStringLiteral("1");
    doc.situacao = QStringLiteral("CANCELADA");
    doc.cstat = QStringLiteral("101");
    // Both elements are opened and neither is closed, as in a reply that was cut on its way.
    doc.xmlCancelamento = QStringLiteral("<procEventoCTe versao=\"4.00\"><eventoCTe versao=\"4.00\">");
    servico->registrarDocumento(doc);
    form->paginaCTe->aplicarSituacaoCTe(r, false);
    EXPECT_EQ(cte("XML_CANCELAMENTO", 91).toString(), "<procEventoCTe>guardado</procEventoCTe>");
    doc.xmlCancelamento = QStringLiteral("<procEventoCTe versao=\"4.00\"><eventoCTe/></procEventoCTe>");
    // The document is registered again under the same key, so the next fetch gets the whole event.
    // The same call that twice kept the stored XML now replaces it.
    servico->registrarDocumento(doc);
    form->paginaCTe->aplicarSituacaoCTe(r, false);
    EXPECT_EQ(cte("XML_CANCELAMENTO", 91).toString(), doc.xmlCancelamento);
}

// One request per CT-e in the grid's order; the refused 3002 still makes its request, with no
// CT-e in it, and the service's refusal of that request ends the send before 3001.
TEST_F(ManagerNotasConhecimentos, TripCteGoOneByOneInTheGridsOrderAndARefusedOneEndsTheSend) {
    paginaViagem();
    // Descending by number puts CT-e 93 first, then 92 and then 91. The expected states follow
    // from that order: 93 is authorised, 92 is refused by the check, and 91 is not reached and
    // stays in typing.
    form->paginaCTe->cxGridDBTViagem->ColumnByFieldName("NUMERO_DOCUMENTO")->setSortOrder(soDescending);
    EXPECT_FALSE(form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe()));

    EXPECT_EQ(cte("SITUACAO", 93).toString(), "A") << log().toStdString();
    EXPECT_EQ(cte("SITUACAO", 92).toString(), "D");
    EXPECT_EQ(cte("SITUACAO", 91).toString(), "D");
    const auto envios = pedidos("/ManagerAPIWeb/cte/envia");
    ASSERT_EQ(envios.size(), 2) << log().toStdString();
    // The first 8 characters are the field name "arquivo="; what follows is decoded to the text
    // that was sent.
    const QString primeiro = DecodificarURLManager(envios.at(0).corpo.mid(8));
    const QString segundo = DecodificarURLManager(envios.at(1).corpo.mid(8));
    EXPECT_TRUE(primeiro.startsWith("Formato=tx2"));
    EXPECT_TRUE(primeiro.contains(cte("CHAVE_ACESSO", 93).toString())) << primeiro.left(400).toStdString();
    // The second request carries the format line and nothing more. The service's complaint about
    // it, found in the log below, is what ends the send.
    EXPECT_EQ(segundo.trimmed(), "Formato=tx2");
    EXPECT_TRUE(log().contains("Nenhum CT-e encontrado no arquivo.")) << log().toStdString();

    QString saida;
    const QString xml = cte("ARQUIVO_CTE", 93).toString();
    EXPECT_TRUE(
        validoNoEsquema(xml, QStringLiteral(KEVRA_SCHEMAS_DIR "/cte-4.00/procCTe_v4.00.xsd"), pasta->path(), saida))
        << saida.toStdString() << xml.left(300).toStdString();
}

TEST_F(ManagerNotasConhecimentos, AnotherModalVersionSendsTheTripAsOneLot) {
    // The modal version decides between one request per CT-e and one lot for the trip, so it is
    // set before the page is opened.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 1");
    paginaViagem();
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    EXPECT_EQ(cte("SITUACAO", 91).toString(), "A") << log().toStdString();
    EXPECT_EQ(cte("SITUACAO", 93).toString(), "A");
    const auto envios = pedidos("/ManagerAPIWeb/cte/envia");
    ASSERT_EQ(envios.size(), 1);
    const QString lote = DecodificarURLManager(envios.first().corpo.mid(8));
    EXPECT_TRUE(lote.startsWith("incluirenviCTe\r\nidLote=")) << lote.left(100).toStdString();
    // The lot's header is closed by salvarenviCTe before the format line that opens the text of
    // the CT-e.
    EXPECT_TRUE(lote.contains("versao=3.00\r\nsalvarenviCTe\r\nFormato=tx2"));
    EXPECT_FALSE(cte("ARQUIVO_CTE", 93).toString().isEmpty());
}

// The service answering the lot's consult with its exception: the send fails in red and the
// CT-e stay in processing for a resolve.
TEST_F(ManagerNotasConhecimentos, ALotConsultTheServiceRefusesFailsTheSend) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 1");
    paginaViagem();
    // The lot's post is accepted and just its consult fails. The CT-e therefore cannot go back to
    // typing, since the service may already have them: they stay 'P' and the outcome is left to a
    // later resolve.
    servico->falharConsultasLote(QStringLiteral("EspdManException"), QStringLiteral("Lote em processamento."));
    EXPECT_FALSE(form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe()));
    EXPECT_EQ(cte("SITUACAO", 91).toString(), "P") << log().toStdString();
    EXPECT_EQ(cte("SITUACAO", 93).toString(), "P");
    // Looks for the message's line and keeps its index, because LineColor takes the same index as
    // Lines(). The -1 remains if the message was not written, and the assertion stops the test
    // before the colour is asked for.
    int linha = -1;
    const QStringList linhas = form->RichProgresso->Lines();
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas.at(i).contains(QStringLiteral("Lote em processamento.")))
            linha = i;
    ASSERT_GE(linha, 0) << log().toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(linha), clRed);
}

// A lot whose every CT-e the check refuses still goes to the service with its header; the
// service's answer to it is the send's.
TEST_F(ManagerNotasConhecimentos, ALotWhoseEveryCteIsRefusedStillPostsItsHeader) {
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 1");
    paginaViagem();
    // 92 is the CT-e that the check refuses. With it alone ticked, the lot has a header and no
    // CT-e inside.
    marcar(form->paginaCTe->Q_Viagem, "ID_CTE", {92});
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    const auto envios = pedidos("/ManagerAPIWeb/cte/envia");
    ASSERT_EQ(envios.size(), 1) << log().toStdString();
    const QString lote = DecodificarURLManager(envios.first().corpo.mid(8));
    EXPECT_TRUE(lote.startsWith("incluirenviCTe\r\nidLote=")) << lote.toStdString();
    EXPECT_TRUE(lote.contains("versao=3.00\r\nsalvarenviCTe\r\nFormato=tx2")) << lote.toStdString();
    EXPECT_FALSE(lote.contains("incluirCTe")) << lote.toStdString();
    // The progress line about sending the lot is absent, although the request itself was posted.
    EXPECT_FALSE(log().contains("Enviando Lote"));
    EXPECT_EQ(cte("SITUACAO", 92).toString(), "D");
}

TEST_F(ManagerNotasConhecimentos, AnAuthorisedCteIsCancelledAndARefusalRollsBack) {
    paginaViagem();
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    ASSERT_EQ(cte("SITUACAO", 91).toString(), "A") << log().toStdString();
    form->respostasCancelamento().informar(QStringLiteral("Frete cancelado & refeito pelo tomador"), "D", 0, 0, 0,
                                           true);

    servico->rejeitarCancelamentos("217", "Rejeição: CT-e não consta na base de dados");
    form->paginaCTe->cancelarCTe(91);
    EXPECT_NE(cte("SITUACAO", 91).toString(), "C") << log().toStdString();
    // A refusal must leave no trace of the attempt: no cancellation protocol may stay on the row.
    EXPECT_TRUE(cte("NUMERO_PROTOCOLO_CANCELAMENTO", 91).isNull());

    servico->rejeitarCancelamentos(QString(), QString());
    // As with the note, the first part promises no more than "not cancelled", so the state is put
    // back to 'A' before the accepted attempt.
    db.exec("UPDATE KEVRA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 91");
    form->paginaCTe->cancelarCTe(91);
    EXPECT_EQ(cte("SITUACAO", 91).toString(), "C") << log().toStdString();
    EXPECT_EQ(cte("NUMERO_PROTOCOLO_CANCELAMENTO", 91).toString().size(), 15);
    EXPECT_TRUE(cte("XML_CANCELAMENTO", 91).toString().contains("procEventoCTe"));
    EXPECT_EQ(servico->documento(cte("CHAVE_ACESSO", 91).toString())->justificativa,
              "Frete cancelado & refeito pelo tomador");
}

TEST_F(ManagerNotasConhecimentos, ACteIssuedOutsideTheSystemCommitsItsBooksWithoutARequest) {
    paginaViagem();
    form->respostasCancelamento().informar(QStringLiteral("Documento emitido em outro sistema"), "D", 0, 0, 0, true);
    // CT-e 95 was not issued through this service, so there is nothing to cancel there. The
    // cancellation is complete when the books have their one row and the CT-e reads 'C', with no
    // request posted.
    form->paginaCTe->cancelarCTe(95);
    EXPECT_EQ(cte("SITUACAO", 95).toString(), "C") << log().toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.CTE_CANCELAMENTO_LIVROS WHERE ID_CTE = 95").toInt(), 1);
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/cte/cancela").isEmpty());
    // No transaction stays open behind the cancellation.
    EXPECT_FALSE(form->Q_Parametros->Database()->InTransaction());
}

TEST_F(ManagerNotasConhecimentos, TheClientFetchesOnlyPdfsFromTheServicesOwnAddress) {
    paginaNFe({101});
    TClienteManager* cliente = form->clienteManager;
    const QString destino = QDir(pasta->path()).filePath("baixado.pdf");
    // Another host, and an address of the service that answers no PDF: refused, no file.
    for (const QString& endereco :
         {QStringLiteral("http://198.51.100.7:%1/ManagerAPIWeb/cte/pdf/x.pdf").arg(servico->port()),
          servico->baseUrl() + QStringLiteral("/ManagerAPIWeb/nfe/status")}) {
        EXPECT_THROW(cliente->baixarPdf(endereco, destino), Exception) << endereco.toStdString();
        EXPECT_FALSE(QFile::exists(destino));
        // The refusal must leave neither the target file nor a partly written ".parcial" beside
        // it, which could be taken for a finished download.
        EXPECT_FALSE(QFile::exists(destino + ".parcial"));
    }
    // The login went with its values encoded, and no "UFT-8" content coding.
    const QString cookie = cliente->http()->Request.CustomHeaders.value(0);
    EXPECT_TRUE(cookie.contains("&senha=Mgr%26%2326;")) << cookie.toStdString();
    EXPECT_TRUE(cliente->http()->Request.ContentEncoding.isEmpty());
}

TEST_F(ManagerNotasConhecimentos, TheCentreTakesTheIntegrationsProgressWhileItExists) {
    // The cast gives the address of the form's interface part. With several base classes it may
    // differ from the form's own address, so the pointers are compared as the same type.
    EXPECT_EQ(integracoes::CentroGerenciador(), static_cast<IProgressoCentroGerenciador*>(form));
    EXPECT_FALSE(form->ProgressoVisivel());
    integracoes::CentroGerenciador()->exibirLog("Viagem integrada", clGreen);
    EXPECT_TRUE(form->RichProgresso->Lines().contains("Viagem integrada"));
    // Destroys the centre while the test is still running. The accessor must then return null, so
    // that an integration finds no centre to write to instead of a dangling pointer; form must not
    // be used after this line.
    guarda->Free();
    EXPECT_EQ(integracoes::CentroGerenciador(), nullptr);
}

TEST_F(ManagerNotasConhecimentos, AnFsdaReceiptIsToldByItsStatusFieldNotByDigitsElsewhere) {
    paginaNFe({101});
    const QString chave = nota("CHAVE_ACESSO", 101).toString();
    const struct {
        const char* linha;  // after the key: status, motive, situation
        const char* situacao;
    } casos[] = {
        {"|999|NF-e REGISTRADA em contingência FS-DA|REGISTRADA", "P"},
        {"|539|Rejeição: nota REGISTRADA com o protocolo 9990123|REJEITADA", "D"},
    };
    for (const auto& c : casos) {
        // The leading bar leaves the protocol field empty, which puts the key in second place and
        // the status in third.
        const QString linha = QStringLiteral("|") + chave + QString::fromUtf8(c.linha);
        const TRetornoManager r =
            form->aplicarRetornoDocumento(TPaginaManager::NFe, 101, chave, linha, false, QStringLiteral("FS-DA"));
        EXPECT_EQ(r.situacao, QString::fromUtf8(c.situacao)) << c.linha;
    }
}

// A reply line is read as the kind of the step that reads it, whatever page the centre shows: a
// manifest's line keeps its closing date and protocol, a CT-e lot's line its cteProc (after its
// field's handle).
TEST_F(ManagerNotasConhecimentos, AReplyIsReadAsTheKindOfItsStepWhateverPageIsShown) {
    paginaNFe({101});
    const QString chave = QStringLiteral("41261211222333000181580010000001071000001070");
    TRespostaEnvioMDFe manifesto;
    manifesto.id_mdfe = 107;
    manifesto.chave_acesso = chave;
    // An MDF-e line carries the closing date and the closing protocol in its last two fields. Read
    // as another kind of document, the line would lose them.
    manifesto.resposta =
        QStringLiteral("941260000000001|") + chave +
        QStringLiteral("|132|Encerramento homologado|ENCERRADA|0||||107|1||2026-12-10|941260000000099");
    const TRespostaLoteCTe conhecimento{chave,
                                        QStringLiteral("941260000000002|") + chave +
                                            QStringLiteral("|539|Rejeição|REJEITADA|0||||91|1||123456789<cteProc><CTe/>"
                                                           "</cteProc>")};
    // The same two lines are read with four different pages in front and must give the same result
    // each time. SCOPED_TRACE adds the page's name to a failure.
    for (TTabSheet* aba : {form->paginaNFe->TabSheetNFe, form->paginaNFe->TabSheetRomaneio,
                           form->paginaCTe->TabSheetViagem, form->paginaMDFe->TabSheetMDFe}) {
        form->PageControl1->setActivePage(aba);
        SCOPED_TRACE(aba->Name.toStdString());
        const TRetornoManager m = form->lerRespostaEnvioMDFe(manifesto, QStringLiteral("Normal"));
        EXPECT_EQ(m.situacao, "E");
        EXPECT_EQ(m.dataEncerramento, "2026-12-10");
        EXPECT_EQ(m.protocoloEncerramento, "941260000000099");
        const TRetornoManager c = form->lerRespostaLoteCTe(conhecimento, 91, QStringLiteral("Normal"));
        EXPECT_EQ(c.situacao, "D");
        EXPECT_EQ(c.xmlDestinatario, "<cteProc><CTe/></cteProc>");
    }
}

// The CT-e text names its taker's billing addresses for the service to mail; a taker without one
// is named in red. "Reenvia Email" mails the taker of each ticked CT-e through the service.
TEST_F(ManagerNotasConhecimentos, TheCteTextNamesItsTakersAddressesAndTheResendMailsThem) {
    // Gives CT-e 93 a taker with a billing address, while 91 keeps one without. A single send then
    // covers both cases.
    db.exec("UPDATE KEVRA_FIS.CTE SET TOMADOR_PAPEL = 3 WHERE ID_CTE = 93");
    paginaViagem();
    marcar(form->paginaCTe->Q_Viagem, "ID_CTE", {91, 93});
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    ASSERT_EQ(cte("SITUACAO", 93).toString(), "A") << log().toStdString();
    EXPECT_TRUE(cte("ARQUIVO_TX2", 93).toString().contains("\r\nemaildestinatario=notas@cliente-demo.com.br"));
    // Without an address the line is still written, with an empty value, and it closes the text;
    // the trim removes the line end after it.
    EXPECT_TRUE(cte("ARQUIVO_TX2", 91).toString().trimmed().endsWith("\r\nemaildestinatario="))
        << cte("ARQUIVO_TX2", 91).toString().right(80).toStdString();
    const QString texto = log();
    EXPECT_TRUE(
        texto.contains("Email não enviado ao Remetente\nInforme o email do tipo Faturamento no cadastro de "
                       "Entidade - Aba \"Email\"\nRemetente: 20 - "))
        << texto.toStdString();
    // The service mails the authorised CT-e itself: the send posts no e-mail.
    EXPECT_TRUE(servico->emailsEnviados().isEmpty());

    TQuery* lista = form->paginaCTe->Q_Viagem;
    // Moves the tick to 93 alone, in the list that is already open. Without this 91 would remain
    // ticked from the send, and the list of mails below would not be about one CT-e.
    for (lista->First(); !lista->Eof(); lista->Next()) {
        lista->Edit();
        lista->FieldByName("SEL")->SetAsInteger(lista->FieldByName("ID_CTE")->AsInteger() == 93 ? 1 : 0);
        lista->Post();
    }
    screen::ScreenScript script;
    script.expectConfirmation("Deseja reenviar o email da CTe?", mrYes);
    form->reenviarEmailFacade();
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(servico->emailsEnviados(),
              QStringList{QStringLiteral("notas@cliente-demo.com.br;") + cte("CHAVE_ACESSO", 93).toString()})
        << log().toStdString();
}

// "Averbar Seguro" registers the trip's insured CT-e with its insurer, as in the native centre.
TEST_F(ManagerNotasConhecimentos, AverbarSeguroRegistersTheCteWithTheInsurer) {
    // Declared first, so that the simulated insurer is there before the button is pressed and
    // remains for the whole test.
    SeguradoraDeTeste seguro(db);
    // The CT-e is not sent in this test, so its authorised XML is written straight to the row. Its
    // nCT is 9701, the number the success line names.
    db.exec(
        "UPDATE KEVRA_FIS.CTE SET ARQUIVO_CTE = '<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe>"
        "<infCte><ide><nCT>9701</nCT></ide></infCte></CTe></cteProc>' WHERE ID_CTE = 97");
    // Opens trip 9701 in place of the default one that the other tests use; then 97 is left as the
    // one ticked CT-e.
    paginaViagem(9701);
    TQuery* lista = form->paginaCTe->Q_Viagem;
    for (lista->First(); !lista->Eof(); lista->Next()) {
        lista->Edit();
        lista->FieldByName("SEL")->SetAsInteger(lista->FieldByName("ID_CTE")->AsInteger() == 97 ? 1 : 0);
        lista->Post();
    }
    form->btnAverbarSeguroClick(nullptr);
    EXPECT_EQ(db.scalar("SELECT SITUACAO_AVERBACAO FROM KEVRA_FIS.CTE_SEGURO WHERE ID_CTE = 97").toString(), "A")
        << log().toStdString();
    EXPECT_TRUE(log().contains("CTe 9701 Averbado com Sucesso!")) << log().toStdString();
}

// A company without its own days of warning is warned from 50 days before the expiry on.
TEST_F(ManagerNotasConhecimentos, ACompanyWithoutItsOwnWarningDaysIsWarnedFromFiftyDaysOn) {
    paginaViagem();
    // A null means the company has set no number of days of its own. The parameters are opened
    // again because the form would otherwise go on with the values it has already read.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET QTD_DIAS_NOTIFICACAO = NULL");
    form->Q_Parametros->Close();
    form->Q_Parametros->Open();
    const struct {
        int dias;
        const char* aviso;
    } casos[] = {{49, "Faltam 49 Dia(s) para vencer o Certificado Digital!"}, {50, ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dias);
        servico->definirVencimentoCertificado(
            QStringLiteral("11222333000181"),
            QDate::currentDate().addDays(c.dias).toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 23:59:59"));
        form->VerificaVencimentoCertificado(QStringLiteral("cte"));
        EXPECT_EQ(form->avisosServico->lblInfoCertificado->Caption(), QString::fromUtf8(c.aviso));
    }
}
