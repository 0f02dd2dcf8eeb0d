/*
 * Checks how <<NAME>> markers in office documents are filled, first on bare lists of text runs,
 * then on whole Docx and Odt files, and last on a PDF converted from a filled Docx. The file tests
 * share a temporary folder and two sample paragraphs, and all the levels use one field table. A
 * model is written first and filled into a second file, and the checks read that second file back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "../report/PdfText.h"
#include "platform/os/OfficeDocument.h"
#include "platform/os/ZipArchive.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/XmlDocument.h"

namespace {

using os::OfficeFormat;

// The value of NOME contains its own marker, so the filler must not scan a value it has just
// inserted: the expected text keeps <<NOME>> Silva as it is. The lower-case key cidade has to
// match <<CIDADE>> and <<Cidade>>.
const os::OfficeFields kCampos{{QStringLiteral("NOME"), QStringLiteral("<<NOME>> Silva")},
                               {QStringLiteral("cidade"), QStringLiteral("Curitiba")},
                               {QStringLiteral("VALOR"), QStringLiteral("1.234,50")}};

TEST(OfficeMarkers, FilledAcrossRunsAndOnce) {
    // Both lists have the same length. A run whose text was used up by a marker stays in its place
    // as an empty string, so runs still pair with their formatting by position.
    struct Caso {
        QStringList pedacos;
        QStringList esperado;
    };
    // In the split case the marker opens in run 0, so that run becomes "Valor: 1.234,50", run 1 is
    // emptied and run 2 keeps only what follows the closing >>. Unknown names, names padded with
    // spaces and stray angle brackets come back unchanged.
    const QList<Caso> casos{
        {{QStringLiteral("Sr. <<NOME>>, de <<CIDADE>>.")}, {QStringLiteral("Sr. <<NOME>> Silva, de Curitiba.")}},
        // split over three runs, with the formatting of the first kept for the value
        {{QStringLiteral("Valor: <<VA"), QStringLiteral("L"), QStringLiteral("OR>> reais")},
         {QStringLiteral("Valor: 1.234,50"), QString(), QStringLiteral(" reais")}},
        {{QStringLiteral("<<"), QStringLiteral("cidade"), QStringLiteral(">>")},
         {QStringLiteral("Curitiba"), QString(), QString()}},
        {{QStringLiteral("<<Nome>><<nome>>")}, {QStringLiteral("<<NOME>> Silva<<NOME>> Silva")}},
        {{QStringLiteral("<<OUTRO>> e << NOME >>"), QString()}, {QStringLiteral("<<OUTRO>> e << NOME >>"), QString()}},
        {{QStringLiteral("a < b >> c"), QStringLiteral(" <<")}, {QStringLiteral("a < b >> c"), QStringLiteral(" <<")}},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(os::fillMarkers(caso.pedacos, kCampos), caso.esperado) << caso.pedacos.join('|').toStdString();
}

class OfficeFiller : public ::testing::Test {
protected:
    QString caminho(const QString& nome) const { return dir.filePath(nome); }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray bytes(const QString& arquivo) const {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    // Each inner list is a paragraph and each string a run. The first paragraph breaks <<NOME>>
    // between two runs; the second mixes a known field with XYZ, which has no value and must
    // survive.
    const QList<QStringList> paragrafos{
        {QStringLiteral("Contrato de "), QStringLiteral("<<NO"), QStringLiteral("ME>>")},
        {QStringLiteral("Cidade: <<Cidade>>; sem campo: <<XYZ>>")}};
};

TEST_F(OfficeFiller, FillsDocxAndOdtAndKeepsTheirFormat) {
    struct Caso {
        OfficeFormat formato;
        const char* parte;
    };
    for (const Caso& caso : {Caso{OfficeFormat::Docx, "word/document.xml"}, Caso{OfficeFormat::Odt, "content.xml"}}) {
        const QString ext = os::officeExtension(caso.formato);
        SCOPED_TRACE(ext.toStdString());
        const QString modelo = caminho(QStringLiteral("modelo") + ext);
        const QString saida = caminho(QStringLiteral("saida") + ext);
        os::writeOfficeDocument(modelo, caso.formato, paragrafos);
        EXPECT_EQ(os::detectOfficeFormat(bytes(modelo)), caso.formato);
        os::fillOfficeDocument(modelo, saida, kCampos);
        EXPECT_EQ(os::detectOfficeFormat(bytes(saida)), caso.formato);

        os::ZipArchive zip(saida, os::ZipArchive::Read);
        // The ODF packaging rules put the mimetype entry first, so that the type can be read from
        // the start of the file.
        if (caso.formato == OfficeFormat::Odt) {
            EXPECT_EQ(zip.entryNames().first(), QStringLiteral("mimetype"));
        }
        const xml::Document doc = xml::Document::fromBytes(zip.read(QString::fromLatin1(caso.parte)));
        // The root's text joins the paragraphs with nothing between them, hence "SilvaCidade".
        EXPECT_EQ(doc.root().text(), QStringLiteral("Contrato de <<NOME>> SilvaCidade: Curitiba; sem campo: <<XYZ>>"));
    }
}

TEST_F(OfficeFiller, DetectsByContentAndRefusesWhatItCannotFill) {
    EXPECT_EQ(os::detectOfficeFormat(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\0')),
              OfficeFormat::Doc);
    EXPECT_EQ(os::detectOfficeFormat("%PDF-1.4"), OfficeFormat::Unknown);
    {
        // Being a zip is not enough to count as an office document; this one holds a single
        // unrelated entry. It is closed before its bytes are read.
        os::ZipArchive zip(caminho(QStringLiteral("outro.zip")), os::ZipArchive::Create);
        zip.addData(QStringLiteral("a.txt"), "x");
        zip.close();
    }
    EXPECT_EQ(os::detectOfficeFormat(bytes(caminho(QStringLiteral("outro.zip")))), OfficeFormat::Unknown);
    EXPECT_THROW(
        os::fillOfficeDocument(caminho(QStringLiteral("outro.zip")), caminho(QStringLiteral("x.docx")), kCampos),
        EInOutError);
}

TEST_F(OfficeFiller, LibreOfficeShowsTheFilledValuesInThePdf) {
    if (!os::LibreOffice::available())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString modelo = caminho(QStringLiteral("termo.docx"));
    os::writeOfficeDocument(modelo, OfficeFormat::Docx, paragrafos);
    const QString cheio = caminho(QStringLiteral("termo1.docx"));
    os::fillOfficeDocument(modelo, cheio, kCampos);
    const QString pdf = os::LibreOffice::convert(cheio, QStringLiteral("pdf"), caminho(QStringLiteral("pdf")));
    // Pages are joined into one string so the searches don't depend on where a page breaks.
    const QString texto = reporttest::pdfPages(pdf).join(QString());
    EXPECT_TRUE(texto.contains(QStringLiteral("Contrato de <<NOME>> Silva"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Cidade: Curitiba"))) << texto.toStdString();
    // An input that does not exist must raise instead of returning the path of a PDF that was not
    // made.
    EXPECT_THROW(os::LibreOffice::convert(caminho(QStringLiteral("nada.docx")), QStringLiteral("pdf"),
                                          caminho(QStringLiteral("pdf"))),
                 EInOutError);
}

}  // namespace
