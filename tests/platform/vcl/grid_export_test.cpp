/*
 * Exports a grid view to an .xlsx file in a temporary folder, unpacks it with the external unzip
 * tool and compares the sheet with the rows from grid_test_data.h. unzipEntry reads one part of
 * the package, and sheetCells calls it for the shared strings and again for the sheet, giving a
 * flat list that the first test slices by position. The other tests cover a path that can't be
 * created and the translation of display masks into spreadsheet formats.
 */
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/vcl/GridExport.h"
#include "platform/db/TField.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "grid_test_data.h"

namespace {

// With -p unzip writes the entry to standard output, so nothing lands on disk. A missing tool or
// entry gives an empty string, which the callers see as missing cells or styles.
QString unzipEntry(const QString& file, const QString& entry) {
    QProcess unzip;
    unzip.start("unzip", {"-p", file, entry});
    unzip.waitForFinished();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The cells of the first sheet as "A1=value" (shared strings resolved), in sheet order.
QStringList sheetCells(const QString& file) {
    QStringList shared;
    const QRegularExpression si("<si><t[^>]*>([^<]*)</t></si>");
    for (const auto& m : si.globalMatch(unzipEntry(file, "xl/sharedStrings.xml")))
        shared << m.captured(1);
    QStringList cells;
    // Group 4 is the cell's type and group 5 its raw value. Type "s" makes that value a zero-based
    // index into the shared strings; without a type group 4 is empty and the value is kept as
    // written.
    const QRegularExpression c(R"re(<c r="([A-Z]+[0-9]+)"( s="\d+")?( t="(\w+)")?><v>([^<]*)</v></c>)re");
    for (const auto& m : c.globalMatch(unzipEntry(file, "xl/worksheets/sheet1.xml")))
        cells << m.captured(1) + "=" + (m.captured(4) == "s" ? shared.value(m.captured(5).toInt()) : m.captured(5));
    return cells;
}

TEST(GridExport, WritesTheCaptionRowAndTypedCellsOfTheVisibleColumnsInDisplayOrder) {
    gridtest::Documents data;
    TcxGridDBTableView view(nullptr);
    view.setDataSource(data.ds.get());
    auto* uf = view.CreateColumn("UF", "Estado");
    auto* nome = view.CreateColumn("NOME", "Nome");
    auto* valor = view.CreateColumn("VALOR", "Valor Total");
    valor->DisplayFormat = "#,0.00";
    auto* emissao = view.CreateColumn("EMISSAO", "Emissão");
    emissao->DisplayFormat = "dd/mm/yyyy";
    view.CreateColumn("ID")->setVisible(false);
    view.setColumnIndex(nome, 0);
    uf->setGroupIndex(0);
    nome->setSortOrder(soDescending);

    QTemporaryDir dir;
    const QString file = dir.filePath("docs.xlsx");
    vcl::exportGridToXlsx(&view, file);

    const QStringList cells = sheetCells(file);
    ASSERT_GE(cells.size(), 4 + 5 * 4);
    // UF was created first, but setColumnIndex put NOME in front of it, and grouping by UF doesn't
    // take it out of the sheet. In the next check 45364 is the day serial of 13 March 2024,
    // Delta's date.
    EXPECT_EQ(cells.mid(0, 4), QStringList({"A1=Nome", "B1=Estado", "C1=Valor Total", "D1=Emissão"}));
    // RJ before SP, names descending inside each group; the hidden ID column is left out.
    EXPECT_EQ(cells.mid(4, 4), QStringList({"A2=Delta", "B2=RJ", "C2=300", "D2=45364"}));
    EXPECT_EQ(cells.mid(8, 2), QStringList({"A3=Beta", "B3=RJ"}));
    EXPECT_EQ(cells.mid(12, 1), QStringList({"A4=Gama"}));
    // Alfa comes last in the SP group, so its amount is in row 6, as a bare number without the
    // display mask.
    EXPECT_TRUE(cells.contains("C6=1234.5"));
    EXPECT_EQ(cells.size(), 24);

    const QString styles = unzipEntry(file, "xl/styles.xml");
    EXPECT_TRUE(styles.contains(R"(formatCode="#,##0.00")")) << styles.toStdString();
    EXPECT_TRUE(styles.contains(R"(formatCode="dd/mm/yyyy")"));
}

TEST(GridExport, AnUnwritableFileRaises) {
    gridtest::Documents data;
    TcxGridDBTableView view(nullptr);
    view.setDataSource(data.ds.get());
    view.CreateColumn("NOME");
    EXPECT_THROW(vcl::exportGridToXlsx(&view, "/nonexistent-folder/x.xlsx"), EFCreateError);
}

TEST(GridExport, NumberMasksBecomeSpreadsheetFormats) {
    const struct { const char* mask; const char* want; } cases[] = {
        {",0.00", "#,##0.00"}, {"#,0.000", "#,##0.000"}, {"#,0.00", "#,##0.00"},
        {"0", "0"}, {"00000", "00000"}, {"0.##", "0.##"}, {"#,##0.00;-#,##0.00", "#,##0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::spreadsheetNumberFormat(c.mask), c.want) << c.mask;
    // Minutes are nn in the mask but mm in the spreadsheet format, the same letters as the month.
    EXPECT_EQ(vcl::spreadsheetDateFormat("dd/mm/yyyy hh:nn:ss"), "dd/mm/yyyy hh:mm:ss");
}

} // namespace
