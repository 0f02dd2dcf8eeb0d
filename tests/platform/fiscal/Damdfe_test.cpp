/*
 * Turns a fixture manifest into a printed sheet and reads the result back with outside programs,
 * so pdftotext, pdftoppm and zbarimg must be installed for the tests to pass. The input comes from
 * authorisedManifest(), which converts a data file and wraps it with a protocol; TspdMDFe then
 * exports it into a temporary folder. One test compares the words and the decoded codes with that
 * input, one checks the times under another time zone, and the last expects an Exception with a
 * given message and no PDF left behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "platform/rtl/Exception.h"
#include "FiscalTestSupport.h"
#include "platform/fiscal/TspdMDFe.h"

using namespace fiscaltest;

namespace {

// These 44 digits go into the protocol, the PDF's name and the expected CODE-128 text. The first
// test also has them written out in groups of four, so a new key must be changed there too.
const QString kKey = QStringLiteral("41240511222333000181580010000047111000012070");

// The distribution document of the complete manifest, as the component keeps it after the
// authorisation.
QString authorisedManifest() {
    TspdMDFe mdfe;
    QString xml = mdfe.ConverterTx2ParaXml(readText(dataFile(QStringLiteral("mdfe-completo.tx2"))));
    // An XML declaration may stand only at the very start of a document, so it is cut, with its
    // closing "?>" (the + 2), before the manifest goes inside mdfeProc.
    if (xml.startsWith(QLatin1String("<?xml")))
        xml = xml.mid(xml.indexOf(QLatin1String("?>")) + 2);
    // The call to arg() binds tighter than +, so it fills %1 in the protocol text alone and a
    // percent sign inside the manifest stays untouched.
    return QStringLiteral("<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">") + xml +
           QStringLiteral(
               "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>SVRS</verAplic><chMDFe>%1</chMDFe>"
               "<dhRecbto>2024-05-02T08:31:05-03:00</dhRecbto><nProt>941240000012345</nProt>"
               "<digVal>AAAA</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo>"
               "</infProt></protMDFe></mdfeProc>")
               .arg(kKey);
}

// Gives the address as a scanner would read it: the text between the tags, without a CDATA wrapper
// and with &amp; turned back into &. The 11 is the length of the opening tag. The element must be
// present, as its absence is not tested for.
QString qrCodeOf(const QString& xml) {
    const int from = xml.indexOf(QLatin1String("<qrCodMDFe>")) + 11;
    QString qr = xml.mid(from, xml.indexOf(QLatin1String("</qrCodMDFe>")) - from);
    return qr.remove(QLatin1String("<![CDATA["))
        .remove(QLatin1String("]]>"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

}  // namespace

TEST(Damdfe, ExportedPdfShowsTheManifestAndItsCodesDecode) {
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(20, 80, 160));
    image.save(logo);

    TspdMDFe mdfe;
    mdfe.DAMDFESettings.LogotipoEmitente = logo;
    // The traction vehicle as another system writes it: with its RENAVAM.
    const QString xml =
        authorisedManifest().replace(QStringLiteral("<placa>ABC1D23</placa>"),
                                     QStringLiteral("<placa>ABC1D23</placa><RENAVAM>00987654321</RENAVAM>"));
    // replace() changes nothing and reports nothing when the plate is not found as written, so the
    // test stops here if the document has no RENAVAM to draw.
    ASSERT_TRUE(xml.contains(QStringLiteral("<RENAVAM>")));
    const QString pdf = dir.filePath(kKey + QStringLiteral(".pdf"));
    mdfe.ExportarMDFe(xml, QString(), pdf, 1);

    QString text;
    // The "-" sends the text to standard output, where run() collects it. With -layout the words
    // keep their places across the line, which the totals check below relies on.
    ASSERT_EQ(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text), 0)
        << text.toStdString();
    // These are the values as drawn, not as stored: 11222333000181 must read 11.222.333/0001-81.
    // EXPECT rather than ASSERT lets one run report every missing value.
    for (const QString& expected :
         {QStringLiteral("TRANSPORTES EXEMPLO & FILHOS LTDA"), QStringLiteral("11.222.333/0001-81"),
          QStringLiteral("4124 0511 2223 3300 0181 5800 1000 0047 1110 0001 2070"), QStringLiteral("125.000,50"),
          QStringLiteral("18.500,000"), QStringLiteral("941240000012345"), QStringLiteral("ABC1D23"),
          QStringLiteral("GHI7J89"), QStringLiteral("JOAO DA SILVA"), QStringLiteral("111.444.777-35"),
          QStringLiteral("4124 0599 8887 7700 0100 5500 1000 0004 0416 4917 3024"), QStringLiteral("SAO PAULO"),
          QStringLiteral("CARGA SOB RESPONSABILIDADE DO EMITENTE"), QStringLiteral("00987654321"),
          QStringLiteral("00654321"), QStringLiteral("AGREGADO TRANSPORTES LTDA"), QStringLiteral("00111222")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // Takes what follows the first "QTD. CT-e": the rest of that line and the two after it. The
    // pattern wants 1 and 3 as neighbouring whole numbers with any spacing, so "1     3" passes
    // while "11 3" and "1 30" do not.
    const QStringList totals = text.section(QStringLiteral("QTD. CT-e"), 1).split(QLatin1Char('\n')).mid(0, 3);
    EXPECT_TRUE(totals.join(QLatin1Char(' ')).contains(QRegularExpression(QStringLiteral("\\b1\\s+3\\b"))))
        << totals.join(QLatin1Char('|')).toStdString();

    // The first page is left as a picture in the build folder, for a person to look at.
    const QString png = QStringLiteral(KEVRA_BINARY_DIR "/damdfe");
    // With -singlefile no page number is added to the name, so the picture is exactly damdfe.png,
    // the name zbarimg is given next.
    ASSERT_EQ(run(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png},
                  nullptr),
              0);
    QString codes;
    // zbarimg prints each symbol as its type, a colon and its data, and exits with an error when
    // it finds none, so a sheet without readable codes already stops here.
    ASSERT_EQ(run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png + QStringLiteral(".png")}, &codes), 0);
    EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:") + qrCodeOf(xml))) << codes.toStdString();
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:") + kKey)) << codes.toStdString();
}

// On a workstation whose clock is not the authority's, the emission (written with the emitter's
// offset) and the authorisation (with the authority's) are both read in the workstation's zone:
// the authorisation never reads earlier than the emission.
TEST(Damdfe, TimesReadInTheWorkstationsZone) {
    // The zone has to be set before the export, and the named object keeps it in force until the
    // test ends.
    const WorkstationZone utc("UTC0");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(kKey + QStringLiteral(".pdf"));
    TspdMDFe().ExportarMDFe(authorisedManifest(), QString(), pdf, 1);
    QString text;
    ASSERT_EQ(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text), 0);
    // In UTC the protocol's 08:31:05-03:00 becomes 11:31:05, three hours later; the emission must
    // move by the same three hours, to 11:30:00.
    EXPECT_TRUE(text.contains(QStringLiteral("02/05/2024 11:30:00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("02/05/2024 11:31:05"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("08:30:00")));
}

TEST(Damdfe, RefusesWhatItCannotDraw) {
    QTemporaryDir dir;
    TspdMDFe mdfe;
    const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
    // The calls capture the component and the path by reference, so they can run only while this
    // test's locals exist. The message is a fragment to look for, not the whole text.
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {"not a manifest", [&] { mdfe.ExportarMDFe(QStringLiteral("<retMDFe/>"), QString(), pdf, 1); },
         "não é um MDF-e"},
        {"not XML", [&] { mdfe.ExportarMDFe(QStringLiteral("Rejeicao: 999"), QString(), pdf, 1); },
         "não pôde ser lido"},
        {"other format", [&] { mdfe.ExportarMDFe(authorisedManifest(), QString(), pdf, 2); }, "Formato de exportação"},
        {"unknown printer", [&] { mdfe.ImprimirMDFe(authorisedManifest(), QString(), QStringLiteral("NAO-EXISTE")); },
         "Impressora \"NAO-EXISTE\" não encontrada"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call returns without throwing. It records the failure and goes
            // on, so the remaining cases still run.
            ADD_FAILURE() << c.what;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.message))) << c.what << ": " << e.Message.toStdString();
        }
    }
    // The three export cases share this path, so one check shows that none of them left a file.
    EXPECT_FALSE(QFile::exists(pdf));
}
