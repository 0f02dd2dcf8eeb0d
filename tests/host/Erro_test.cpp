/*
 * Drives the error dialog through a simulated host database and scripted modal windows. Exceptions
 * reach TF_Erro::Translate either through Application->Run and the OnException handler, or by a
 * direct call. An ordinary message is shown in the dialog, while one containing CTB_ONLINE opens
 * the list of accounting inconsistencies and then empties their table. The script must be set up
 * before the call that opens a window, since its callback runs while that window is modal.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include "platform/rtl/Exception.h"
#include "HostDb.h"
#include "ScreenActions.h"
#include "ScreenScript.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TClipboard.h"
#include "platform/vcl/TImage.h"
#include "platform/vcl/TMemo.h"
#include "platform/vcl/TMenuItem.h"
#include "platform/db/TQuery.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/report/TppReport.h"
#include "host/U_Erro.h"
#include "host/U_ProcessarContabilizacaoInconsistencia.h"

namespace {

class ErrorDialog : public ::testing::Test {
protected:
    hostsim::HostDb host;
    TF_Erro* dialog = nullptr;
    void SetUp() override {
        dialog = TForm::Create<TF_Erro>(nullptr);
        // The lambda captures the fixture and uses its dialog, so it must not outlive either of
        // them.
        Application->OnException = [this](TObject* s, const Exception& e) { dialog->Translate(s, e); };
    }
    void TearDown() override {
        // The handler is removed before the dialog is freed; otherwise a later exception would be
        // translated through a dangling pointer.
        Application->OnException = nullptr;
        dialog->Free();
    }
    int inconsistencias() {
        return host.scalar(QStringLiteral("select count(*) from kevra_fis.inconsistencia_contabilizacao")).toInt();
    }
    // The description is pasted into the SQL text between quotes, so it must not contain an
    // apostrophe.
    void registra(const QString& descricao) {
        host.exec(
            QStringLiteral(
                "BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA(1, 10, 'NF', '123', '%1'); END;")
                .arg(descricao));
    }
};

TEST_F(ErrorDialog, HandlerExceptionIsShownTranslatedAndCopiedInFiveLines) {
    screen::ScreenScript script;
    script.expectModal<TF_Erro>([](TF_Erro* e) {
        EXPECT_EQ(e->Memo1->Text(), QStringLiteral("Registro já cadastrado (KEVRA.PK_X)."));
        screen::click(e->Copiarinformaestcnicas1);
        screen::click(e->SpeedButton1);
    });
    const QString ora = QStringLiteral("ORA-00001: unique constraint (KEVRA.PK_X) violated");
    // Run returns false because the action threw; the exception goes to the handler and does not
    // reach the test.
    EXPECT_FALSE(Application->Run(nullptr, [&] { throw EDatabaseError(ora); }));
    // The five lines are heading, translated message, blank line, heading and original message,
    // joined by CRLF with none at the end.
    EXPECT_EQ(Clipboard()->AsText(),
              QStringLiteral("****** Mensagem Exibida ******\r\nRegistro já cadastrado (KEVRA.PK_X).\r\n\r\n"
                             "****** Mensagem Técnica ******\r\n") +
                  ora);
}

// The window a clerk gets for bad input: a framed dialog with a title, the whole message wrapped
// in it, the button below it, the dialog no larger than its text asks.
TEST_F(ErrorDialog, UnhandledExceptionDialogHasATitleAFrameAndTheSizeOfItsText) {
    // The sentence has 52 characters with its trailing space, so eight copies make 416 and force
    // the message to wrap, while the other message is short.
    const QString longa = QStringLiteral("'31/02/2026 25:61:00' não é uma data e hora válida. ").repeated(8);
    for (const QString& mensagem : {QStringLiteral("'abc' is not a valid integer value"), longa}) {
        SCOPED_TRACE(mensagem.size());
        screen::ScreenScript script;
        script.expectModal<TF_Erro>([&](TF_Erro* e) {
            // Pending layout and show events must run first, or the sizes read below could be
            // those from before the dialog was fitted to its text.
            QApplication::processEvents();
            EXPECT_FALSE(e->windowTitle().trimmed().isEmpty());
            EXPECT_FALSE(e->windowFlags().testFlag(Qt::FramelessWindowHint));
            EXPECT_TRUE(e->windowFlags().testFlag(Qt::WindowTitleHint));
            EXPECT_FALSE(e->Image2->pixmap().isNull()) << "an icon beside the message";
            // The text is measured 8 pixels narrower than the viewport, so it wraps at least as
            // early as at full width and the height required below is not underestimated. The zero
            // height of the rectangle does not limit the result.
            const QRect texto = e->Memo1->fontMetrics().boundingRect(QRect(0, 0, e->Memo1->viewport()->width() - 8, 0),
                                                                     Qt::TextWordWrap, e->Memo1->Text());
            EXPECT_GE(e->Memo1->viewport()->height(), texto.height()) << "the whole message is seen";
            EXPECT_EQ(e->Memo1->verticalScrollBar()->maximum(), 0) << "nothing to scroll";
            EXPECT_GE(e->SpeedButton1->Top(), e->Memo1->Top() + e->Memo1->Height());
            EXPECT_LE(e->SpeedButton1->Top() + e->SpeedButton1->Height(), e->height());
            // This upper bound complements the checks above: they demand enough room for text and
            // button, this one rejects a dialog that is simply made too tall.
            EXPECT_LT(e->height(), e->Memo1->Height() + 100) << "no empty space below the button";
            EXPECT_EQ(e->width(), 479);
            screen::click(e->SpeedButton1);
        });
        EXPECT_FALSE(Application->Run(nullptr, [&] { throw Exception(mensagem); }));
    }
}

TEST_F(ErrorDialog, EmptyTranslationStillShowsTheDialog) {
    screen::ScreenScript script;
    script.expectModal<TF_Erro>([](TF_Erro* e) {
        EXPECT_EQ(e->Memo1->Text(), QString());
        e->setModalResult(mrOk);
    });
    // Three blanks translate to an empty text, and the dialog must still open, since the script
    // expects it.
    dialog->Translate(nullptr, Exception(QStringLiteral("   ")));
}

TEST_F(ErrorDialog, OnlineAccountingListsAndClearsTheInconsistencies) {
    registra("Conta contabil nao encontrada");
    registra("Centro de custo inativo");
    screen::ScreenScript script;
    script.expectModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia* f) {
        EXPECT_EQ(f->Q_Inconsistencia->RecordCount(), 2);
        // The rows must still exist while the list is open; they are deleted after it closes, as
        // the count of 0 at the end shows.
        EXPECT_EQ(inconsistencias(), 2);
        f->setModalResult(mrOk);
    });
    // The marker is CTB_ONLINE within the message: the tests below send it without the ORA-20100
    // prefix and take the same path.
    dialog->Translate(nullptr, Exception(QStringLiteral("ORA-20100: CTB_ONLINE falha na contabilização")));
    EXPECT_EQ(inconsistencias(), 0);
}

TEST_F(ErrorDialog, OnlineAccountingWithNothingRecordedShowsNothing) {
    screen::ScreenScript script;  // any dialog or modal form fails the test
    dialog->Translate(nullptr, Exception(QStringLiteral("CTB_ONLINE")));
    EXPECT_EQ(inconsistencias(), 0);
}

TEST_F(ErrorDialog, OnlineAccountingClearsAlsoWhenTheListingFails) {
    registra("Conta contabil nao encontrada");
    screen::ScreenScript script;
    // The exception is thrown from inside the modal window, standing in for a listing that breaks
    // off halfway.
    script.expectModal<TF_ProcessarContabilizacaoInconsistencia>(
        [](TF_ProcessarContabilizacaoInconsistencia*) { throw Exception(QStringLiteral("falha da listagem")); });
    // The failure must reach the caller, and the table must be emptied on the way out, so old rows
    // do not show up at the next error.
    EXPECT_THROW(dialog->Translate(nullptr, Exception(QStringLiteral("CTB_ONLINE"))), Exception);
    EXPECT_EQ(inconsistencias(), 0);
}

TEST_F(ErrorDialog, InconsistencyListingPrintsCompanyPeriodAndRowsToThePrinter) {
    registra(QStringLiteral("Conta contabil nao encontrada"));
    // 300 characters, longer than the 250 the report prints, to exercise the cut checked below.
    registra(QString(300, QLatin1Char('x')));
    // The current company is set to 2, so the report heading must show the name of company 2, in
    // upper case as the next query fetches it.
    host.exec(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(2); END;"));
    const QString empresa =
        host.scalar(QStringLiteral("select upper(razao_social) from kevra_fis.empresa where codigo_empresa = 2"))
            .toString();
    // Today's date comes from the database's sysdate; the report is expected to print it as both
    // the start and the end of the period.
    const QString hoje = host.scalar(QStringLiteral("select to_char(sysdate, 'dd/mm/yyyy') from dual")).toString();
    ASSERT_FALSE(empresa.isEmpty());
    screen::ScreenScript script;
    script.expectModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia* f) {
        // No such printer here: the report is produced for the printer and then refused by it.
        f->Relatorio->PrinterSetup.PrinterName = QStringLiteral("Impressora inexistente");
        try {
            // The click has to throw, because the printer does not exist; a normal return is
            // reported as a failure on the next line.
            f->B_Imprime->Click();
            ADD_FAILURE() << "the report did not go to the printer";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QStringLiteral("Impressora não encontrada: Impressora inexistente"));
        }
        // The refusal comes after the pages are built, so the prepared report can still be
        // inspected.
        ASSERT_TRUE(f->Relatorio->IsPrepared());
        const report::PreparedReport& r = f->Relatorio->Prepared();
        ASSERT_EQ(r.pageCount(), 1);
        const report::PreparedPage& page = r.pages.first();
        // The page must be A4 upright, 210 by 297 mm, within half a point.
        EXPECT_NEAR(page.size.width(), report::mmToPoints(210), 0.5);
        EXPECT_NEAR(page.size.height(), report::mmToPoints(297), 0.5);
        QStringList texts;
        for (const report::PageOp& op : page.ops) {
            if (op.kind != report::PageOp::Text)
                continue;
            texts << op.text;
            // The margin is checked just where the company name is found; that it is found at all
            // is asserted after the loop.
            if (op.text == empresa) {
                EXPECT_NEAR(op.rect.left(), report::mmToPoints(6.35), 0.01) << "left margin";
            }
        }
        EXPECT_TRUE(texts.contains(empresa)) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts.contains(hoje + QStringLiteral(" a ") + hoje));
        EXPECT_TRUE(texts.contains(QStringLiteral("Descrição")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Conta contabil nao encontrada")));
        // contains compares whole entries, so a text of 300 characters, or one split over several
        // operations, would not match.
        EXPECT_TRUE(texts.contains(QString(250, QLatin1Char('x')))) << "the description is cut at 250 characters";
        f->setModalResult(mrOk);
    });
    dialog->Translate(nullptr, Exception(QStringLiteral("CTB_ONLINE")));
    EXPECT_EQ(inconsistencias(), 0);
}

}  // namespace
