// The native centre opened from the entry-note screen on its entry note: the received
// documents' page, and print, preview and XML export of its current document.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>

#include "../../platform/report/PdfText.h"
#include "CentroNFeTeste.h"
#include "ScreenScript.h"
#include "edoc/common/EdocApoio.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"
#include "platform/os/Shell.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/Colors.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TComboBox.h"
#include "platform/vcl/TGroupBox.h"
#include "platform/vcl/TOpenDialog.h"
#include "platform/vcl/TPanel.h"
#include "platform/vcl/TRichEdit.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TTabSheet.h"

namespace {

// The identifier of the entry-note screen. It has to be set before gerenciarNFe, because the same
// note opened without it is reported as having nothing to manage.
const QString kEntrada = QStringLiteral("Ex_F_Nota_Entrada_Novo");
// Supplier NF-e 4521 and its freight CT-e 912, imported into entry note 8800.
const QString kChaveNFe = QStringLiteral("41261208800880000188550010000045211088000010");
// The two keys differ in model and number. Digits 21 and 22 are 55 for the NF-e and 57 for the
// CT-e, and digits 26 to 34 are 000004521 and 000000912, the numbers that the log lines below
// show.
const QString kChaveCTe = QStringLiteral("41261208800880000188570010000009121088001018");

// Opens the centre on an entry note and records the files it would hand to the operating system,
// so a test can look at the PDF without a viewer being started.
class DocumentosRecebidos : public nfeteste::CentroNFe {
protected:
    void SetUp() override {
        nfeteste::CentroNFe::SetUp();
        guardaShell = std::make_unique<os::ShellGuard>(&shell);
    }
    void TearDown() override {
        // Released before the base fixture is taken down, in the reverse of the order in SetUp.
        guardaShell.reset();
        nfeteste::CentroNFe::TearDown();
    }
    // The centre on the entry note as the entry-note screen opens it; `act` runs while it is shown.
    void abrir(int nota, const std::function<void(TF_eDoc_Nativo*)>& act) {
        // The expectation is registered first because gerenciarNFe shows the centre as a modal
        // window and returns only after it closes. The checks in act therefore run inside that
        // call.
        screen::ScreenScript script;
        script.expectModal<TF_eDoc_Nativo>([act](TF_eDoc_Nativo* f) {
            act(f);
            // Without this the modal window would stay open and gerenciarNFe would not return.
            f->Close();
        });
        form->fncSetIdentificador(kEntrada);
        const TNFe r = form->gerenciarNFe(nota);
        EXPECT_TRUE(script.satisfied());
        EXPECT_EQ(r.id_nota, 0) << "a received document is not one of the company's notes";
    }
    // Joins the progress lines, so a test can search them with contains or compare the whole log
    // with one line.
    static QString log(TF_eDoc_Nativo* f) { return f->RichProgresso->Lines().join(QLatin1Char('\n')); }
    static void irPara(TF_eDoc_Nativo* f, const QString& chave) {
        // A failed ASSERT leaves just this helper, not the test that called it: the caller goes on
        // with whichever document was current.
        ASSERT_TRUE(f->paginaDFe->Q_NotasDestinadas->Locate(QStringLiteral("CHAVE_ACESSO_NFE"), chave));
    }

    // Declared before its guard, so it still exists when the guard is destroyed, even if TearDown
    // has not released it.
    os::RecordingShell shell;
    std::unique_ptr<os::ShellGuard> guardaShell;
};

}  // namespace

TEST_F(DocumentosRecebidos, TheEntryNoteShowsItsReceivedDocumentsWithOnlyTheirThreeActions) {
    abrir(8800, [](TF_eDoc_Nativo* f) {
        EXPECT_TRUE(f->paginaDFe->TabSheetDFe->TabVisible());
        EXPECT_FALSE(f->paginaNFe->TabSheetNFe->TabVisible());
        EXPECT_EQ(f->paginaDFe->TabSheetDFe->Caption(), " NFe ");
        EXPECT_FALSE(f->caixaModo.GroupBoxEdoc->Visible());
        // Sending, cancelling and the other actions on the company's own notes have no place on a
        // received document, so their buttons are hidden, not just disabled.
        for (TSpeedButton* b : {f->btnEnvia, f->btnResolve, f->btnCancela, f->btnComprovante, f->btnDocumentos,
                                f->btnInutiliza, f->btnReenvia, f->BtnCertificados})
            EXPECT_FALSE(b->Visible()) << b->Name.toStdString();
        for (TSpeedButton* b : {f->btnImprime, f->btnPreview, f->btnExporta})
            EXPECT_TRUE(b->Visible()) << b->Name.toStdString();
        EXPECT_EQ(f->paginaDFe->Q_NotasDestinadas->RecordCount(), 2);
        // The NF-e is the current document on opening; tests that do not call irPara act on it.
        EXPECT_EQ(f->paginaDFe->Q_NotasDestinadas->FieldByName("CHAVE_ACESSO_NFE")->AsString(), kChaveNFe);
        // The modes and the service's status are set up as for the company's own note, the mode
        // box left disabled.
        EXPECT_EQ(f->caixaModo.comboModo->Items(), QStringList({"Normal", "SVC-RS", "EPEC"}));
        EXPECT_EQ(f->caixaModo.comboModo->ItemIndex(), 0);
        EXPECT_FALSE(f->caixaModo.comboModo->Enabled());
        EXPECT_EQ(f->caixaModo.lblSefaz->Caption(), "Serviço em operação");
        // The key label's copy is the received document's.
        f->CopiarChaveAcesso1Click(nullptr);
        EXPECT_EQ(Clipboard()->AsText(), kChaveNFe);
    });
}

TEST_F(DocumentosRecebidos, NothingToManageIsSaidAndTheCentreIsNotShown) {
    // Each case lacks a different condition: the document is not imported, the screen's identifier
    // is not set, or the note has no received documents. Note 8800 appears with entrada false to
    // show that the identifier alone makes the difference.
    const struct {
        const char* caso;
        int nota;
        bool entrada;
    } casos[] = {{"a received document not imported", 8801, true},
                 {"an entry note opened by another screen", 8800, false},
                 {"an entry note without received documents", 8849, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        screen::ScreenScript script;
        script.expectMessage("Não foi encontrado nenhum documento eletrônico a ser gerenciado");
        if (c.entrada)
            form->fncSetIdentificador(kEntrada);
        EXPECT_EQ(form->gerenciarNFe(c.nota).id_nota, 0);
        EXPECT_TRUE(script.satisfied());
        // Lets pending events run before the pointer is read, so that a deletion left to the event
        // loop has its chance.
        QCoreApplication::processEvents();
        EXPECT_TRUE(guarda.isNull()) << "the centre frees itself";
        // The centre is gone after each case, so the next one needs a new one.
        novoCentro();
    }
}

// Preview and Imprime of a received document open its DANFE or DACTE, drawn from the stored XML
// with no logo of the company's own (the centre keeps its logo).
TEST_F(DocumentosRecebidos, PreviewAndPrintOpenTheDanfeOrDacteOfTheReceivedDocument) {
    // Both kinds take the same path in the test; what differs is the log line and the start of the
    // PDF's file name, Danfe or Dactes.
    const struct {
        const char* caso;
        QString chave;
        const char* download;
        const char* prefixo;
    } casos[] = {{"NF-e", kChaveNFe, "Realizando download da NF-e 4521 ...", "Danfe"},
                 {"CT-e", kChaveCTe, "Realizando download da CT-e 912 ...", "Dactes"}};
    abrir(8800, [&](TF_eDoc_Nativo* f) {
        // Both components get a logo beforehand, so that the checks at the end can tell whether
        // drawing a received document left the company's setting in place.
        f->spdNFe->DanfeSettings.LogotipoEmitente = QStringLiteral("logo-da-empresa.png");
        f->spdCTe->DacteSettings.LogotipoEmitente = QStringLiteral("logo-da-empresa.png");
        for (const auto& c : casos)
            for (TSpeedButton* b : {f->btnPreview, f->btnImprime}) {
                SCOPED_TRACE(std::string(c.caso) + " " + b->Name.toStdString());
                irPara(f, c.chave);
                // Cleared before each click, so the single request counted afterwards belongs to
                // this button and this document.
                shell.pedidos.clear();
                b->Click();
                ASSERT_EQ(shell.pedidos.size(), 1) << log(f).toStdString();
                EXPECT_EQ(shell.pedidos.first().verbo, "open");
                EXPECT_TRUE(QFileInfo(shell.pedidos.first().arquivo).fileName().startsWith(c.prefixo));
                EXPECT_TRUE(log(f).contains(c.download)) << log(f).toStdString();
                // Searches for the line exactly as the program spells it and keeps its index,
                // which is needed to read the colour of that line.
                const int ok = f->RichProgresso->Lines().indexOf("Donwload realizado com sucesso, abrindo arquivo ...");
                // indexOf gives -1 when the line is missing, and that must not be passed on as a
                // line number.
                ASSERT_GE(ok, 0) << log(f).toStdString();
                EXPECT_EQ(f->RichProgresso->LineColor(ok), clGreen);
                // The recorded bytes are written out again because the text reader takes the path
                // of a PDF.
                const QString pdf = QDir(xml->path()).filePath("recebido.pdf");
                QFile out(pdf);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(shell.pedidos.first().conteudo);
                out.close();
                QString texto = reporttest::pdfPages(pdf).join(QLatin1Char('\n'));
                EXPECT_TRUE(texto.contains("Embalagens Campo Largo Ltda")) << texto.toStdString();
                // The key is compared with blanks removed, so the way it is grouped in print does
                // not matter. remove changes texto itself, so the name, which contains blanks, has
                // to be checked before this line.
                EXPECT_TRUE(texto.remove(' ').contains(c.chave));
                EXPECT_EQ(f->spdNFe->DanfeSettings.LogotipoEmitente, "logo-da-empresa.png");
                EXPECT_EQ(f->spdCTe->DacteSettings.LogotipoEmitente, "logo-da-empresa.png");
            }
    });
}

// The demo's received CT-e is kept as the authority hands it out: its cteProc passes the schema.
TEST_F(DocumentosRecebidos, TheDemosReceivedCteIsAnAuthorisedCteOfItsKey) {
    const QString guardado =
        db.scalar(QStringLiteral("SELECT ARQUIVO_XML FROM KEVRA_NFE.XML_MDE_EXPORTADOS WHERE CHAVE_ACESSO = '%1'")
                      .arg(kChaveCTe))
            .toString();
    // The Id attribute is the key with CTe in front, so this ties the stored XML to the key it is
    // filed under.
    EXPECT_TRUE(guardado.contains(QStringLiteral("Id=\"CTe%1\"").arg(kChaveCTe)));
    EXPECT_TRUE(guardado.contains("<chave>" + kChaveNFe + "</chave>")) << "the freight of the received note";
    const QString arquivo = QDir(xml->path()).filePath("cte-912.xml");
    edoc::gravarArquivo(arquivo, guardado);
    QProcess lint;
    // With the channels merged, the validator's messages on the error output appear in the failure
    // text below.
    lint.setProcessChannelMode(QProcess::MergedChannels);
    lint.start("xmllint",
               {"--noout", "--schema", QStringLiteral(KEVRA_SCHEMAS_DIR "/cte-4.00/procCTe_v4.00.xsd"), arquivo});
    // Waits up to 30 seconds. It also returns false when xmllint cannot be started, so the tool
    // has to be installed where the test runs.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAll().toStdString();
}

TEST_F(DocumentosRecebidos, ExportSavesTheStoredXmlOrSaysItIsNotAvailableYet) {
    // Removes the CT-e's row alone; the NF-e keeps its XML, so one run covers both outcomes.
    db.exec(QStringLiteral("DELETE FROM KEVRA_NFE.XML_MDE_EXPORTADOS WHERE CHAVE_ACESSO = '%1'").arg(kChaveCTe));
    const QString destino = QDir(xml->path()).filePath("recebido.xml");
    abrir(8800, [&](TF_eDoc_Nativo* f) {
        {
            screen::ScreenScript script;
            // The scripted save dialog answers with the destination path, which the export then
            // has to use.
            script.expectChoice(vcl::DialogKind::SaveFile, mrOk, destino);
            f->btnExporta->Click();
            EXPECT_TRUE(script.satisfied());
        }
        EXPECT_EQ(f->paginaDFe->SalvarXMLDFe->FileName, destino);
        EXPECT_TRUE(log(f).contains("Documento eletrônico salvo na pasta selecionada...")) << log(f).toStdString();
        EXPECT_TRUE(edoc::lerArquivo(destino).contains("<nNF>4521</nNF>"));

        // The CT-e's XML has not come from the authority yet: nothing to save or print.
        irPara(f, kChaveCTe);
        f->btnExporta->Click();
        // Compares the whole log, so lines left over from the export of the NF-e would make it
        // fail.
        EXPECT_EQ(log(f), "Documento eletrônico ainda não disponibilizado pela Sefaz...");
        shell.pedidos.clear();
        screen::ScreenScript script;
        // Printing without the XML ends in this message and not in the log line that the export
        // gives.
        script.expectMessage("Nenhum Documento Selecionado para ser Impresso!");
        f->btnImprime->Click();
        EXPECT_TRUE(script.satisfied());
        EXPECT_TRUE(shell.pedidos.isEmpty());
    });
}

TEST_F(DocumentosRecebidos, TheDocumentOfAnOpenEntryNoteIsNotDrawn) {
    // The only change to the data is this status; the document and its XML stay in the store, so
    // the status alone must stop the drawing.
    db.exec("UPDATE KEVRA_NFE.NOTAS_DESTINADAS SET SITUACAO = 'Aberta' WHERE ID_NOTA_DESTINADA = 8800");
    abrir(8800, [this](TF_eDoc_Nativo* f) {
        f->btnPreview->Click();
        EXPECT_TRUE(shell.pedidos.isEmpty());
        // The log ends at the search: no download line follows it, and no dialog is scripted.
        EXPECT_EQ(log(f), "Buscando documentos eletrônicos...");
    });
}

// A received CT-e's XML kept only by the component goes to the CT-e of that key through the CT-e
// writer, not to the received-documents store.
TEST_F(DocumentosRecebidos, AReceivedCteXmlFoundByTheComponentGoesToTheCteOfItsKey) {
    const QString conteudo = QStringLiteral("<cteProc versao=\"4.00\"><CTe/></cteProc>");
    // The row stays and only its XML is emptied, so the centre must look for the file in the
    // component's folder.
    db.exec(QStringLiteral("UPDATE KEVRA_NFE.XML_MDE_EXPORTADOS SET ARQUIVO_XML = NULL WHERE CHAVE_ACESSO = '%1'")
                .arg(kChaveCTe));
    // CT-e 91 takes the received key and loses its own XML, so whatever is found in it afterwards
    // was written by this preview.
    db.exec(QStringLiteral("UPDATE KEVRA_FIS.CTE SET CHAVE_ACESSO = '%1', ARQUIVO_CTE = NULL WHERE ID_CTE = 91")
                .arg(kChaveCTe));
    abrir(8800, [&](TF_eDoc_Nativo* f) {
        irPara(f, kChaveCTe);
        f->spdCTe->DiretorioXmlDestinatario = QDir(xml->path()).filePath("cte");
        QDir().mkpath(f->spdCTe->DiretorioXmlDestinatario);
        // The file is named by the key followed by -cte.xml, in the folder that was just set on
        // the component.
        edoc::gravarArquivo(QDir(f->spdCTe->DiretorioXmlDestinatario).filePath(kChaveCTe + "-cte.xml"), conteudo);
        f->btnPreview->Click();
        EXPECT_TRUE(log(f).contains("Realizando download da CT-e ")) << log(f).toStdString();
    });
    EXPECT_EQ(db.scalar("SELECT ARQUIVO_CTE FROM KEVRA_FIS.CTE WHERE ID_CTE = 91").toString(), conteudo);
    // The received-documents row must still be null: the XML went to the CT-e and was not stored
    // twice.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT ARQUIVO_XML FROM KEVRA_NFE.XML_MDE_EXPORTADOS WHERE CHAVE_ACESSO = "
                                         "'%1'")
                              .arg(kChaveCTe))
                    .isNull());
}

TEST_F(DocumentosRecebidos, AReceivedXmlKeptOnlyByTheComponentIsStoredWhenFirstDrawn) {
    // The store has the document's row but not its XML; the component's folder has the file.
    const QString guardado =
        db.scalar(QStringLiteral("SELECT ARQUIVO_XML FROM KEVRA_NFE.XML_MDE_EXPORTADOS WHERE CHAVE_ACESSO = '%1'")
                      .arg(kChaveNFe))
            .toString();
    db.exec(QStringLiteral("UPDATE KEVRA_NFE.XML_MDE_EXPORTADOS SET ARQUIVO_XML = NULL WHERE CHAVE_ACESSO = '%1'")
                .arg(kChaveNFe));
    abrir(8800, [&](TF_eDoc_Nativo* f) {
        f->btnPreview->Click();
        // The first preview finds the XML in neither place, so nothing is opened and no success is
        // logged.
        EXPECT_TRUE(shell.pedidos.isEmpty());
        EXPECT_FALSE(log(f).contains("Donwload realizado com sucesso")) << log(f).toStdString();
        QDir().mkpath(f->spdNFe->DiretorioXmlDestinatario);
        // From here on the file exists in the folder under the key and -nfe.xml, and the same
        // click succeeds without reopening the centre.
        edoc::gravarArquivo(QDir(f->spdNFe->DiretorioXmlDestinatario).filePath(kChaveNFe + "-nfe.xml"), guardado);
        f->btnPreview->Click();
        EXPECT_EQ(shell.pedidos.size(), 1) << log(f).toStdString();
    });
    // The second preview also filled the empty column, so the document no longer depends on the
    // component's folder. An NF-e is kept in this store, unlike the CT-e of the test above.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT ARQUIVO_XML FROM KEVRA_NFE.XML_MDE_EXPORTADOS WHERE CHAVE_ACESSO = "
                                         "'%1'")
                              .arg(kChaveNFe))
                    .toString()
                    .contains("<nNF>4521</nNF>"));
}
