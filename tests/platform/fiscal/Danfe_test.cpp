/*
 * Builds NF-e notes from a template, exports them to PDF and checks the pages through the Poppler
 * tools and zbarimg. danfeNote() supplies each note and hands back its access key, which the tests
 * then use for file names or expected text; pagesOf() turns a PDF into one text per page. Text
 * collisions are looked for separately, by giving the same XML to DanfeLayout and its prepared
 * pages to printLayoutFaults(), without going through the PDF. The tests cover a single authorised
 * sheet, a long note in contingency, times in another zone and refused input.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "platform/report/PrintLayoutCheck.h"
#include "platform/fiscal/DanfeLayout.h"
#include "FiscalTestSupport.h"
#include "platform/fiscal/AccessKey.h"
#include "platform/fiscal/TspdNFe.h"
#include "platform/rtl/Exception.h"

using namespace fiscaltest;

namespace {

// The fixture note converted by the component, with extra items when asked, wrapped with its
// protocol as the component keeps it after the authorisation (or bare, as a note in contingency).
QString danfeNote(QString* key, int extraItems = 0, bool authorised = true, const QString& tpEmis = "1") {
    // The key is composed before the template is filled because the template needs it whole and
    // its last digit alone. The number, code and emission type given to compose() must match those
    // put into the placeholders, or the note would contradict its own key. The key pointer is
    // written unconditionally, so it cannot be null.
    const QString code = QStringLiteral("00004711");
    *key = fiscal::AccessKey::compose(QStringLiteral("41"), QStringLiteral("2405"), QStringLiteral("11222333000181"),
                                      QStringLiteral("55"), QStringLiteral("1"), QStringLiteral("4711"), tpEmis, code);
    QString tx2 = readText(dataFile(QStringLiteral("nfe-nota.tx2")));
    tx2.replace(QStringLiteral("{CHAVE}"), *key)
        .replace(QStringLiteral("{CNF}"), code)
        .replace(QStringLiteral("{NUMERO}"), QStringLiteral("4711"))
        .replace(QStringLiteral("{TPEMIS}"), tpEmis)
        .replace(QStringLiteral("{CDV}"), key->right(1))
        .replace(QStringLiteral("{DESTINATARIO}"), QStringLiteral("45997418000153"));
    // Copies the first item's block, from INCLUIRITEM through SALVARITEM. The 11 is that word's
    // ten letters plus the one character after it, the line break that keeps the copies on lines
    // of their own.
    const int from = tx2.indexOf(QStringLiteral("INCLUIRITEM"));
    const QString item = tx2.mid(from, tx2.indexOf(QStringLiteral("SALVARITEM")) + 11 - from);
    QString more;
    // Numbering starts at 2 because the template's own item is number 1: with 69 extra items the
    // last is 70, named PRODUTO EXTRA 70. Each round edits a fresh copy, since replace() changes
    // the string it is called on.
    for (int i = 0; i < extraItems; ++i)
        more += QString(item)
                    .replace(QStringLiteral("nItem_H02=1"), QStringLiteral("nItem_H02=%1").arg(i + 2))
                    .replace(QStringLiteral("CAIXA DE PAPELAO"), QStringLiteral("PRODUTO EXTRA %1").arg(i + 2));
    // The copies go straight after the first item, so whatever follows the items in the template
    // still follows them.
    tx2.insert(from + item.size(), more);
    TspdNFe nfe;
    QString xml = nfe.ConverterLoteParaXml(tx2, lkTXTDataSet, QStringLiteral("pl_010b"), false);
    // Cuts the note out of whatever surrounds it in the converter's result. The opening tag is
    // sought without its ">" so that attributes do not matter, and the 6 is the length of the
    // closing tag.
    const int start = xml.indexOf(QStringLiteral("<NFe"));
    const QString note = xml.mid(start, xml.indexOf(QStringLiteral("</NFe>")) + 6 - start);
    if (!authorised)
        return note;
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + note +
           QStringLiteral(
               "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>PR</verAplic><chNFe>%1</chNFe>"
               "<dhRecbto>2024-05-02T08:31:05-03:00</dhRecbto><nProt>141240000098765</nProt>"
               "<digVal>AAAA</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
               "</infProt></protNFe></nfeProc>")
               .arg(*key);
}

// Spaces the key as the sheet prints it: 44 digits become eleven groups of four, beginning "4124
// 05".
QString sheetGroupedKey(const QString& key) {
    QStringList groups;
    for (int i = 0; i < key.size(); i += 4)
        groups << key.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

// pdftotext ends each page with a form feed, so splitting leaves an empty piece after the last
// page, which is dropped: one page gives one entry, not two. If the tool yields no text the list
// is empty, and the callers' checks then fail.
QStringList pagesOf(const QString& pdf) {
    QString text;
    run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text);
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

}  // namespace

// In a POSIX zone such as BRT3 the number counts hours west of UTC, so it means -03:00. The note's
// times carry that same offset and must therefore print with the hours they are written with.
TEST(Danfe, ExportedPdfShowsTheNoteAndTheKeyDecodes) {
    // The times as they read on a workstation in Brasilia time, the note's own.
    const WorkstationZone brasilia("BRT3");
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 60));
    image.save(logo);

    QString key;
    const QString xml = danfeNote(&key);
    TspdNFe nfe;
    nfe.DanfeSettings.LogotipoEmitente = logo;
    // Nothing here makes the "sub" folder, so the export has to create it for the PDF to exist.
    const QString pdf = dir.filePath(QStringLiteral("sub/") + key + QStringLiteral(".pdf"));
    // The centre passes the company's template path; the portrait layout is drawn.
    nfe.ExportarDanfe(QStringLiteral("1"), xml, QStringLiteral("C:\\Templates\\Danfe\\retrato.rtm"), 1, pdf, false);
    // The faults are joined into one text, so a failure lists them all instead of only their
    // number.
    EXPECT_EQ(
        report::printLayoutFaults(fiscal::DanfeLayout(xml, logo).prepared()).join(QLatin1Char('\n')).toStdString(), "")
        << "no text runs into another or across a box";

    const QStringList pages = pagesOf(pdf);
    // Must be an ASSERT, because first() may not be called on an empty list.
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages.first();
    // Many of these are stored differently: number 4711 prints as 000.004.711 and the recipient
    // 45997418000153 as 45.997.418/0001-53. The protocol number and its time form one string, so
    // they must also stand side by side on the sheet.
    for (const QString& expected : {QStringLiteral("TRANSPORTES KEVRA LTDA"),
                                    QStringLiteral("11.222.333/0001-81"),
                                    QStringLiteral("DANFE"),
                                    QStringLiteral("000.004.711"),
                                    QStringLiteral("141240000098765 - 02/05/2024 08:31:05"),
                                    sheetGroupedKey(key),
                                    QStringLiteral("VENDA DE MERCADORIA"),
                                    QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"),
                                    QStringLiteral("45.997.418/0001-53"),
                                    QStringLiteral("86010-000"),
                                    QStringLiteral("LONDRINA"),
                                    QStringLiteral("001 - Venc. 02/06/2024 - R$ 500,00"),
                                    QStringLiteral("1.000,00"),
                                    QStringLiteral("180,00"),
                                    QStringLiteral("0-Emitente"),
                                    QStringLiteral("ABC1D23"),
                                    QStringLiteral("260,000"),
                                    QStringLiteral("CAIXA DE PAPELAO"),
                                    QStringLiteral("48191000"),
                                    QStringLiteral("5102"),
                                    QStringLiteral("100,0000"),
                                    QStringLiteral("PEDIDO 4711"),
                                    QStringLiteral("Filial: CURITIBA"),
                                    QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
                                    QStringLiteral("FOLHA 1/1")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    QString images;
    ASSERT_EQ(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &images), 0);
    // The list opens with two heading lines, so a third line means at least one image is embedded.
    EXPECT_GE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3) << "the logo\n" << images.toStdString();

    // The page is left as a picture in the build folder, for a person to look at.
    const QString png = QStringLiteral(KEVRA_BINARY_DIR "/danfe");
    ASSERT_EQ(run(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-singlefile"),
                   pdf, png},
                  nullptr),
              0);
    QString codes;
    ASSERT_EQ(run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png + QStringLiteral(".png")}, &codes), 0);
    // The bars must hold the bare digits, without the spaces of the printed key.
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:") + key)) << codes.toStdString();
}

// Seventy items, the template's one and 69 more, are too many for a single sheet. Emission type 4
// with no protocol is what makes the sheet carry the EPEC wording.
TEST(Danfe, ManyItemsRunAcrossSheetsAndContingencyIsSaid) {
    QTemporaryDir dir;
    QString key;
    TspdNFe nfe;
    const QString pdf = dir.filePath(QStringLiteral("epec.pdf"));
    nfe.ExportarDanfe(QStringLiteral("1"), danfeNote(&key, 69, false, QStringLiteral("4")), QString(), 1, pdf, false);
    EXPECT_EQ(report::printLayoutFaults(fiscal::DanfeLayout(danfeNote(&key, 69, false, QStringLiteral("4"))).prepared())
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "")
        << "no text runs into another or across a box";
    const QStringList pages = pagesOf(pdf);
    // Guards first() and last() below, and shows that the items really did run on to another
    // sheet.
    ASSERT_GE(pages.size(), 2);
    const QString all = pages.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA EPEC"))) << all.toStdString();
    // The total printed on the sheets must equal the pages found in the PDF. With three pages the
    // first reads FOLHA 1/3 and the last FL 3/3, where a single arg() fills both %1 marks.
    EXPECT_TRUE(pages.first().contains(QStringLiteral("FOLHA 1/%1").arg(pages.size())));
    // The highest item number shows that no items were lost at the end when the table was split.
    EXPECT_TRUE(all.contains(QStringLiteral("PRODUTO EXTRA 70")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("DADOS ADICIONAIS")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("FL %1/%1").arg(pages.size())));
}

// On a workstation in UTC, a note emitted late in the evening in Brasilia time and authorised a
// minute later: both read in the workstation's zone, on the next day, the protocol after the
// emission.
TEST(Danfe, TimesReadInTheWorkstationsZone) {
    const WorkstationZone utc("UTC0");
    QTemporaryDir dir;
    QString key;
    const QString xml =
        danfeNote(&key)
            .replace(QStringLiteral("2024-05-02T08:30:00-03:00"), QStringLiteral("2024-05-02T22:30:00-03:00"))
            .replace(QStringLiteral("2024-05-02T08:31:05-03:00"), QStringLiteral("2024-05-02T22:31:05-03:00"));
    // Emission and exit share one time, so the first replacement must hit twice and the second
    // once. Without this count, a changed fixture would leave the morning times in place
    // unnoticed.
    ASSERT_EQ(xml.count(QStringLiteral("T22:3")), 3) << "emission, exit and protocol";
    const QString pdf = dir.filePath(key + QStringLiteral(".pdf"));
    TspdNFe().ExportarDanfe(QStringLiteral("1"), xml, QString(), 1, pdf, false);
    // value(0) gives an empty text when there is no page, so the next check fails instead of
    // reading past the list.
    const QString text = pagesOf(pdf).value(0);
    // 22:31:05-03:00 is 01:31:05 in UTC on the following day, so the date has to move along with
    // the hour.
    EXPECT_TRUE(text.contains(QStringLiteral("141240000098765 - 03/05/2024 01:31:05"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("01:30:00"))) << "the time of exit\n" << text.toStdString();
    // No date on the sheet may stay on the day before. The instalment's due date, 02/06/2024,
    // differs in the month and does not disturb this check.
    EXPECT_FALSE(text.contains(QStringLiteral("02/05/2024"))) << "the emission and exit dates\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("22:3")));
}

TEST(Danfe, RefusesWhatItCannotDraw) {
    QTemporaryDir dir;
    TspdNFe nfe;
    QString key;
    // A good note for the last two cases, so that only the format or the printer name can be the
    // reason for the refusal.
    const QString note = danfeNote(&key);
    const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"not a note", [&] { nfe.ExportarDanfe("1", QStringLiteral("<retConsSitNFe/>"), QString(), 1, pdf, false); },
         "não é uma NF-e"},
        {"not XML", [&] { nfe.ExportarDanfe("1", QStringLiteral("Rejeicao: 999"), QString(), 1, pdf, false); },
         "não pôde ser lido"},
        {"other format", [&] { nfe.ExportarDanfe("1", note, QString(), 2, pdf, false); }, "Formato de exportação"},
        {"unknown printer", [&] { nfe.ImprimirDanfe("1", note, QString(), QStringLiteral("NAO-EXISTE")); },
         "Impressora \"NAO-EXISTE\" não encontrada"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            // The expected fragments hold accented letters as UTF-8 bytes, so they are decoded as
            // such before the comparison.
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << c.what << ": " << e.Message.toStdString();
        }
    }
    // A refusal must come before any output is created, even for the good note asked for in format
    // 2.
    EXPECT_FALSE(QFile::exists(pdf));
}
