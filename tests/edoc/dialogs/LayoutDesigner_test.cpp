/*
 * Exercises the upkeep of invoice layouts from end to end: the list form, the editor of one row,
 * the designer that draws the template, and printing. Control runs from list to editor to designer
 * as nested modal windows, answered by handlers that are queued in one shared ScreenScript before
 * the click that opens the first window. Results are checked in the designer's report objects, in
 * the JSON stored in the LAYOUT column and in the positions of words in a PDF. The tests work on
 * rows of LAYOUT_NOTA_FISCAL, some seeded and some inserted by the test itself. Measuring relies
 * on the pdftotext and pdfinfo tools, and the printing test on a private CUPS server.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "../../platform/report/CupsServer.h"
#include "../../platform/report/LoopbackPrinter.h"
#include "../../platform/report/PdfText.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "edoc/dialogs/U_LayoutDesigner.h"
#include "edoc/dialogs/U_LayoutNotaFiscal.h"
#include "edoc/dialogs/U_LayoutNotaFiscalDetalhe.h"
#include "platform/db/TField.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/os/CurrentPrinter.h"
#include "platform/os/PrinterSpool.h"
#include "platform/report/DataText.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPrinter.h"
#include "platform/report/TppDBPipeline.h"
#include "platform/report/TppReport.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TDBEdit.h"
#include "platform/vcl/TSpeedButton.h"

namespace {

using json = nlohmann::ordered_json;

// `buttons` is the state after the event: left while pressing and moving, none on release.
// sendEvent delivers synchronously, so the widget has already reacted when this returns and the
// caller can check the result at once.
void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A drag with the left button, in a few steps as a hand moves.
void arrasta(QWidget* w, QPointF de, QPointF para) {
    mouse(w, QEvent::MouseButtonPress, de, Qt::LeftButton);
    // The moves stop at 1/4, 2/4, 3/4 and 4/4 of the way, so the last one already stands on `para`
    // before the button is released. A drag by (20, 10) passes through (5, 2.5), (10, 5), (15,
    // 7.5) and (20, 10).
    for (int i = 1; i <= 4; ++i)
        mouse(w, QEvent::MouseMove, de + (para - de) * i / 4.0, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, para, Qt::NoButton);
}

// The box of the first word of a PDF page that equals `word`, in points.
QRectF palavra(const QString& pdf, const QString& word) {
    // With -bbox pdftotext writes one element per word, with its corners in points measured from
    // the top left of the page; the final "-" sends it to standard output.
    const QString html = reporttest::run("pdftotext", {"-bbox", pdf, "-"});
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(5) == word)
            return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    }
    // A word that is not found gives a null rectangle. Its left edge reads 0, which the position
    // checks of the tests reject.
    return {};
}

// Keeps the list form open on the test database and gives the tests a way into the designer. The
// script is a member, so handlers running inside a window can queue further answers on it.
class LayoutsNotaFiscalTelas : public ::testing::Test {
protected:
    void SetUp() override {
        lista.reset(TForm::Create<TF_LayoutNotaFiscal>(Application));
        lista->Show();
    }
    // The list is destroyed while the script, the database and the temporary folder still exist.
    void TearDown() override { lista.reset(); }

    // Moves the list's current row, the one that the change and delete buttons act on. False means
    // that the id is not in the open dataset, as happens with a row inserted by SQL until the
    // table is reopened.
    bool vaiPara(int id) { return lista->MainTable->Locate(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), id); }
    // Reads the table directly instead of the list's dataset, so it shows what was really stored.
    // A row without a template gives a null array.
    QByteArray layout(int id) {
        return db
            .scalar(QStringLiteral("SELECT LAYOUT FROM KEVRA_FIS.LAYOUT_NOTA_FISCAL WHERE "
                                   "ID_LAYOUT_NOTA_FISCAL = %1")
                        .arg(id))
            .toByteArray();
    }
    // Opens the layout's editor and, in it, the designer; `acao` runs in the designer.
    void desenha(int id, const std::function<void(TF_LayoutDesigner*)>& acao) {
        // A failed assertion here leaves this helper but not the calling test, which goes on
        // without the designer having been opened.
        ASSERT_TRUE(vaiPara(id));
        // The first click returns when the designer has been closed again, and the second then
        // closes the editor.
        script.expectModal<TF_LayoutNotaFiscalDetalhe>([](TF_LayoutNotaFiscalDetalhe* e) {
            screen::click(e->B_AbrirArquivo);
            screen::click(e->B_Sair);
        });
        script.expectModal<TF_LayoutDesigner>(acao);
        // Blocks until both windows are closed, so `acao` has run by the time the helper returns
        // and may capture the caller's locals by reference.
        screen::click(lista->B_Altera);
    }

    hostsim::HostDb db;
    screen::ScreenScript script;
    std::unique_ptr<TF_LayoutNotaFiscal> lista;
    QTemporaryDir dir;
};

TEST_F(LayoutsNotaFiscalTelas, ListKeepsLayoutsThroughItsEditor) {
    // The seed's layouts, by the list's own query.
    EXPECT_EQ(lista->MainTable->RecordCount(), db.scalar("SELECT COUNT(*) FROM KEVRA_FIS.LAYOUT_NOTA_FISCAL").toInt());
    EXPECT_FALSE(lista->B_Localiza->Visible());
    EXPECT_FALSE(lista->B_Print->Visible());

    script.expectModal<TF_LayoutNotaFiscalDetalhe>([](TF_LayoutNotaFiscalDetalhe* e) {
        // Typed in lower case but expected in capitals below: the field turns the text to upper
        // case before it is stored.
        screen::typeText(e->DBE_Descricao, QStringLiteral("nota lateral"));
        screen::click(e->B_Grava);
    });
    screen::click(lista->B_Novo);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT DESCRICAO FROM KEVRA_FIS.LAYOUT_NOTA_FISCAL WHERE "
                                       "ID_LAYOUT_NOTA_FISCAL = 9850"))
                  .toString(),
              QStringLiteral("NOTA LATERAL"));

    // Without a description the designer does not open.
    script.expectModal<TF_LayoutNotaFiscalDetalhe>([](TF_LayoutNotaFiscalDetalhe* e) {
        e->MainTable->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QString());
        screen::click(e->B_AbrirArquivo);
        // The emptied description is still pending in the dataset, so it is cancelled before the
        // editor is left; the row is needed intact for the deletion further down.
        e->Cancela();
        screen::click(e->B_Sair);
    });
    script.expectMessage(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"));
    ASSERT_TRUE(vaiPara(9850));
    screen::click(lista->B_Altera);
    EXPECT_TRUE(script.satisfied());

    script.expectConfirmation(QStringLiteral("Deseja excluir registro?"), mrYes);
    ASSERT_TRUE(vaiPara(9850));
    screen::click(lista->B_Exclui);
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.LAYOUT_NOTA_FISCAL WHERE "
                                         "ID_LAYOUT_NOTA_FISCAL = 9850"))
                    .toInt() == 0);
}

// A description emptied in the editor is refused on saving: the layout keeps its own.
TEST_F(LayoutsNotaFiscalTelas, AnEmptiedDescriptionIsNotSaved) {
    script.expectModal<TF_LayoutNotaFiscalDetalhe>([](TF_LayoutNotaFiscalDetalhe* e) {
        // Two blanks, not an empty string: a description made of spaces has to count as missing
        // too.
        e->MainTable->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("  "));
        screen::click(e->B_Grava);
        e->Cancela();
        screen::click(e->B_Sair);
    });
    script.expectMessage(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"));
    ASSERT_TRUE(vaiPara(9402));
    screen::click(lista->B_Altera);
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(db.scalar("SELECT DESCRICAO FROM KEVRA_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 9402"),
              QStringLiteral("NOTA PADRAO"));
}

TEST_F(LayoutsNotaFiscalTelas, FieldMovedAndResizedWithTheMouseIsSavedAndPrintsThere) {
    QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
    double esquerdaAntes = 0;
    desenha(9800, [&](TF_LayoutDesigner* d) {
        d->E_Nota->setText(QStringLiteral("101"));
        d->AtualizaPreview();
        report::ReportExport::writePdf(d->Relatorio()->Prepared(), pdf);
        // Measured before the field moves, to prove that the later position comes from the drag
        // and not from the seeded template.
        esquerdaAntes = palavra(pdf, QStringLiteral("Cooperativa")).left();

        auto* destinatario = d->Relatorio()->component<report::DataText>(QStringLiteral("dbDestinatario"));
        // The canvas works in pixels and the report in millimetres; k converts the drag distances,
        // so the expected values hold at whatever scale the canvas is drawn.
        const double k = d->Canvas->pixelsPorMm();
        const QRectF caixa = d->Canvas->caixa(destinatario);
        // Grabbing the centre moves the field, whereas grabbing the corner, as done below, resizes
        // it. The distance is 20 mm to the right and 10 mm down.
        arrasta(d->Canvas, caixa.center(), caixa.center() + QPointF(20 * k, 10 * k));
        EXPECT_EQ(d->Selecionado(), destinatario);
        EXPECT_DOUBLE_EQ(destinatario->Left, 20);
        EXPECT_DOUBLE_EQ(destinatario->Top, 20);
        // The box is read again because the one taken before the drag still describes the old
        // place.
        const QRectF movida = d->Canvas->caixa(destinatario);
        // Two pixels inside the bottom right corner, so that the press still falls on the field
        // and hits its resize handle.
        const QPointF alca = movida.bottomRight() - QPointF(2, 2);
        arrasta(d->Canvas, alca, alca + QPointF(10 * k, 1.5 * k));
        EXPECT_DOUBLE_EQ(destinatario->Width, 130);
        EXPECT_DOUBLE_EQ(destinatario->Height, 6.5);
        // The preview followed each change.
        report::ReportExport::writePdf(d->Relatorio()->Prepared(), pdf);
        script.expectConfirmation(QStringLiteral("Deseja salvar as alterações?"), mrYes);
        d->Close();
    });
    EXPECT_TRUE(script.satisfied());

    // Read back from the layout row, the field stands where it was put.
    const json salvo = json::parse(layout(9800).toStdString());
    json campo;
    // If no item carries the name, `campo` stays null and the first get<double>() throws, which
    // fails the test.
    for (const json& item : salvo["bands"][0]["items"])
        if (item["name"] == "dbDestinatario")
            campo = item;
    EXPECT_DOUBLE_EQ(campo["left"].get<double>(), 20);
    EXPECT_DOUBLE_EQ(campo["top"].get<double>(), 20);
    EXPECT_DOUBLE_EQ(campo["width"].get<double>(), 130);
    EXPECT_DOUBLE_EQ(campo["height"].get<double>(), 6.5);
    // Moving and resizing must leave the binding to the data field untouched.
    EXPECT_EQ(campo["field"], "NOME_DEST");

    // On the page: 5 mm of margin and 20 mm of band, where it was 5 mm before.
    const QRectF onde = palavra(pdf, QStringLiteral("Cooperativa"));
    ASSERT_FALSE(onde.isNull());
    EXPECT_NEAR(esquerdaAntes, 5 * 72 / 25.4, 1.5);
    // Points are millimetres * 72 / 25.4, so 25 mm is about 70.9 points, against about 14.2 for
    // the 5 mm measured before the move.
    EXPECT_NEAR(onde.left(), 25 * 72 / 25.4, 1.5);
    // The vertical tolerance is wider because the box of a word follows the font's metrics, not
    // the edge of the field.
    EXPECT_NEAR(onde.top(), 25 * 72 / 25.4, 3);
}

TEST_F(LayoutsNotaFiscalTelas, KeysUndoRedoAndTheCloseQuestion) {
    const QByteArray antes = layout(9800);
    desenha(9800, [&](TF_LayoutDesigner* d) {
        auto* numero = d->Relatorio()->component<report::DataText>(QStringLiteral("dbNumero"));
        d->Seleciona(numero);
        d->Canvas->setFocus();
        // An arrow key alone moves the field and with Shift it resizes it, in steps of 0.5 mm. The
        // two presses are separate undo steps: the first undo brings the height from 5.5 back to 5
        // and keeps Left at 20.5.
        screen::pressKeyOn(d->Canvas, VK_RIGHT);
        screen::pressKeyOn(d->Canvas, VK_DOWN, ssShift);
        EXPECT_DOUBLE_EQ(numero->Left, 20.5);
        EXPECT_DOUBLE_EQ(numero->Height, 5.5);
        d->Desfazer();
        // Looked up by name again instead of reusing the pointer, so the test does not depend on
        // the same object surviving an undo.
        numero = d->Relatorio()->component<report::DataText>(QStringLiteral("dbNumero"));
        EXPECT_DOUBLE_EQ(numero->Height, 5);
        EXPECT_DOUBLE_EQ(numero->Left, 20.5);
        d->Desfazer();
        // Undoing back to the loaded state also clears the modified mark, which decides whether
        // closing asks about saving.
        EXPECT_FALSE(d->Modified());
        d->Refazer();
        EXPECT_DOUBLE_EQ(d->Relatorio()->component<report::DataText>(QStringLiteral("dbNumero"))->Left, 20.5);
        // Redo brings back the selection along with the change.
        EXPECT_EQ(d->Selecionado()->Name, QStringLiteral("dbNumero"));

        // Cancel stays in the designer; No leaves without saving.
        script.expectConfirmation(QStringLiteral("Deseja salvar as alterações?"), mrCancel);
        d->Close();
        // After the cancelled close the modal loop must not end either, or the designer would
        // vanish with unsaved work.
        EXPECT_FALSE(d->CloseModal());
        EXPECT_TRUE(d->isVisible());
        script.expectConfirmation(QStringLiteral("Deseja salvar as alterações?"), mrNo);
        d->Close();
    });
    EXPECT_TRUE(script.satisfied());
    EXPECT_EQ(layout(9800), antes);
}

TEST_F(LayoutsNotaFiscalTelas, AnEmptyLayoutIsDrawnAndStoredUnderItsDescription) {
    // The case depends on the seeded row having no template at all; with one, the designer would
    // load it instead of starting from the default bands.
    ASSERT_TRUE(layout(9401).isNull());
    desenha(9401, [&](TF_LayoutDesigner* d) {
        // The layouts are drawn for the dot-matrix printer of the pre-printed forms.
        auto* relatorio = dynamic_cast<TppReport*>(d->Relatorio());
        ASSERT_NE(relatorio, nullptr);
        EXPECT_EQ(relatorio->PrinterSetup.PrinterName, QStringLiteral("Epson LX-300"));
        ASSERT_FALSE(d->Relatorio()->Bands().isEmpty());
        EXPECT_EQ(d->Relatorio()->Bands().size(), 3);
        // Adiciona puts the new item into the selected band, so the band is chosen first. Index 1
        // is the middle one of the three, and the stored JSON is read at the same index.
        d->SelecionaBanda(d->Relatorio()->Bands().at(1));
        ASSERT_TRUE(d->Adiciona(QStringLiteral("label")));
        script.expectConfirmation(QStringLiteral("Deseja salvar as alterações?"), mrYes);
        d->Close();
    });
    const json salvo = json::parse(layout(9401).toStdString());
    EXPECT_EQ(salvo["title"], "FORMULARIO CONTINUO");
    EXPECT_EQ(salvo["bands"][1]["items"][0]["type"], "label");
}

// A layout stored in another tool's binary format is redrawn under its own row: the editor warns
// and opens the designer on an empty template; the old template stays until the new one is saved.
TEST_F(LayoutsNotaFiscalTelas, AnUnreadableStoredLayoutIsRedrawnOnAnEmptyTemplate) {
    // TPF0 is the signature of Delphi's binary component streams; the byte 9 after it is the
    // length of the class name TppReport.
    db.exec(
        QStringLiteral("INSERT INTO KEVRA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) VALUES "
                       "(9802, 'NOTA BINARIA', 'TPF0' || CHR(9) || 'TppReport')"));
    // The row was inserted behind the dataset's back, so the table is reopened or vaiPara would
    // not find it.
    lista->MainTable->Close();
    lista->MainTable->Open();
    const QByteArray antigo = layout(9802);
    // Refusing to save comes first. It leaves the binary template in place, so the second pass
    // meets the same warning; after a save the layout would be readable and the expected message
    // would not appear.
    for (const bool salva : {false, true}) {
        SCOPED_TRACE(salva);
        script.expectMessage(
            QStringLiteral("O layout \"NOTA BINARIA\" está gravado em um formato que este sistema não lê "
                           "(layout binário de outro gerador de relatórios) e não será impresso. "
                           "Desenhe-o novamente no designer de layouts."));
        desenha(9802, [&](TF_LayoutDesigner* d) {
            EXPECT_EQ(d->Relatorio()->Bands().size(), 3);
            d->SelecionaBanda(d->Relatorio()->Bands().at(1));
            ASSERT_TRUE(d->Adiciona(QStringLiteral("label")));
            script.expectConfirmation(QStringLiteral("Deseja salvar as alterações?"), salva ? mrYes : mrNo);
            d->Close();
        });
        if (!salva) {
            EXPECT_EQ(layout(9802), antigo);
        }
    }
    const json salvo = json::parse(layout(9802).toStdString());
    EXPECT_EQ(salvo["title"], "NOTA BINARIA");
    EXPECT_EQ(salvo["bands"][1]["items"][0]["type"], "label");
}

TEST_F(LayoutsNotaFiscalTelas, ALayoutSharingItsDescriptionKeepsItsOwnTemplate) {
    // Gets the description of layout 9800 but no template, so a lookup by description instead of
    // by id would load or overwrite the wrong row.
    db.exec(
        QStringLiteral("INSERT INTO KEVRA_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO) VALUES "
                       "(9801, 'NOTA FORMULARIO 18X18')"));
    lista->MainTable->Close();
    lista->MainTable->Open();
    const QByteArray outro = layout(9800);
    desenha(9801, [&](TF_LayoutDesigner* d) {
        // Not the other layout's template: this one has none yet.
        EXPECT_FALSE(d->Relatorio()->FindItem(QStringLiteral("dbDestinatario")));
        d->SelecionaBanda(d->Relatorio()->Bands().at(1));
        d->Adiciona(QStringLiteral("dbText"));
        script.expectConfirmation(QStringLiteral("Deseja salvar as alterações?"), mrYes);
        d->Close();
    });
    // Saving 9801 must leave the other row's template byte for byte as it was.
    EXPECT_EQ(layout(9800), outro);
    EXPECT_EQ(json::parse(layout(9801).toStdString())["bands"][1]["items"][0]["type"], "dbText");
}

TEST_F(LayoutsNotaFiscalTelas, AMalformedFileChangesNothing) {
    const QString ruim = dir.filePath(QStringLiteral("ruim.json"));
    QFile f(ruim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Valid JSON with the expected format name, but its group band lacks the "group" entry, so it
    // is refused for its content and not for its syntax.
    f.write(R"({"format": "kevra-report", "bands": [{"kind": "groupHeader"}]})");
    f.close();
    desenha(9800, [&](TF_LayoutDesigner* d) {
        script.expectChoice(vcl::DialogKind::OpenFile, mrOk, ruim);
        script.expectMessage(QStringLiteral("Modelo de relatório inválido: banda de grupo sem \"group\": "));
        screen::click(d->B_AbrirArquivo);
        // The refused file leaves the open template and its unmodified state alone, which is why
        // the close below expects no question about saving.
        EXPECT_FALSE(d->Modified());
        EXPECT_TRUE(d->Relatorio()->FindItem(QStringLiteral("dbDestinatario")));
        d->Close();
    });
    EXPECT_TRUE(script.satisfied());
}

TEST_F(LayoutsNotaFiscalTelas, WithholdingReceiptListsItsTitlesAndSpellsItsTotal) {
    auto* e = lista->F_Detalhe;
    e->Q_Imprime_Comprovante_Retencao->ParamByName(QStringLiteral("ID_RELACIONAMENTO_RETENCAO_IVA"))
        ->SetAsInteger(9800);
    e->Q_Imprime_Comprovante_Retencao->Open();
    EXPECT_EQ(e->Q_Imprime_Comprovante_Retencao->FieldByName(QStringLiteral("TITULOS"))->AsString(),
              QStringLiteral("4410-1, 4410-2"));
    // The amount in words is Spanish, with the cents as a fraction: 20740.91 becomes "veinte mil
    // setecientos cuarenta con 91/100".
    EXPECT_EQ(e->Q_Imprime_Comprovante_Retencao->FieldByName(QStringLiteral("TOTAL_EXTENSO"))->AsString(),
              QStringLiteral("veinte mil setecientos cuarenta con 91/100"));
    EXPECT_EQ(e->Q_Imprime_Comprovante_Retencao->FieldByName(QStringLiteral("SIMBOLO"))->AsString(),
              QStringLiteral("Gs."));
}

TEST_F(LayoutsNotaFiscalTelas, ALayoutOnTheCustomFormPrintsA510PointSquarePage) {
    printtest::CupsServer cups;
    if (!cups.available())
        GTEST_SKIP() << cups.why().toStdString();
    printtest::LoopbackPrinter impressora;
    ASSERT_TRUE(cups.addSocketQueue(QStringLiteral("PrePrinted"), impressora.port()));
    // The printer is selected before the form is set, because SetCustomForm changes nothing while
    // there is no printer.
    os::CurrentPrinter::select(QStringLiteral("PrePrinted"));
    lista->SetCustomForm(QStringLiteral("Custom"), 18, 18);
    ASSERT_EQ(os::CurrentPrinter::form(), QStringLiteral("Custom"));

    // The layout as the designer loads it, on invoice 101.
    auto* e = lista->F_Detalhe;
    ASSERT_TRUE(vaiPara(9800));
    // The editor is used without being opened, so it is pointed at the list's table for LoadReport
    // to read the row located above.
    e->MainTable = lista->MainTable;
    e->LoadReport();
    // Comes after LoadReport, since it fills the loaded report with the data of the invoice, and
    // before Prepare, which lays out the pages.
    e->PreparaNota(101);
    e->CurrentReport->SetPaper(report::PaperSize::A4);  // the form decides the page
    report::PrintOptions options;
    options.printerName = os::CurrentPrinter::name();
    options.formName = os::CurrentPrinter::form();
    ASSERT_TRUE(report::ReportPrinter::print(e->CurrentReport->Prepare(), options));
    // Printing goes on in the spooler after print() returns; reading the captured jobs without
    // this wait could find none. The limit is 30 seconds.
    ASSERT_TRUE(os::PrinterSpool::waitUntilEmpty(QStringLiteral("PrePrinted"), 30000)) << cups.log().toStdString();
    // The selected printer is shared by the whole process, so it is cleared for the tests that
    // follow.
    os::CurrentPrinter::select(QString());
    const QList<QByteArray> jobs = impressora.jobs();
    ASSERT_EQ(jobs.size(), 1);
    const QString job = dir.filePath(QStringLiteral("job.pdf"));
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(jobs.first());
    f.close();
    const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                       .match(reporttest::run(QStringLiteral("pdfinfo"), {job}));
    ASSERT_TRUE(m.hasMatch()) << jobs.first().left(64).toStdString();
    // The form's sides are 18 cm: 180 mm * 72 / 25.4 = 510.2 points, even though the report was
    // set to A4.
    EXPECT_NEAR(m.captured(1).toDouble(), 510.2, 0.5);
    EXPECT_NEAR(m.captured(2).toDouble(), 510.2, 0.5);
    EXPECT_TRUE(reporttest::pdfPages(job).join(QString()).contains(QStringLiteral("Cooperativa")));
}

}  // namespace
