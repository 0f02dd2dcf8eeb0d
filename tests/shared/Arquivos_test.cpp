/*
 * The file helpers are checked mostly by their outside effects: workbooks are unpacked with unzip,
 * merged PDFs are read with pdftotext, and launched programs leave marker files. These tools must
 * therefore be installed where the tests run. Dialogs are answered by a script that has to be
 * prepared before the call that opens them. Most files live in temporary folders, but merging
 * writes to the common temporary folder, and the installation test changes the environment and may
 * add a file to the host's program folder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "platform/os/Folders.h"
#include "HostDb.h"
#include "ScreenScript.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "shared/U_KEVRA_Arquivos.h"

namespace {

// Waits for the end of the program, at most QProcess's default of 30 seconds. A program that
// cannot start gives an empty string, so the caller's checks on the content fail.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A grid over a small query of the host's database.
class ExportaGridExcelTest : public ::testing::Test {
protected:
    // The table must exist before the query opens, and the query is open before the columns are
    // created.
    void SetUp() override {
        db.exec("CREATE TABLE KEVRA.T_GRADE (NOME VARCHAR2(20), VALOR NUMBER(12,2))");
        db.exec("INSERT INTO KEVRA.T_GRADE VALUES ('Alfa', 12.5)");
        db.exec("INSERT INTO KEVRA.T_GRADE VALUES ('Beta', 7)");
        query.DatabaseName = "Data_Base";
        query.SQL << "select NOME, VALOR from KEVRA.T_GRADE order by NOME";
        source.SetDataSet(&query);
        query.Open();
        view = new TcxGridDBTableView(&grid);
        view->setDataSource(&source);
        view->CreateColumn("NOME", "Nome");
        view->CreateColumn("VALOR", "Valor");
        grid.setActiveView(view);
    }
    // The order of the members matters at destruction: the grid goes first, then the source, the
    // query and last the database.
    hostsim::HostDb db{hostsim::HostDb::Seed::None};
    TQuery query{nullptr};
    TDataSource source;
    TcxGrid grid{nullptr};
    TcxGridDBTableView* view = nullptr;
    QTemporaryDir dir;
};

TEST_F(ExportaGridExcelTest, WritesAWorkbookWithTheGridsRowsAndSaysSo) {
    const QString file = dir.filePath("grid.xlsx");
    screen::ScreenScript script;
    // The save dialog is answered with this path without being shown to anyone, and the closing
    // message is expected after it.
    script.expectChoice(vcl::DialogKind::SaveFile, mrOk, file);
    script.expectMessage("Exportação do grid concluída.");
    ExportaGridExcel(&grid);

    // An xlsx file is a zip archive. Texts are looked for in the shared strings and numbers in the
    // sheet, where 12.5 has a decimal point whatever the locale.
    const QString sheet = run("unzip", {"-p", file, "xl/worksheets/sheet1.xml"});
    const QString strings = run("unzip", {"-p", file, "xl/sharedStrings.xml"});
    for (const char* text : {"Nome", "Valor", "Alfa", "Beta"})
        EXPECT_TRUE(strings.contains(text)) << text;
    EXPECT_TRUE(sheet.contains("<v>12.5</v>")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<v>7</v>"));
    EXPECT_TRUE(script.satisfied());
}

TEST_F(ExportaGridExcelTest, AnExistingFileKeptByTheUserIsLeftAlone) {
    const QString file = dir.filePath("grid.xlsx");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    screen::ScreenScript script;
    script.expectChoice(vcl::DialogKind::SaveFile, mrOk, file);
    // After this refusal no closing message is scripted, and the old content must survive.
    script.expectConfirmation("Arquivo já existe. Deseja substituí-lo?", mrNo);
    ExportaGridExcel(&grid);
    QFile back(file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("old"));
}

TEST_F(ExportaGridExcelTest, AnUnknownExtensionIsRefused) {
    screen::ScreenScript script;
    script.expectChoice(vcl::DialogKind::SaveFile, mrOk, dir.filePath("grid.txt"));
    try {
        ExportaGridExcel(&grid);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Extensão de arquivo não suportada!");
    }
    // The refusal must come before anything is created at the chosen path.
    EXPECT_FALSE(QFile::exists(dir.filePath("grid.txt")));
}

// Writes one page for each text. The painter is declared after the writer and so ends first, and
// the file is complete when the function returns.
void writePdf(const QString& file, const QStringList& pages) {
    QPdfWriter writer(file);
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 24));
    for (int i = 0; i < pages.size(); ++i) {
        // The writer starts with a page already open, so two texts need a single page break.
        if (i > 0)
            writer.newPage();
        painter.drawText(QRect(0, 0, 4000, 1000), pages[i]);
    }
}

TEST(JuntaPDFs, GivesOnePdfInTheTemporaryFolderWithThePagesInListOrder) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.pdf"), b = dir.filePath("b.pdf");
    writePdf(a, {"PrimeiraA", "SegundaA"});
    writePdf(b, {"UnicaB"});
    // The process number keeps parallel runs apart, since the result goes to a folder they share.
    const QString name = QStringLiteral("junta_%1.pdf").arg(QCoreApplication::applicationPid());

    // The list is neither in alphabetical order nor in the order of creation, so sorting the
    // inputs would be noticed.
    const QString out = JuntaPDFs({b, a}, name);

    EXPECT_EQ(out, os::temporaryFolder() + name);
    const QString text = run("pdftotext", {out, "-"});
    const qsizetype b1 = text.indexOf("UnicaB"), a1 = text.indexOf("PrimeiraA"), a2 = text.indexOf("SegundaA");
    EXPECT_GE(b1, 0);
    EXPECT_GT(a1, b1);
    EXPECT_GT(a2, a1);
    // pdftotext closes each page with a form feed: one page from b and two from a make 3.
    EXPECT_EQ(text.count(QChar('\f')), 3);
    QFile::remove(out);
}

TEST(JuntaPDFs, AMissingInputRaisesAndWritesNothing) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.pdf");
    writePdf(a, {"A"});
    const QString name = QStringLiteral("junta_falta_%1.pdf").arg(QCoreApplication::applicationPid());
    // A valid input comes first, so its pages must not be left behind as a partial result when the
    // second is missing.
    EXPECT_THROW(JuntaPDFs({a, dir.filePath("nao_existe.pdf")}, name), Exception);
    EXPECT_FALSE(QFile::exists(os::temporaryFolder() + name));
}

TEST(AbreArquivo, AMissingFileIsFalseForOpeningAndPrinting) {
    EXPECT_FALSE(AbreArquivo("/nao/existe/arquivo.pdf"));
    EXPECT_FALSE(ImprimeArquivo("/nao/existe/arquivo.pdf"));
}

TEST(ExecutaElevado, ReturnsAfterTheEndOfTheProgramQuickOrSlow) {
    // Each program's last act shows the call lasted until its end, whatever the machine's speed.
    QTemporaryDir dir;
    const QString quick = dir.filePath("rapido");
    // The quotes keep a path with spaces together as one argument.
    EXPECT_TRUE(ExecutaElevado("touch", QStringLiteral("\"%1\"").arg(quick)));
    EXPECT_TRUE(QFile::exists(quick));

    const QString mark = dir.filePath("fim");
    // The double quotes make the script one argument for sh. The mark is created only after the
    // pause, so a call that returned early would not find it.
    EXPECT_TRUE(ExecutaElevado("sh", QStringLiteral("-c \"sleep 0.3; touch '%1'\"").arg(mark)));
    EXPECT_TRUE(QFile::exists(mark)) << "returned before the program ended";
}

TEST(ExecutaElevado, AProgramThatCannotStartIsFalse) {
    EXPECT_FALSE(ExecutaElevado("/nao/existe/programa", "/s x"));
}

TEST(RegistraDLL, ALibraryThatCannotLoadDoesNothingAndSaysNothing) {
    screen::ScreenScript script;  // any dialog would fail the test
    RegistraDLL("", "/nao/existe/PDFSplitMerge.DLL", true, true);
    EXPECT_FALSE(DLLCarregavel("/nao/existe/PDFSplitMerge.DLL"));
}

TEST(RegistraDLL, ALoadableLibraryIsReportedRegisteredWhenAsked) {
    // An ordinary system library is enough here, as the success message depends on its being
    // loadable.
    const QString lib = "libm.so.6";
    ASSERT_TRUE(DLLCarregavel(lib));
    screen::ScreenScript script;
    script.expectMessage("DLL libm.so.6 registrada com sucesso!");
    RegistraDLL("", lib, true, true);
    EXPECT_TRUE(script.satisfied());
}

TEST(PastaEspecial, CommonDataIsTheSameFolderAndUnknownIdentifiersAreEmpty) {
    EXPECT_EQ(PastaDadosComuns(), PastaEspecial(CSIDL_COMMON_APPDATA));
    EXPECT_FALSE(PastaDadosComuns().isEmpty());
    EXPECT_EQ(PastaEspecial(0x7777), QString());
    EXPECT_EQ(DiretorioSistema(), os::systemFolder());
}

TEST(InstalaComponentesPDF, CopiesTheDeliveredFilesOnceIntoTheCommonDataFolder) {
    QTemporaryDir home;
    // The variable moves the common data folder into a temporary one, so the user's own data is
    // not touched.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString hostFolder = os::hostProgramFolder();
    const QString delivered = hostFolder + "/PDFSplitMerge.DLL";
    // A delivered file that is already there is used as it is, and only one created by this test
    // is removed at the end.
    const bool ownCopy = !QFile::exists(delivered);
    if (ownCopy) {
        QFile f(delivered);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("v1");
    }
    const QString installed = PastaDadosComuns() + "/Quorvida/PDFSplitMerge.DLL";
    // The working folder belongs to the whole process, so it is noted here and put back after the
    // calls.
    const QString current = QDir::currentPath();

    InstalaComponentesPDF(false);
    ASSERT_TRUE(QFile::exists(installed));
    // The first copy is replaced by other content. If the second call copied again, the delivered
    // bytes would take the place of "kept".
    QFile(installed).remove();
    {
        QFile f(installed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    InstalaComponentesPDF(false);
    QFile back(installed);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("kept")) << "an installed file is not overwritten";

    QDir::setCurrent(current);
    if (ownCopy)
        QFile::remove(delivered);
    // A null value means the variable was not set, which is different from set but empty, so it is
    // removed instead of restored.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

}  // namespace
