/*
 * Checks a text-mode print job from its character grid to the bytes that reach a printer. A job is
 * opened with Abrir, filled by row and column counted from 1, and ended with Fechar, which
 * previews or sends it. The tests look at the same content in several forms: as grid text, as
 * ESC/P bytes, read back from those bytes, as preview pages, and as data arriving through a print
 * queue.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CupsServer.h"
#include "EscpReader.h"
#include "LoopbackPrinter.h"
#include "PdfText.h"
#include "platform/os/PrinterSpool.h"
#include "platform/report/RDprint.h"
#include "platform/report/ReportExport.h"
#include "platform/rtl/Exception.h"

namespace {

using report::TipoFonte;
using report::TRDprint;

QString pad(const QString& line, int width) {
    return line.leftJustified(width, QChar(u' '));
}

// Puts the expected lines in the form gridText returns: full width, padded with blanks, joined by
// line feeds.
QString golden(const QStringList& lines, int width) {
    QStringList out;
    for (const QString& l : lines)
        out << pad(l, width);
    return out.join(QChar(u'\n'));
}

TEST(MatrixPrinterGrid, TextsTakeOneCellEachOverprintAndStayInsideTheGrid) {
    TRDprint rd;
    rd.TamanhoQteLinhas = 4;
    rd.TamanhoQteColunas = 24;
    rd.Abrir();
    rd.ImpF(1, 1, QStringLiteral("Expedição - Romaneio: 12"), TipoFonte::Expandido);  // half as many fit
    // Starts at column 3, so its colon, blank and A stand in columns 10 to 12, the cells XYZ then
    // takes: "EmpresaXYZcao".
    rd.Imp(2, 3, QStringLiteral("Empresa: Ação"));
    rd.ImpF(2, 10, QStringLiteral("XYZ"), TipoFonte::Comp17);  // later text wins its cells
    rd.Imp(3, 20, QStringLiteral("123456789"));                // cut at the last column
    // The a falls on column 0 and is lost; the b lands in column 1.
    rd.Imp(4, 0, QStringLiteral("ab"));                        // before the first column
    rd.Imp(5, 1, QStringLiteral("fora"));                      // below the last line
    rd.Imp(2, 30, QStringLiteral("fora"));
    // The expanded text keeps what fits on the paper: half as many characters.
    EXPECT_EQ(rd.gridText(0).toStdString(),
              golden({"Expedicao - ", "  EmpresaXYZcao", "                   12345", "b"}, 24).toStdString());
}

TEST(MatrixPrinterGrid, TransliteratesToPlainAscii) {
    // Characters with a plain counterpart take it, the tab becomes a blank, and the euro sign,
    // which has none, becomes a question mark.
    EXPECT_EQ(TRDprint::translitera(QStringLiteral("Ação Çedilha Nº 1ª Pão\tÜ€")),
              QStringLiteral("Acao Cedilha No 1a Pao U?"));
}

TEST(MatrixPrinterEscp, PagesLineSpacingPitchesAndPositionsByteForByte) {
    TRDprint rd;
    rd.TamanhoQteLinhas = 3;
    rd.TamanhoQteColunas = 20;
    rd.TamanhoQteLPP = 8;
    rd.FonteTamanhoPadrao = 12;
    rd.Abrir();
    rd.Imp(1, 1, QStringLiteral("AB"));
    rd.ImpF(1, 5, QStringLiteral("cd"), TipoFonte::Comp17);
    rd.NovaPagina();
    rd.ImpF(2, 3, QStringLiteral("E"), TipoFonte::Expandido);
    // The lengths are given because the bytes include zeros, at which a plain C string would end.
    // The literals are split where a hex escape is followed by a hex digit, which it would
    // swallow. Positions count in 1/60 inch: at 12 characters per inch a column is 5 units, so
    // column 5 is 4 * 5 = 20 (0x14) and column 3 is 10 (0x0a). Each page ends with a form feed
    // right after its last printed line; the blank lines below are not sent.
    const QByteArray expected = QByteArray(
                                    "\x1b@\x1b"
                                    "0\x1b"
                                    "C\x03\x1bM",
                                    9) +
                                QByteArray(
                                    "\x1b$\x00\x00"
                                    "AB",
                                    6) +
                                QByteArray(
                                    "\x1b$\x14\x00\x1bP\x0f"
                                    "cd",
                                    9) +
                                "\r\n\f" + "\r\n" +
                                QByteArray(
                                    "\x1b$\x0a\x00\x1bM\x12\x1bW\x01"
                                    "E",
                                    11) +
                                "\r\n\f";
    // Compared as hex so that a failure shows readable bytes.
    EXPECT_EQ(rd.escp().toHex(' '), expected.toHex(' '));
}

TEST(MatrixPrinterEscp, ReadsBackAsTheGridAtEveryPitch) {
    for (int cpi : {10, 12, 17, 20}) {
        TRDprint rd;
        rd.TamanhoQteLinhas = 12;
        rd.TamanhoQteColunas = 142;
        rd.FonteTamanhoPadrao = cpi;
        rd.Abrir();
        for (int i = 1; i <= 12; ++i) {
            rd.ImpF(i, i * 11 - 10, QStringLiteral("Linha %1 coluna %2").arg(i).arg(i * 11 - 10), TipoFonte(i % 5));
            rd.ImpF(i, 137 - i, QStringLiteral("fim"), TipoFonte::Comp17);
        }
        rd.NovaPagina();
        // The last cell of the page, 141 columns from the left. At 17 per inch that is 497.6 units
        // of 1/60 inch; 497 and 498 both read back as column 141, so rounding does not shift the
        // text. Such a position also needs the high byte.
        rd.Imp(12, 142, QStringLiteral("Z"));
        const QStringList pages = printtest::readEscp(rd.escp(), 12, 142, cpi);
        ASSERT_EQ(pages.size(), 2) << cpi;
        EXPECT_EQ(pages[0], rd.gridText(0)) << cpi;
        EXPECT_EQ(pages[1], rd.gridText(1)) << cpi;
    }
}

TEST(MatrixPrinterJob, RefusesWhatThePrinterCannotTakeAndAJobWithoutPrinter) {
    TRDprint rd;
    EXPECT_THROW(rd.Imp(1, 1, QStringLiteral("x")), Exception);
    rd.TamanhoQteLPP = 7;
    EXPECT_THROW(rd.Abrir(), Exception);
    rd.TamanhoQteLPP = 6;
    rd.FonteTamanhoPadrao = 15;
    EXPECT_THROW(rd.Abrir(), Exception);
    rd.FonteTamanhoPadrao = 10;
    rd.Abrir();
    rd.Imp(1, 1, QStringLiteral("x"));
    // No Impressora was set, so closing raises, yet the job must not stay open.
    EXPECT_THROW(rd.Fechar(), Exception);
    EXPECT_FALSE(rd.Aberto());
}

TEST(MatrixPrinterPreview, ShowsThePagesAndTheirTextInThePdf) {
    report::PreparedReport shown;
    auto& handler = TRDprint::previewHandler();
    // The handler is shared by all jobs, and the one set here refers to a local variable, so the
    // copy taken now is put back before the test ends.
    const auto previous = handler;
    handler = [&shown](const report::PreparedReport& pages) { shown = pages; };
    TRDprint rd;
    rd.Preview = true;
    rd.Abrir();
    rd.ImpF(3, 25, QStringLiteral("Expedição - Romaneio: 9101"), TipoFonte::Expandido);
    rd.ImpF(63, 2, QStringLiteral("Kevra - Sistemas Corporativos"), TipoFonte::Comp12);
    rd.NovaPagina();
    rd.Imp(1, 1, QStringLiteral("Segunda"));
    rd.Fechar();
    handler = previous;
    ASSERT_EQ(shown.pageCount(), 2);
    // 11 inches at 6 lines per inch hold the 66 lines.
    EXPECT_NEAR(shown.pages[0].size.height(), 11 * 72.0, 0.5);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("matricial.pdf"));
    report::ReportExport::writePdf(shown, pdf);
    const QStringList pages = reporttest::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Kevra - Sistemas Corporativos"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Segunda")));
}

class MatrixPrinterQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cups.available())
            GTEST_SKIP() << "no private CUPS scheduler: " << cups.why().toStdString();
        // Port 0 means the listener did not start, and a queue pointing there could deliver
        // nothing.
        ASSERT_NE(printer.port(), 0);
        ASSERT_TRUE(cups.addSocketQueue(QStringLiteral("Matricial"), printer.port()));
    }
    printtest::CupsServer cups;
    printtest::LoopbackPrinter printer;
};

TEST_F(MatrixPrinterQueueTest, SendsTheJobBytesOncePerCopy) {
    TRDprint rd;
    rd.Impressora = QStringLiteral("Matricial");
    rd.Copias = 2;
    rd.Abrir();
    rd.ImpF(1, 2, QStringLiteral("Cópia"), TipoFonte::Comp12);
    // Taken while the job is still open, to compare with what arrives.
    const QByteArray job = rd.escp();
    rd.Fechar();
    // Fechar hands the job to the queue, and delivery goes on after it. Waiting for the queue to
    // empty comes before reading the printer.
    EXPECT_TRUE(os::PrinterSpool::waitUntilEmpty(QStringLiteral("Matricial"), 15000));
    EXPECT_EQ(printer.received(), job + job) << cups.log().toStdString();
}

}  // namespace
