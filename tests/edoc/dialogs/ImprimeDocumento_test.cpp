/*
 * Exercises document models from stored row to opened, printed or previewed result. The fixture
 * captures the files handed to the opening hook and can store a .docx model whose query yields
 * three records; the tests run it through VisualizaDocumentoSemTela or ImprimeDocumentoSemTela
 * with the dialogs scripted beforehand. Text checks convert documents to PDF with LibreOffice, and
 * print checks use a CUPS queue that feeds a loopback printer. Report models go through the global
 * preview handler, which a test replaces and must put back.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "../../platform/report/CupsServer.h"
#include "../../platform/report/LoopbackPrinter.h"
#include "../../platform/report/PdfText.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_ImprimeDocumento.h"
#include "platform/db/TParams.h"
#include "platform/os/Folders.h"
#include "platform/os/OfficeDocument.h"
#include "platform/report/Report.h"
#include "platform/vcl/DialogRequest.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/rtl/Exception.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/vcl/KeyCodes.h"
#include "platform/vcl/TGroupBox.h"

namespace {

using ImprimeDocumentoPrinter = printtest::LoopbackPrinter;

// Shared state is the database, a temporary folder and the list of opened files. The opening hook
// and the spool wait are static members of the dialog class, so they outlast a fixture and are set
// anew in SetUp.
class ImprimeDocumentoModelos : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        abrir = TF_ImprimeDocumento::abrirDocumento;
        TF_ImprimeDocumento::abrirDocumento = [this](const QString& f) {
            abertos.append(f);
            return true;
        };
        // One test shortens this static wait to 300 ms, so it is set again before each test; a
        // leftover short value could cut a normal print run off.
        TF_ImprimeDocumento::tempoEsperaSpoolMs = 60000;
    }
    void TearDown() override { TF_ImprimeDocumento::abrirDocumento = abrir; }

    // A .docx model over three entities: a marker split across runs, and a value that holds
    // the marker of its own field.
    void modeloTresRegistros() {
        const QString arquivo = dir.filePath(QStringLiteral("m.docx"));
        // The three strings are separate runs of one paragraph. The marker <<CODIGO>> is cut
        // between the first and second, so a replacement that looks at one run at a time would not
        // find it. The third, <<nome>>, is in lower case while the query's column is NOME, so
        // matching must ignore case.
        os::writeOfficeDocument(
            arquivo, os::OfficeFormat::Docx,
            {{QStringLiteral("Cliente <<CO"), QStringLiteral("DIGO>>: "), QStringLiteral("<<nome>>")}});
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        db.exec(QStringLiteral("INSERT INTO KEVRA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, MODELO, "
                               "NOME_ARQUIVO, ID_GRUPO_DOCUMENTO_PASTA) VALUES (9901, 'CONTRATO', 'D', :M, "
                               "'contrato.docx', 9401)"),
                {{QStringLiteral("M"), db::FieldType::Blob, db::ParamDirection::Input, f.readAll()}});
        // For entity 21 the query puts '<<NOME>> ' in front of the name. That text must survive in
        // the document, which fails if inserted values are scanned for markers again. ORDER BY 1
        // sorts by code, giving 1, 20, 21, and the expected file order rests on it.
        db.exec(QStringLiteral(
            "INSERT INTO KEVRA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
            "COMANDO_SQL, PESQUISA) VALUES (9901, 9901, 'ENTIDADES', 'SELECT CODIGO_ENTIDADE CODIGO, "
            "DECODE(ID_ENTIDADE, 21, ''<<NOME>> '' || NOME, NOME) NOME FROM KEVRA_VEN.ENTIDADE WHERE ID_ENTIDADE IN "
            "(1, 20, 21) ORDER BY 1', 0)"));
    }
    // Converts the document to PDF, joins the text of its pages and collapses runs of whitespace,
    // so expected strings are written with single spaces. It needs LibreOffice, so callers check
    // that it is available first.
    QString texto(const QString& docx) {
        const QString pdf = os::LibreOffice::convert(docx, QStringLiteral("pdf"), dir.filePath(QStringLiteral("pdf")));
        return reporttest::pdfPages(pdf).join(QString()).simplified();
    }

    hostsim::HostDb db;
    QTemporaryDir dir;
    QStringList abertos;
    std::function<bool(const QString&)> abrir;
};

TEST_F(ImprimeDocumentoModelos, ADocumentPerRecordNamedAfterTheModel) {
    modeloTresRegistros();
    std::unique_ptr<TF_ImprimeDocumento> f(new TF_ImprimeDocumento(Application));
    // The documents go to the person's own temporary folder, never the shared one.
    EXPECT_EQ(f->DiretorioTemp, os::temporaryFolder());
    // Redirected only after the default folder has been checked, so that the generated files land
    // in the test's own directory and disappear with it.
    f->DiretorioTemp = dir.path() + QLatin1Char('/');
    screen::ScreenScript script;
    // Messages are scripted before the run, because the dialog shows them while the call below is
    // still in progress.
    script.expectMessage(QStringLiteral("Processo Concluído!"));
    f->VisualizaDocumentoSemTela(9901, TParams(), f->B_Visualiza);
    EXPECT_TRUE(script.satisfied());
    // With three records the first two get an index and an extension after the model's file name,
    // contrato.docx0.docx and contrato.docx1.docx, and the last keeps the plain contrato.docx.
    const QStringList esperado{dir.filePath(QStringLiteral("contrato.docx0.docx")),
                               dir.filePath(QStringLiteral("contrato.docx1.docx")),
                               dir.filePath(QStringLiteral("contrato.docx"))};
    EXPECT_EQ(f->documentosGerados(), esperado);
    EXPECT_EQ(abertos, esperado);
    // Names, order and opening are checked above without LibreOffice; only reading the text back
    // needs it, so the skip comes this late.
    if (!os::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    EXPECT_EQ(texto(esperado.at(0)), QStringLiteral("Cliente 1: Transportes Serra Azul Ltda"));
    EXPECT_EQ(texto(esperado.at(1)), QStringLiteral("Cliente 20: Cooperativa Agroindustrial Campos Gerais"));
    // The value for code 21 still shows <<NOME>> as literal text: the marker came in with the data
    // and was not replaced a second time.
    EXPECT_EQ(texto(esperado.at(2)), QStringLiteral("Cliente 21: <<NOME>> Moinho Paulista Alimentos Ltda"));
}

TEST_F(ImprimeDocumentoModelos, EveryTopLevelQueryGetsItsDocuments) {
    modeloTresRegistros();
    // A second top-level query of one record: its document follows the first query's three.
    db.exec(QStringLiteral(
        "INSERT INTO KEVRA.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, "
        "COMANDO_SQL, PESQUISA) VALUES (9902, 9901, 'AVULSO', 'SELECT 99 CODIGO, ''Avulso'' NOME FROM DUAL', 0)"));
    std::unique_ptr<TF_ImprimeDocumento> f(new TF_ImprimeDocumento(Application));
    f->DiretorioTemp = dir.path() + QLatin1Char('/');
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("Processo Concluído!"));
    f->VisualizaDocumentoSemTela(9901, TParams(), f->B_Visualiza);
    EXPECT_TRUE(script.satisfied());
    const QStringList docs = f->documentosGerados();
    ASSERT_EQ(docs.size(), 4);
    // Three records from the first query and one from the second make 4 files. Putting the paths
    // in a set shows that no two are equal, so a document of one query does not overwrite a
    // document of the other.
    EXPECT_EQ(QSet<QString>(docs.begin(), docs.end()).size(), 4);
    for (const QString& d : docs)
        EXPECT_TRUE(QFile::exists(d)) << d.toStdString();
    if (!os::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    EXPECT_EQ(texto(docs.at(3)), QStringLiteral("Cliente 99: Avulso"));
}

TEST_F(ImprimeDocumentoModelos, AccessIsByTheUserItselfNotAPattern) {
    modeloTresRegistros();
    // A group whose user is a pattern that would match any name reaches nobody.
    db.exec(QStringLiteral("INSERT INTO KEVRA.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (9902, 'X')"));
    // If the user were compared with LIKE, '%' would match whoever is connected and the model
    // would be found. With a plain comparison it matches only a user literally named '%'.
    db.exec(
        QStringLiteral("INSERT INTO KEVRA.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (9902, '%')"));
    db.exec(
        QStringLiteral("INSERT INTO KEVRA.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO) "
                       "VALUES (9902, 9902)"));
    // Moves the model into folder 9902, which belongs to group 9902, whose one user is '%'. Before
    // this the model sits in folder 9401, which the other tests use successfully.
    db.exec(
        QStringLiteral("UPDATE KEVRA.MODELO_DOCUMENTO SET ID_GRUPO_DOCUMENTO_PASTA = 9902 WHERE "
                       "ID_MODELO_DOCUMENTO = 9901"));
    std::unique_ptr<TF_ImprimeDocumento> f(new TF_ImprimeDocumento(Application));
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("Atenção! Documento não localizado. Por favor verifique."));
    // The message is shown first and the run then ends with EAbort, so both the script and the
    // exception are checked.
    EXPECT_THROW(f->VisualizaDocumentoSemTela(9901, TParams(), f->B_Visualiza), EAbort);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(ImprimeDocumentoModelos, APrintRunSendsEachDocumentAfterTheLastLeftTheSpool) {
    if (!os::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    printtest::CupsServer cups;
    if (!cups.available())
        GTEST_SKIP() << cups.why().toStdString();
    // Plays the printer behind the queue: CUPS sends each job to its port and jobs() returns the
    // bytes received.
    ImprimeDocumentoPrinter impressora;
    ASSERT_TRUE(cups.addSocketQueue(QStringLiteral("Modelos"), impressora.port()));
    modeloTresRegistros();
    std::unique_ptr<TF_ImprimeDocumento> f(new TF_ImprimeDocumento(Application));
    f->DiretorioTemp = dir.path() + QLatin1Char('/');
    screen::ScreenScript script;
    // The printer dialog is answered with OK and the queue name, once for the whole run, although
    // three documents are printed.
    script.expectChoice(vcl::DialogKind::Print, mrOk, QStringLiteral("Modelos"));
    script.expectMessage(QStringLiteral("Processo Concluído!"));
    f->ImprimeDocumentoSemTela(9901, TParams(), f->B_Imprime);
    EXPECT_TRUE(script.satisfied());
    const QList<QByteArray> jobs = impressora.jobs();
    // One job per record, so the documents are not merged into one. Each job must begin with %PDF,
    // which shows that the queue passes the data through unconverted.
    ASSERT_EQ(jobs.size(), 3);
    for (const QByteArray& j : jobs)
        EXPECT_TRUE(j.startsWith("%PDF"));

    // A queue that never empties (stopped) ends the run naming the printer.
    QProcess::execute(QStringLiteral("/usr/sbin/cupsdisable"), {QStringLiteral("Modelos")});
    // With the 60000 ms set in SetUp this case would wait a full minute before giving up; 300 ms
    // is enough for a queue that cannot move.
    TF_ImprimeDocumento::tempoEsperaSpoolMs = 300;
    script.expectChoice(vcl::DialogKind::Print, mrOk, QStringLiteral("Modelos"));
    script.expectMessage(QStringLiteral(
        "Documentos não gerados:\r\nA fila da impressora Modelos não esvaziou; impressão interrompida."));
    f->ImprimeDocumentoSemTela(9901, TParams(), f->B_Imprime);
    EXPECT_TRUE(script.satisfied());
}

TEST_F(ImprimeDocumentoModelos, TheCommitmentTermListsTheLoadsAndLeavesKeyOneAsItWas) {
    // Notes 2 and 3 of romaneio 1 are selected in hand-over key 1.
    db.exec(QStringLiteral("DELETE FROM KEVRA.CLAUSULA_IN"));
    db.exec(QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 2)"));
    db.exec(QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 3)"));
    screen::ScreenScript script;
    // Without LibreOffice this test does not skip: it checks the message that reports the lack of
    // an office program and then ends, since there is no printed output to inspect.
    if (!os::LibreOffice::available()) {
        script.expectMessage(
            QStringLiteral("Não existe nenhum Software necessário para visualizar o documento!\r"
                           "Verifique a instalação do Microsoft Office ou OpenOffice"));
        ImprimeTermoCompromisso(2);
        EXPECT_TRUE(script.satisfied());
        return;
    }
    printtest::CupsServer cups;
    if (!cups.available())
        GTEST_SKIP() << cups.why().toStdString();
    ImprimeDocumentoPrinter impressora;
    ASSERT_TRUE(cups.addSocketQueue(QStringLiteral("Termo"), impressora.port()));
    script.expectChoice(vcl::DialogKind::Print, mrOk, QStringLiteral("Termo"));
    script.expectMessage(QStringLiteral("Processo Concluído!"));
    ImprimeTermoCompromisso(2);
    EXPECT_TRUE(script.satisfied());
    ASSERT_EQ(impressora.jobs().size(), 1);
    // The term was filled from the list the run put under the parameter's key (1).
    QFile pdf(dir.filePath(QStringLiteral("termo.pdf")));
    // The received job is written to disk because pdfPages takes a file name, and it is closed
    // before reading so that buffered bytes reach the file.
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write(impressora.jobs().first());
    pdf.close();
    EXPECT_TRUE(reporttest::pdfPages(pdf.fileName())
                    .join(QString())
                    .simplified()
                    .contains(QStringLiteral("carga do romaneio 1, com 2 nota(s)")));
    // Packs three checks into one string: 2 rows, a NUMERO sum of 2 + 3 = 5, and 0 rows with
    // CARACTER filled. Text rows left behind by the run, or a lost note, would change it.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) || '|' || SUM(NUMERO) || '|' || COUNT(CARACTER) FROM "
                                       "KEVRA.CLAUSULA_IN WHERE CHAVE = 1"))
                  .toString(),
              QStringLiteral("2|5|0"));
}

TEST_F(ImprimeDocumentoModelos, AReportModelIsPreviewedWithThePanelsValues) {
    QStringList textos;
    // previewHandler returns a reference to a global handler. The old one is kept and put back
    // right after the run, because the replacement refers to local variables of this test.
    auto anterior = report::Report::previewHandler();
    report::Report::previewHandler() = [&](report::Report& r) {
        // Preparing the report lays its pages out without a window; collecting the text of each
        // drawing operation lets the assertions look for whole strings.
        for (const auto& pagina : r.Prepare().pages)
            for (const auto& op : pagina.ops)
                if (!op.text.isEmpty())
                    textos.append(op.text);
    };
    std::unique_ptr<TF_ImprimeDocumento> f(new TF_ImprimeDocumento(Application));
    TParams parametros;
    // A list parameter carries one value per line. Curitiba should bring in its customer, while
    // Nenhuma adds nothing that the assertions look for.
    parametros.CreateParam(ftString, QStringLiteral("cidades"))->SetAsString(QStringLiteral("Curitiba\r\nNenhuma"));
    parametros.CreateParam(ftString, QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("21"));
    parametros.CreateParam(ftString, QStringLiteral("SEM_CONTROLE"))->SetAsString(QStringLiteral("x"));
    // A row already under key 9403 before the run lets the last check show that the run restores
    // the key: one row, still 'antes'.
    db.exec(QStringLiteral("INSERT INTO KEVRA.CLAUSULA_IN (CHAVE, CARACTER) VALUES (9403, 'antes')"));
    f->VisualizaDocumentoSemTela(9403, parametros, f->B_Visualiza);
    report::Report::previewHandler() = anterior;
    EXPECT_TRUE(textos.contains(QStringLiteral("Relação de Clientes")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Moinho Paulista Alimentos Ltda")));  // by its code
    EXPECT_TRUE(textos.contains(QStringLiteral("Ana Beatriz Souza")));               // of Curitiba
    // This customer has code 20, so the CODIGO value 21 does not select it, and its absence shows
    // that the filters were applied.
    EXPECT_FALSE(textos.contains(QStringLiteral("Cooperativa Agroindustrial Campos Gerais")));
    // What the key held before the run is back.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) || '|' || MAX(CARACTER) FROM KEVRA.CLAUSULA_IN WHERE CHAVE = 9403"))
            .toString(),
        QStringLiteral("1|antes"));
}

// F3 in a parameter with a search clicks its button: the shared search dialog opens, and the
// chosen value with its description fills the parameter.
TEST_F(ImprimeDocumentoModelos, F3InAParameterOpensItsSearch) {
    std::unique_ptr<TF_ImprimeDocumento> f(new TF_ImprimeDocumento(Application));
    f->edtDocumento->setText(QStringLiteral("9402"));
    // The exit handler is called directly because no focus change takes place here. The parameter
    // edits are looked up in gbParametros only after it has run.
    f->edtDocumentoExit(f->edtDocumento);
    // The edit is found by its parameter name. The cast gives null both when no such component
    // exists and when it is not a TEdit, so the assertion below covers both.
    auto* cliente = dynamic_cast<TEdit*>(f->gbParametros->FindComponent(QStringLiteral("CODIGO_CLIENTE")));
    ASSERT_NE(cliente, nullptr);
    screen::ScreenScript script;
    bool compartilhado = false;
    script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* p) {
        // The dialog that opens must be the shared instance itself, not a second one of the same
        // class. It is then cancelled so that the modal call returns.
        compartilhado = p == F_PesquisaGlobal5;
        p->setModalResult(mrCancel);
    });
    screen::pressKey(cliente, VK_F3);
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(compartilhado);
}

// A report model stored in a format this system cannot read (the binary layouts of the host's
// earlier report tool), or stored empty, is refused with a message naming it: never previewed
// blank.
TEST_F(ImprimeDocumentoModelos, AStoredLayoutThatCannotBeReadIsRefusedNotPrintedBlank) {
    struct Caso {
        QByteArray modelo;
        const char* mensagem;
    };
    // Each case pairs the stored bytes with a fragment of the message expected for them. An empty
    // array is stored as NULL further down, and the last case is readable text whose format is not
    // the known one.
    const Caso casos[] = {
        {QByteArray("TPF0\x09TppReport\x00\x01\x02", 14), "está gravado em um formato que este sistema não lê"},
        {QByteArray(), "não possui modelo de impressão gravado"},
        {QByteArray("{\"format\": \"outro\"}"), "não pôde ser lido e não será impresso"},
    };
    bool visualizado = false;
    auto anterior = report::Report::previewHandler();
    // The handler only notes that it was called. The flag is never reset between cases, so a
    // single preview in any of them fails the final check.
    report::Report::previewHandler() = [&](report::Report&) { visualizado = true; };
    for (const Caso& c : casos) {
        db.exec(QStringLiteral("UPDATE KEVRA.MODELO_DOCUMENTO SET MODELO = :M WHERE ID_MODELO_DOCUMENTO = 9403"),
                {{QStringLiteral("M"), db::FieldType::Blob, db::ParamDirection::Input,
                  c.modelo.isEmpty() ? QVariant() : QVariant(c.modelo)}});
        std::unique_ptr<TF_ImprimeDocumento> f(new TF_ImprimeDocumento(Application));
        TParams parametros;
        parametros.CreateParam(ftString, QStringLiteral("cidades"))->SetAsString(QStringLiteral("Curitiba"));
        parametros.CreateParam(ftString, QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("21"));
        QString mensagem;
        // If the run does not throw, mensagem stays empty and the check below fails, so a silent
        // return does not pass as a refusal. Catching the exception here also lets the loop go on
        // and the preview handler be restored.
        try {
            f->VisualizaDocumentoSemTela(9403, parametros, f->B_Visualiza);
        } catch (const Exception& e) {
            mensagem = e.Message;
        }
        EXPECT_TRUE(mensagem.contains(QString::fromUtf8(c.mensagem))) << mensagem.toStdString();
    }
    report::Report::previewHandler() = anterior;
    EXPECT_FALSE(visualizado);
}

}  // namespace
