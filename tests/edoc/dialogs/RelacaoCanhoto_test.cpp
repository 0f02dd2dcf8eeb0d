/*
 * Opens the stub report dialog on a demo database under a frozen clock and checks what reaches the
 * user: captions, messages and the finished report. A report test passes its call to the fixture,
 * which lets the preview open, saves it as a PDF and closes it. The test then reads the PDF back
 * as text, and in one case as page images whose barcodes are decoded. The remaining tests call the
 * edits' exit handlers or type into them and look at captions, contents or the search dialog.
 */
#include <gtest/gtest.h>

#include "framework/C_PesquisaGlobal5.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QDir>
#include <QTemporaryDir>

#include "FrozenClock.h"
#include "../../platform/report/PdfText.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_RRelacaoCanhotoMotorista.h"
#include "framework/U_Preview.h"
#include "platform/db/TQuery.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/ReportExport.h"
#include "platform/rtl/Exception.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TDateTimePicker.h"
#include "platform/vcl/TDBLookupComboBox.h"
#include "platform/vcl/TEdit.h"
#include "platform/vcl/TLabel.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

// Members are built in declaration order, so the clock is frozen before the database is set up,
// and "today" is the same day in the form, the data and the expectations.
class CanhotoTest : public ::testing::Test {
protected:
    testclock::FrozenClock relogio;
    void SetUp() override {
        // The session's user and company 1 are set before the form is created and loaded, so
        // whatever the form reads while loading already runs under them.
        db.exec("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); END;");
        tela = TForm::Create<TF_RRelacaoCanhotoMotorista>(Application);
        tela->carregaFShow();
    }
    // The form goes here, while db is still alive: gtest destroys the fixture's members after
    // TearDown returns.
    void TearDown() override { tela->Free(); }
    // The preview the call opens, as PDF.
    QString visualiza(const std::function<void()>& chamada) {
        // The counter gives each call its own file, canhotos1.pdf, then canhotos2.pdf, so a second
        // preview in one test does not overwrite the first.
        const QString pdf = dir.filePath(QStringLiteral("canhotos%1.pdf").arg(++vezes));
        screen::ScreenScript script;
        // Registered before the call, because the preview is modal: the handler runs inside it,
        // and without the modal result set there the call would not return.
        script.expectModal<TF_Preview>([&](TF_Preview* f) {
            report::ReportExport::writePdf(f->ppViewer1->report(), pdf);
            f->setModalResult(mrOk);
        });
        chamada();
        // If no preview opened, the failure is reported here, and the path returned names a file
        // that was not written.
        EXPECT_TRUE(script.satisfied());
        return pdf;
    }
    QTemporaryDir dir;
    hostsim::HostDb db;
    TF_RRelacaoCanhotoMotorista* tela = nullptr;
    int vezes = 0;
};

TEST_F(CanhotoTest, HeadlessListShowsThePendingNotesOfTheRomaneioWithTheirKeysAsCode128) {
    const QString hoje = relogio.today().toString(QStringLiteral("dd/MM/yyyy"));
    // The same day at both ends asks for an interval of one day, on romaneio 48102.
    const QString pdf = visualiza([&] { tela->VisualizaImprimeCanhoto(1, nullptr, 1, 48102, hoje, hoje); });
    const QStringList paginas = reporttest::pdfPages(pdf);
    // Stops here on an empty list, since the loop over the pages below would pass without checking
    // anything.
    ASSERT_FALSE(paginas.isEmpty());
    const QString texto = paginas.join(QChar(u'\n'));
    EXPECT_TRUE(texto.contains(QStringLiteral("Colar Canhoto - 4870"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Colar Canhoto - 4873")));  // the stand-alone note
    EXPECT_FALSE(texto.contains(QStringLiteral("Nota Cancelada")));
    // Each page has to carry its own number and the total, so the first of two reads "Página 1 de
    // 2".
    for (int i = 0; i < paginas.size(); ++i)
        EXPECT_TRUE(paginas[i].contains(QStringLiteral("Página %1 de %2").arg(i + 1).arg(paginas.size())))
            << paginas[i].toStdString();
    // Barcodes are read from pixels, so the pages are drawn as PNG files at 200 dpi. Their prefix
    // differs from that of the PDF in the same folder, and the filter below picks up the images
    // alone.
    reporttest::run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                                 pdf, dir.filePath(QStringLiteral("pagina"))});
    QStringList chaves;
    for (const QString& png : QDir(dir.path()).entryList({QStringLiteral("pagina*.png")}))
        chaves += reporttest::decodeBarcodes(dir.filePath(png));
    // Sorting frees the comparison from the order in which pages and codes are read. The expected
    // list is not sorted, so the key of 4870 has to come first as text.
    chaves.sort();
    // The notes' keys are made from their emission dates when the demo is loaded.
    const QString chave4870 =
        db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 48701").toString();
    // The row id does not follow from the note number: 4870 is row 48701, but 4873 is row 48705.
    const QString chave4873 =
        db.scalar("SELECT CHAVE_ACESSO FROM KEVRA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 48705").toString();
    // Whole lists are compared, so a barcode too many fails just as a missing one does.
    EXPECT_EQ(chaves, QStringList({chave4870, chave4873}));
}

TEST_F(CanhotoTest, WithoutThePendingBoxTheReturnedStubsListAndACancelledNoteIsMarked) {
    tela->ckbCanhosPendentes->setChecked(false);
    const QString pdf = visualiza([&] { tela->B_Visualiza->Click(); });
    const QString texto = reporttest::pdfPages(pdf).join(QChar(u'\n'));
    EXPECT_TRUE(texto.contains(QStringLiteral("Colar Canhoto - 4871"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Colar Canhoto - 4872")));
    // The pending note has to disappear: the box switches between two sets of stubs and does not
    // add one to the other.
    EXPECT_FALSE(texto.contains(QStringLiteral("Colar Canhoto - 4870")));
    // At least two stubs are listed but the mark appears once, so it belongs to a single note and
    // not to the report.
    EXPECT_EQ(texto.count(QStringLiteral("Nota Cancelada")), 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("< Todos >")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<Todas>")));
}

TEST_F(CanhotoTest, AFinalDateBeforeTheInitialOneIsRefusedBeforeAnyQuery) {
    // One day back is the smallest interval the dialog has to refuse.
    tela->edtDataFinal->setDate(tela->edtDataInicial->Date().addDays(-1));
    screen::ScreenScript script;
    script.expectMessage(QStringLiteral("ATENÇÃO! A Data Final deve ser maior ou igual a Data Inicial"));
    EXPECT_THROW(tela->B_Visualiza->Click(), EAbort);
    EXPECT_TRUE(script.satisfied());
    // The report's query is still closed, which shows that the dates are weighed before it is
    // opened.
    EXPECT_FALSE(tela->Q_Relatorio->Active());
}

TEST_F(CanhotoTest, LookUpsShowTheRomaneioAndTheSpecies) {
    struct Caso {
        const char* romaneio;
        const char* esperado;
    };
    const QString hoje = relogio.today().toString(QStringLiteral("dd/MM/yyyy"));
    const Caso casos[] = {{"0", "<Todos>"}, {"", "<Todos>"}, {"48102", ""}, {"99999999", ""}};
    for (const Caso& c : casos) {
        tela->edtRomaneio->setText(QString::fromLatin1(c.romaneio));
        // The handler is called directly, as setting the text does not move the focus out of the
        // box.
        tela->edtRomaneioExit(nullptr);
        const QString esperado =
            qstrcmp(c.romaneio, "48102") == 0 ? hoje + QStringLiteral(" - XYZ9K88") : QString::fromLatin1(c.esperado);
        EXPECT_EQ(tela->txtRomaneio->Caption(), esperado) << c.romaneio;
    }
    tela->edtEspecie->setText(QStringLiteral("0"));
    tela->edtEspecieExit(nullptr);
    EXPECT_EQ(tela->txtExpecie->Caption(), QStringLiteral("<Todas>"));
}

// The romaneio and species boxes take digits only: letters typed are not written and a pasted
// text with anything else is refused whole, so a number with letters never reads as "every
// romaneio".
TEST_F(CanhotoTest, TheNumberBoxesTakeDigitsOnly) {
    for (TEdit* caixa : {tela->edtRomaneio, tela->edtEspecie}) {
        SCOPED_TRACE(caixa->Name.toStdString());
        caixa->clear();
        // Of these nine characters the digits 4, 8, 1 and 0 remain.
        screen::typeText(caixa, QStringLiteral("48a1-0 ,x"));
        EXPECT_EQ(caixa->Text(), QStringLiteral("4810"));
        QGuiApplication::clipboard()->setText(QStringLiteral("2ab"));
        caixa->paste();
        EXPECT_EQ(caixa->Text(), QStringLiteral("4810"));
        QGuiApplication::clipboard()->setText(QStringLiteral("2"));
        caixa->paste();
        EXPECT_EQ(caixa->Text(), QStringLiteral("48102"));
        // A number too long to hold is cut where it still reads as itself, never as 0.
        caixa->clear();
        // Eleven nines are cut to nine. 999999999 still fits a signed 32-bit integer, whose limit
        // is 2147483647, and ten nines would not.
        screen::typeText(caixa, QStringLiteral("99999999999"));
        EXPECT_EQ(caixa->Text(), QStringLiteral("999999999"));
        caixa->clear();
        // Leaves a known number in the box, which the exit handler after the loop looks up.
        screen::typeText(caixa, QStringLiteral("48102"));
    }
    tela->edtRomaneioExit(nullptr);
    EXPECT_EQ(tela->txtRomaneio->Caption(),
              relogio.today().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - XYZ9K88"));
}

// The species search is the module's shared search dialog, with the species' type by name.
TEST_F(CanhotoTest, TheSpeciesSearchIsTheSharedDialogAndNamesTheType) {
    // Gives the species with the lowest id the type CT, so the search has at least one row whose
    // type name is known.
    db.exec(
        "UPDATE KEVRA_FIN.ESPECIE_COBRANCA SET TIPO = 'CT' WHERE ID_ESPECIE_COBRANCA = "
        "(SELECT MIN(ID_ESPECIE_COBRANCA) FROM KEVRA_FIN.ESPECIE_COBRANCA)");
    screen::ScreenScript script;
    QStringList tipos;
    script.expectModal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5* f) {
        // The dialog that opens must be the very object the global pointer holds, not a second
        // instance of the same class.
        EXPECT_EQ(f, F_PesquisaGlobal5);
        TField* tipo = f->Query->FindField(QStringLiteral("Tipo"));
        ASSERT_NE(tipo, nullptr);
        for (f->Query->First(); !f->Query->Eof(); f->Query->Next())
            tipos << tipo->AsString();
        // Cancelling ends the modal search without choosing a species.
        f->setModalResult(mrCancel);
    });
    tela->btnEspecieClick(nullptr);
    EXPECT_TRUE(script.satisfied());
    EXPECT_TRUE(tipos.contains(QStringLiteral("Cartão de Crédito"))) << tipos.join(", ").toStdString();
}

}  // namespace
