/*
 * Drives the service-invoice page against a simulated service, from the lot's post through key
 * dialogs, cancellation, printing, mail and export to number invalidation. The fixture gives the
 * simulator and the key dialog's data source the same SQLite file, so a key typed in the dialog
 * becomes the record the service consults. A test lists and ticks notes with pagina(), queues the
 * dialogs it expects in a ScreenScript, and then calls the page. Dialogs open inside that call, so
 * their answers have to be queued first. Results are read back from the note's row, the service's
 * record, the progress log and the recorded requests.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "DocumentManagerNFSe.h"
#include "DocumentManagerSimulator.h"
#include "HostDb.h"
#include "ManagerCentroTeste.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "edoc/tx2/Tx2Texto.h"
#include "edoc/common/U_eDoc_NFSe.h"
#include "edoc/dialogs/U_Inutilizacao_eDoc.h"
#include "edoc/dialogs/U_eDocSetaChaveNFSe.h"
#include "edoc/manager/U_eDoc.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/Shell.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"
#include "shared/U_KEVRA.h"

namespace {

// Company 1 (Curitiba) on the document manager, its service invoices 9901 and 9902 in typing
// and 9903 authorised, as the demo seeds them; the service's records in a file of the test's
// own that the key dialog reaches as the ODBC data source "EdocNFSe".
class ManagerNFSe : public managertest::ManagerNotasConhecimentos {
protected:
    // The base suite is set up first and the folder second, because the ini text needs arquivo(),
    // which reads pastaNFSe. ODBCINI names the file in which unixODBC looks up a user's data
    // sources; it has to be set before the key dialog opens its connection.
    static void SetUpTestSuite() {
        ManagerNotasConhecimentos::SetUpTestSuite();
        pastaNFSe = new QTemporaryDir;
        const QString ini = pastaNFSe->filePath(QStringLiteral("odbc.ini"));
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[EdocNFSe]\nDriver=SQLite3\nDatabase=%1\n").arg(arquivo()).toUtf8());
        // Closing flushes the text to disk. The driver manager opens the file by path, on its own
        // handle, and would miss anything still in this buffer.
        f.close();
        qputenv("ODBCINI", QFile::encodeName(ini));
    }
    // Deleting the QTemporaryDir also removes odbc.ini and nfse.db from disk. The suite's own
    // folder goes before the base suite's teardown, the reverse of the set-up order.
    static void TearDownTestSuite() {
        delete pastaNFSe;
        ManagerNotasConhecimentos::TearDownTestSuite();
    }
    // Dereferences pastaNFSe, so it may be called only between this suite's set-up and its
    // tear-down.
    static QString arquivo() { return pastaNFSe->filePath(QStringLiteral("nfse.db")); }

    // Hands the simulator a path at which no file is left, so records of an earlier test, such as
    // an authorised RPS 1201, cannot turn a fresh send into a consult. QFile::remove just returns
    // false when there is nothing to delete, so the first test needs no special case.
    void ajustarServico(hostsim::DocumentManagerSimulator::Options& o) override {
        QFile::remove(arquivo());
        o.arquivoNFSe = arquivo();
    }

    // The NFS-e page as its entry leaves it, the given notes listed and ticked.
    TQuery* pagina(const QList<int>& ids) {
        // The ids go into the numbered IN list 40, which is emptied first because a test may call
        // this more than once: after {9901, 9902}, a call with {9901} must list one note.
        LimpaClausulaIn(40);
        for (int id : ids)
            InsereClausulaIn(40, id);
        form->paginaNFSe->TabSheetNFSe->setTabVisible(true);
        form->PageControl1->setActivePage(form->paginaNFSe->TabSheetNFSe);
        // The query is closed and opened again so that rows changed by SQL in the test, such as a
        // SITUACAO put back to 'D', are read afresh. The parameter is called id_nota_fiscal, but
        // it takes 40, the number of the IN list filled above, not the id of a note.
        form->paginaNFSe->Q_NFSe->Close();
        form->paginaNFSe->Q_NFSe->ParamByName("id_nota_fiscal")->SetAsInteger(40);
        form->paginaNFSe->Q_NFSe->Open();
        form->configurarConexaoManager(QString());
        // The ticks come before selecionarNFSe(), which builds its selection from them. The query
        // it returns belongs to the form and is shared with the NF-e page, as the cancellation
        // test asserts, so two selections cannot be held side by side and the caller must not free
        // it.
        form->paginaNFSe->selecionarTodos(1);
        return form->paginaNFSe->selecionarNFSe();
    }
    // Reads one column of the service's own record, found by the note's id as text, and so shows
    // the service's side where nota() shows the manager's. After a discard it gives an empty
    // string, which the tests use as the sign that the record is gone.
    QString registro(int id, const char* coluna) {
        return servico->nfse().campo(QString::number(id), QString::fromLatin1(coluna));
    }
    // The key dialog, expected once per line of the lot: it records the RPS it was given and
    // applies the key (or is cancelled).
    void esperarChave(screen::ScreenScript& script, QStringList& rps, const QString& chave) {
        // The handler runs later, inside the send. The key is therefore captured by value, since
        // callers pass temporaries, while rps and script are captured by reference and must
        // outlive the call that opens the dialog.
        script.expectModal<TF_eDocSetaChaveNFSe>([&rps, chave, &script](TF_eDocSetaChaveNFSe* f) {
            rps << f->edNFSe->Text();
            if (chave.isEmpty()) {
                screen::click(f->B_Cancela);
                return;
            }
            // The message is queued from inside the dialog, just before the click that raises it.
            // Queued earlier, the messages of two notes would stand ahead of the second dialog:
            // the order needed is dialog, message, dialog, message.
            script.expectMessage(QStringLiteral("Ok, chave aplicada!"));
            f->edChave->setText(chave);
            screen::click(f->B_OK);
        });
    }

    // A send whose key dialogs (one per note) are cancelled.
    void enviarSemChave(TQuery* selecao, int notas) {
        // The script lives just for this call, so its answers cannot meet a dialog that a later
        // step of the test opens.
        screen::ScreenScript script;
        QStringList rps;
        for (int i = 0; i < notas; ++i)
            esperarChave(script, rps, QString());
        form->paginaNFSe->enviarNFSeFacade(selecao);
    }

    // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite and shared by
    // the tests between them.
    static inline QTemporaryDir* pastaNFSe = nullptr;
};

}  // namespace

TEST_F(ManagerNFSe, ALotOfTwoNotesGivesEachKeyDialogItsOwnRpsAndAuthorisesBoth) {
    TQuery* selecao = pagina({9901, 9902});
    QStringList rps;
    {
        screen::ScreenScript script;
        // The two keys are told apart by the order of the dialogs. The first key must end on 9901
        // (RPS 1201) and the second on 9902 (RPS 1202); if both dialogs were given the same RPS,
        // the list checked below would read 1201 twice.
        esperarChave(script, rps, QStringLiteral("ABCD-EFGH"));
        esperarChave(script, rps, QStringLiteral("WXYZ-KLMN"));
        form->paginaNFSe->enviarNFSeFacade(selecao);
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_EQ(rps, (QStringList{"1201", "1202"}));
    for (int id : {9901, 9902})
        EXPECT_EQ(nota("SITUACAO", id).toString(), "A") << log().toStdString();
    // The key is the note's verification code; the protocol ends with the company's municipality.
    EXPECT_EQ(registro(9901, "codverificacao"), "ABCD-EFGH");
    EXPECT_EQ(registro(9902, "codverificacao"), "WXYZ-KLMN");
    EXPECT_TRUE(registro(9901, "nprotocolo").endsWith("_1_4106902")) << registro(9901, "nprotocolo").toStdString();
    // The note's protocol is compared with the service's record rather than with a fixed text,
    // because its leading part is the service's own; just the suffix is known beforehand.
    EXPECT_EQ(nota("NUMERO_PROTOCOLO", 9901).toString(), registro(9901, "nprotocolo"));
    EXPECT_FALSE(nota("DATA_AUTORIZACAO", 9901).isNull());
    // One lot, then per line a resolve and a consult by its handle, naming the company's city.
    const auto envios = pedidos("/ManagerAPIWeb/nfse/envia");
    ASSERT_EQ(envios.size(), 1);
    // The body travels percent-encoded, line ends included, so it is decoded before the prefix
    // with its CRLFs can be compared. fromPercentEncoding leaves a '+' as it is, which does not
    // matter here as the prefix has no spaces.
    const QString lote = QUrl::fromPercentEncoding(envios.first().corpo.toUtf8());
    EXPECT_TRUE(lote.startsWith("arquivo=formato=tx2\r\npadrao=TecnoNFSe\r\nnomecidade=Curitiba\r\n"))
        << lote.toStdString();
    const auto resolves = pedidos("/ManagerAPIWeb/nfse/resolve");
    ASSERT_EQ(resolves.size(), 2);
    EXPECT_TRUE(resolves.first().corpo.contains("NomeCidade=Curitiba")) << resolves.first().corpo.toStdString();
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfse/consulta").size(), 2);
}

TEST_F(ManagerNFSe, ACancelledKeyDialogSendsTheNoteBackToTypingAndDiscardsItsRecord) {
    TQuery* selecao = pagina({9901});
    QStringList rps;
    {
        screen::ScreenScript script;
        // The empty key makes the helper press the cancel button instead of applying a key.
        esperarChave(script, rps, QString());
        form->paginaNFSe->enviarNFSeFacade(selecao);
    }
    EXPECT_EQ(nota("SITUACAO", 9901).toString(), "D") << log().toStdString();
    const auto descartes = pedidos("/ManagerAPIWeb/nfse/descarta");
    ASSERT_EQ(descartes.size(), 1);
    // The discard names the company's city, as the resolve does: the service keeps the record
    // under it.
    EXPECT_TRUE(descartes.first().corpo.contains("NomeCidade=Curitiba")) << descartes.first().corpo.toStdString();
    // The request shows that a discard was asked for; the empty column shows that the service's
    // database no longer has the record, so a later send of this note starts anew.
    EXPECT_TRUE(registro(9901, "situacao").isEmpty());
}

TEST_F(ManagerNFSe, AnRpsTheServiceAlreadyHasIsConsultedByNumberAndSeriesWithoutAKeyDialog) {
    // The first send exists to leave an authorised record for RPS 1201 at the service. The second
    // one then has to find that record by itself.
    servico->nfse().chaveAutomatica = true;
    TQuery* selecao = pagina({9901});
    enviarSemChave(selecao, 1);
    ASSERT_EQ(registro(9901, "situacao"), "AUTORIZADA") << log().toStdString();
    // Only the manager's row goes back to typing while the service keeps its authorised record.
    // That mismatch is the case under test. The requests are then cleared so the counts below
    // belong to the second send, and pagina() lists the note again with its new state.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 9901");
    servico->limparRequisicoes();
    selecao = pagina({9901});
    {
        screen::ScreenScript script;  // no dialog expected
        form->paginaNFSe->enviarNFSeFacade(selecao);
    }
    const auto consultas = pedidos("/ManagerAPIWeb/nfse/consulta");
    ASSERT_EQ(consultas.size(), 1);
    // consulta is compared as it was sent, with '+' still standing for the spaces of the filter.
    // The note is looked up by issuer, RPS number 1201 and series 1, not by a handle, because no
    // new lot was posted to give one.
    EXPECT_TRUE(consultas.first().consulta.contains("Filtro=cnpj=11222333000181+and+nrps=1201+and+serie=1"))
        << consultas.first().consulta.toStdString();
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfse/resolve").isEmpty());
    EXPECT_EQ(nota("SITUACAO", 9901).toString(), "A") << log().toStdString();
}

TEST_F(ManagerNFSe, ResolveTriesTheIntegrationIdThenTheRpsAndReturnsAnUnknownNoteToTyping) {
    servico->nfse().chaveAutomatica = true;
    TQuery* selecao = pagina({9901, 9902});
    enviarSemChave(selecao, 2);
    // 9901 known at the service only by its RPS; 9902 not known at all.
    QSqlDatabase s = QSqlDatabase::addDatabase("QSQLITE", "nfse_teste");
    s.setDatabaseName(arquivo());
    ASSERT_TRUE(s.open());
    // A foreign idintegracao makes the lookup by integration id miss 9901 while its RPS number
    // still matches. Deleting the row of 1202 makes both lookups miss 9902.
    QSqlQuery(s).exec("UPDATE \"TspdNFSe\" SET idintegracao = 'outro' WHERE nrps = '1201'");
    QSqlQuery(s).exec("DELETE FROM \"TspdNFSe\" WHERE nrps = '1202'");
    s.close();
    // The handle is emptied before removeDatabase, because Qt warns and leaves queries unusable
    // when a connection is removed while a QSqlDatabase still refers to it.
    s = QSqlDatabase();
    QSqlDatabase::removeDatabase("nfse_teste");
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL IN (9901, 9902)");
    servico->limparRequisicoes();
    form->paginaNFSe->resolverNFSeFacade(pagina({9901, 9902}));
    EXPECT_EQ(nota("SITUACAO", 9901).toString(), "A") << log().toStdString();
    EXPECT_EQ(nota("SITUACAO", 9902).toString(), "D") << log().toStdString();
    EXPECT_TRUE(log().contains("NFSe não localizada, envie-a novamente...")) << log().toStdString();
    // Two consults for each note: 9901 misses by integration id and is found by its RPS, while
    // 9902 misses by both and goes back to typing. 2 + 2 = 4.
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfse/consulta").size(), 4);
}

TEST_F(ManagerNFSe, ReplyLinesAreReadByTheFieldsAskedFor) {
    pagina({9901});
    const struct {
        const char* situacao;
        const char* letra;
    } casos[] = {{"AUTORIZADA", "A"}, {"cancelada", "C"}, {"DENEGADA", "G"},  {"REGISTRADA", "D"},
                 {"Pendente", "D"},   {"ENVIADA", "P"},   {"REJEITADA", "D"}, {"INUTILIZADA", "INUTILIZADA"}};
    for (const auto& c : casos) {
        const TRetornoManager r = form->paginaNFSe->lerRetornoNFSe(
            QStringLiteral("PROT-1|9901|motivo x|%1|S|a@b.c|17/12/2026 10:00:00|16/12/2026 09:00:00|1201|1|C-9")
                .arg(QLatin1String(c.situacao)));
        EXPECT_EQ(r.situacao, c.letra) << c.situacao;
        EXPECT_EQ(r.protocolo, "PROT-1");
        EXPECT_EQ(r.id_documento, 9901);
        EXPECT_EQ(r.descricaoRetorno, "motivo x");
        EXPECT_EQ(r.dataCancelamento, "17/12/2026 10:00:00");
        EXPECT_EQ(r.dataAutorizacao, "16/12/2026 09:00:00");
        EXPECT_EQ(r.numero_documento, "1201");
        EXPECT_EQ(r.serie_documento, "1");
        EXPECT_EQ(r.protocoloCancelamento, "C-9");
    }
    // With an empty motive the situation's text is used as the description, so the log has
    // something to show. The line also stops after four fields: the missing ones must not break
    // the reading.
    EXPECT_EQ(form->paginaNFSe->lerRetornoNFSe("|9901||AUTORIZADA").descricaoRetorno, "AUTORIZADA");
    EXPECT_FALSE(TPaginaNFSe::nfseEncontrada("nenhum registro"));
    EXPECT_TRUE(TPaginaNFSe::nfseEncontrada("1|9901|x|AUTORIZADA"));
}

TEST_F(ManagerNFSe, TheRpsFollowsTheLayoutOfTheCompanysCity) {
    db.exec(
        "UPDATE KEVRA_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = 'Frete de grãos contratado em dezembro' "
        "WHERE ID_NOTA_FISCAL = 9901");
    // Called after the update, so that the page lists the note with its new observation.
    pagina({9901});
    TNFe rps;
    // The caller sets just the id; gerarNFSe fills rps.NFe with the lines of the text and also
    // stores them in the note's ARQUIVO_TX2, which is compared further down.
    rps.id_nota = 9901;
    form->paginaNFSe->gerarNFSe(rps);
    const QString generico = rps.NFe.join('\n');
    EXPECT_EQ(rps.NFe.first(), "INCLUIRRPS");
    EXPECT_EQ(rps.NFe.last(), "SALVARRPS");
    // contains() on the list compares whole lines, so "SERIERPS=1" would not be satisfied by a
    // line "SERIERPS=10". Case is ignored.
    for (const char* linha : {"NUMERORPS=1201", "SERIERPS=1", "TIPOTRIBUTACAO=6", "CODIGOCIDADEPRESTACAO=4106902",
                              "INSCRICAOMUNICIPALPRESTADOR=555555", "ISSRETIDO=2", "IDINTEGRACAO=9901",
                              "EmailDestinatario=notas@cliente-demo.com.br", "EmailCCo=faturamento@serraazul.com.br",
                              "Assunto=NOTA FISCAL DE SERVICO ELETRONICA : 1201"})
        EXPECT_TRUE(rps.NFe.contains(QString::fromUtf8(linha), Qt::CaseInsensitive)) << linha << "\n"
                                                                                     << generico.toStdString();
    // The lines are joined by '\n' and '.' does not match a line break, so the invoice number, the
    // due date and the observation have to stand in one and the same dadosimpressao line. In this
    // layout the billing data travels there, which is why no INCLUIRFATURA group may appear.
    EXPECT_TRUE(
        generico.contains(QRegularExpression("dadosimpressao=NumeroFatura=1201-1\\|.*DataVencimentoFatura=\\d\\d/"
                                             ".*\\|Observacao=Frete de grãos",
                                             QRegularExpression::CaseInsensitiveOption)))
        << generico.toStdString();
    EXPECT_FALSE(generico.contains("INCLUIRFATURA"));
    EXPECT_EQ(nota("ARQUIVO_TX2", 9901).toString(), textoTX2(rps.NFe));

    // Birigui: the municipal layout, one invoice group per title of a note with two.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET CIDADE = 'Birigui' WHERE CODIGO_EMPRESA = 1");
    pagina({9902});
    rps.id_nota = 9902;
    form->paginaNFSe->gerarNFSe(rps);
    const QString municipal = rps.NFe.join('\n');
    EXPECT_TRUE(rps.NFe.contains("NUMERORT=1202", Qt::CaseInsensitive)) << municipal.toStdString();
    EXPECT_TRUE(rps.NFe.contains("TRIBUTADONOMUNICIPIO=True", Qt::CaseInsensitive)) << municipal.toStdString();
    EXPECT_FALSE(municipal.contains("RAZAOTRANSPORTADORA", Qt::CaseInsensitive));
    EXPECT_EQ(rps.NFe.count("INCLUIRFATURA"), 2);
    EXPECT_EQ(rps.NFe.count("SALVARFATURA"), 2);
    EXPECT_EQ(rps.NFe.count("INCLUIRSERVICO"), 1);
    EXPECT_TRUE(rps.NFe.contains("DESCRICAO=Armazenagem de carga", Qt::CaseInsensitive)) << municipal.toStdString();
    EXPECT_FALSE(municipal.contains("IMPOSTORETIDO", Qt::CaseInsensitive));
    // The invoice groups stand after the line that closes the RPS, not nested inside it.
    EXPECT_LT(rps.NFe.indexOf("SALVARRPS"), rps.NFe.indexOf("INCLUIRFATURA"));
}

TEST_F(ManagerNFSe, ACancellationIsBookedOnlyWhenTheServiceRecordReadsCancelled) {
    servico->nfse().chaveAutomatica = true;
    TQuery* selecao = pagina({9901});
    enviarSemChave(selecao, 1);
    ASSERT_EQ(nota("SITUACAO", 9901).toString(), "A") << log().toStdString();
    // The answers are given once and serve both cancellations below: the second call runs with the
    // same justification, without another informar().
    form->respostasCancelamento().informar(QStringLiteral("Serviço não prestado ao cliente"), "D", 0, 0, 0, true);
    servico->nfse().cancelamentoPendente = true;
    form->paginaNFSe->cancelarNFSe(9901);
    // While the service has not turned its record to cancelled, the note keeps 'A' and the log
    // says so. Because it stays authorised, the same cancellation can simply be asked again, as
    // the next lines do once the record can change.
    EXPECT_EQ(nota("SITUACAO", 9901).toString(), "A") << log().toStdString();
    EXPECT_TRUE(log().contains("não confirmou o cancelamento")) << log().toStdString();

    servico->nfse().cancelamentoPendente = false;
    form->paginaNFSe->cancelarNFSe(9901);
    EXPECT_EQ(nota("SITUACAO", 9901).toString(), "C") << log().toStdString();
    EXPECT_EQ(registro(9901, "situacao"), "CANCELADA");
    EXPECT_TRUE(log().contains("Cancelamento de NFSe feito com sucesso!"));
}

// "Cancela" on the NFS-e page walks the page's own ticks and cancels each at the service, though
// the romaneio list still has an authorised NF-e ticked: that note is neither asked of the NF-e
// service nor touched.
TEST_F(ManagerNFSe, CancelOnTheServiceInvoicePageCancelsOnlyItsOwnTickedNotesAtTheService) {
    romaneioComNotas({9104}, {9104});
    servico->nfse().chaveAutomatica = true;
    TQuery* selecao = pagina({9901, 9902});
    // pagina() ticked both notes. Leaving the tick on 9901 alone makes 9902 the control: it is
    // listed but must be neither sent nor cancelled. The selection has to be taken again
    // afterwards, since it follows the ticks.
    marcar(form->paginaNFSe->Q_NFSe, "ID_NOTA_FISCAL", {9901});
    enviarSemChave(form->paginaNFSe->selecionarNFSe(), 1);
    ASSERT_EQ(nota("SITUACAO", 9901).toString(), "A") << log().toStdString();
    // Both pages fill the same selection query. This is what makes the case worth testing: a
    // cancellation reading the selection of the wrong page could reach 9104.
    ASSERT_EQ(selecao, form->paginaNFe->Q_NFeSelecionada);

    EXPECT_TRUE(cancelarPelaPagina(QStringLiteral("Serviço não prestado ao cliente"))) << log().toStdString();
    EXPECT_EQ(nota("SITUACAO", 9901).toString(), "C") << log().toStdString();
    EXPECT_EQ(registro(9901, "situacao"), "CANCELADA");
    EXPECT_EQ(nota("SITUACAO", 9902).toString(), "D");
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfse/cancela").size(), 1);
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/cancela").isEmpty());
    EXPECT_EQ(nota("SITUACAO", 9104).toString(), "A");
}

// The printer the person chose in the document manager, kept as that centre stores it, names
// the RPS's printer and the print request's, with the print mode; the preview asks for the PDF;
// in the company's PDF mode the notes' PDFs come from the service and print merged here.
TEST_F(ManagerNFSe, ThePrinterPreferenceReachesTheRpsAndThePrintRequestsAndPdfModePrintsHere) {
    servico->nfse().chaveAutomatica = true;
    db.exec(
        "UPDATE KEVRA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Impressora Padrão eDoc;Expedição 2' WHERE "
        "CODIGO_EMPRESA = 1");
    TQuery* selecao = pagina({9901});
    // The parameters are opened again so the form sees the printers just written. The preferences
    // are loaded before the box and the printer are set, so that gravaPreferenciasUsuario stores
    // these choices and not the loaded ones.
    form->Q_Parametros->Close();
    form->Q_Parametros->Open();
    form->carregaPreferenciasUsuario();
    form->CheckUtilizaImpressaoEdoc->setChecked(true);
    form->carregaListaImpressoras(QStringLiteral("Impressora Padrão eDoc;Expedição 2"), QStringLiteral("Expedição 2"));
    form->gravaPreferenciasUsuario();
    QStringList linhas;
    form->paginaNFSe->adicionarImpressoraTX2(linhas);
    EXPECT_EQ(linhas, QStringList{"IMPRESSORA=Expedição 2"});

    enviarSemChave(selecao, 1);
    ASSERT_EQ(nota("SITUACAO", 9901).toString(), "A") << log().toStdString();
    EXPECT_TRUE(nota("ARQUIVO_TX2", 9901).toString().contains("IMPRESSORA=Expedição 2"));
    // Gives the query of the latest request to a path, or an empty string when there was none. The
    // comparison then fails with a message, where last() on an empty list would be invalid.
    const auto consultaDe = [&](const char* caminho) {
        const auto lista = pedidos(caminho);
        return lista.isEmpty() ? QString() : lista.last().consulta;
    };
    servico->limparRequisicoes();
    form->paginaNFSe->imprimirNFSe(form->paginaNFSe->selecionarNFSe(), false);
    ASSERT_EQ(servico->nfse().impressoes.size(), 1) << log().toStdString();
    EXPECT_TRUE(servico->nfse().impressoes.first().startsWith("Expedição 2;"));
    // The printer's name is form-encoded as UTF-8: "ç" becomes %C3%A7, "ã" becomes %C3%A3 and the
    // space a '+'. Url=0 asks the service to print, while the preview below ends in url=1;
    // endsWith is case-sensitive, so the differing capitals matter.
    EXPECT_TRUE(consultaDe("/ManagerAPIWeb/nfse/imprime")
                    .endsWith("&Impressora=Expedi%C3%A7%C3%A3o+2&ModoImpressao=Impressora&quantidade=1&Url=0"))
        << consultaDe("/ManagerAPIWeb/nfse/imprime").toStdString();

    // From here on, requests to open or print a file are recorded instead of reaching the desktop.
    // The guard is declared after the shell, so it is destroyed first and the recorder outlives
    // its use.
    os::RecordingShell shell;
    os::ShellGuard guarda(&shell);
    form->paginaNFSe->imprimirNFSe(form->paginaNFSe->selecionarNFSe(), true);
    EXPECT_TRUE(consultaDe("/ManagerAPIWeb/nfse/imprime").endsWith("&url=1"));
    ASSERT_EQ(shell.pedidos.size(), 1);
    EXPECT_EQ(shell.pedidos.first().verbo, "open");

    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 1");
    servico->nfse().impressoes.clear();
    form->paginaNFSe->imprimirNFSe(form->paginaNFSe->selecionarNFSe(), false);
    EXPECT_TRUE(servico->nfse().impressoes.isEmpty());
    // The recorder keeps its entries from one step to the next: one "open" from the preview plus
    // one "print" now makes two. The service's own list of print jobs was cleared above and must
    // stay empty, because in this mode it just supplies the PDFs.
    ASSERT_EQ(shell.pedidos.size(), 2) << log().toStdString();
    EXPECT_EQ(shell.pedidos.last().verbo, "print");
    EXPECT_TRUE(QRegularExpression("/Danfe\\d{14}\\.pdf$").match(shell.pedidos.last().arquivo).hasMatch())
        << shell.pedidos.last().arquivo.toStdString();
    EXPECT_TRUE(shell.pedidos.last().conteudo.startsWith("%PDF-"));
}

TEST_F(ManagerNFSe, EmailResendRefusesNotesNotAuthorisedAndMailsTheAuthorisedOnes) {
    TQuery* selecao = pagina({9901, 9903});
    selecao->First();
    // The selection mixes a note in typing (1201) with an authorised one. The message names just
    // the first, and EAbort ends the whole resend rather than skipping that note. FAIL() is
    // reached if no exception comes.
    try {
        screen::ScreenScript script;
        script.expectMessage(
            "Para a(s) NFSe(s) 1201 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail "
            "de "
            "NFSes Autorizadas ou Canceladas! ");
        form->paginaNFSe->verificaSelecaoReenviarEmailNFSe(selecao);
        FAIL() << "refusal expected";
    } catch (const EAbort&) {
    }
    // An authorised note known at the service: mailed to the recipient's address of type 'FA'.
    servico->nfse().chaveAutomatica = true;
    enviarSemChave(pagina({9901}), 1);
    ASSERT_TRUE(form->paginaNFSe->enviarEmailNFSe(9901, "Moinho Paulista", "1201", 21));
    EXPECT_EQ(servico->nfse().emails.size(), 1);
    EXPECT_TRUE(servico->nfse().emails.first().startsWith("notas@cliente-demo.com.br;"));
    // A recipient without such an address: a red line, nothing posted.
    servico->limparRequisicoes();
    // A missing address counts as handled, not as a failure: the call returns true, the log names
    // the recipient and no request leaves. A caller therefore cannot take true to mean that a mail
    // was sent.
    EXPECT_TRUE(form->paginaNFSe->enviarEmailNFSe(9901, "Sem Email", "1201", 20));
    EXPECT_TRUE(log().contains("Não existe email cadastrado para destinatário: Sem Email, nota :1201"));
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfse/email").isEmpty());
    // The resend walks on past a note that fails: 1190 is not at the service, 1201 is mailed.
    servico->nfse().emails.clear();
    // 9903 is authorised in the manager's seeded row alone; this test never sent it, so the
    // service has no record of it. The list of mails was emptied just before, so the one mail
    // counted comes from this walk.
    form->paginaNFSe->gerenciaEnvioemailsNFSe(pagina({9901, 9903}));
    EXPECT_TRUE(log().contains("NFSe não encontrada no Manager e-Doc!")) << log().toStdString();
    EXPECT_EQ(servico->nfse().emails.size(), 1);
}

// The Manager centre's e-mail form: all eight lines in their order, the copy lines empty.
TEST_F(ManagerNFSe, TheEmailFormCarriesEveryLineWithTheCopyLinesEmpty) {
    servico->nfse().chaveAutomatica = true;
    enviarSemChave(pagina({9901}), 1);
    servico->limparRequisicoes();
    ASSERT_TRUE(form->paginaNFSe->enviarEmailNFSe(9901, "Moinho Paulista", "1201", 21));
    const auto emails = pedidos("/ManagerAPIWeb/nfse/email");
    ASSERT_EQ(emails.size(), 1) << log().toStdString();
    // Form decoding in two steps whose order matters: '+' becomes a space first, the percent codes
    // after. The other way round, a real plus sign sent as %2B would turn into a space as well.
    QByteArray corpo = emails.first().corpo.toUtf8();
    corpo.replace('+', ' ');
    const QStringList linhas = QString::fromUtf8(QByteArray::fromPercentEncoding(corpo)).split("\r\n");
    ASSERT_EQ(linhas.size(), 8) << linhas.join('|').toStdString();
    EXPECT_EQ(linhas[0], "EmailTomador=notas@cliente-demo.com.br");
    // "Handle=" is seven characters long, so a size above 7 means that a value follows. The value
    // itself is the service's and cannot be known here.
    EXPECT_TRUE(linhas[1].startsWith("Handle=") && linhas[1].size() > 7);
    EXPECT_EQ(linhas[2], "CNPJ=11222333000181");
    EXPECT_EQ(linhas[3], "NomeCidade=Curitiba");
    EXPECT_EQ(linhas[4], "EmailCCo=");
    EXPECT_EQ(linhas[5], "EmailCC=");
    EXPECT_EQ(linhas[6], "Assunto=Envio de Nota de Serviço Eletronica - 1201");
    EXPECT_EQ(linhas[7], "Texto=Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: 1201");
}

TEST_F(ManagerNFSe, TheXmlExportAsksForTheNotesOwnDayNumberAndCityAndKeepsUtf8) {
    servico->nfse().chaveAutomatica = true;
    enviarSemChave(pagina({9901, 9902}), 2);
    ASSERT_EQ(nota("SITUACAO", 9901).toString(), "A") << log().toStdString();
    ASSERT_EQ(nota("SITUACAO", 9902).toString(), "A") << log().toStdString();
    // The list shows the notes as the send left them, still ticked.
    ASSERT_TRUE(form->paginaNFSe->Q_NFSe->Locate("ID_NOTA_FISCAL", 9902));
    EXPECT_EQ(form->paginaNFSe->Q_NFSe->FieldByName("SITUACAO")->AsString(), "A");
    EXPECT_EQ(form->paginaNFSe->Q_NFSe->FieldByName("SEL")->AsInteger(), 1);
    QTemporaryDir destino;
    TQuery* selecao = pagina({9901, 9902});
    screen::ScreenScript script;
    // Answers the folder dialog with a temporary directory; the files checked below are named
    // after the RPS number, such as 1201.xml.
    script.expectChoice(vcl::DialogKind::Folder, mrOk, destino.path());
    exportarXmlNFSe(form, selecao);
    EXPECT_TRUE(script.satisfied());
    for (const char* numero : {"1201", "1202"}) {
        QFile f(QDir(destino.path()).filePath(QString::fromLatin1(numero) + ".xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << numero << "\n" << log().toStdString();
        const QByteArray bytes = f.readAll();
        // The raw bytes are compared with the UTF-8 form of the text. In Latin-1 the "ç" would be
        // one byte instead of two, and the search would fail.
        EXPECT_TRUE(bytes.contains(QStringLiteral("Serviço de transporte").toUtf8())) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains(QByteArray("<Numero>") + numero)) << bytes.toStdString();
    }
    const auto exportacoes = pedidos("/ManagerAPIWeb/nfse/exportaxml");
    ASSERT_EQ(exportacoes.size(), 2);
    const QString corpo = QUrl::fromPercentEncoding(exportacoes.first().corpo.toUtf8());
    // nota() accepts an SQL expression in place of a column, so the date comes already in the form
    // the request uses. First and last day are the same, and so are first and last number: each
    // request asks for exactly one note.
    const QString dia = nota("TO_CHAR(DATA_EMISSAO, 'dd/mm/yyyy')", 9901).toString();
    for (const QString& campo :
         {"DtInicial=" + dia, "DtFinal=" + dia, QStringLiteral("NInicial=1201"), QStringLiteral("NFinal=1201"),
          QStringLiteral("NomeCidade=Curitiba"), QStringLiteral("Tipo=EMISSAO")})
        EXPECT_TRUE(corpo.contains(campo)) << campo.toStdString() << "\n" << corpo.toStdString();
}

TEST_F(ManagerNFSe, TheNFSeTabInvalidatesThroughTheServicesNFSeRoad) {
    pagina({9901});
    screen::ScreenScript script;
    script.expectModal<TF_Inutilizacao_eDoc>([&script](TF_Inutilizacao_eDoc* f) {
        f->edSerie->setText("1");
        f->edFaixaInicial->setText("1300");
        f->edFaixaFinal->setText("1305");
        f->edMotivo->setText("Numeração saltada na emissão");
        // The confirmation and the message are queued in the order in which the save raises them,
        // and before it is triggered. Close() then ends the modal dialog, so that inutilizarNFSe
        // can return to the test.
        script.expectConfirmation("Deseja realmente Inutilizar essa faixa de numeração?", IDYES);
        script.expectMessage("102 Inutilização de número homologado");
        f->B_GravaClick(nullptr);
        f->Close();
    });
    inutilizarNFSe(form);
    EXPECT_TRUE(script.satisfied());
    const auto pedidosInut = pedidos("/ManagerAPIWeb/nfse/inutiliza");
    ASSERT_EQ(pedidosInut.size(), 1);
    EXPECT_TRUE(pedidosInut.first().corpo.contains("NFIni=1300")) << pedidosInut.first().corpo.toStdString();
    // The range 1300 to 1305 covers six numbers but is booked as a single row, under the protocol
    // that the service returned.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA_MAT.INUTILIZACAO_NFE WHERE NUMERO_PROTOCOLO LIKE 'I%'").toInt(), 1);
}

// After a send the ticks are the lot's notes: a note in typing the person unticked stays
// unticked, though the list reads every note in typing as ticked.
TEST_F(ManagerNFSe, AfterASendOnlyTheLotsNotesAreTickedAgain) {
    pagina({9901, 9902});
    marcar(form->paginaNFSe->Q_NFSe, "ID_NOTA_FISCAL", {9901});
    enviarSemChave(form->paginaNFSe->selecionarNFSe(), 1);
    QList<int> marcadas;
    // Reads the ticks from the list as the send left it, without calling pagina(), which would
    // tick the notes again. If the list's default for notes in typing won, marcadas would hold
    // 9901 and 9902.
    for (form->paginaNFSe->Q_NFSe->First(); !form->paginaNFSe->Q_NFSe->Eof(); form->paginaNFSe->Q_NFSe->Next())
        if (form->paginaNFSe->Q_NFSe->FieldByName("SEL")->AsInteger() == 1)
            marcadas << form->paginaNFSe->Q_NFSe->FieldByName("ID_NOTA_FISCAL")->AsInteger();
    EXPECT_EQ(marcadas, (QList<int>{9901})) << log().toStdString();
    EXPECT_EQ(nota("SITUACAO", 9902).toString(), "D");
}
