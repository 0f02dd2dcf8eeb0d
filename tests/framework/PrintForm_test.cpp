/*
 * Checks the two base forms of the report screens and the exports they offer. The form tests click
 * buttons and press keys on subclasses that record what their handlers saw: repeated clicks,
 * failures, unsaved edits and Enter in a memo. The export tests run a small query through the
 * spreadsheet, CSV and PDF exports and read the written files back, unpacking workbooks to compare
 * cells, sheet names and column widths. Dialogs are answered by a script that must be set up
 * before the call that opens them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "framework/C_Print_Form.h"
#include "framework/C_Print_Form5.h"
#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TComboBox.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TMemo.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/report/TppReport.h"
#include "framework/U_RelatorioExportar.h"

namespace {

// Needs the unzip program, whose -p option writes the entry to standard output. If the entry
// cannot be read the result is empty, and the readers built on it return empty lists.
QString unzip(const QString& file, const QString& entry) {
    QProcess p;
    p.start("unzip", {"-p", file, entry});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The cells of the first sheet as "A1:s=text" (shared string), "B2:n=1.5" (number, with
// "/styled" when it carries a format, as dates do).
QStringList cells(const QString& file) {
    // A text cell holds an index into the shared strings, so these are collected first, in file
    // order.
    QStringList shared;
    const QRegularExpression si("<si><t[^>]*>([^<]*)</t></si>");
    for (const auto& m : si.globalMatch(unzip(file, "xl/sharedStrings.xml")))
        shared << m.captured(1);
    QStringList out;
    // Groups: 1 the cell, 2 the style, 4 the type, 5 the value. A cell C2 with a style, no type
    // and the value 46371.4375 becomes "C2:n=46371.4375/styled"; a cell A1 of type s with the
    // value 0 becomes "A1:s=" and the first shared string.
    const QRegularExpression c(R"re(<c r="([A-Z]+[0-9]+)"( s="\d+")?( t="(\w+)")?><v>([^<]*)</v></c>)re");
    for (const auto& m : c.globalMatch(unzip(file, "xl/worksheets/sheet1.xml"))) {
        const bool text = m.captured(4) == "s";
        out << m.captured(1) + (text ? ":s=" + shared.value(m.captured(5).toInt())
                                     : ":n=" + m.captured(5) + (m.captured(2).isEmpty() ? "" : "/styled"));
    }
    return out;
}

// The workbook's sheet names, in order.
QStringList sheets(const QString& file) {
    QStringList out;
    // The space after "sheet" keeps the enclosing sheets element from matching.
    const QRegularExpression sheet(R"re(<sheet name="([^"]*)")re");
    for (const auto& m : sheet.globalMatch(unzip(file, "xl/workbook.xml")))
        out << m.captured(1);
    return out;
}

// The widths set on the first sheet's columns as "C=29" (whole characters).
QStringList widths(const QString& file) {
    QStringList out;
    // Columns count from 1, so min 3 gives 'A' + 2, which is C. The letter is a single character,
    // so this holds up to column Z. A range of columns is listed by its first one, and the width's
    // fraction is cut.
    const QRegularExpression col(R"re(<col min="(\d+)" max="\d+" width="([0-9.]+)")re");
    for (const auto& m : col.globalMatch(unzip(file, "xl/worksheets/sheet1.xml")))
        out << QString(QChar('A' + m.captured(1).toInt() - 1)) + "=" + QString::number(int(m.captured(2).toDouble()));
    return out;
}

// What a report screen's handlers saw: the runs of its preview handler and the value of the
// field behind its edit when it printed.
struct Notas {
    int runs = 0;
    bool failNext = false;
    // Set by the test before it clicks the print button, whose handler reads the field through it.
    TDBEdit* edit = nullptr;
    QString printed;
};

// A report screen whose preview handler clicks its own button again while it runs.
template <class Base>
class Contador : public Base, public Notas {
public:
    explicit Contador(TComponent* owner) : Base(owner) {
        // Routes the clicks to the overrides below, which stand in for a real screen's handlers.
        this->B_Visualiza->OnClick = [this](TObject* s) { B_VisualizaClick(s); };
        this->B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
    }
    void B_VisualizaClick(TObject*) override {
        // Counted before the failure, so a run that throws counts too.
        ++runs;
        if (failNext) {
            // Cleared before the throw, so just one run fails and the next click shows whether the
            // button works again.
            failNext = false;
            throw Exception("falhou");
        }
        // If the form let this click through, the handler would call itself without end; a count
        // of one run proves it was ignored.
        screen::click(this->B_Visualiza);  // a second click arriving while the first still runs
    }
    // Reads the field and not the edit's text, so it shows whether the typed text had been stored
    // when the handler ran.
    void B_ImprimeClick(TObject*) override { printed = edit->Field()->AsString(); }
};
using TF_Contador = Contador<TF_Print_Form5>;

TEST(TF_Print_Form5, ASecondClickWhileThePreviewRunsDoesNothingAndAFailureFreesTheButton) {
    TF_Contador* form = TForm::Create<TF_Contador>(Application);
    screen::click(form->B_Visualiza);
    EXPECT_EQ(form->runs, 1);

    form->failNext = true;
    {
        screen::ScreenScript script;
        script.expectMessage("falhou.");
        screen::click(form->B_Visualiza);
        EXPECT_TRUE(script.satisfied());
    }
    // The third run proves that the exception did not leave the button blocked: one normal run,
    // one that failed, and this one.
    screen::click(form->B_Visualiza);
    EXPECT_EQ(form->runs, 3);
    EXPECT_FALSE(form->B_Exportar->Visible());
    EXPECT_FALSE(form->B_Envia->Visible());
    form->Free();
}

TEST(TF_Print_Form5, HiddenToolBarButtonsLeaveNoGapAndShownOnesTakeTheirPlace) {
    TF_Print_Form5* form = TForm::Create<TF_Print_Form5>(Application);
    // The distance between two neighbouring buttons is the step expected everywhere. B_Sair stands
    // one step after B_Imprime while B_Exportar is hidden, and moves one step on when that button
    // appears between them.
    const int passo = form->B_Imprime->Left() - form->B_Visualiza->Left();
    EXPECT_EQ(form->B_Sair->Left(), form->B_Imprime->Left() + passo);
    form->B_Exportar->setVisible(true);
    EXPECT_EQ(form->B_Exportar->Left(), form->B_Imprime->Left() + passo);
    EXPECT_EQ(form->B_Sair->Left(), form->B_Exportar->Left() + passo);
    form->Free();
}

TEST(TF_Print_Form, BothBasesGuardTheirButtonsPostTheFocusedEditorFirstAndTreatEnterInAMemoTheirWay) {
    hostsim::HostDb db{hostsim::HostDb::Seed::None};
    db.exec("insert into kevra.parameters (name, value) values ('a', 'antes')");
    TQuery dados;
    dados.DatabaseName = "Data_Base";
    dados.SQL << "select name, value from kevra.parameters";
    dados.Open();
    // The dataset stays in edit state for both rounds, so that the bound edit and SetAsString can
    // change the field.
    dados.Edit();
    TDataSource fonte;
    fonte.SetDataSet(&dados);

    struct Case {
        const char* base;
        std::function<std::pair<TForm*, Notas*>()> cria;
        bool memoKeepsEnter;
    };
    // The two form types share no base that has the notes, so each form is returned twice: as a
    // TForm and as its Notas.
    const auto cria = [](auto* form) { return std::pair<TForm*, Notas*>(form, form); };
    const Case cases[] = {
        {"TF_Print_Form5", [&] { return cria(TForm::Create<Contador<TF_Print_Form5>>(Application)); }, true},
        {"TF_Print_Form", [&] { return cria(TForm::Create<Contador<TF_Print_Form>>(Application)); }, false},
    };
    for (const Case& c : cases) {
        const auto [form, notas] = c.cria();
        auto* edit = new TDBEdit(form, form);
        edit->setDataSource(&fonte);
        edit->setDataField("value");
        auto* memo = new TMemo(form, form);
        // Gives Enter another control to move to when the form takes the key away from the memo.
        new TEdit(form, form);
        notas->edit = edit;
        // The first round leaves "depois" in the field. Without this reset the second base would
        // pass even if it stored nothing.
        dados.FieldByName("value")->SetAsString("antes");
        const auto botao = [form](const char* nome) { return static_cast<TSpeedButton*>(form->FindComponent(nome)); };
        form->Show();
        QApplication::setActiveWindow(form);

        edit->SetFocus();
        edit->setText("");
        screen::typeText(edit, "depois");
        // A speed button takes no focus, so the edit is not left by this click. The form itself
        // has to store the pending text before the handler runs.
        screen::click(botao("B_Imprime"));
        EXPECT_EQ(notas->printed, "depois") << c.base;

        screen::click(botao("B_Visualiza"));
        EXPECT_EQ(notas->runs, 1) << c.base;

        memo->SetFocus();
        screen::pressKey(memo, VK_RETURN);
        // With TF_Print_Form5 the memo is still the active control after Enter; with TF_Print_Form
        // the focus has moved on.
        EXPECT_EQ(form->ActiveControl() == memo, c.memoKeepsEnter) << c.base;
        form->Free();
    }
}

class ExportarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows cover the cases the exports treat differently: decimals, whole numbers, a date
        // with a time, an empty date and a text containing a semicolon.
        db.exec("CREATE TABLE KEVRA.T_EXPORTA (A NUMBER(10,2), B NUMBER(9), C DATE, D VARCHAR2(20))");
        db.exec("INSERT INTO KEVRA.T_EXPORTA VALUES (1.5, 7, TO_DATE('15/12/2026 10:30:00','DD/MM/YYYY HH24:MI:SS'), 'um;dois')");
        db.exec("INSERT INTO KEVRA.T_EXPORTA VALUES (2.25, 8, NULL, 'tres')");
        query.DatabaseName = "Data_Base";
        query.SQL << "select A, B, C, D from KEVRA.T_EXPORTA order by A";
        query.Open();
        // Only this field's label differs from its name, which lets the tests tell the exports
        // that go by display name from those that go by field name.
        query.FieldByName("A")->SetDisplayLabel("Valor");
        form = TForm::Create<TF_Print_Form5>(Application);
    }
    void TearDown() override { form->Free(); }
    hostsim::HostDb db{hostsim::HostDb::Seed::None};
    TQuery query{nullptr};
    TF_Print_Form5* form = nullptr;
    QTemporaryDir dir;
};

const QString kConcluida = "Exportação concluída! \r\nDeseja visualizar a planilha?";

TEST_F(ExportarTest, Excel2WritesTypedCellsUnderTheDisplayNamesOnASheetNamedRelatorio) {
    const QString file = dir.filePath("r.xlsx");
    screen::ScreenScript script;
    script.expectMessage(kConcluida, IDNO);
    form->exportar_excel2(&query, file);
    EXPECT_TRUE(script.satisfied());

    // The data sheet comes first; the spreadsheet's added sheet stays empty after it.
    EXPECT_EQ(sheets(file), QStringList({"Relatório", "Sheet2"}));
    const QStringList got = cells(file);
    // The cells are indexed below, so at least the four captions and the four values of the first
    // record must be there.
    ASSERT_GE(got.size(), 8);
    EXPECT_EQ(got.mid(0, 4), QStringList({"A1:s=Valor", "B1:s=B", "C1:s=C", "D1:s=D"}));
    EXPECT_EQ(got[4], "A2:n=1.5");
    EXPECT_EQ(got[5], "B2:n=7");
    // A spreadsheet stores a date as a day count with the time as a fraction: 10:30 is 10.5 / 24 =
    // 0.4375. Comparing only the start tolerates further digits, and the style is what makes the
    // number show as a date.
    EXPECT_TRUE(got[6].startsWith("C2:n=46371.4375")) << got[6].toStdString();
    EXPECT_TRUE(got[6].endsWith("/styled"));
    EXPECT_EQ(got[7], "D2:s=um;dois");
}

TEST_F(ExportarTest, FilteredFieldsAreChosenByDisplayNameAndPackedFromTheFirstColumn) {
    struct Case {
        QString fields;
        QStringList want;
    };
    const Case cases[] = {
        {",B,", {"A1:s=B", "A2:n=7", "A3:n=8"}},
        {",D,Valor,", {"A1:s=Valor", "B1:s=D", "A2:n=1.5", "B2:s=um;dois", "A3:n=2.25", "B3:s=tres"}},
        {",A,", {}},      // A is shown as "Valor"
        {QString(), {}},  // no list is no field, not every field
    };
    // The list is wrapped in commas, and the query's order decides the columns, not the list's:
    // ",D,Valor," still puts Valor in A. D, the fourth field, moves up to B with no gap. The
    // closing question comes even when no field matches.
    for (const auto& c : cases) {
        const QString file = dir.filePath("f.xlsx");
        screen::ScreenScript script;
        script.expectMessage(kConcluida, IDNO);
        form->exportar_excel_filtro_fields(&query, c.fields, file);
        EXPECT_EQ(cells(file), c.want) << c.fields.toStdString();
    }
}

TEST_F(ExportarTest, AWorkbookThatCannotBeWrittenIsReportedNotRaised) {
    screen::ScreenScript script;
    script.expectMessage(
        "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
    // The folder does not exist, so saving fails. The export turns that into a message and returns
    // normally.
    form->exportar_excel2(&query, dir.filePath("nao/existe/r.xlsx"));
    EXPECT_TRUE(script.satisfied());
}

TEST_F(ExportarTest, CsvHasTheCaptionsOfTheMatchingFieldsAndValuesWithoutSemicolons) {
    const QString file = dir.filePath("c.csv");
    // Each entry pairs a field with its caption; X matches no field and gives no column. Every
    // value ends with a semicolon, so the one inside "um;dois" is dropped and the line reads
    // "umdois;".
    form->exportar_csv_filtro_fields(&query, file,
                                     R"([{"campo":"D","descricao":"Descrição"},{"campo":"X","descricao":"Nada"}])");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "Descrição;\r\numdois;\r\ntres;\r\n");
}

TEST_F(ExportarTest, CsvWithAMissingKeyRaisesWithItsPrefix) {
    try {
        // The entry lacks its "descricao" key. Unlike the unwritable workbook, this error reaches
        // the caller as an exception.
        form->exportar_csv_filtro_fields(&query, dir.filePath("c.csv"), R"([{"campo":"D"}])");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.startsWith("Erro ao Gerar Arquivo!\r")) << e.Message.toStdString();
    }
}

TEST_F(ExportarTest, ExcelAsksBeforeOverwritingAndWritesNumbersFromTheirText) {
    const QString file = dir.filePath("e.xlsx");
    // Leaves an empty file behind, so a size of 0 after the refusal shows that nothing was
    // written.
    QFile(file).open(QIODevice::WriteOnly);
    {
        screen::ScreenScript script;
        script.expectConfirmation("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?", mrNo);
        // The last argument is the number of leading fields to export: 2 gives just the columns
        // Valor and B.
        form->exportar_excel(&query, file, 2);
    }
    EXPECT_EQ(QFile(file).size(), 0);
    screen::ScreenScript script;
    script.expectConfirmation("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?", mrYes);
    script.expectMessage("Relatório exportado com sucesso");
    form->exportar_excel(&query, file, 2);
    EXPECT_EQ(cells(file), QStringList({"A1:s=Valor", "B1:s=B", "A2:n=1.5", "B2:n=7", "A3:n=2.25", "B3:n=8"}));
}

TEST_F(ExportarTest, ExcelThatFailsOnTheWayLeavesTheExistingFileAsItWas) {
    const QString file = dir.filePath("e.xlsx");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    screen::ScreenScript script;
    script.expectConfirmation("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?", mrYes);
    // The overwrite is confirmed first, so the failure comes after the user has agreed to lose the
    // old file. Its content must survive all the same.
    EXPECT_THROW(form->exportar_excel(&query, file, 5), EListError);  // the query has four fields
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "anterior");
    // Hidden files are listed too, so a temporary file left by the failed export would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"e.xlsx"}));
}

TEST_F(ExportarTest, ExcelOfEveryFieldWidensOnlyColumnsNarrowerThanTheirTexts) {
    query.FieldByName("D")->SetDisplayLabel("Descrição do produto");
    const QString file = dir.filePath("todos.xlsx");
    screen::ScreenScript script;
    script.expectMessage("Relatório exportado com sucesso");
    // A count of 0 exports every field. The file does not exist yet, so no question about
    // overwriting is scripted.
    form->exportar_excel(&query, file, 0);

    EXPECT_EQ(sheets(file), QStringList({"Sheet1"}));
    const QStringList got = cells(file);
    EXPECT_EQ(got.mid(0, 4), QStringList({"A1:s=Valor", "B1:s=B", "C1:s=C", "D1:s=Descrição do produto"}));
    EXPECT_TRUE(got.contains("D2:s=um;dois"));
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const QString& c) { return c.startsWith("C2:n=46371.4375"); }));
    // Short names and values keep the standard width; the date's text (19) gives 29, the
    // caption (20) gives 23.
    EXPECT_EQ(widths(file), QStringList({"C=29", "D=23"}));
}

TEST_F(ExportarTest, ThePdfChosenInTheChooserGetsItsExtension) {
    TppReport rep;
    auto* detail = new TppDetailBand(&rep);
    detail->Height = 10;
    auto* label = new TppLabel(&rep);
    label->SetParent(detail);
    label->Caption = "Relatório de teste";
    label->Width = 80;
    label->Height = 6;

    const QString path = dir.filePath("x");
    screen::ScreenScript script;
    script.expectModal<TF_RelatorioExportar>([&](TF_RelatorioExportar* f) {
        EXPECT_EQ(f->cxComboFormaExportar->Text(), "Excel");
        // The format is chosen and the path set before the click, since the extension added to the
        // path depends on the format.
        f->cxComboFormaExportar->setText("PDF");
        f->caminho->setText(path);
        screen::click(f->B_Localiza);
        f->setModalResult(mrOk);
    });
    script.expectMessage("Relatório exportado com sucesso");
    form->exportar_relatorio(&query, &rep, 0);
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(QFile::exists(path + ".pdf"));
    // The file must exist under the completed name alone, not also under the path as typed.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ExportarTest, TheChooserRefusesAnEmptyPath) {
    screen::ScreenScript script;
    script.expectModal<TF_RelatorioExportar>([&](TF_RelatorioExportar* f) {
        screen::click(f->B_Localiza);
        f->setModalResult(mrOk);
    });
    script.expectMessage("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
    // The report is null, so the empty path has to be refused before anything uses the report.
    form->exportar_relatorio(&query, nullptr, 0);
    EXPECT_TRUE(script.satisfied());
}

}  // namespace
