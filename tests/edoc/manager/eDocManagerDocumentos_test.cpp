/*
 * Exercises the document-manager centre through its own form: emission modes, e-mail, XML export,
 * bank slips, page changes, undoing a load, fuelling reports, CT-e cancellation and number
 * invalidation. Database rows and numbered clause lists are the input; requests received by the
 * simulated service, log lines, files and changed rows are the evidence. Tests that load a page
 * fill its list first, then reopen the query and tick rows, since an open query would still hold
 * the earlier rows. Bank slips are recorded by a derived centre and the fuelling report's print is
 * diverted to a PDF, so both can be inspected.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "billing/forms/GeracaoBoleto.h"
#include "edoc/common/U_eDocAbastecimento.h"
#include "edoc/common/U_eDocPaginaMDFe.h"
#include "edoc/dialogs/U_Inutilizacao_CTe.h"
#include "edoc/dialogs/U_eDocImpressaoDocumentos.h"
#include "framework/U_Preview.h"
#include "platform/report/ReportExport.h"
#include "platform/report/TppReport.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TSpeedButton.h"

using managertest::ManagerNotasConhecimentos;

namespace {

// A document-manager centre whose slip road only records what it was handed.
class ManagerBoletosGravados : public TF_eDoc {
public:
    using TF_eDoc::TF_eDoc;
    // Keeps the order and reports success, so the caller carries on as if the slips had been made
    // and the test can read the notes, the return flag and the operation it was given.
    bool gerarBoletos(const boletos::PedidoGeracaoBoleto& pedido) override {
        pedidos.push_back(pedido);
        return true;
    }
    // Orders in the sequence they arrived. A new centre starts with none, so a size of 1 means one
    // call since that centre was created.
    std::vector<boletos::PedidoGeracaoBoleto> pedidos;
};

// Adds to the shared fixture a replaceable centre that records slips, and a fuelling report whose
// pages can be read back as text and as a count of divider lines.
class ManagerDocumentos : public ManagerNotasConhecimentos {
protected:
    // Swaps the fixture's form for a recording one. The old form is freed and its pending events
    // are processed before the new one is created, and both form and guarda are pointed at the
    // replacement. Pages and queries have to be taken from the form after this call, because those
    // of the old form went with it.
    ManagerBoletosGravados* centroBoletos() {
        guarda->Free();
        QCoreApplication::processEvents();
        auto* c = TForm::Create<ManagerBoletosGravados>(Application);
        form = c;
        guarda = form;
        return c;
    }
    // The trip page for the trip (8250 by default) with only the given CT-e ticked.
    void viagemAbastecimento(const QList<int>& ticados, int viagem = 8250) {
        // List 14 holds the trip number and must be filled before Q_Viagem reopens. The ticking
        // comes last because it works on the rows just loaded.
        LimpaClausulaIn(14);
        InsereClausulaIn(14, viagem);
        form->PageControl1->setActivePage(form->paginaCTe->TabSheetViagem);
        form->paginaCTe->TabSheetViagem->setTabVisible(true);
        form->paginaCTe->Q_Viagem->Close();
        form->paginaCTe->Q_Viagem->Open();
        marcar(form->paginaCTe->Q_Viagem, "ID_CTE", ticados);
    }
    // The pages the fuelling report sends to the printer, written as a PDF of this test's own.
    QString pdfAbastecimento() { return QDir(pasta->path()).filePath("abastecimento.pdf"); }
    // Installs a replacement for the report's printer step and has to be called before
    // previewAbastecimentoViagem(true). The same path is used for each print, and the line counts
    // are cleared at the start of one, so both describe the latest print.
    void imprimirEmPdf() {
        form->paginaCTe->relatorioAbastecimento().enviarImpressora = [this](TppReport& r) {
            const report::PreparedReport& p = r.Prepare();
            linhasDivisorias.clear();
            for (const auto& pagina : p.pages) {
                int divisorias = 0;
                // A divider is a line operation wider than 500; narrower lines belong to the
                // layout and are not counted. A page with one such line adds 1 to the list and a
                // page without adds 0, so a page keeps its place even when it has none.
                for (const auto& op : pagina.ops)
                    if (op.kind == report::PageOp::Line && op.rect.width() > 500)
                        ++divisorias;
                linhasDivisorias << divisorias;
            }
            report::ReportExport::writePdf(p, pdfAbastecimento());
        };
    }
    // Reads the PDF back through the external pdftotext tool: "-" sends the text to standard
    // output and -layout keeps the page's columns. It waits at most 30 seconds. If the tool cannot
    // start the text is empty, and the tests' counts of the order heading then fail.
    QString textoPdf() {
        QProcess p;
        p.start("pdftotext", {"-layout", pdfAbastecimento(), "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Number of divider lines per page of the latest print, in page order.
    QList<int> linhasDivisorias;
};

}  // namespace

// Positions 0 to 3 give codes 1, 5, 7 and 4. FS-DA is marked as not permitted, yet position 1 must
// still give code 5 and the plain description "FS-DA", so neither may be taken from the text the
// combo displays.
TEST_F(ManagerDocumentos, TheNfeModeComesFromTheComboAndFsdaFromItsPlaceWhateverItsText) {
    form->caixaModo.vPermiteContigenciaFSDA = false;  // the FS-DA item is marked as not permitted
    paginaNFe({});
    const struct {
        int item;
        short codigo;
        const char* descricao;
    } casos[] = {{0, 1, "Normal"}, {1, 5, "FS-DA"}, {2, 7, "SVC-RS"}, {3, 4, "EPEC"}};  // the company's SVC
    for (const auto& c : casos) {
        form->caixaModo.comboModo->setItemIndex(c.item);
        const TFormaEmissao forma = form->paginaNFe->formaEmissaoNFe();
        EXPECT_EQ(forma.codigo, c.codigo) << form->caixaModo.comboModo->Text().toStdString();
        EXPECT_EQ(forma.descricao, c.descricao);
    }
}

// The CT-e list parts from the NF-e one at position 3, which is SVC-SP with code 8 instead of EPEC
// with code 4. With nothing selected, index -1, the mode read is Normal with code 1.
TEST_F(ManagerDocumentos, TheCteModeIsReadByItsPlaceInTheList) {
    form->caixaModo.vPermiteContigenciaFSDA = false;
    form->paginaCTe->carregarModosCTe();
    const struct {
        int item;
        short codigo;
        const char* descricao;
    } casos[] = {{0, 1, "Normal"}, {1, 5, "FS-DA"}, {2, 7, "SVC-RS"}, {3, 8, "SVC-SP"}, {-1, 1, "Normal"}};
    for (const auto& c : casos) {
        form->caixaModo.comboModo->setItemIndex(c.item);
        // A new structure for each case, so values left by the case before cannot pass for a
        // result: the -1 case comes right after one that yields code 8.
        TFormaEmissao forma;
        form->lerFormaEmissaoCTe(forma);
        EXPECT_EQ(forma.codigo, c.codigo) << c.item;
        EXPECT_EQ(forma.descricao, c.descricao) << c.item;
    }
}

// The check runs before the resend and on the same selection. With 101 authorised and 102
// cancelled both go out; once 102 is 'D', the check aborts the whole selection although 101 would
// still qualify, and its message names the number of 102 alone.
TEST_F(ManagerDocumentos, EmailResendGoesThroughTheServiceOnlyForAuthorisedOrCancelledNotes) {
    enviarNotas();
    db.exec(QStringLiteral("INSERT INTO KEVRA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE, TIPO, EMAIL) VALUES (%1, 'FA', "
                           "'fiscal@cooperativa.test')")
                .arg(nota("ID_ENTIDADE_DEST", 101).toInt()));
    // The situation is changed in the table after the sending and before the page is loaded, so
    // the selection handed to the check carries 'C' for note 102.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 102");
    TQuery* selecao = paginaNFe({101, 102});
    form->paginaNFe->verificaSelecaoReenviarEmail(selecao, false);
    form->paginaNFe->gerenciaReenvioemails(selecao, false);
    const QStringList emails = servico->emailsEnviados();
    for (int id : {101, 102})
        EXPECT_TRUE(emails.join('\n').contains(nota("CHAVE_ACESSO", id).toString())) << emails.join('\n').toStdString();
    EXPECT_FALSE(log().contains("não está disponível")) << log().toStdString();

    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 102");
    // The page is loaded again because the selection taken earlier was read while note 102 was
    // still 'C'.
    selecao = paginaNFe({101, 102});
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("Para a(s) nota(s) %1 selecionada(s) não é permitido envio de email! Somente é "
                                        "permitido enviar e-mail de notas fiscais Autorizadas ou Canceladas! ")
                             .arg(nota("NUMERO_DOCUMENTO", 102).toString()));
    EXPECT_THROW(form->paginaNFe->verificaSelecaoReenviarEmail(selecao, false), EAbort);
    EXPECT_TRUE(script.satisfied());
}

// The NF-e e-mail reads the recipient's billing addresses through the centre's Q_email: one
// post per address, other kinds of address left out; with none, the red line and no post.
TEST_F(ManagerDocumentos, TheNFeEmailGoesToEachBillingAddressOfTheRecipientThroughQEmail) {
    enviarNotas();
    const int entidade = nota("ID_ENTIDADE_DEST", 101).toInt();
    const QString chave = nota("CHAVE_ACESSO", 101).toString();
    // The addresses go in as b, a and c, the last of kind 'CO'. The posts are expected as a, then
    // b, so their order does not follow the insertion.
    db.exec(QStringLiteral("INSERT INTO KEVRA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE, TIPO, EMAIL) SELECT %1, 'FA', "
                           "'b@cooperativa.test' FROM DUAL UNION ALL SELECT %1, 'FA', 'a@cooperativa.test' FROM DUAL "
                           "UNION ALL SELECT %1, 'CO', 'c@cooperativa.test' FROM DUAL")
                .arg(entidade));
    const QStringList antes = servico->emailsEnviados();
    form->enviarEmailNFe(chave, QStringLiteral("Cooperativa"), QStringLiteral("501"), entidade);
    EXPECT_EQ(servico->emailsEnviados(), (QStringList{"a@cooperativa.test;" + chave, "b@cooperativa.test;" + chave}));
    ASSERT_TRUE(form->Q_email);
    // The query must be registered with the form under the name "Q_email" and be the same object
    // the pointer holds; a second query of that name would fail here.
    EXPECT_EQ(form->FindComponent(QStringLiteral("Q_email")), form->Q_email);

    // Snapshot taken just before the call for entity 987654, which has no address: the list must
    // come out identical, and the log line has to name the recipient and note 502.
    const QStringList depois = servico->emailsEnviados();
    form->enviarEmailNFe(chave, QStringLiteral("Sem Email"), QStringLiteral("502"), 987654);
    EXPECT_EQ(servico->emailsEnviados(), depois);
    EXPECT_TRUE(log().contains("Não  existe email cadastrado para destinatário: Sem Email, nota :502"))
        << log().toStdString();
}

// A short marker text replaces ARQUIVO_NFE after the sending. It does not contain the access key,
// so an exported file that does contain it cannot have come from the stored copy.
TEST_F(ManagerDocumentos, TheXmlExportWritesWhatTheServiceKeepsNotTheStoredCopy) {
    enviarNotas();
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET ARQUIVO_NFE = '<nfeProc>guardado</nfeProc>' WHERE ID_NOTA_FISCAL = 101");
    // QTemporaryDir replaces XXXXXX with a unique ending and removes the folder when the test
    // ends.
    QTemporaryDir saida(QDir(pasta->path()).filePath("exportacaoXXXXXX"));
    form->paginaNFe->gerenciaExportacao(paginaNFe({101}), saida.path());
    const QString chave = nota("CHAVE_ACESSO", 101).toString();
    QFile nfe(QDir(saida.path()).filePath(chave + ".xml"));
    ASSERT_TRUE(nfe.open(QIODevice::ReadOnly)) << log().toStdString();
    const QString xml = QString::fromUtf8(nfe.readAll());
    EXPECT_TRUE(xml.contains("<nfeProc")) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains(chave));
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/xml").size(), 1);

    // The trip's CT-e: one request naming the group and the issuer, one "Recuperando XML", and
    // the file in the UTF-8 its XML declares.
    db.exec("UPDATE KEVRA_FIS.CTE SET OBSERVACOES_GERAIS = 'Descarga no armazém' WHERE ID_CTE = 91");
    // The CT-e is sent after its remark gets the accented word, so that the XML kept by the
    // service includes it. The situation is then asserted to be 'A', since the export below relies
    // on the sending having worked.
    paginaViagem();
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    ASSERT_EQ(cte("SITUACAO", 91).toString(), "A") << log().toStdString();
    LimpaClausulaIn(1);
    InsereClausulaIn(1, 91);
    form->paginaCTe->Q_CTeSelecionado->Close();
    form->paginaCTe->Q_CTeSelecionado->Open();
    // Emptied so that the count of "Recuperando XML" covers this export and nothing logged by the
    // sending.
    form->RichProgresso->Clear();
    form->paginaCTe->gerenciaExportacao(form->paginaCTe->Q_CTeSelecionado, saida.path());
    EXPECT_EQ(form->RichProgresso->Lines().count("Recuperando XML"), 1) << log().toStdString();
    QFile ct(QDir(saida.path()).filePath(cte("CHAVE_ACESSO", 91).toString() + ".xml"));
    ASSERT_TRUE(ct.open(QIODevice::ReadOnly)) << log().toStdString();
    const QByteArray bytes = ct.readAll();
    EXPECT_TRUE(QString::fromUtf8(bytes).contains("<cteProc"));
    // Compares raw bytes: in UTF-8 the accented letter is the pair C3 A9, while a Latin-1 file
    // would hold the single byte E9 and fail.
    EXPECT_TRUE(bytes.contains("Descarga no armaz\xc3\xa9m")) << bytes.left(300).toStdString();
    // Requests to the same path whose query begins differently are set aside; exactly one
    // beginning with the group must remain, with the issuer's CNPJ second and the key third.
    QStringList exportacoes;
    for (const auto& r : pedidos("/ManagerAPIWeb/cte/xml"))
        if (r.consulta.startsWith("Grupo="))
            exportacoes << r.consulta;
    ASSERT_EQ(exportacoes.size(), 1);
    EXPECT_TRUE(exportacoes.first().startsWith("Grupo=KEVRA&CNPJ=11222333000181&chavenota="))
        << exportacoes.first().toStdString();
}

// One CT-e's export says "Recuperando XML" and reads the company's settings afresh before it asks
// the service: a request that fails has that line before its error, and its group is the one
// the company has now.
TEST_F(ManagerDocumentos, TheCteExportSaysItAndReadsTheCompanyBeforeItsRequest) {
    paginaNFe({});
    // The settings query must already be open with the old group when the table changes. A request
    // that carries the new group can then have come from nowhere but a fresh read.
    ASSERT_TRUE(form->Q_Parametros->Active());
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET EDOC_GRUPO = 'KEVRA SUL' WHERE CODIGO_EMPRESA = 1");
    QTemporaryDir saida(QDir(pasta->path()).filePath("exportacaoXXXXXX"));
    const QString chave = cte("CHAVE_ACESSO", 91).toString();
    form->RichProgresso->Clear();
    servico->limparRequisicoes();
    servico->falharRequisicoes(1, "/ManagerAPIWeb/cte/xml");
    screen::ScreenScript script;
    // The failure is shown in a message box and also leaves the export as an Exception, so the
    // test needs both the queued answer and the catch below. If nothing is thrown, erro stays
    // empty and the prefix check fails.
    script.expectChoice(vcl::DialogKind::Message, mrOk);
    QString erro;
    try {
        form->exportarXmlCTe(chave, saida.path());
    } catch (const Exception& e) {
        erro = e.Message;
    }
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(erro.startsWith("Problemas ao exportar XML!\r")) << erro.toStdString();
    // Equality, not containment: after the clearing, the log must hold this one line, so the error
    // text does not go there.
    EXPECT_EQ(log(), "Recuperando XML");
    const auto requisicoes = pedidos("/ManagerAPIWeb/cte/xml");
    ASSERT_EQ(requisicoes.size(), 1);
    // The space in "KEVRA SUL" travels as "+" in the query string.
    EXPECT_TRUE(requisicoes.first().consulta.startsWith("Grupo=KEVRA+SUL&CNPJ=11222333000181&chavenota=" + chave))
        << requisicoes.first().consulta.toStdString();
    EXPECT_TRUE(QDir(saida.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ManagerDocumentos, AStoredKeyThatIsNotOneNamesNoExportFile) {
    // The CT-e and NF-e exports name the file by the stored key: one that is not a key is said,
    // and nothing is written, neither in the chosen folder nor above it.
    QTemporaryDir saida(QDir(pasta->path()).filePath("exportacaoXXXXXX"));
    // An access key has 44 digits. The samples break that in three ways: a path that climbs out of
    // the folder, a string of 43 digits, and one of 44 characters with an "A" among them.
    for (const char* chave :
         {"../x", "4126121122233300018155001000000030100000030", "41261211222333000181550010000000301A00000300"}) {
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("Problemas ao exportar XML!\rValor inválido para nome de arquivo (Chave de acesso): \"%1\"")
                .arg(QLatin1String(chave)));
        EXPECT_THROW(form->gravarArquivoXMLExportacao(QLatin1String(chave), saida.path(), "<cteProc/>"), Exception)
            << chave;
        EXPECT_TRUE(script.satisfied()) << chave;
    }
    // The service's export is not asked for a key that is not one: nothing is fetched.
    form->RichProgresso->Clear();
    // Counts taken beforehand and compared afterwards, so the check holds whatever requests the
    // setup has already made.
    const auto nfeAntes = pedidos("/ManagerAPIWeb/nfe/xml").size(), cteAntes = pedidos("/ManagerAPIWeb/cte/xml").size();
    for (const char* chave : {"../x", "41261211222333000181550010000000301A00000300"}) {
        // Two keys by two document kinds make four refusals, each with its own message and
        // exception. Two of the four are CT-e exports, which is where the 2 in the log count below
        // comes from.
        for (const bool conhecimento : {false, true}) {
            screen::ScreenScript script;
            script.expectMessage(
                QStringLiteral(
                    "Problemas ao exportar XML!\rValor inválido para nome de arquivo (Chave de acesso): \"%1\"")
                    .arg(QLatin1String(chave)));
            EXPECT_THROW(conhecimento ? form->exportarXmlCTe(QLatin1String(chave), saida.path())
                                      : form->exportarXmlNFe(QLatin1String(chave), saida.path()),
                         Exception)
                << chave;
            EXPECT_TRUE(script.satisfied()) << chave;
        }
    }
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/xml").size(), nfeAntes);
    EXPECT_EQ(pedidos("/ManagerAPIWeb/cte/xml").size(), cteAntes);
    // Only the CT-e export says "Recuperando XML", and says it before it looks at the key.
    EXPECT_EQ(form->RichProgresso->Lines().count("Recuperando XML"), 2) << log().toStdString();
    EXPECT_TRUE(QDir(saida.path()).entryList(QDir::Files).isEmpty());
    // "../x" with ".xml" added, resolved from the chosen folder, would land in its parent, and
    // that parent is the fixture's own folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(pasta->path()).filePath("x.xml")));
}

TEST_F(ManagerDocumentos, AReturnNoteHasSlipsOnlyWhenItsCompanyMakesThemAndThenAsAReturn) {
    // Load 9001: notes 9101 (output note 95001) and 9102 (95002) with collection titles; one
    // of them is a return note. "Documentos" decides by its last financial row (the lowest
    // output note), the slips after a send by the selection's last note.
    const struct {
        // Route taken: "envio" calls gerarBoletosAutorizadas with the selection, while
        // "documentos" presses the documents button and lets the centre read the page shown.
        const char* caminho;
        int devolucao;
        int parametro;
        // Output notes expected in the slip order: 95001 stands for note 9101 and 95002 for note
        // 9102. With the setting at 0 the return note is left out, so {95001} remains when 9102 is
        // the return.
        QList<double> notas;
        // Return flag expected for the order as a whole. With both notes in it, marking 9102 gives
        // 1 after a send, because 9102 is the last of the selection, but 0 through "documentos",
        // where the deciding row is that of 95001, note 9101.
        int notaDevolucao;
        int operacao;
        // The return note's company, whose setting is 1 while company 1's is parametro.
        int empresaDevolucao = 1;
        // Note 9101, the selection's first row: its company (whose setting is 1 when not 1) and
        // its situation.
        int empresaPrimeira = 1;
        const char* situacaoPrimeira = "A";
    } casos[] = {
        {"envio", 9102, 0, {95001}, 0, opEnviar},
        {"envio", 9102, 1, {95002, 95001}, 1, opVisualizar},
        // After a send the first note's company decides for every note.
        {"envio", 9102, 0, {95001}, 0, opEnviar, 3},
        // The first row's company decides, also when that row itself is not authorised.
        {"envio", 9102, 0, {95002}, 1, opVisualizar, 1, 3, "P"},
        {"documentos", 9101, 0, {95002}, 0, opVisualizar},
        {"documentos", 9101, 1, {95002, 95001}, 1, opVisualizar},
        {"documentos", 9102, 1, {95002, 95001}, 0, opVisualizar},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.caminho) + " " + std::to_string(c.devolucao) + " " + std::to_string(c.parametro));
        // A new centre for each case, so the size check further down counts the orders of this
        // case alone.
        ManagerBoletosGravados* centro = centroBoletos();
        // The cases share the database, so both notes go back to no origin and company 1 before
        // one of them is marked as the return.
        db.exec(
            "UPDATE KEVRA_NFE.NOTA_FISCAL SET ORIGEM = NULL, CODIGO_EMPRESA = 1 WHERE ID_NOTA_FISCAL IN (9101, 9102)");
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET ORIGEM = 'DE', CODIGO_EMPRESA = %2 "
                               "WHERE ID_NOTA_FISCAL = %1")
                    .arg(c.devolucao)
                    .arg(c.empresaDevolucao));
        db.exec("DELETE FROM KEVRA_MAT.PARAMETRO_MATERIAIS");
        db.exec(QStringLiteral("INSERT INTO KEVRA_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, DEVOLUCAO_ENTRADA_BOLETO) "
                               "VALUES (1, %1)")
                    .arg(c.parametro));
        // Company 1 has its row from the insert above; another company gets one of its own with
        // the setting at 1. In the third case the return note belongs to company 3, yet the 0 of
        // the first note's company still keeps it out.
        if (c.empresaDevolucao != 1)
            db.exec(
                QStringLiteral("INSERT INTO KEVRA_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, DEVOLUCAO_ENTRADA_BOLETO) "
                               "VALUES (%1, 1)")
                    .arg(c.empresaDevolucao));
        db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (9101, 9102)");
        // Runs last because it overrides the general reset for note 9101. In the fourth case this
        // gives 9101 company 3, whose setting is 1, and situation 'P': the note drops out of the
        // slips, but its company still lets the return note 9102 in.
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.NOTA_FISCAL SET CODIGO_EMPRESA = %1, SITUACAO = '%2' "
                               "WHERE ID_NOTA_FISCAL = 9101")
                    .arg(c.empresaPrimeira)
                    .arg(QLatin1String(c.situacaoPrimeira)));
        if (c.empresaPrimeira != 1)
            db.exec(
                QStringLiteral("INSERT INTO KEVRA_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, DEVOLUCAO_ENTRADA_BOLETO) "
                               "VALUES (%1, 1)")
                    .arg(c.empresaPrimeira));
        TQuery* selecao = paginaNFe({9101, 9102});
        // The notes page has supplied the selection for "envio"; load 9001 is now brought up and
        // ticked as well, because "documentos" works from the active page.
        LimpaClausulaIn(14);
        InsereClausulaIn(14, 9001);
        form->PageControl1->setActivePage(form->paginaNFe->TabSheetRomaneio);
        form->paginaNFe->Q_Romaneio->Close();
        form->paginaNFe->Q_Romaneio->Open();
        marcar(form->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", {9101, 9102});
        if (QLatin1String(c.caminho) == QLatin1String("envio")) {
            centro->paginaNFe->gerarBoletosAutorizadas(selecao, opEnviar);
        } else {
            centro->btnDocumentosNFeClick();
        }
        ASSERT_EQ(centro->pedidos.size(), 1u) << log().toStdString();
        const auto& p = centro->pedidos.front();
        QList<double> notas = p.notas;
        // Both lists are sorted before comparing, so the order of the notes inside the slip order
        // is left free.
        std::sort(notas.begin(), notas.end());
        QList<double> esperadas = c.notas;
        std::sort(esperadas.begin(), esperadas.end());
        EXPECT_EQ(notas, esperadas);
        EXPECT_EQ(p.notaDevolucao, c.notaDevolucao);
        EXPECT_EQ(p.operacao, c.operacao);
    }
}

// With the status button enabled, the page change makes one status request to the service path of
// the page shown; with it disabled, none. The print button's left position, 274 for the trip and
// 351 for the manifest, shows that the layout follows the page in either case.
TEST_F(ManagerDocumentos, ShowingAPageBindsItsIssuerAndAsksTheStatusOnlyWhileTheButtonAllows) {
    const struct {
        bool viagem;
        bool statusLiberado;
        int pedidosStatus;
        int esquerdaImprime;
    } casos[] = {{true, true, 1, 274}, {true, false, 0, 274}, {false, true, 1, 351}, {false, false, 0, 351}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.viagem) + " " + std::to_string(c.statusLiberado));
        // Cleared before the page is prepared, not after, so a status request made by the
        // preparation would also count against the expected number.
        servico->limparRequisicoes();
        if (c.viagem) {
            paginaViagem();
            // Position 2 is chosen because it differs from the first item, so a page change that
            // reset the combo to the top would be noticed.
            form->caixaModo.comboModo->setItemIndex(2);
        } else {
            form->paginaMDFe->TabSheetMDFe->setTabVisible(true);
            form->PageControl1->setActivePage(form->paginaMDFe->TabSheetMDFe);
        }
        const int modo = form->caixaModo.comboModo->ItemIndex();
        // Set immediately before the page change is run by hand, because this state decides
        // whether the status is asked.
        form->btnAtualizaStatus->setEnabled(c.statusLiberado);
        form->PageControl1Change(nullptr);
        EXPECT_EQ(pedidos(c.viagem ? "/ManagerAPIWeb/cte/status" : "/ManagerAPIWeb/mdfe/status").size(),
                  c.pedidosStatus);
        EXPECT_EQ(form->btnImprime->Left(), c.esquerdaImprime);
        // Without a status refresh (which shows the service's own mode) the mode stays as it was.
        if (!c.statusLiberado) {
            EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), modo);
        }
        if (!c.viagem) {
            EXPECT_TRUE(form->btnPreview->isHidden());
        }
    }
}

// Showing the load or the manifest page keeps the mode chosen and the contingency box as they
// were: the document-manager centre takes neither from a page's own mode.
TEST_F(ManagerDocumentos, ShowingTheLoadOrManifestPageKeepsTheModeAndTheContingencyBox) {
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 9001);
    form->paginaNFe->Q_Romaneio->Close();
    form->paginaNFe->Q_Romaneio->Open();
    // Manifest 1, closed for typing.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'F' WHERE ID_MDFE = 1");
    LimpaClausulaIn(16);
    InsereClausulaIn(16, 1);
    form->paginaMDFe->Q_MDFe->Close();
    form->paginaMDFe->Q_MDFe->Open();
    ASSERT_FALSE(form->paginaMDFe->Q_MDFe->IsEmpty());
    for (TTabSheet* pagina : {form->paginaNFe->TabSheetRomaneio, form->paginaMDFe->TabSheetMDFe}) {
        SCOPED_TRACE(pagina->Name.toStdString());
        pagina->setTabVisible(true);
        form->PageControl1->setActivePage(pagina);
        // A status refresh would bring in the service's own mode, so it is switched off to leave
        // the page change as the one thing that could alter the combo or the box.
        form->btnAtualizaStatus->setEnabled(false);
        form->carregarModosNFe();
        form->caixaModo.comboModo->setItemIndex(2);
        form->caixaModo.GroupBoxMotivoContingencia->setVisible(true);
        form->PageControl1Change(nullptr);
        // The manifest page lists its own modes, as the service's state gives them.
        if (pagina == form->paginaNFe->TabSheetRomaneio) {
            EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), 2);
        }
        // isHidden() reports whether the box itself was hidden. isVisible() would also be false
        // whenever a parent window is not shown, and so could not tell the two apart.
        EXPECT_FALSE(form->caixaModo.GroupBoxMotivoContingencia->isHidden());
    }
}

// The document-manager centre undoes the invoicing of a load whose consignment shipment is
// closed (load 9480: remittance closed, the acquirer's key given).
TEST_F(ManagerDocumentos, TheUndoOfALoadWithAClosedRemittanceGoesOn) {
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 9480);
    form->PageControl1->setActivePage(form->paginaNFe->TabSheetRomaneio);
    form->paginaNFe->Q_Romaneio->Close();
    form->paginaNFe->Q_Romaneio->Open();
    marcar(form->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", {9481});
    // These three assertions hold the premise: the acquirer's key is demanded, the remittance has
    // a closing date and a remittance note is referenced. Without them the undo could succeed on a
    // load that does not raise the question at all.
    ASSERT_EQ(form->paginaNFe->Q_Romaneio->FieldByName("EXIGIR_CHAVE_ADIQUIRENTE_ROMAN")->AsInteger(), 1);
    ASSERT_FALSE(form->paginaNFe->Q_Romaneio->FieldByName("DATA_FECHAMENTO_REMESSA")->IsNull());
    ASSERT_GT(form->paginaNFe->Q_Romaneio->FieldByName("NOTA_REMESSA_REFERENCIADA")->AsInteger(), 0);
    screen::ScreenScript script;
    // The replies are queued in the order the dialogs appear: Yes to the question first, then the
    // closing message.
    script.expectConfirmation("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?", mrYes);
    script.expectMessage("Processamento Concluído!");
    form->btnDesfazerClick(nullptr);
    EXPECT_TRUE(script.satisfied()) << log().toStdString();
    // The undo must remove the output note's row; a row merely marked as undone would still be
    // counted.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 9481").toInt(), 0);
}

// Only a whole cancellation document is kept: the service's reply is cut after its closing tag,
// and a reply cut before it gives nothing rather than a piece of a document.
TEST_F(ManagerDocumentos, TheCancellationXmlIsTheWholeDocumentOrNothing) {
    paginaNFe({101});
    const QString chave = nota("CHAVE_ACESSO", 101).toString();
    const QString inteiro = QStringLiteral(
        "<procCancNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><retEnvEvento/></procCancNFe>");
    // The first case adds another element after the closing tag, and the result must end where the
    // document does. The second drops the last three characters, leaving "</procCancN", so no
    // closing tag can be found and the result is empty.
    const struct {
        const char* caso;
        QString xml;
        QString guardado;
    } casos[] = {
        {"whole, with more after it", inteiro + QStringLiteral("<outro/>"), inteiro},
        {"cut before its closing tag", inteiro.left(inteiro.size() - 3), QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        hostsim::DocumentManagerSimulator::Documento d;
        d.tipo = QStringLiteral("nfe");
        d.chave = chave;
        d.cnpj = QStringLiteral("11222333000181");
        d.numero = QStringLiteral("101");
        d.serie = QStringLiteral("1");
        d.situacao = QStringLiteral("CANCELADA");
        d.xmlCancelamento = c.xml;
        servico->registrarDocumento(d);
        EXPECT_EQ(form->obterXmlCancelamentoNFe(chave), c.guardado);
    }
}

// CT-e 88 of trip 8250 brings orders 501 to 505 into play: the heading must appear 3 times, for
// 501, 502 and 503, and the numbers of the other two must not appear anywhere in the text.
TEST_F(ManagerDocumentos, TheFuellingReportPrintsEachOpenOrderOfTheTripWithALineUnderOddOnes) {
    viagemAbastecimento({88});
    imprimirEmPdf();
    form->paginaCTe->previewAbastecimentoViagem(true);
    const QString texto = textoPdf();
    EXPECT_EQ(texto.count("ORDEM DE ABASTECIMENTO"), 3) << texto.toStdString();
    for (const char* esperado :
         {"501", "502", "503", "COMPLETAR O TANQUE", "300 LITROS", "150 LITROS", "Posto Rota do Sul Ltda",
          "Ponta Grossa - PR", "ABC1D23", "OLEO DIESEL S10", "Valdir Antunes Rocha", "529.982.247-25",
          "Marta Gerente de Frota", "Transportes Serra Azul Ltda", "Insc. Estadual:", "Fone:"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // The cancelled order and the one already in an entry note are not printed; the second
    // driver is not named.
    for (const char* ausente : {"504", "505", "Segundo Motorista"})
        EXPECT_FALSE(texto.contains(QString::fromUtf8(ausente))) << ausente;
    // Three pages, one per printed order: the first and third end with a divider and the second
    // has none.
    EXPECT_EQ(linhasDivisorias, (QList<int>{1, 0, 1}));

    // A trip without a driver still lists its orders, with the driver's lines empty.
    db.exec("DELETE FROM KEVRA_FIS.CTE_VIAGEM_MOTORISTA WHERE ID_CTE_VIAGEM = 8250");
    // Printed again without reloading the trip page. The driver's name has to be gone all the
    // same, so the report must read the driver when it prints and must not drop orders that lack
    // one.
    form->paginaCTe->previewAbastecimentoViagem(true);
    const QString semMotorista = textoPdf();
    EXPECT_EQ(semMotorista.count("ORDEM DE ABASTECIMENTO"), 3);
    EXPECT_FALSE(semMotorista.contains("Valdir"));
}

TEST_F(ManagerDocumentos, TheFuellingReportOfAnotherCompanysTripNamesThatCompany) {
    // Trip 8200 of company 3: orders 8851 and 8852 (fill the tank) open, 8853 cancelled.
    viagemAbastecimento({83}, 8200);
    imprimirEmPdf();
    form->paginaCTe->previewAbastecimentoViagem(true);
    const QString texto = textoPdf();
    EXPECT_EQ(texto.count("ORDEM DE ABASTECIMENTO"), 2) << texto.toStdString();
    for (const char* esperado : {"8851", "8852", "220 LITROS", "COMPLETAR O TANQUE", "Serra Azul Frigorífico Ltda"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // The name of company 3 is expected and that of company 1 excluded, so the issuer on the order
    // follows the trip and not the company the centre was opened for.
    for (const char* ausente : {"8853", "Transportes Serra Azul Ltda"})
        EXPECT_FALSE(texto.contains(QString::fromUtf8(ausente))) << ausente;
}

TEST_F(ManagerDocumentos, TheDocumentsDialogOfTheTripPagePrintsItsFuellingOrders) {
    viagemAbastecimento({88});
    imprimirEmPdf();
    screen::ScreenScript script;
    // The fuelling box must arrive enabled and already ticked, since the handler goes straight to
    // the print button without touching it. The handler then sets mrOk itself to end the dialog.
    script.expectModal<TF_eDocImpressaoDocumentos>([](TF_eDocImpressaoDocumentos* d) {
        EXPECT_TRUE(d->chkAbastecimento->isEnabled());
        EXPECT_TRUE(d->chkAbastecimento->Checked());
        EXPECT_FALSE(d->chkCartaFrete->isEnabled());
        d->B_Imprime->Click();
        d->setModalResult(mrOk);
    });
    script.expectMessage("Processo Concluído!");
    form->btnDocumentos->Click();
    EXPECT_TRUE(script.satisfied());
    // The same three orders as a direct print of the trip, which shows that the dialog reaches the
    // report through the redirected printer step.
    EXPECT_EQ(textoPdf().count("ORDEM DE ABASTECIMENTO"), 3);
}

TEST_F(ManagerDocumentos, WithoutOpenOrdersTheFuellingReportWarnsAndPrintsNothing) {
    const struct {
        const char* caso;
        QList<int> ticados;
        const char* sql;
    } casos[] = {
        {"only the manual CT-e", {89}, nullptr},
        {"only cancelled orders",
         {88},
         "UPDATE KEVRA_FIS.CTE_VIAGEM_ABASTECIMENTO SET DATA_CANCELAMENTO = SYSDATE, USUARIO_CANCELAMENTO = 'DEMO'"},
        {"only orders in an entry note",
         {88},
         "UPDATE KEVRA_FIS.CTE_VIAGEM_ABASTECIMENTO SET SEQUENCIAL_NOTA_ENTRADA = 1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.sql)
            db.exec(c.sql);
        // Loaded after the case's SQL, so the page and the report both see the changed orders.
        viagemAbastecimento(c.ticados);
        bool impresso = false;
        // The printer step is reduced to raising a flag. The report has to stop at its warning
        // before reaching it, so the flag must still be false at the end.
        form->paginaCTe->relatorioAbastecimento().enviarImpressora = [&](TppReport&) { impresso = true; };
        screen::ScreenScript script;
        script.expectMessage(QStringLiteral("Não foi Encontrado Dados para a Impressão!"));
        form->paginaCTe->previewAbastecimentoViagem(true);
        EXPECT_TRUE(script.satisfied());
        EXPECT_FALSE(impresso);
    }
}

// The argument false sends the report to the preview window instead of the printer step. The send
// button is sampled inside the modal's handler, the moment when the preview is open, and again
// after it closes, when the button must be enabled once more.
TEST_F(ManagerDocumentos, TheFuellingPreviewRunsWithTheButtonsDisabledAndGivesThemBack) {
    viagemAbastecimento({88});
    screen::ScreenScript script;
    bool desabilitados = false;
    script.expectModal<TF_Preview>([&](TF_Preview* f) {
        desabilitados = !form->btnEnvia->isEnabled();
        f->setModalResult(mrOk);
    });
    form->paginaCTe->previewAbastecimentoViagem(false);
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(desabilitados);
    EXPECT_TRUE(form->btnEnvia->isEnabled());
}

TEST_F(ManagerDocumentos, TitleChecksReadTheReceivedAmountsAndTheOpenTitles) {
    db.exec(
        "INSERT INTO KEVRA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR) VALUES (8250, 1, "
        "500)");
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_TITULO_RECEBER (ID_CTE_TITULO_RECEBER, ID_CTE, SEQUENCIAL_TITULO_RECEBER) "
        "VALUES (8250, 88, 8250)");
    EXPECT_FALSE(form->paginaCTe->existeTituloCTeRecebido(88));
    // One cent is enough to count as received. CT-e 89 has no title linked by this test and stays
    // false, so the answer depends on the link and not on titles in general.
    db.exec("UPDATE KEVRA_FIN.TITULO_RECEBER SET VALOR_RECEBIDO = 0.01 WHERE SEQUENCIAL_TITULO_RECEBER = 8250");
    EXPECT_TRUE(form->paginaCTe->existeTituloCTeRecebido(88));
    EXPECT_FALSE(form->paginaCTe->existeTituloCTeRecebido(89));

    // Output note 95001 (note 9101) has open collection titles without a slip; no note at all
    // counts as settled.
    LimpaClausulaIn(9);
    EXPECT_TRUE(form->paginaNFe->titulosReceberBaixados());
    EXPECT_FALSE(form->paginaNFe->existemTitulosSemBoleto());
    // With list 9 empty the answers were "settled" and "none without a slip"; adding output note
    // 95001 turns both round.
    InsereClausulaIn(9, 95001);
    EXPECT_FALSE(form->paginaNFe->titulosReceberBaixados());
    EXPECT_TRUE(form->paginaNFe->existemTitulosSemBoleto());
    // Gives a settlement date to the titles linked to 95001, leaving the list as it is, so the
    // change of answer comes from the titles alone.
    db.exec(
        "UPDATE KEVRA_FIN.TITULO_RECEBER SET DATA_BAIXA = SYSDATE WHERE SEQUENCIAL_TITULO_RECEBER IN "
        "(SELECT SEQUENCIAL_TITULO_RECEBER FROM KEVRA_FIN.RELACIONAMENTO_TITULO_RECEBER "
        "WHERE SEQUENCIAL_NOTA_SAIDA = 95001)");
    EXPECT_TRUE(form->paginaNFe->titulosReceberBaixados());
}

// A CT-e with a received title must be refused before the service hears of it, keeping situation
// 'A'. Once the received amount is 0, the same selection goes through and ends as 'C'.
TEST_F(ManagerDocumentos, ACteCancellationAsksTheStatusFirstAndRefusesACteWithAReceivedTitle) {
    paginaViagem();
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    ASSERT_EQ(cte("SITUACAO", 91).toString(), "A") << log().toStdString();
    db.exec(
        "INSERT INTO KEVRA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, VALOR_RECEBIDO) "
        "VALUES (8251, 1, 2400, 100)");
    db.exec(
        "INSERT INTO KEVRA_FIS.CTE_TITULO_RECEBER (ID_CTE_TITULO_RECEBER, ID_CTE, SEQUENCIAL_TITULO_RECEBER) "
        "VALUES (8251, 91, 8251)");
    // The reason is supplied beforehand, so the scripts need no answer for a cancellation dialog;
    // the first run expects nothing but the refusal message.
    form->respostasCancelamento().informar(QStringLiteral("Conhecimento emitido com o tomador errado"), "D", 0, 0, 0,
                                           true);
    LimpaClausulaIn(1);
    InsereClausulaIn(1, 91);
    form->paginaCTe->Q_CTeSelecionado->Close();
    form->paginaCTe->Q_CTeSelecionado->Open();
    {
        screen::ScreenScript script;
        script.expectMessage(
            QStringLiteral("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor "
                           "cancele a baixa do Titulo se quiser continuar o Cancelamento!\""));
        form->paginaCTe->gerenciaCancelamentoCTe(form->paginaCTe->Q_CTeSelecionado);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(cte("SITUACAO", 91).toString(), "A");
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/cte/cancela").isEmpty());

    // Nothing received: the status, then the cancellation.
    db.exec("UPDATE KEVRA_FIN.TITULO_RECEBER SET VALOR_RECEBIDO = 0 WHERE SEQUENCIAL_TITULO_RECEBER = 8251");
    // Drops the requests of the sending, so the positions found below belong to this cancellation.
    servico->limparRequisicoes();
    // The status is asked while this button is enabled, so it is set here and not left to whatever
    // the earlier steps did.
    form->btnAtualizaStatus->setEnabled(true);
    form->paginaCTe->gerenciaCancelamentoCTe(form->paginaCTe->Q_CTeSelecionado);
    QStringList caminhos;
    for (const auto& r : servico->requisicoes())
        caminhos << r.caminho;
    // indexOf gives the first place of a path or -1 if it is absent. Requiring the status at 0 or
    // later and the cancellation after it proves that both were sent, and in that order.
    const int status = caminhos.indexOf("/ManagerAPIWeb/cte/status");
    const int cancela = caminhos.indexOf("/ManagerAPIWeb/cte/cancela");
    EXPECT_GE(status, 0) << caminhos.join(' ').toStdString();
    EXPECT_GT(cancela, status) << caminhos.join(' ').toStdString();
    EXPECT_EQ(cte("SITUACAO", 91).toString(), "C") << log().toStdString();
}

// For company 1, a missing row, NULL and 0 each mean no return slips, and 1 means that they are
// made. The row (2, 1) shows that another company's setting does not count.
TEST_F(ManagerDocumentos, ReturnEntrySlipsFollowTheCompanysMaterialsSetting) {
    const struct {
        const char* linha;  // the materials row, empty: none
        bool devolucao;
    } casos[] = {
        {"", false}, {"(1, NULL)", false}, {"(1, 0)", false}, {"(1, 1)", true}, {"(2, 1)", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        db.exec("DELETE FROM KEVRA_MAT.PARAMETRO_MATERIAIS");
        // An empty text leaves the table without a row, which is a different case from a row
        // holding NULL.
        if (*c.linha)
            db.exec(
                QStringLiteral("INSERT INTO KEVRA_MAT.PARAMETRO_MATERIAIS (CODIGO_EMPRESA, DEVOLUCAO_ENTRADA_BOLETO) "
                               "VALUES %1")
                    .arg(QLatin1String(c.linha)));
        EXPECT_EQ(form->devolucaoEntradaBoleto(1), c.devolucao);
    }
}

// "Inutiliza" runs the invalidation of the page shown: on the trip page the service's CT-e
// dialog (not the native centre's notice that the authority dropped it), on the manifest page
// the notice that it does not exist yet.
TEST_F(ManagerDocumentos, InutilizaRunsTheInvalidationOfThePageShown) {
    // The two halves call the same inutilizarFacade and differ in the page shown. Each has its own
    // script, so a dialog that belongs to the other page would not be answered.
    paginaViagem();
    {
        screen::ScreenScript script;
        bool aberto = false;
        script.expectModal<TF_Inutilizacao_CTe>([&](TF_Inutilizacao_CTe* d) {
            // Raised inside the handler as direct proof that the dialog opened; closing it at once
            // ends the modal without invalidating anything.
            aberto = true;
            d->Close();
        });
        form->inutilizarFacade();
        EXPECT_TRUE(aberto);
        EXPECT_TRUE(script.satisfied());
    }
    form->paginaMDFe->TabSheetMDFe->setTabVisible(true);
    form->PageControl1->setActivePage(form->paginaMDFe->TabSheetMDFe);
    {
        screen::ScreenScript script;
        script.expectMessage(QStringLiteral("Falta Desenvolver!"));
        form->inutilizarFacade();
        EXPECT_TRUE(script.satisfied());
    }
}
