/*
 * Runs the manifest page of the document-manager centre against a service on the loopback: a
 * simulator shared by the whole suite, or a server with fixed replies where a test needs an answer
 * of its own. SetUp prepares manifest 1 and points the company at the simulator, centro() builds
 * the form, and the tests then send, resolve, close or cancel the selection. Results are checked
 * in the manifest's row, in the progress box with its line colours, and in the requests the
 * service recorded. As the simulator outlives each test, its settings and request list have to be
 * reset where they matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "platform/vcl/Colors.h"
#include "DocumentManagerSimulator.h"
#include "platform/rtl/Exception.h"
#include "FakeHttpServer.h"
#include "LoopbackCertificates.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/db/TField.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/net/TIdHTTP.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TButton.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TPageControl.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TTabSheet.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "edoc/common/ClienteManager.h"
#include "edoc/common/EdocParametros.h"
#include "shared/U_KEVRA.h"
#include "edoc/manager/U_eDoc.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "edoc/common/U_eDocPaginaMDFe.h"

#include "QtPrinters.h"

namespace {

// A loopback port nobody listens on: bound for a moment, then released.
int portaFechada() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which makes the system choose a free one;
    // getsockname then reads back which it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    // The port comes back in network byte order. After the close a connection to it is refused, as
    // long as no other process takes the port in the meantime.
    return ntohs(a.sin_port);
}

// Given both to the simulator's options and to the company's parameters, so the login the centre
// sends matches the one the service expects. The login test also expects it in the cookie as it
// stands, with its '#' not encoded.
const QString kSenha = QStringLiteral("Mgr#2026");

// Company 1 served by the document manager (messenger "M") at the simulator, with manifest 1
// released and handed over; each test its own manifest number, so the service sees a new key.
class CentroManager : public ::testing::Test {
protected:
    // One simulator serves all the tests of the suite, so the documents and requests of one test
    // are still there in the next. Tests that count or search requests clear the list first or
    // compare with an earlier count.
    static void SetUpTestSuite() {
        hostsim::DocumentManagerSimulator::Options o;
        o.senha = kSenha;
        servico = new hostsim::DocumentManagerSimulator(o);
        servico->start();
    }
    static void TearDownTestSuite() {
        delete servico;
        servico = nullptr;
    }

    // The user and company are set on the session before anything else, then the manifest, the
    // parameters and the selection are written, all before a test creates the form that reads
    // them.
    void SetUp() override {
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        // Static, because gtest makes a new fixture object for each test: the first test gets
        // number 701, the next 702, and so on.
        static int numero = 700;
        ++numero;
        db.exec(
            QStringLiteral("UPDATE KEVRA_FIS.MDFE SET SITUACAO_FECHAMENTO = 'F', NUMERO_MDFE = %1 WHERE ID_MDFE = 1")
                .arg(numero));
        // The simulator's port is known only once it has started, so it is written here. A test
        // that needs another server calls configurar again before it creates the form.
        configurar(servico->port());
        // Both switches live in the shared simulator; they are put back here in case an earlier
        // test left them set.
        servico->rejeitarEnvios(QString(), QString());
        servico->adiarAutorizacao(false);
        // Key 16 carries the manifests handed to the centre. It starts with manifest 1 alone; the
        // two-manifest test adds number 2 before centro() opens the query.
        LimpaClausulaIn(16);
        InsereClausulaIn(16, 1);
    }
    // Queued events are delivered while the form still exists. The guard turns null by itself if
    // the form has been destroyed meanwhile, so the form is not freed twice.
    void TearDown() override {
        QCoreApplication::processEvents();
        if (guarda)
            guarda->Free();
        LimparParametrosEmpresa();
    }

    // Points company 1 at a server on this machine with the suite's login. The server may be the
    // simulator, a server with fixed replies or a port where nobody answers.
    void configurar(int porta) {
        db.exec(QStringLiteral(
                    "UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                    "EDOC_GRUPO = 'KEVRA', EDOC_USUARIO = 'kevra', EDOC_SENHA = '%2', EDOC_DELIMITADOR = '|' "
                    "WHERE CODIGO_EMPRESA = 1")
                    .arg(porta)
                    .arg(kSenha));
    }

    // A centre prepared as its entry leaves it, without the modal show.
    TF_eDoc* centro() {
        form = TForm::Create<TF_eDoc>(Application);
        guarda = form;
        form->PageControl1->setActivePage(form->paginaMDFe->TabSheetMDFe);
        form->paginaMDFe->TabSheetMDFe->setTabVisible(true);
        // Reopened so the rows are the ones SetUp has just written. The connection below takes its
        // login from this query's emitter, so the query must be open before that call, and the
        // connection must be set before the modes are asked from the service.
        form->paginaMDFe->Q_MDFe->Close();
        form->paginaMDFe->Q_MDFe->Open();
        form->configurarConexaoManager(form->paginaMDFe->Q_MDFe->FieldByName("EMITENTE_CNPJ")->AsString());
        form->paginaMDFe->carregarModosMDFe();
        return form;
    }

    // Reads the table directly and so shows what was stored, whatever an open query of the form
    // still holds. The column name goes into the SQL text unchanged, so pass literals.
    QVariant coluna(const char* nome, int id = 1) {
        return db.scalar(
            QStringLiteral("SELECT %1 FROM KEVRA_FIS.MDFE WHERE ID_MDFE = %2").arg(QLatin1String(nome)).arg(id));
    }
    QStringList log() { return form->RichProgresso->Lines(); }
    QString chave() { return coluna("CHAVE_ACESSO").toString(); }
    // Calls the send itself on the current selection instead of clicking the button.
    void envia() { form->paginaMDFe->enviarMDFeSelecionados(form->paginaMDFe->selecionarMDFe()); }
    // Needed after a row was changed straight in the table: the page's query must be read again to
    // see the change. Emptying the progress box leaves log() with just the lines of the next step.
    void entregaDeNovo() {
        form->paginaMDFe->Q_MDFe->Close();
        form->paginaMDFe->Q_MDFe->Open();
        form->RichProgresso->Clear();
    }
    // The cancel button's road: the question, the reasons dialog answered with the text, OK.
    void cancela(const QString& justificativa) {
        // Both dialogs open while the facade is running, so their answers are queued first, in the
        // order they appear. The final check fails if one of them did not come up.
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
        script.expectModal<TF_eDocNFeCancelamento>([justificativa](TF_eDocNFeCancelamento* d) {
            d->MemoJustificativaCancelamento->setPlainText(justificativa);
            d->B_Sair->Click();
        });
        form->paginaMDFe->cancelarMDFeFacade();
        EXPECT_TRUE(script.satisfied());
    }

    // Static so that it lasts from the suite's set-up to its tear-down; the tests borrow it and do
    // not delete it.
    static inline hostsim::DocumentManagerSimulator* servico = nullptr;
    hostsim::HostDb db;
    TF_eDoc* form = nullptr;
    // Watches the same object as form. Unlike the plain pointer it becomes null when the centre is
    // destroyed, which is how TearDown and the first test can tell.
    QPointer<TF_eDoc> guarda;
};

}  // namespace

TEST_F(CentroManager, AHandOverSendsTheManifestThroughTheServiceAndStoresItsSituationProtocolAndXml) {
    // Created as the factory creates it for a company whose messenger is "M".
    CarregarParametrosEmpresa(1);
    // The global pointer is emptied so that CreateForm fills it with a centre of this test's own.
    // The guard and form then follow that object, and TearDown frees it.
    F_eDoc = nullptr;
    Application->CreateForm(F_eDoc);
    IImplementsEdoc* centre = F_eDoc;
    guarda = F_eDoc;
    form = F_eDoc;

    screen::ScreenScript script;
    // Filled while the modal centre is open and checked after it has closed. The banner flag
    // starts as true, so a callback that did not run cannot be taken for a hidden banner.
    QString situacao, vencimento, modo;
    bool banner = true;
    script.expectModal<TF_eDoc>([&](TF_eDoc* f) {
        banner = f->avisosServico->pnlStatusComunicacaoManager->Visible();
        modo = f->caixaModo.comboModo->Text();
        vencimento = f->paginaNFe->lblInfoDataCertificado->Caption();
        f->btnEnvia->Click();
        // Read from the page's query and not from the table: the row on screen must show the new
        // situation without being reopened by the test.
        situacao = f->paginaMDFe->Q_MDFe->FieldByName("SITUACAO_MDFE")->AsString();
        f->Close();
    });
    centre->gerenciarMDFe();
    EXPECT_TRUE(script.satisfied());
    EXPECT_FALSE(banner);
    EXPECT_EQ(modo, "Normal");
    EXPECT_EQ(vencimento, "31/12/2030 23:59:59");
    EXPECT_EQ(situacao, "A");

    // Closing only hid the centre.
    QCoreApplication::processEvents();
    ASSERT_FALSE(guarda.isNull());
    EXPECT_FALSE(form->Visible());

    const QString k = chave();
    // An access key has 44 digits. The test stops here if the key is missing, as the lookup in the
    // service below depends on it.
    ASSERT_EQ(k.size(), 44);
    const auto doc = servico->documento(k);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    // The protocol and XML are made by the simulator, so the stored values are compared with its
    // own copy of the document and not with fixed texts.
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO").toString(), doc->protocolo);
    EXPECT_EQ(coluna("ARQUIVO_MDFE").toString(), doc->xml);
    EXPECT_TRUE(doc->xml.contains("<protMDFe"));
    EXPECT_EQ(coluna("USUARIO_TRANSMISSAO").toString(), "DEMO");
    EXPECT_TRUE(coluna("ARQUIVO_TX2").toString().contains("incluirenviMDFe"));
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM KEVRA.LOG_KEVRA WHERE FORM = 'F_eDoc' AND OBSERVACAO LIKE 'Retorno MDFE - %'")
            .toInt(),
        1);

    // Every request carried the one login cookie of the manifest's emitter.
    const auto pedidos = servico->requisicoes();
    // An empty list would let the loop below pass without having checked a single cookie.
    ASSERT_FALSE(pedidos.isEmpty());
    const QString cnpj = coluna("EMITENTE_CNPJ").toString();
    for (const auto& p : pedidos) {
        EXPECT_EQ(p.cookie, "ManagerAPIWeb=cnpj=" + cnpj + "&grupo=KEVRA&usuario=kevra&senha=" + kSenha + ";");
    }
    bool envio = false;
    for (const auto& p : pedidos) {
        if (p.caminho == "/ManagerAPIWeb/mdfe/envia") {
            envio = true;
            // The body is form-encoded: %3D is '=' and %0D%0A a line break, so the field decodes
            // to the line "Formato=tx2" followed by the record that begins with "incluirenvi".
            EXPECT_TRUE(p.corpo.startsWith("arquivo=Formato%3Dtx2%0D%0Aincluirenvi")) << p.corpo.left(60).toStdString();
        }
    }
    EXPECT_TRUE(envio);
    // With an empty CNPJ the cookie comparison above could still hold, against a login that names
    // no emitter.
    EXPECT_FALSE(cnpj.isEmpty());
}

TEST_F(CentroManager, RejectedAtSendStaysInProcessingAndResolveReturnsItToTypingAndDiscardsIt) {
    centro();
    // The simulator now answers sends with code 215 and this reason, until the next SetUp clears
    // it.
    servico->rejeitarEnvios("215", "Rejeição: Falha no schema XML");
    envia();
    const QString k = chave();
    // The rejection alone does not return the manifest to typing: it stays at 'P' until a resolve
    // settles it.
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P") << log().join('\n').toStdString();
    // indexOf compares whole lines, so the exact text counts, down to the two spaces after the
    // code. It gives -1 when the line is missing, and the assertion stops the test before that
    // reaches LineColor.
    const int linha = log().indexOf(
        QStringLiteral("MDFe: %1 : Resultado: 215  Rejeição: Falha no schema XML").arg(coluna("NUMERO_MDFE").toInt()));
    ASSERT_GE(linha, 0) << log().join('\n').toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(linha), clRed);

    form->paginaMDFe->Q_MDFe->Close();
    form->paginaMDFe->Q_MDFe->Open();
    form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "D") << log().join('\n').toStdString();
    // The resolve also had the rejected document discarded, so the service no longer knows the
    // key. The second half of the test relies on this.
    EXPECT_FALSE(servico->documento(k).has_value());

    // Unknown to the service: back to typing without a discard request.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE = 1");
    // Cleared so that the loop below looks at the second resolve alone; the first one did discard
    // the document.
    servico->limparRequisicoes();
    form->paginaMDFe->Q_MDFe->Close();
    form->paginaMDFe->Q_MDFe->Open();
    form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "D");
    for (const auto& p : servico->requisicoes())
        EXPECT_NE(p.caminho, "/ManagerAPIWeb/mdfe/descarta");
    // The progress box was not emptied since the send, so a count of exactly one also shows that
    // the first resolve, which found its document, logged no such error.
    EXPECT_TRUE(log().filter("EspdManCTeHandleNotFoundException").size() == 1) << log().join('\n').toStdString();
}

// A resolve that gets no answer from the service leaves the manifest's fate unknown: it stays in
// processing, with a red line saying so, and nothing is discarded; a later resolve settles it.
TEST_F(CentroManager, AResolveTheServiceNeverAnsweredKeepsTheManifestInProcessing) {
    centro();
    // With the authorisation held back, the send ends with the manifest at 'P', the situation a
    // resolve is there to settle.
    servico->adiarAutorizacao(true);
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "P");
    // From here the service is ready to authorise, so if the manifest remains at 'P' below it is
    // because the resolve got no answer.
    servico->adiarAutorizacao(false);
    // One failure, tied to the resolve address: the next resolve goes unanswered and the one at
    // the end of the test is served normally.
    servico->falharRequisicoes(1, QStringLiteral("/ManagerAPIWeb/mdfe/resolve"));
    servico->limparRequisicoes();
    form->paginaMDFe->Q_MDFe->Close();
    form->paginaMDFe->Q_MDFe->Open();
    form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P") << log().join('\n').toStdString();
    for (const auto& p : servico->requisicoes())
        EXPECT_NE(p.caminho, "/ManagerAPIWeb/mdfe/descarta");
    const QStringList linhas = log();
    // Looked up by its beginning, as the rest of the sentence does not matter here. The iterator
    // is turned into an index because the colour is asked by line number, with -1 for a line not
    // found.
    const auto achada = std::find_if(linhas.begin(), linhas.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("O MDFe continua em processamento"));
    });
    const int linha = achada == linhas.end() ? -1 : int(achada - linhas.begin());
    ASSERT_GE(linha, 0) << log().join('\n').toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(linha), clRed);

    // The same resolve again, now answered: the manifest left at 'P' can still reach 'A'.
    form->paginaMDFe->Q_MDFe->Close();
    form->paginaMDFe->Q_MDFe->Open();
    form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
}

// A reply read as authorised without its protocol is refused where the manifest is stored: it
// stays as it was.
TEST_F(CentroManager, AnAuthorisationWithoutProtocolIsNotStored) {
    centro();
    servico->adiarAutorizacao(true);
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "P");
    // A reply built by hand, with situation, key and date but no protocol, goes straight to the
    // method that stores an authorisation. It must throw before it writes the row.
    TRetornoManager r;
    r.id_documento = 1;
    r.situacao = QStringLiteral("A");
    r.chaveAcesso = chave();
    r.dataAutorizacao = QStringLiteral("15/12/2026 10:00:00");
    EXPECT_THROW(form->paginaMDFe->setarSituacaoMDFeAutorizado(r), Exception);
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P");
    // A column without a value may come back as null or as empty text; both count as no protocol.
    EXPECT_TRUE(coluna("NUMERO_PROTOCOLO").isNull() || coluna("NUMERO_PROTOCOLO").toString().isEmpty());

    // The whole road: a faulty service answers the manifest "AUTORIZADA" without a protocol. The
    // resolve shows the error in red, stores nothing as authorised and discards nothing.
    // Until it is authorised the manifest's key is the one its data make (the view's).
    const QString enviada = db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_FIS.V_MDFE WHERE ID_MDFE = 1").toString();
    // This is a copy of the service's document. Changing it has no effect on the service until
    // registrarDocumento hands it back under the same key.
    std::optional<hostsim::DocumentManagerSimulator::Documento> falho = servico->documento(enviada);
    ASSERT_TRUE(falho.has_value()) << enviada.toStdString();
    falho->situacao = QStringLiteral("AUTORIZADA");
    falho->cstat = QStringLiteral("100");
    falho->motivo = QStringLiteral("Autorizado o uso do MDF-e");
    falho->protocolo.clear();
    falho->dataAutorizacao = QStringLiteral("15/12/2026 10:00:00");
    servico->registrarDocumento(*falho);
    // The send made requests too; after this the list holds those of the resolve alone.
    servico->limparRequisicoes();
    form->paginaMDFe->Q_MDFe->Close();
    form->paginaMDFe->Q_MDFe->Open();
    form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P") << log().join('\n').toStdString();
    EXPECT_TRUE(coluna("NUMERO_PROTOCOLO").isNull() || coluna("NUMERO_PROTOCOLO").toString().isEmpty());
    for (const auto& p : servico->requisicoes())
        EXPECT_NE(p.caminho, "/ManagerAPIWeb/mdfe/descarta");
    const QStringList linhas = log();
    int linha = -1;
    // Searches for a part of the text, as the line may carry more around it. If several lines
    // match, the last one is kept.
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].contains(QStringLiteral("sem o protocolo de autorização")))
            linha = i;
    ASSERT_GE(linha, 0) << linhas.join('\n').toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(linha), clRed);
}

TEST_F(CentroManager, APendingSendIsSettledByResolve) {
    centro();
    // The send is accepted but not yet authorised, which leaves 'P' in the table. Once the delay
    // is lifted, the resolve alone has to bring in both the situation and the protocol.
    servico->adiarAutorizacao(true);
    envia();
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P");
    servico->adiarAutorizacao(false);
    form->paginaMDFe->Q_MDFe->Close();
    form->paginaMDFe->Q_MDFe->Open();
    form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO").toString(), servico->documento(chave())->protocolo);
}

// Before a send, resolve, cancellation and closing of a selection that holds a manifest the
// service's status is read first (while "Atualiza" is enabled, as the status refresh asks), so
// the operation starts on the service's own mode.
TEST_F(CentroManager, EachOperationOnAManifestReadsTheServicesStatusFirst) {
    centro();
    // The answers to the reasons dialog are given beforehand, because the cancellation row below
    // calls the operation itself and not the button that opens the dialog.
    form->respostasCancelamento().informar(QStringLiteral("Carga devolvida ao remetente"), "D", 0, 0, 0, true);
    // The rows run in order on the same manifest. A null situation before keeps what the previous
    // row left, and a null one after skips that check: the send ends at 'A', the resolve is put at
    // 'P' and returns to 'A', the closing takes that 'A' to 'E', and the cancellation is put back
    // at 'A' by hand.
    const struct {
        const char* operacao;
        const char* situacaoAntes;
        const char* situacaoDepois;
        std::function<void(TQuery*)> passo;
    } casos[] = {
        {"send", nullptr, "A", [&](TQuery* s) { form->paginaMDFe->enviarMDFeSelecionados(s); }},
        {"resolve", "P", "A", [&](TQuery* s) { form->paginaMDFe->resolverMDFeSelecionados(s); }},
        {"closing", nullptr, "E", [&](TQuery* s) { form->paginaMDFe->gerenciaEncerramentoMDFe(s); }},
        // The service has the manifest closed by now: only the order of the requests counts.
        {"cancellation", "A", nullptr,
         [&](TQuery* s) {
             // The service may refuse this one with an exception. It is dropped here so the loop
             // can still check the order of the requests.
             try {
                 form->paginaMDFe->gerenciaCancelamentoMDFe(s);
             } catch (const Exception&) {
             }
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.operacao);
        if (c.situacaoAntes)
            db.exec(QStringLiteral("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = '%1' WHERE ID_MDFE = 1")
                        .arg(QLatin1String(c.situacaoAntes)));
        entregaDeNovo();
        // A status refresh leaves this button disabled, and the status is read only while it is
        // enabled. Without this line the rows after the first would make no status request.
        form->btnAtualizaStatus->setEnabled(true);
        servico->limparRequisicoes();
        c.passo(form->paginaMDFe->selecionarMDFe());
        const auto pedidos = servico->requisicoes();
        // Guards the call to first() below, which needs at least one element.
        ASSERT_FALSE(pedidos.isEmpty());
        EXPECT_EQ(pedidos.first().caminho, "/ManagerAPIWeb/mdfe/status") << log().join('\n').toStdString();
        if (c.situacaoDepois) {
            EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), c.situacaoDepois) << log().join('\n').toStdString();
        }
    }
    // With nothing ticked there is no status read.
    form->btnAtualizaStatus->setEnabled(true);
    servico->limparRequisicoes();
    // Takes the tick off every row. The button was enabled just before, so the missing request can
    // only be due to the empty selection.
    form->paginaMDFe->selecionarTodos(0);
    form->paginaMDFe->gerenciaEncerramentoMDFe(form->paginaMDFe->selecionarMDFe());
    EXPECT_TRUE(servico->requisicoes().isEmpty());
}

TEST_F(CentroManager, CloseCancelEmailAndExportRoundTrips) {
    centro();
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    const QString k = chave();

    // E-mail: one request per billing address.
    db.exec("DELETE FROM KEVRA_VEN.ENTIDADE_EMAIL");
    // The table was emptied first, so these three are the addresses found for the emitter, and the
    // resend must make exactly three e-mail requests.
    for (const char* email : {"fiscal@emitente.com.br", "frota@emitente.com.br", "contas@emitente.com.br"})
        db.exec(QStringLiteral("INSERT INTO KEVRA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE, TIPO, EMAIL) "
                               "SELECT EMITENTE_ID_ENTIDADE, 'FA', '%1' FROM KEVRA_FIS.MDFE WHERE ID_MDFE = 1")
                    .arg(QLatin1String(email)));
    servico->limparRequisicoes();
    {
        screen::ScreenScript script;
        script.expectConfirmation("Deseja reenviar o email da MDFe?", mrYes);
        form->paginaMDFe->reenviarEmailMDFeFacade();
        EXPECT_TRUE(script.satisfied());
    }
    EXPECT_TRUE(servico->emailsEnviados().contains("fiscal@emitente.com.br;" + k)) << log().join('\n').toStdString();
    int pedidosEmail = 0;
    for (const auto& p : servico->requisicoes())
        if (p.caminho == "/ManagerAPIWeb/mdfe/email") {
            ++pedidosEmail;
            // One encoded block of exactly the seven fields of its own address.
            EXPECT_FALSE(p.corpo.contains('&'));
            // Once decoded, the block is one field per line, so counting the lines counts the
            // fields. A second address slipped into the same request would change the number.
            EXPECT_EQ(DecodificarURLManager(p.corpo).split("\r\n", Qt::SkipEmptyParts).size(), 7);
        }
    EXPECT_EQ(pedidosEmail, 3);

    // Export: the service's XML under the key's name.
    {
        // The folder is deleted at the end of this block, so the exported file has to be read
        // inside it.
        QTemporaryDir pasta;
        screen::ScreenScript script;
        script.expectConfirmation("Deseja realmente Exportar o XML?", mrYes);
        script.expectChoice(vcl::DialogKind::Folder, mrOk, pasta.path());
        form->paginaMDFe->exportarXmlMDFeFacade();
        EXPECT_TRUE(script.satisfied());
        QFile f(QDir(pasta.path()).filePath(k + ".xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log().join('\n').toStdString();
        EXPECT_EQ(QString::fromUtf8(f.readAll()), servico->documento(k)->xml);
    }

    // Cancelling with a justification the form must not read as fields of its own.
    cancela("Carga & viagem canceladas=contratante");
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "C") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_CANCELAMENTO").toString(), servico->documento(k)->protocoloCancelamento);
    // Sent without encoding, the text would be cut at its '&', leaving "Carga " as the
    // justification and " viagem canceladas" as the name of another field. The service must have
    // received it whole.
    EXPECT_EQ(servico->documento(k)->justificativa, "Carga & viagem canceladas=contratante");
    EXPECT_EQ(coluna("JUSTIFICATIVA_CANCELAMENTO").toString(), "Carga & viagem canceladas=contratante");

    // A resolve of the cancelled manifest stores the service's cancellation XML and date.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE = 1");
    // The row was set back to 'P' by hand, while the service still holds the manifest as
    // cancelled. The resolve has to read this 'P' to ask for it again.
    form->paginaMDFe->Q_MDFe->Close();
    form->paginaMDFe->Q_MDFe->Open();
    form->paginaMDFe->resolverMDFeSelecionados(form->paginaMDFe->selecionarMDFe());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "C") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("XML_CANCELAMENTO").toString(), servico->documento(k)->xmlCancelamento);
    EXPECT_FALSE(coluna("DATA_CANCELAMENTO").isNull());
}

TEST_F(CentroManager, ClosingWritesTheClosedStateOnlyAfterTheServiceReportsIt) {
    centro();
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    screen::ScreenScript script;
    script.expectConfirmation("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
    form->paginaMDFe->encerrarFacade();
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "E") << log().join('\n').toStdString();
    // The closing protocol comes from the simulator, so the stored one is compared with the
    // service's own document.
    const auto doc = servico->documento(chave());
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO_ENCERRAMENTO").toString(), doc->protocoloEncerramento);
    EXPECT_FALSE(coluna("DATA_ENCERRAMENTO").isNull());
    // The reply is shown as it came: protocol, code and reason separated by bars. It is written in
    // red although it reports a success, so the colour alone does not mark a failure.
    const int resposta = log().indexOf(doc->protocoloEncerramento + "|135|Evento registrado e vinculado a MDF-e");
    ASSERT_GE(resposta, 0) << log().join('\n').toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(resposta), clRed);
}

TEST_F(CentroManager, AServiceErrorReplyIsShownAndTheManifestStaysInProcessing) {
    fakehttp::FakeHttpServer falso;
    // The centre reads the mode before it sends. With NumeroAutomatico=0 the send goes ahead; the
    // second half of the test changes it to 1.
    falso.reply("GET", "/ManagerAPIWeb/mdfe/modo", {200, "ModoOperacao=NORMAL\r\nNumeroAutomatico=0"});
    falso.reply("GET", "/ManagerAPIWeb/mdfe/status",
                {200, "AMBIENTE=2|MODOATUAL=Normal|SCAN=107 ok;NORMAL=107 ok;[Estatística]"});
    // The error arrives with HTTP status 200, so it can be recognised only by its text: the word
    // EXCEPTION, the class and the message, separated by bars. The progress line shows the last
    // two joined by a space.
    falso.reply("POST", "/ManagerAPIWeb/mdfe/envia",
                {200, "EXCEPTION|EspdManTx2Exception|Campo UF inválido na linha 12"});
    configurar(falso.port());
    centro();
    envia();
    // The situation was already changed to 'P' when the lot was refused, and the error does not
    // take it back.
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P");
    const int linha = log().indexOf("EspdManTx2Exception Campo UF inválido na linha 12");
    ASSERT_GE(linha, 0) << log().join('\n').toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(linha), clRed);
    // The refused lot's reply stays with the host.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM KEVRA.LOG_KEVRA WHERE OBSERVACAO LIKE 'Retorno MDFE - % - EXCEPTION|%'")
                  .toInt(),
              1);

    // A service numbering the manifests itself refuses the send before anything changes.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = 1");
    // Replaces the earlier reply for the same address. The manifest was put back at 'D', so
    // finding 'D' after the send shows that it stopped before changing the row, unlike the refused
    // lot above, which left 'P'.
    falso.reply("GET", "/ManagerAPIWeb/mdfe/modo", {200, "ModoOperacao=NORMAL\r\nNumeroAutomatico=1"});
    form->paginaMDFe->Q_MDFe->Close();
    form->paginaMDFe->Q_MDFe->Open();
    envia();
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "D");
    EXPECT_TRUE(form->RichProgresso->toPlainText().contains("O ducumento MDF-e está com numeração"))
        << form->RichProgresso->toPlainText().toStdString();
}

TEST_F(CentroManager, AnUnreachableServiceLeavesTheCentreWithoutControlForItsLife) {
    const int porta = portaFechada();
    configurar(porta);
    // Created directly and not through centro(), because gerenciarMDFe below makes the entry
    // itself and has to be the one that finds the service gone.
    form = TForm::Create<TF_eDoc>(Application);
    guarda = form;
    // The certificate's expiry cannot be asked either: the error names the client's failure.
    QString falha;
    // Asks the same closed port with the same kind of client to learn the wording of the
    // connection error. The message expected below ends with that text, so it need not be written
    // out here.
    try {
        TIdHTTP cliente;
        cliente.Get(
            QStringLiteral("http://127.0.0.1:%1/ManagerAPIWeb/mdfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=KEVRA&CNPJ=%2")
                .arg(porta)
                .arg(db.scalar("SELECT KEVRA.SO_NUMERO(CGC) FROM KEVRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")
                         .toString()));
    } catch (const Exception& e) {
        falha = e.Message;
    }
    // If something did answer on that port there would be no error text, and the rest of the test
    // would have nothing to stand on.
    ASSERT_FALSE(falha.isEmpty());
    screen::ScreenScript script;
    script.expectMessage(
        "Não foi possível localizar o certificado digital. Favor verifique o cadastro no Manager eDoc!\r" + falha);
    QString banner;
    script.expectModal<TF_eDoc>([&](TF_eDoc* f) {
        banner = f->avisosServico->MemoMensagemFalhaComunicacao->Text();
        EXPECT_TRUE(f->FSemControle);
        EXPECT_TRUE(f->avisosServico->pnlStatusComunicacaoManager->isVisible());
        EXPECT_FALSE(f->caixaModo.GroupBoxEdoc->isVisible());
        EXPECT_FALSE(f->btnImprime->Enabled());
        // Each button has its own refusal text, so every click is checked against its own message
        // and not just for having failed.
        const struct {
            TSpeedButton* botao;
            const char* aviso;
        } recusas[] = {
            {f->btnEnvia, "Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle."},
            {f->btnResolve, "Atenção! \"Não poder ser efetuado o Evento de Resolver\"! Processo sem Controle."},
            {f->btnCancela,
             "Atenção! \"Não poder ser efetuado o Cancelamento do Documento Fiscal\"! Processo sem Controle."},
        };
        // A script of its own for each click, apart from the one that holds the modal open. The
        // refusal shows its message and then raises EAbort, which ends the click before anything
        // is sent.
        for (const auto& r : recusas) {
            screen::ScreenScript recusa;
            recusa.expectMessage(QString::fromUtf8(r.aviso));
            EXPECT_THROW(r.botao->Click(), EAbort);
            EXPECT_TRUE(recusa.satisfied());
        }
        f->Close();
    });
    form->gerenciarMDFe();
    EXPECT_TRUE(script.satisfied());
    // Compared only up to the opening bracket, because what follows depends on the connection
    // error.
    EXPECT_TRUE(
        banner.trimmed().startsWith("Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. ["))
        << banner.toStdString();
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "D");
}

TEST_F(CentroManager, TheStatusAndModePanelFollowTheService) {
    centro();
    // Emptied so that the caption checked below can only have come from the refresh.
    form->caixaModo.lblSefaz->setCaption(QString());
    form->paginaMDFe->atualizarStatusMDFe();
    EXPECT_EQ(form->caixaModo.lblAmbiente->Caption(), "2 - Homologação");
    EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), "Serviço em Operação");
    EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), 0);
    EXPECT_FALSE(form->btnAtualizaStatus->Enabled());

    // Only the service's spelling "Normal" is the normal mode.
    form->lerStatusMDFe("AMBIENTE=1|MODOATUAL=NORMAL|NORMAL=107 ok;[Estatística]");
    EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), 1);
    // isVisibleTo asks whether the box would show if the form did. The form is not shown in this
    // test, so isVisible would be false whatever the mode.
    EXPECT_TRUE(form->caixaModo.GroupBoxMotivoContingencia->isVisibleTo(form));

    screen::ScreenScript script;
    script.expectMessage("Modo de Emissão alterado com sucesso para Contingência \rInforme o Motivo da Contingência.");
    form->paginaMDFe->alterarModoMDFe("CONTINGENCIA");
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(servico->modo(), "CONTINGENCIA");
    EXPECT_TRUE(log().contains("Modo de operação alterado para CONTINGENCIA"));

    // A send in contingency keeps the manifest in processing with the reason.
    form->caixaModo.ComboBoxMotivoContingencia->setText("Falha de comunicação com a SEFAZ");
    envia();
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("FORMA_EMISSAO").toInt(), 2);
    EXPECT_EQ(coluna("CONTINGENCIA_JUSTIFICATIVA").toString(), "Falha de comunicação com a SEFAZ");
    EXPECT_GE(
        log().indexOf(
            QStringLiteral("MDFe: %1 : Resultado: MDFe emitido em Contingência").arg(coluna("NUMERO_MDFE").toInt())),
        0)
        << log().join('\n').toStdString();

    // The mode belongs to the shared simulator and SetUp does not reset it, so it has to be
    // brought back to normal before the next test.
    script.expectMessage("Modo de Emissão alterado com sucesso para Normal");
    form->paginaMDFe->alterarModoMDFe("NORMAL");
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(servico->modo(), "NORMAL");
}

// A manifest mode the service refuses: the error box with the service's message, then the
// manifests' status read again so the box shows the mode the service keeps.
TEST_F(CentroManager, ARefusedManifestModeShowsTheErrorAndReadsTheStatusAgain) {
    centro();
    // Moved away from the normal mode on purpose: finding index 0 at the end shows that the box
    // was set again from the service's status.
    form->caixaModo.comboModo->setItemIndex(1);
    // The status is read again only while this button is enabled.
    form->btnAtualizaStatus->setEnabled(true);
    // Counts the status requests recorded so far. The simulator is a static member, so the lambda
    // needs no capture to reach it.
    auto statusLidos = [] {
        int n = 0;
        for (const auto& r : servico->requisicoes())
            n += r.caminho == QLatin1String("/ManagerAPIWeb/mdfe/status") ? 1 : 0;
        return n;
    };
    // The list may already hold status requests from earlier work, so the test looks at the
    // increase and not at the total.
    const int antes = statusLidos();
    screen::ScreenScript script;
    script.expectMessage(
        "Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!\r"
        "EspdManModoException Modo inválido: EPEC");
    form->paginaMDFe->alterarModoMDFe("EPEC");
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(statusLidos(), antes + 1);
    EXPECT_EQ(servico->modo(), "NORMAL");
    EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), 0);
}

TEST_F(CentroManager, TwoManifestsGoInOneLotWithAConsultEach) {
    // A count of its own, far above the one in SetUp: manifest 2 gets 951 on the first run, so its
    // number does not meet that of manifest 1.
    static int numero = 950;
    ++numero;
    // Manifest 2 is put back in typing and released, and its stored key is cleared because it
    // would no longer agree with the new number.
    db.exec(
        QStringLiteral("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'D', SITUACAO_FECHAMENTO = 'F', CHAVE_ACESSO = NULL, "
                       "CHAVE_ACESSO_DIGITO = NULL, NUMERO_MDFE = %1 WHERE ID_MDFE = 2")
            .arg(numero));
    InsereClausulaIn(16, 2);
    centro();
    // Creating the centre may ask the service for its mode or status, so the list is emptied just
    // before the send.
    servico->limparRequisicoes();
    envia();
    EXPECT_EQ(coluna("SITUACAO_MDFE", 1).toString(), "A") << log().join('\n').toStdString();
    EXPECT_EQ(coluna("SITUACAO_MDFE", 2).toString(), "A") << log().join('\n').toStdString();
    int envios = 0, consultas = 0;
    for (const auto& p : servico->requisicoes()) {
        // Each comparison adds 1 when it holds and 0 otherwise. Consults are told apart from other
        // queries by the first field they ask for.
        envios += p.caminho == "/ManagerAPIWeb/mdfe/envia";
        consultas += p.caminho == "/ManagerAPIWeb/mdfe/consulta" && p.consulta.startsWith("Campos=nprotenvio,");
    }
    EXPECT_EQ(envios, 1);
    EXPECT_EQ(consultas, 2);
    // The same lot number on both documents confirms that the single request carried the two
    // manifests.
    EXPECT_EQ(servico->documento(coluna("CHAVE_ACESSO", 1).toString())->lote,
              servico->documento(coluna("CHAVE_ACESSO", 2).toString())->lote);
    // The host log names the selection's last manifest.
    const QString ultimo = db.scalar("SELECT MAX(NUMERO_MDFE) FROM KEVRA_FIS.MDFE WHERE ID_MDFE IN (1, 2)").toString();
    // Both consults are logged under the highest number of the selection, so that number has two
    // lines and not one for each manifest.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA.LOG_KEVRA WHERE OBSERVACAO LIKE 'Consulta MDFE - %1 - %'")
                      .arg(ultimo))
            .toInt(),
        2);
}

TEST_F(CentroManager, AnExpiredCertificateInTheStatusShowsTheBannerAndReadsNoStatus) {
    fakehttp::FakeHttpServer falso;
    // Plain error text in place of the usual fields separated by bars, though the HTTP status is
    // 200.
    falso.reply("GET", "/ManagerAPIWeb/mdfe/status",
                {200, "Erro: Certificado vencido em 01/12/2026 23:59:59 - renove o certificado do emitente"});
    configurar(falso.port());
    centro();
    // A marker: if the caption still reads "antes" after the refresh, the reply was not parsed as
    // a status.
    form->caixaModo.lblSefaz->setCaption("antes");
    form->paginaMDFe->atualizarStatusMDFe();
    // The banner keeps the reply up to the expiry date and time and drops the advice after the
    // dash.
    EXPECT_EQ(form->avisosServico->MemoMensagemFalhaComunicacao->Text().trimmed(),
              "Atenção! Certificado vencido em 01/12/2026 23:59:59");
    EXPECT_TRUE(form->avisosServico->pnlStatusComunicacaoManager->isVisibleTo(form));
    EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), "antes");
    EXPECT_FALSE(form->btnAtualizaStatus->Enabled());
    // Unlike a service that cannot be reached, an expired certificate does not leave the centre
    // without control.
    EXPECT_FALSE(form->FSemControle);
}

TEST_F(CentroManager, TheServiceSignsTheManifestWithTheIssuersCertificate) {
    QTemporaryDir pasta;
    const auto certificados = hostsim::LoopbackCertificates::create(pasta.path(), kSenha);
    hostsim::DocumentManagerSimulator::Options o;
    o.senha = kSenha;
    o.certificado = certificados.clientPkcs12;
    o.senhaCertificado = kSenha;
    // The suite's simulator is given no certificate, so this test starts one of its own with the
    // certificate just created. start() returns the port, which goes straight into the company's
    // parameters.
    hostsim::DocumentManagerSimulator assinante(o);
    configurar(assinante.start());
    centro();
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    const QString xml = coluna("ARQUIVO_MDFE").toString();
    // The XML is the one stored in the manifest's row, so this also shows that the signature
    // survived the way back from the service.
    EXPECT_TRUE(xml.contains("<Signature") && xml.contains("<X509Certificate>")) << xml.left(200).toStdString();
}

TEST_F(CentroManager, ACancellationTheAuthorityRefusesLeavesTheManifestInProcessingWithTheServicesMessage) {
    fakehttp::FakeHttpServer falso;
    // A cancellation reply is protocol, code and reason. Here the part before the first bar is
    // empty, as a refused event has no protocol; code 101 and the reason follow.
    falso.reply("POST", "/ManagerAPIWeb/mdfe/cancela", {200, "|101|Rejeição: MDF-e já encerrado"});
    configurar(falso.port());
    // The authorised state is written directly, because this server answers nothing but the
    // cancellation.
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'A', NUMERO_PROTOCOLO = '941000000000001' WHERE ID_MDFE = 1");
    centro();
    cancela("Viagem cancelada pelo contratante");
    EXPECT_EQ(coluna("SITUACAO_MDFE").toString(), "P");
    EXPECT_TRUE(coluna("NUMERO_PROTOCOLO_CANCELAMENTO").isNull());
    // Just the last part of the reply is shown, without the empty protocol or the code.
    const int linha = log().indexOf("Rejeição: MDF-e já encerrado");
    ASSERT_GE(linha, 0) << log().join('\n').toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(linha), clRed);
    // The justification went encoded in the one form line of the cancellation.
    const auto pedido = falso.lastRequest();
    // Ten characters are exactly the length of "ChaveNota=", the first field of the form. Form
    // encoding writes a blank as '+', which is why the justification below has plus signs.
    EXPECT_EQ(pedido.body.substr(0, 10), "ChaveNota=");
    EXPECT_NE(pedido.body.find("&Justificativa=Viagem+cancelada+pelo+contratante&DHEvento="), std::string::npos)
        << pedido.body;
}

// Each row: what the user does on the page with the smallest data that shows the fault, and
// what the page now does.
TEST_F(CentroManager, DamdfeTimeLimitsAndTheEmittersLoginFollowTheService) {
    struct Caso {
        const char* nome;
        std::function<void()> faz;
    };
    // The rows run in this order on one centre and one authorised manifest, and what a row changes
    // stays for the next. The one that moves the form to a silent server comes last for that
    // reason.
    const Caso casos[] = {
        {"the preview downloads the DAMDFE the service made",
         [&] {
             const QString pdf = form->GetNomeDiretorioTemp() + chave() + ".pdf";
             // A file left from earlier would otherwise satisfy the check even if nothing was
             // downloaded.
             QFile::remove(pdf);
             servico->limparRequisicoes();
             form->paginaMDFe->previewMDFe();
             QFile f(pdf);
             ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log().join('\n').toStdString();
             EXPECT_TRUE(f.read(5).startsWith("%PDF-"));
             bool imprime = false;
             for (const auto& p : servico->requisicoes())
                 imprime = imprime || (p.caminho == "/ManagerAPIWeb/mdfe/imprime" && p.consulta.contains("Url=1"));
             EXPECT_TRUE(imprime);
         }},
        {"printing goes to the service's printer of the user's preference, saved at closing",
         [&] {
             // The list is split at the semicolons, blanks around a name are trimmed and the empty
             // entry is dropped, so this text gives three printers: "Padrão eDoc", "Expedição" and
             // "Financeiro".
             db.exec(
                 "UPDATE KEVRA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Padrão eDoc; Expedição ;;Financeiro' "
                 "WHERE CODIGO_EMPRESA = 1");
             form->Q_Parametros->Close();
             form->Q_Parametros->Open();
             form->CheckUtilizaImpressaoEdoc->setChecked(true);
             EXPECT_EQ(form->ComboBoxImpressoras->Items(), (QStringList{"Padrão eDoc", "Expedição", "Financeiro"}));
             form->ComboBoxImpressoras->setItemIndex(1);
             form->paginaMDFe->imprimirMDFeFacade();
             EXPECT_EQ(servico->impressoes().last(), "Expedição;" + chave());
             // Saved, then unticked, then loaded: the tick and the printer found afterwards must
             // come from the stored preference and not from what was left on the screen.
             form->gravaPreferenciasUsuario();
             form->CheckUtilizaImpressaoEdoc->setChecked(false);
             form->carregaPreferenciasUsuario();
             EXPECT_TRUE(form->CheckUtilizaImpressaoEdoc->Checked());
             EXPECT_EQ(form->ComboBoxImpressoras->Text(), "Expedição");
             // The first entry, or no preference, is the service's own default printer.
             form->ComboBoxImpressoras->setItemIndex(0);
             form->paginaMDFe->imprimirMDFeFacade();
             EXPECT_EQ(servico->impressoes().last(), ";" + chave());
         }},
        {"a consult logs in as the manifest's emitter, an outside carrier",
         [&] {
             // The service answers a consult only to its issuer's login.
             db.exec("UPDATE KEVRA_FIS.MDFE SET EMITENTE_CNPJ = '44555666000177' WHERE ID_MDFE = 1");
             // Cleared so that the last request belongs to this consult, whose cookie must carry
             // the CNPJ just written to the row.
             servico->limparRequisicoes();
             form->consultarMDFe(chave(), 1);
             ASSERT_FALSE(servico->requisicoes().isEmpty());
             EXPECT_TRUE(servico->requisicoes().last().cookie.startsWith("ManagerAPIWeb=cnpj=44555666000177&"));
         }},
        {"a service that does not answer in time is given up with a message saying so",
         [&] {
             fakehttp::FakeHttpServer mudo;
             fakehttp::Reply tarde{200, "AMBIENTE=2"};
             // The reply takes 3000 ms and the client waits 200, so the read times out long before
             // it comes. The message still says 1 second, as a limit below that is not shown as
             // zero.
             tarde.delay = std::chrono::milliseconds(3000);
             mudo.reply("GET", "/ManagerAPIWeb/mdfe/status", tarde);
             // The form already exists, so its client is redirected here instead of through the
             // company's parameters.
             form->clienteManager->ServerURL = QString::fromStdString(mudo.baseUrl());
             form->IdHTTP1->ReadTimeout = 200;
             form->IdHTTP1->ConnectTimeout = 200;
             form->btnAtualizaStatus->setEnabled(true);
             try {
                 form->paginaMDFe->atualizarStatusMDFe();
                 // Reached only if the refresh returned normally, which would mean that the time
                 // limit had not been applied.
                 ADD_FAILURE() << "no time-out";
             } catch (const Exception& e) {
                 EXPECT_EQ(e.Message,
                           "Atenção! O Manager eDoc não respondeu em 1 segundo(s) a "
                           "\"/ManagerAPIWeb/mdfe/status\". Verifique se ele está ativo e tente novamente.");
             }
             mudo.stop();
         }},
    };
    // The centre is created after the table above. That works because the lambdas read the form
    // pointer when they run and not when the table is built.
    centro();
    envia();
    ASSERT_EQ(coluna("SITUACAO_MDFE").toString(), "A") << log().join('\n').toStdString();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        entregaDeNovo();
        c.faz();
    }
}

// The document manager's cancellation check lets a closed manifest through with the authorised
// ones; any other situation is refused (the native centre refuses the closed one too).
TEST_F(CentroManager, TheCancellationCheckLetsAClosedManifestThrough) {
    centro();
    for (const char* situacao : {"E", "A"}) {
        db.exec(QStringLiteral("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = '%1' WHERE ID_MDFE = 1")
                    .arg(QLatin1String(situacao)));
        // The check reads the selection from the page's query, so the situation just written has
        // to be loaded first.
        entregaDeNovo();
        EXPECT_NO_THROW(form->paginaMDFe->verificaSelecaoCancelamentoMDFe(form->paginaMDFe->selecionarMDFe()))
            << situacao;
    }
    db.exec("UPDATE KEVRA_FIS.MDFE SET SITUACAO_MDFE = 'C' WHERE ID_MDFE = 1");
    entregaDeNovo();
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("Não é permitido o cancelamento da(s) MDFe(s) %1 pois somente é permitido o "
                                        "cancelamento de MDFe Autorizadas! ")
                             .arg(coluna("NUMERO_MDFE").toString()));
    // The refusal first shows the message with the manifest's number and then raises EAbort, so a
    // caller does not go on to the cancellation.
    EXPECT_THROW(form->paginaMDFe->verificaSelecaoCancelamentoMDFe(form->paginaMDFe->selecionarMDFe()), EAbort);
    EXPECT_TRUE(script.satisfied());
}
