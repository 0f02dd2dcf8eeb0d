/*
 * Drives the document manager form for company 3 against a simulated fiscal document service and
 * checks three sides of each operation: the status column in the database, the requests the
 * service recorded, and the texts and colours left on the form. The fixture selects the company
 * and writes the simulator's address into its parameters, so that has to happen before a page is
 * opened. A test then opens a note or trip page, sets how the service will answer and calls the
 * form's own methods. In the status checks "D" is a document in typing, "P" one in processing, "A"
 * authorised and "C" cancelled.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "DocumentosGuardadosManager.h"
#include "InsurerSimulator.h"
#include "ManagerCentroTeste.h"
#include "ScreenScript.h"
#include "XmlDocumentTools.h"
#include "platform/db/SqliteConnection.h"
#include "platform/os/Shell.h"
#include "edoc/dialogs/U_eDocNFeCancelamento.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TSpeedButton.h"
#include "shared/InstallationSettings.h"

using managertest::SeguradoraDeTeste;
using managertest::validoNoEsquema;

namespace {

// Compared with the CNPJ the service recorded for its requests, so it is kept as bare digits
// without punctuation.
const QString kCnpjEmpresa3 = QStringLiteral("11222333000343");

// Company 3 of the seed, whose messenger is "M", on the same simulator: notes 8201 to 8205 and
// trip 8200 with CT-e 8211 to 8214 (ids 82 to 85).
class MgrEmpresa3 : public managertest::ManagerNotasConhecimentos {
protected:
    // The base set-up comes first because the lines after it already use the service and the
    // database connection.
    void SetUp() override {
        ManagerNotasConhecimentos::SetUp();
        porta = servico->port();
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(3); END;");
        // Only the row of company 3 is pointed at the simulator. The port is read from the running
        // service, so it cannot be a fixed value in the seed.
        db.exec(QStringLiteral("UPDATE KEVRA_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = '%1', "
                               "EDOC_SENHA = '%2' WHERE CODIGO_EMPRESA = 3")
                    .arg(porta)
                    .arg(managertest::kSenhaServico));
    }

    // The trip page on trip 8200 with only the given CT-e ticked.
    void viagemEmpresa3(const QList<int>& ticados) {
        // The page is opened before the loop, which then writes every row, 1 or 0, so ticks left
        // from before are cleared too. With {82} only ID_CTE 82 ends at 1; with an empty list no
        // CT-e is ticked.
        paginaViagem(8200);
        for (form->paginaCTe->Q_Viagem->First(); !form->paginaCTe->Q_Viagem->Eof(); form->paginaCTe->Q_Viagem->Next()) {
            // A field can be set only while its row is in edit state, and Post closes that edit
            // before Next moves on.
            form->paginaCTe->Q_Viagem->Edit();
            form->paginaCTe->Q_Viagem->FieldByName("SEL")->SetAsInteger(
                ticados.contains(form->paginaCTe->Q_Viagem->FieldByName("ID_CTE")->AsInteger()) ? 1 : 0);
            form->paginaCTe->Q_Viagem->Post();
        }
    }
    // Lists the recorded requests in order of arrival, "/ManagerAPIWeb/cte/envia" becoming
    // "cte/envia". The prefix is cut by its length and not compared, so the paths must all begin
    // with it.
    QStringList caminhos() {
        QStringList saida;
        for (const auto& r : servico->requisicoes())
            saida << r.caminho.mid(QStringLiteral("/ManagerAPIWeb/").size());
        return saida;
    }
    // The service's CT-e mode, set as a client of the service sets it.
    void modoServicoCTe(const QString& modo) {
        // A client of its own leaves the form's connection alone, but it copies that connection's
        // custom headers, so call this after a page has been opened. The mode goes into the URL
        // unescaped and must be plain letters.
        TIdHTTP cliente;
        cliente.Request.CustomHeaders = form->clienteManager->http()->Request.CustomHeaders;
        cliente.Get(servico->baseUrl() + QStringLiteral("/ManagerAPIWeb/cte/modo?Modo=") + modo);
    }

    // Kept so that a test which stops the service can start it again on the port that the
    // company's parameters still name.
    int porta = 0;
};

}  // namespace

TEST_F(MgrEmpresa3, TwoNotesAndOneCteOfTheCompanyComeBackAuthorisedAskedAsItsOwnIssuer) {
    TRetornoManager ultimo;
    // Both notes go in a single call, which is why one "nfe/envia" is expected further down and
    // not two.
    form->paginaNFe->enviarLoteNFe(paginaNFe({8201, 8202}, 3), ultimo);
    viagemEmpresa3({82});
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());

    QString saida;
    for (int id : {8201, 8202}) {
        EXPECT_EQ(nota("SITUACAO", id).toString(), "A") << log().toStdString();
        const QString xml = nota("ARQUIVO_NFE", id).toString();
        EXPECT_TRUE(
            validoNoEsquema(xml, QStringLiteral(KEVRA_SCHEMAS_DIR "/nfe-4.00/procNFe_v4.00.xsd"), pasta->path(), saida))
            << saida.toStdString();
    }
    EXPECT_EQ(cte("SITUACAO", 82).toString(), "A") << log().toStdString();
    const QString xml = cte("ARQUIVO_CTE", 82).toString();
    EXPECT_TRUE(
        validoNoEsquema(xml, QStringLiteral(KEVRA_SCHEMAS_DIR "/cte-4.00/procCTe_v4.00.xsd"), pasta->path(), saida))
        << saida.toStdString();
    // The lot POST and its consult, then the CT-e's status asked before its one request.
    const QStringList c = caminhos();
    EXPECT_EQ(c.count("nfe/envia"), 1);
    EXPECT_EQ(c.count("cte/envia"), 1);
    // indexOf gives -1 for a path that is missing, and -1 would satisfy the less-than below, so
    // the presence of the status request is settled first. The "nfe/consulta" check needs no such
    // guard: a missing consult gives -1, which cannot exceed the index of the send.
    ASSERT_GE(c.indexOf("cte/status"), 0);
    EXPECT_LT(c.indexOf("cte/status"), c.indexOf("cte/envia"));
    EXPECT_GT(c.indexOf("nfe/consulta"), c.indexOf("nfe/envia"));
    // Covers the status and consult requests as well as the sends: none may go out under another
    // company's CNPJ.
    for (const auto& r : servico->requisicoes())
        EXPECT_EQ(r.cnpj, kCnpjEmpresa3) << r.caminho.toStdString();
}

// The demo's CT-e 8211, insured by its issuer and taken by a sender without a billing address:
// its send through the service names the missing address in red, and the insurance walk after
// it registers the authorised CT-e with the insurer.
TEST_F(MgrEmpresa3, TheInsuredCteIsRegisteredWithTheInsurerAfterItsSend) {
    // Has to exist before enviarFacade, because the registration with the insurer runs inside that
    // same call.
    SeguradoraDeTeste seguro(db);
    viagemEmpresa3({82});
    form->enviarFacade();
    // Stops the test here if the CT-e was not authorised, since the insurance checks below would
    // then say nothing about the insurance step.
    ASSERT_EQ(cte("SITUACAO", 82).toString(), "A") << log().toStdString();
    EXPECT_TRUE(log().contains("Email não enviado ao Remetente")) << log().toStdString();
    EXPECT_EQ(db.scalar("SELECT SITUACAO_AVERBACAO FROM KEVRA_FIS.CTE_SEGURO WHERE ID_CTE = 82").toString(), "A")
        << log().toStdString();
    EXPECT_TRUE(log().contains("Averbação Seguro. CTe 8211 Averbado com Sucesso! Protocolo Averbação: "))
        << log().toStdString();
}

// Opens the trip with no CT-e ticked, puts the service in each mode and reads it back through
// lerModoManager, as happens at opening.
TEST_F(MgrEmpresa3, TheCteModesAreTheServicesAndItsFsdaConfigurationIsShownWhenTheFormOpens) {
    viagemEmpresa3({});
    // The order matters: the item numbers used in the cases are positions in this list, so 0 is
    // Normal, 1 FS-DA, 2 SVC-RS and 3 SVC-SP.
    ASSERT_EQ(form->caixaModo.comboModo->Items(), QStringList({"Normal", "FS-DA", "SVC-RS", "SVC-SP"}));
    const struct {
        const char* modo;
        int item;
        bool grupo;
    } casos[] = {
        {"FSDA", 1, true},
        // Only FS-DA is read at opening; the status refresh tells the others.
        {"SVCSP", 0, false},
        {"NORMAL", 0, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        modoServicoCTe(QString::fromLatin1(c.modo));
        // Combo and caption are put back before each case, so a value left by the previous one
        // cannot pass for a new reading. After "FSDA" the combo stands at 1; the 0 expected for
        // "SVCSP" is this reset left untouched. The group box is not reset, so that second case
        // also needs it hidden again.
        form->caixaModo.comboModo->setItemIndex(0);
        form->caixaModo.lblAmbiente->setCaption(QString());
        form->lerModoManager();
        EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), c.item);
        EXPECT_EQ(form->caixaModo.GroupBoxMotivoContingencia->Visible(), c.grupo);
        EXPECT_EQ(form->caixaModo.lblAmbiente->Caption(), c.grupo ? "Homologação" : "");
        // A reply from the service leaves the form with control of the process, whatever the mode.
        EXPECT_FALSE(form->FSemControle);
    }
}

// First checks which replies count as a paralysed authority, then resolves a CT-e that is still in
// processing while such a reply is given.
TEST_F(MgrEmpresa3, AParalysedAuthorityEndsTheResolveWithADiscardAndTheCteBackInTyping) {
    // The status code alone does not decide: the first and last cases share 108, and only the one
    // whose text says the service is paralysed is recognised.
    const struct {
        const char* cstat;
        const char* motivo;
        const char* aviso;  // empty: not taken for a paralysed service
    } casos[] = {
        {"108", "Serviço Paralisado Momentaneamente", "SEFAZ: Serviço paralizado Momentaneamente"},
        {"109", "Serviço Paralisado sem Previsão", "SEFAZ: Serviço paralizado sem Previsão"},
        {"108", "Serviço em manutenção", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo);
        // The whole log is compared below, so it must hold nothing from the case before.
        form->RichProgresso->Clear();
        // The reply is passed as code and text joined by a bar, as in "108|Serviço em manutenção".
        // The expected result is true when the case has a notice, so that example must return
        // false and leave the log empty.
        EXPECT_EQ(form->servicoSefazParalisado(QStringLiteral("%1|%2").arg(c.cstat, QString::fromUtf8(c.motivo))),
                  *c.aviso != 0);
        EXPECT_EQ(log(), QString::fromUtf8(c.aviso));
    }

    // A CT-e the service received but did not answer yet, resolved while the authority is
    // paralysed.
    servico->adiarAutorizacao(true);
    viagemEmpresa3({82});
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    // The deferral set before the send leaves the CT-e in processing, the state the resolve starts
    // from.
    ASSERT_EQ(cte("SITUACAO", 82).toString(), "P") << log().toStdString();
    const QString chave = cte("CHAVE_ACESSO", 82).toString();
    ASSERT_TRUE(servico->documento(chave).has_value());
    // Set after the send, so only the resolve meets the paralysed authority.
    servico->paralisarResolucoes("108", QStringLiteral("Serviço Paralisado Momentaneamente"));
    form->RichProgresso->Clear();
    TRetornoManager r;
    form->paginaCTe->resolverCTe(82, chave, r);
    EXPECT_TRUE(form->RichProgresso->Lines().contains("SEFAZ: Serviço paralizado Momentaneamente"))
        << log().toStdString();
    // Both sides have to let go of the CT-e: the database puts it back in typing and the service
    // no longer holds its key.
    EXPECT_EQ(cte("SITUACAO", 82).toString(), "D");
    EXPECT_FALSE(servico->documento(chave).has_value()) << "discarded at the service";
}

// The status reply's mode is read in the service's own spelling: an upper-case "NORMAL" selects
// nothing.
TEST_F(MgrEmpresa3, TheCteStatusReplySetsTheModeOnlyInTheServicesSpelling) {
    viagemEmpresa3({});
    // The starting item is chosen so that an ignored mode can be told from an accepted one.
    // "NORMAL" starts at 2 and must stay at 2; had it started at 0, the case would pass whether or
    // not the mode was read.
    const struct {
        const char* modo;
        int antes;
        int depois;
    } casos[] = {
        {"Normal", 2, 0}, {"NORMAL", 2, 2}, {"FSDA", 0, 1}, {"SVCRS", 0, 2}, {"SVCSP", 0, 3}, {"FSda", 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        form->caixaModo.comboModo->setItemIndex(c.antes);
        // The reply is a list of name=value parts separated by bars, with a semicolon inside the
        // SCAN part. The environment label keeps its number, "2 - Homologação", while the two
        // status labels show the text without the leading 107.
        form->lerStatusCTe(QStringLiteral("AMBIENTE=2 - Homologação|MODOATUAL=%1|SCAN=107 Serviço em Operação;"
                                          "NORMAL=107 Serviço em Operação;[Estatística]Documentos=0")
                               .arg(QLatin1String(c.modo)));
        EXPECT_EQ(form->caixaModo.comboModo->ItemIndex(), c.depois);
        // The contingency reason box goes with item 1, FS-DA, and must be hidden for the others.
        EXPECT_EQ(form->caixaModo.GroupBoxMotivoContingencia->Visible(), c.depois == 1);
        EXPECT_EQ(form->caixaModo.lblAmbiente->Caption(), "2 - Homologação");
        EXPECT_EQ(form->caixaModo.lblScan->Caption(), "Serviço em Operação");
        EXPECT_EQ(form->caixaModo.lblSefaz->Caption(), "Serviço em Operação");
    }
}

// A resolve the service never answered leaves the CT-e's fate unknown: it stays in processing
// with a red line that says so and nothing is discarded; a later resolve settles it.
TEST_F(MgrEmpresa3, AResolveTheServiceNeverAnsweredKeepsTheCteInProcessing) {
    servico->adiarAutorizacao(true);
    viagemEmpresa3({82});
    form->paginaCTe->enviarCTeSelecionados(form->selecionarCTe());
    ASSERT_EQ(cte("SITUACAO", 82).toString(), "P") << log().toStdString();
    const QString chave = cte("CHAVE_ACESSO", 82).toString();
    // The deferral is lifted now so that the second resolve can bring an authorisation. The
    // failure set next is for one request on the resolve path alone, so that second resolve gets
    // through.
    servico->adiarAutorizacao(false);
    servico->falharRequisicoes(1, QStringLiteral("/ManagerAPIWeb/cte/resolve"));
    // Empties the record after the send, so the paths checked below belong to the resolve.
    servico->limparRequisicoes();
    form->RichProgresso->Clear();
    TRetornoManager r;
    form->paginaCTe->resolverCTe(82, chave, r);
    EXPECT_EQ(cte("SITUACAO", 82).toString(), "P") << log().toStdString();
    // Shows that the resolve was really asked; otherwise a CT-e still in processing could just
    // mean that nothing was sent.
    EXPECT_TRUE(caminhos().contains("cte/resolve"));
    EXPECT_FALSE(caminhos().contains("cte/descarta"));
    EXPECT_TRUE(servico->documento(chave).has_value());
    const QStringList linhas = form->RichProgresso->Lines();
    int linha = -1;
    // Stops at the first line with that beginning; linha stays at -1 when there is none.
    for (int i = 0; i < linhas.size() && linha < 0; ++i)
        if (linhas.at(i).startsWith(QStringLiteral("O CTe continua em processamento")))
            linha = i;
    // Must hold before the colour is read, because -1 is not a valid line index.
    ASSERT_GE(linha, 0) << log().toStdString();
    EXPECT_EQ(form->RichProgresso->LineColor(linha), clRed);

    // The same call with the same key, now answered: the CT-e left in processing can still reach
    // its final state.
    form->paginaCTe->resolverCTe(82, chave, r);
    EXPECT_EQ(cte("SITUACAO", 82).toString(), "A") << log().toStdString();
}

// Losing the service at opening sets FSemControle, and a later good reply removes the banner but
// not that flag. The buttons must go on refusing their work.
TEST_F(MgrEmpresa3, AServiceDownWhenTheFormOpensKeepsTheCentreWithoutControlAfterItComesBack) {
    viagemEmpresa3({82});
    servico->stop();
    form->lerModoManager();
    EXPECT_TRUE(form->FSemControle);
    // The text is matched only up to the opening bracket; what follows it is left out of the
    // comparison.
    EXPECT_TRUE(form->avisosServico->MemoMensagemFalhaComunicacao->Text().contains(
        "Atenção! Falha de comunicação com o Manager eDoc! Verifique se ele está ativo. ["));
    // Restarts on the same port, since the form still connects to the one written in SetUp.
    ASSERT_EQ(servico->start(porta), porta);
    form->lerModoManager();
    // Asked relative to the form, so the answer depends on the panel's own state even when the
    // form itself is not on screen.
    EXPECT_FALSE(form->avisosServico->pnlStatusComunicacaoManager->isVisibleTo(form))
        << "the banner goes with a good reply";
    EXPECT_TRUE(form->FSemControle);
    const struct {
        TSpeedButton* botao;
        const char* aviso;
    } recusas[] = {
        {form->btnEnvia, "Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle."},
        {form->paginaCTe->btnAverbarSeguroManual,
         "Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle."},
    };
    for (const auto& rc : recusas) {
        // A new script for each button, so the message of one refusal cannot satisfy the other.
        screen::ScreenScript script;
        script.expectMessage(QString::fromUtf8(rc.aviso));
        // A refusal may leave the click through EAbort, which is caught here so that the script
        // can still be checked and the loop go on.
        try {
            rc.botao->Click();
        } catch (const EAbort&) {
        }
        EXPECT_TRUE(script.satisfied()) << rc.aviso;
    }
    // The refusal has to come before any work: the CT-e keeps its status and no send reached the
    // service.
    EXPECT_EQ(cte("SITUACAO", 82).toString(), "D");
    EXPECT_FALSE(caminhos().contains("cte/envia"));
}

TEST_F(MgrEmpresa3, ACteCancellationHoldsTheStatusRefreshBackWhileItsButtonsAreDisabled) {
    // CT-e 8212 the service already holds as authorised.
    hostsim::DocumentManagerSimulator::Documento doc;
    // Key and protocol are read from the CT-e's own row, so the service and the database describe
    // the same document when the cancellation arrives.
    doc.tipo = QStringLiteral("cte");
    doc.cnpj = kCnpjEmpresa3;
    doc.chave = cte("CHAVE_ACESSO", 83).toString();
    doc.numero = QStringLiteral("8212");
    doc.serie = QStringLiteral("1");
    doc.situacao = QStringLiteral("AUTORIZADA");
    doc.cstat = QStringLiteral("100");
    doc.protocolo = cte("NUMERO_PROTOCOLO", 83).toString();
    servico->registrarDocumento(doc);
    viagemEmpresa3({83});

    // Both answers are laid down before the call because the confirmation and the dialog open
    // inside cancelarCTeFacade, which would otherwise find no reply ready.
    screen::ScreenScript script;
    script.expectConfirmation(QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?"), mrYes);
    script.expectModalNamed(QStringLiteral("TF_eDocCancelamento"), [](TForm* f) {
        auto* d = dynamic_cast<TF_eDocNFeCancelamento*>(f);
        ASSERT_TRUE(d);
        // The text holds an ampersand, a reserved character in XML and in form-encoded data, so
        // the cancellation has to carry it through as well.
        d->MemoJustificativaCancelamento->setText(QStringLiteral("Carga devolvida & frete refeito"));
        d->B_Sair->Click();
    });
    form->paginaCTe->cancelarCTeFacade();
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(cte("SITUACAO", 83).toString(), "C") << log().toStdString();
    const QStringList c = caminhos();
    ASSERT_TRUE(c.contains("cte/cancela")) << c.join(' ').toStdString();
    // The cancellation runs with the action buttons disabled, the status button among them: the
    // status refresh before it and the one of the insurance walk after it are both held back, and
    // the buttons are enabled again when it ends.
    EXPECT_FALSE(c.contains("cte/status")) << c.join(' ').toStdString();
    EXPECT_TRUE(form->btnAtualizaStatus->Enabled());
    EXPECT_TRUE(form->btnCancela->Enabled());
}

// Loads the service from the database as if it had held these documents all along, checks each
// stored XML, then prints and exports from them through the form.
TEST_F(MgrEmpresa3, WhatTheServiceHeldBeforeItStartedIsPrintedPreviewedAndExportedFromItsOwnXml) {
    // Company 3 alone sends through the service, as in the demo data.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1");
    QString erros;
    // Fills the service from the database, so the parameter change above must already be in place;
    // refused documents are reported in erros.
    hostsim::DocumentosGuardadosManager::registrar(db.host(), *servico, &erros);
    EXPECT_TRUE(erros.isEmpty()) << erros.toStdString();

    // Each held document as the send would have left it: written, signed with the company's
    // certificate, valid, under its own protocol; the cancelled note with its cancellation.
    const struct {
        // Holds the table together with the start of its condition, so adding the id completes the
        // query: "FROM KEVRA_FIS.CTE WHERE ID_CTE = 83".
        const char* tabela;
        int id;
        const char* raiz;
        const char* assinado;
        const char* esquema;
    } guardados[] = {
        {"KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL", 8204, "nfeProc", "infNFe", "nfe-4.00/procNFe_v4.00.xsd"},
        {"KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL", 8205, "nfeProc", "infNFe", "nfe-4.00/procNFe_v4.00.xsd"},
        {"KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL", 8862, "nfeProc", "infNFe", "nfe-4.00/procNFe_v4.00.xsd"},
        {"KEVRA_FIS.CTE WHERE ID_CTE", 83, "cteProc", "infCte", "cte-4.00/procCTe_v4.00.xsd"},
        {"KEVRA_FIS.CTE WHERE ID_CTE", 84, "cteProc", "infCte", "cte-4.00/procCTe_v4.00.xsd"},
    };
    for (const auto& g : guardados) {
        SCOPED_TRACE(g.id);
        const QString chave =
            db.scalar(QStringLiteral("SELECT CHAVE_ACESSO FROM %1 = %2").arg(QLatin1String(g.tabela)).arg(g.id))
                .toString();
        const auto doc = servico->documento(chave);
        ASSERT_TRUE(doc.has_value());
        // The variable has the name of its namespace. This compiles because a name before :: is
        // looked up only among namespaces, types and templates, but keep it in mind when adding
        // code to this loop.
        const xml::Document xml = xml::Document::fromString(doc->xml);
        EXPECT_EQ(xml.root().name(), QLatin1String(g.raiz));
        EXPECT_EQ(
            xml.root().findDescendant(QStringLiteral("nProt")).text(),
            db.scalar(QStringLiteral("SELECT NUMERO_PROTOCOLO FROM %1 = %2").arg(QLatin1String(g.tabela)).arg(g.id))
                .toString());
        EXPECT_TRUE(hostsim::XmlDocumentTools::verifySignature(xml, QLatin1String(g.assinado), certs.caCert));
        QString saida;
        EXPECT_TRUE(validoNoEsquema(doc->xml, QStringLiteral(KEVRA_SCHEMAS_DIR "/") + QLatin1String(g.esquema),
                                    pasta->path(), saida))
            << saida.toStdString();
        // Both sides are compared as booleans: only note 8205 must have a cancellation XML, and
        // the others must have none.
        EXPECT_EQ(doc->xmlCancelamento.isEmpty(), g.id != 8205);
    }
    EXPECT_TRUE(servico->documento(nota("CHAVE_ACESSO", 8862).toString())->xml.contains("<finNFe>4</finNFe>"));

    // Files the form would open are recorded in shell.pedidos instead, and the guard keeps this
    // shell in place until the end of the test.
    os::RecordingShell shell;
    os::ShellGuard guardaShell(&shell);
    // Turns a recorded PDF into text. The argument is an index into shell.pedidos, so the size has
    // to be asserted before calling this.
    const auto texto = [&](int pedido) {
        const QString arquivo = QDir(pasta->path()).filePath(QStringLiteral("guardado%1.pdf").arg(pedido));
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.write(shell.pedidos.at(pedido).conteudo);
        // Closed before the process starts, so that all the bytes are on disk when pdftotext reads
        // them.
        f.close();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
        // If pdftotext cannot be started the text comes back empty, and the checks on the key fail
        // rather than pass.
        p.waitForFinished(60000);
        // The spaces go because a printed access key is split into groups of digits, while the
        // database holds it in one piece.
        return QString::fromUtf8(p.readAll()).remove(QLatin1Char(' '));
    };
    // The authorised note of the company's load 8850, previewed from the load's grid.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 8850);
    // The note page is opened on 8205 while 8861 is ticked in the load's grid, so finding the key
    // of 8861 in the preview shows which grid it was taken from.
    paginaNFe({8205}, 3);
    form->PageControl1->setActivePage(form->paginaNFe->TabSheetRomaneio);
    // Closed and opened again so that the query runs with the load number just inserted.
    form->paginaNFe->Q_Romaneio->Close();
    form->paginaNFe->Q_Romaneio->Open();
    marcar(form->paginaNFe->Q_Romaneio, "ID_NOTA_FISCAL", {8861});
    form->paginaNFe->previewNFe();
    ASSERT_EQ(shell.pedidos.size(), 1) << log().toStdString();
    EXPECT_EQ(shell.pedidos.at(0).verbo, "open");
    EXPECT_TRUE(texto(0).contains(nota("CHAVE_ACESSO", 8861).toString())) << log().toStdString();
    // The trip's two authorised CT-e, merged into one preview.
    viagemEmpresa3({83, 84});
    form->paginaCTe->previewCTe();
    // Two CT-e add one request, from 1 to 2; separate previews would have brought the count to 3.
    ASSERT_EQ(shell.pedidos.size(), 2) << log().toStdString();
    for (int id : {83, 84})
        EXPECT_TRUE(texto(1).contains(cte("CHAVE_ACESSO", id).toString())) << id;

    // Their XML exported as the service holds it.
    QTemporaryDir saida(QDir(pasta->path()).filePath(QStringLiteral("exportadosXXXXXX")));
    form->paginaNFe->gerenciaExportacao(paginaNFe({8204, 8205}, 3), saida.path());
    LimpaClausulaIn(1);
    InsereClausulaIn(1, 84);
    viagemEmpresa3({84});
    // Reopened so that the selection is read again with CT-e 84 in its list.
    form->paginaCTe->Q_CTeSelecionado->Close();
    form->paginaCTe->Q_CTeSelecionado->Open();
    form->paginaCTe->gerenciaExportacao(form->paginaCTe->Q_CTeSelecionado, saida.path());
    // Each export is a file named after the access key. For the cancelled note 8205 the file must
    // still equal the document's main XML, not the cancellation.
    for (const QString& chave : {nota("CHAVE_ACESSO", 8204).toString(), nota("CHAVE_ACESSO", 8205).toString(),
                                 cte("CHAVE_ACESSO", 84).toString()}) {
        QFile f(QDir(saida.path()).filePath(chave + QStringLiteral(".xml")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << chave.toStdString() << log().toStdString();
        EXPECT_EQ(servico->documento(chave)->xml, QString::fromUtf8(f.readAll())) << chave.toStdString();
    }
}

TEST_F(MgrEmpresa3, AHeldDocumentTheWritersRefuseIsNamedAndTheOthersStillGetTheirXml) {
    // The note's number no longer agrees with its key.
    db.exec("UPDATE KEVRA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1");
    // The access key contains the document number, so 9999 contradicts the key already stored and
    // no consistent XML can be written for this note.
    db.exec("UPDATE KEVRA_NFE.NOTA_FISCAL SET NUMERO_DOCUMENTO = 9999 WHERE ID_NOTA_FISCAL = 8861");
    QString erros;
    hostsim::DocumentosGuardadosManager::registrar(db.host(), *servico, &erros);
    const QString recusada = nota("CHAVE_ACESSO", 8861).toString();
    EXPECT_TRUE(erros.contains(recusada)) << erros.toStdString();
    // Messages are separated by line breaks, so none at all means that a single document was
    // refused.
    EXPECT_EQ(erros.count(QLatin1Char('\n')), 0) << erros.toStdString();
    // The refused note is still registered with its status, only without XML, so the service can
    // answer for its key.
    ASSERT_TRUE(servico->documento(recusada).has_value());
    EXPECT_TRUE(servico->documento(recusada)->xml.isEmpty());
    EXPECT_EQ(servico->documento(recusada)->situacao, "AUTORIZADA");
    EXPECT_FALSE(servico->documento(nota("CHAVE_ACESSO", 8204).toString())->xml.isEmpty());
}

// The trip page asks the CT-e status once, after the connection is bound to the trip's issuer:
// the page of company 1 shown before does not lend the request its CNPJ.
TEST_F(MgrEmpresa3, TheTripPageAsksTheStatusOnceWithTheTripsIssuer) {
    paginaNFe({101});
    // Makes sure the connection really carries the CNPJ of company 1, or the final check would
    // prove nothing about the change of issuer.
    ASSERT_EQ(form->clienteManager->cnpj(), "11222333000181");
    // The trip is opened step by step here, so that the record of requests can be emptied just
    // before the page change being tested.
    LimpaClausulaIn(14);
    InsereClausulaIn(14, 8200);
    form->paginaCTe->TabSheetViagem->setTabVisible(true);
    form->PageControl1->setActivePage(form->paginaCTe->TabSheetViagem);
    form->paginaCTe->Q_Viagem->Close();
    form->paginaCTe->Q_Viagem->Open();
    ASSERT_FALSE(form->paginaCTe->Q_Viagem->IsEmpty());
    servico->limparRequisicoes();
    // The status refresh is held back while this button is disabled, so it is enabled before the
    // page change.
    form->btnAtualizaStatus->setEnabled(true);
    form->PageControl1Change(nullptr);
    const auto status = pedidos("/ManagerAPIWeb/cte/status");
    // Exactly one: none would mean that the refresh was held back, and two that the page change
    // asked twice.
    ASSERT_EQ(status.size(), 1) << log().toStdString();
    EXPECT_EQ(status.first().cnpj, kCnpjEmpresa3);
}
