/*
 * Builds a complete grouped listing in code over 90 rows, writes it as a PDF and checks the text
 * read back from it. Data goes from the query through the data source and the pipeline into the
 * bands; Prepare lays out the pages and the PDF writer takes them. The fixture creates the data,
 * logo and layout before each test, and the tests then change the query, the properties or the
 * handlers. The pages are prepared anew on each request, so a change must come before the request
 * that is to show it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "MemoryDatabase.h"
#include "PdfText.h"
#include "platform/report/ReportExport.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TQuery.h"
#include "platform/report/TppReport.h"

namespace {

// A listing of cities grouped by state, long enough for several pages.
class ListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The whole script, table and rows, is gathered in one string and run in a single exec.
        // The expected totals further down follow from these numbers, so a change in the rows
        // changes them too.
        QString sql = "CREATE TABLE CIDADE (ID INTEGER PRIMARY KEY, NOME VARCHAR2(40), UF CHAR(2), POP NUMBER(9));";
        const char* ufs[] = {"MG", "RJ", "SP"};
        int id = 0;
        for (const char* uf : ufs)
            for (int i = 1; i <= 30; ++i) {
                // The id runs on across the states: MG gets 1 to 30, RJ 31 to 60, SP 61 to 90.
                ++id;
                // Each arg fills the lowest placeholder left, and the state fills both places of
                // %2. For id 31 the row becomes (31, 'Cidade RJ 001', 'RJ', 31000). The zero
                // padding keeps one city name from being the start of another, which the text
                // searches rely on.
                sql += QString("INSERT INTO CIDADE VALUES (%1, 'Cidade %2 %3', '%2', %4);")
                           .arg(id)
                           .arg(uf)
                           .arg(i, 3, 10, QChar('0'))
                           .arg(id * 1000);
            }
        mem.exec(sql);
        query.DatabaseName = "Data_Base";
        // The order by UF keeps a state's rows together; a group breaks where its field changes,
        // so unsorted rows would split a state into several groups.
        query.SQL << "SELECT ID, NOME, UF, POP FROM CIDADE ORDER BY UF, ID";
        source.SetDataSet(&query);
        pipeline.Name = "ppCidades";
        pipeline.DataSource = &source;

        QImage logo(120, 60, QImage::Format_RGB32);
        logo.fill(QColor(20, 70, 140));
        // The painter is ended before the image is saved, so that the drawing is finished by then.
        QPainter p(&logo);
        p.setPen(Qt::white);
        p.setFont(QFont("DejaVu Sans", 20, QFont::Bold));
        p.drawText(logo.rect(), Qt::AlignCenter, "KV");
        p.end();
        logoFile = dir.filePath("logo.png");
        logo.save(logoFile);
        // Comes last because build() reads logoFile and takes the address of the pipeline set up
        // above.
        build();
    }

    template <class T>
    T* add(report::Band* band, const char* name, double left, double top, double width, double height)
    {
        // The item gets two relations: the report goes to its constructor, and the band becomes
        // its parent. The name is what component() later looks it up by, as the handler test does
        // with the title. Positions and sizes are in millimetres, relative to the band.
        auto* item = new T(&rep);
        item->Name = name;
        item->SetParent(band);
        item->Left = left;
        item->Top = top;
        item->Width = width;
        item->Height = height;
        return item;
    }
    // The height is fixed at 5; a caller that needs more changes it on the returned label.
    report::Label* label(report::Band* band, const char* name, const char* caption, double left, double width,
                         Qt::Alignment align = Qt::AlignLeft, double top = 1)
    {
        auto* l = add<TppLabel>(band, name, left, top, width, 5);
        l->Caption = caption;
        l->Alignment = align;
        return l;
    }
    TppDBText* field(report::Band* band, const char* name, const char* fieldName, double left, double width,
                     Qt::Alignment align = Qt::AlignLeft)
    {
        auto* t = add<TppDBText>(band, name, left, 0.5, width, 4.5);
        t->DataPipeline = &pipeline;
        t->DataField = fieldName;
        t->Alignment = align;
        return t;
    }

    void build()
    {
        rep.Title = "Listagem de Cidades";
        rep.DataPipeline = &pipeline;
        // A fixed print time instead of the clock makes the header text predictable: the format
        // below turns it into "15/12/2026 10:30".
        rep.PrintDateTime = EncodeDate(2026, 12, 15) + EncodeTime(10, 30, 0, 0);

        auto* header = new TppHeaderBand(&rep);
        header->Height = 22;
        auto* logo = add<TppImage>(header, "ppLogoEmpresa", 0, 0, 30, 15);
        logo->FileName = logoFile;
        logo->Stretch = true;
        logo->Proportional = true;
        auto* title = label(header, "pplbTitulo", "Listagem de Cidades", 0, 100, Qt::AlignHCenter, 3);
        // 14 point type is about 4.9 mm high before any line spacing, so the 5 mm given by label()
        // would be too tight.
        title->Height = 8;
        // With AlignToBand the centring refers to the band, not to the 100 mm box given above.
        title->AlignToBand = true;
        title->Font.setPointSize(14);
        title->Font.setBold(true);
        auto* when = add<TppSystemVariable>(header, "ppEmissao", 0, 10, 60, 5);
        when->Kind = report::SysDataKind::DateTime;
        when->Text = "Emissão: ";
        when->DisplayFormat = "dd/mm/yyyy hh:nn";
        when->Alignment = Qt::AlignRight;
        when->AlignToBand = true;
        auto* rule = add<TppLine>(header, "ppLinhaDivisoria", 0, 20, 190, 1);
        rule->PenWidth = 1;

        auto* columns = new TppColumnHeaderBand(&rep);
        columns->Height = 7;
        for (auto* l : {label(columns, "lbCodigo", "Código", 0, 18), label(columns, "lbCidade", "Cidade", 20, 80),
                        label(columns, "lbUF", "UF", 110, 15),
                        label(columns, "lbPop", "População", 140, 50, Qt::AlignRight)})
            l->Font.setBold(true);
        add<TppLine>(columns, "lnColunas", 0, 6.5, 190, 0.5);

        // Kept in a member because tests change it later: one turns on NewPage, another adds a
        // field to its footer. The header and footer bands below are tied to it through BandGroup.
        group = new TppGroup(&rep);
        group->Name = "grpUF";
        group->DataPipeline = &pipeline;
        group->DataField = "UF";
        auto* groupHeader = new TppGroupHeaderBand(&rep);
        groupHeader->BandGroup = group;
        groupHeader->Height = 7;
        label(groupHeader, "lbEstado", "Estado:", 0, 18)->Font.setBold(true);
        field(groupHeader, "dbEstado", "UF", 20, 20)->Font.setBold(true);

        auto* detail = new TppDetailBand(&rep);
        detail->Height = 5;
        field(detail, "dbID", "ID", 0, 18);
        field(detail, "dbNome", "NOME", 20, 80);
        field(detail, "dbUF", "UF", 110, 15);
        field(detail, "dbPop", "POP", 140, 50, Qt::AlignRight)->DisplayFormat = "#,##0";

        auto* groupFooter = new TppGroupFooterBand(&rep);
        groupFooter->BandGroup = group;
        groupFooter->Height = 8;
        label(groupFooter, "lbTotalUF", "Total do estado:", 20, 40);
        // Counts records, so it needs no field. ResetGroup starts it again for each state, and the
        // format adds the word to the number, giving "30 cidades" for a full state.
        auto* count = add<TppDBCalc>(groupFooter, "calcQtdUF", 60, 1, 40, 5);
        count->Kind = report::CalcKind::Count;
        count->ResetGroup = group;
        count->DisplayFormat = "0 cidades";
        auto* sum = add<TppDBCalc>(groupFooter, "calcPopUF", 140, 1, 50, 5);
        sum->DataPipeline = &pipeline;
        sum->DataField = "POP";
        // Without the reset the figure would run on: RJ would show 1.830.000 (465.000 + 1.365.000)
        // instead of its own 1.365.000.
        sum->ResetGroup = group;
        sum->DisplayFormat = "#,##0";
        sum->Alignment = Qt::AlignRight;

        auto* summary = new TppSummaryBand(&rep);
        summary->Height = 8;
        label(summary, "lbTotalGeral", "Total geral:", 20, 40)->Font.setBold(true);
        // No ResetGroup here, so the sum runs through the whole report and ends at 4.095.000.
        auto* total = add<TppDBCalc>(summary, "calcPopTotal", 140, 1, 50, 5);
        total->DataPipeline = &pipeline;
        total->DataField = "POP";
        total->DisplayFormat = "#,##0";
        total->Alignment = Qt::AlignRight;

        auto* footer = new TppFooterBand(&rep);
        footer->Height = 8;
        add<TppLine>(footer, "ShapeRodape", 0, 0, 190, 1);
        label(footer, "QRLabel4", " KEVRA - Sistemas Corporativos", 0, 80);
        auto* page = add<TppSystemVariable>(footer, "ppPagina", 0, 1, 50, 5);
        page->Kind = report::SysDataKind::PageNofM;
        // %1 takes the page number and %2 the page count, which is known only once all pages are
        // laid out.
        page->DisplayFormat = "Página %1 de %2";
        page->Alignment = Qt::AlignRight;
        page->AlignToBand = true;
    }

    // Prepares the report, writes it to the same file in the temporary folder each time and
    // returns the text page by page. Calling it again after changing a property gives the new
    // layout.
    QStringList pdfPages()
    {
        const QString pdf = dir.filePath("listagem.pdf");
        report::ReportExport::writePdf(rep.Prepare(), pdf);
        // With the variable set, the PDF is also kept outside the temporary folder, for looking
        // at. QFile::copy does not overwrite, so an older sample has to go first; of several runs
        // the last one stays.
        if (const QByteArray keep = qgetenv("KEVRA_REPORT_SAMPLE_PDF"); !keep.isEmpty()) {
            QFile::remove(QString::fromLocal8Bit(keep));
            QFile::copy(pdf, QString::fromLocal8Bit(keep));
        }
        return reporttest::pdfPages(pdf);
    }

    // Members are destroyed in reverse order: the report goes first, then the pipeline, source and
    // query it reaches through pointers, and the database last. Keep that order when adding
    // members.
    db::MemoryDatabase mem;
    QTemporaryDir dir;
    QString logoFile;
    TQuery query;
    TDataSource source;
    TppDBPipeline pipeline;
    TppReport rep;
    TppGroup* group = nullptr;
};

TEST_F(ListingTest, PagesCarryHeaderColumnsAndPageNofM)
{
    const QStringList pages = pdfPages();
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(rep.PageCount(), pages.size());
    const int n = int(pages.size());
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].contains("Listagem de Cidades"));
        EXPECT_TRUE(pages[i].contains("Emissão: 15/12/2026 10:30"));
        EXPECT_TRUE(pages[i].contains("População"));
        EXPECT_TRUE(pages[i].contains(QString("Página %1 de %2").arg(i + 1).arg(n)));
    }
    // Every record printed once, in order, across the pages.
    const QString all = pages.join("\n");
    // Starts at -1 so that a match at position 0 would count. Each city must be found after the
    // one before it, and a second search from just past the match must find nothing. For id 31,
    // (31 - 1) % 30 + 1 is 1, so the name sought is "Cidade RJ 001".
    int last = -1;
    for (int id = 1; id <= 90; ++id) {
        const QString city = QString("Cidade %1 %2").arg(id <= 30 ? "MG" : id <= 60 ? "RJ" : "SP").arg((id - 1) % 30 + 1, 3, 10, QChar('0'));
        const int at = all.indexOf(city);
        ASSERT_GT(at, last) << city.toStdString();
        EXPECT_EQ(all.indexOf(city, at + 1), -1) << city.toStdString();
        last = at;
    }
}

TEST_F(ListingTest, GroupTotalsFollowTheirGroups)
{
    // The layout mode of pdftotext fills the gaps between columns with spaces. Collapsing them
    // makes a footer's label, count and sum one searchable phrase, wherever the items stand.
    const QString all = pdfPages().join("\n").simplified();
    // MG: ids 1..30, POP = id * 1000 -> 465.000; RJ 31..60 -> 1.365.000; SP 61..90 -> 2.265.000.
    const int mg = all.indexOf("Estado: MG");
    const int mgTotal = all.indexOf("Total do estado: 30 cidades 465.000");
    const int rj = all.indexOf("Estado: RJ");
    const int rjTotal = all.indexOf("Total do estado: 30 cidades 1.365.000");
    const int sp = all.indexOf("Estado: SP");
    const int spTotal = all.indexOf("Total do estado: 30 cidades 2.265.000");
    const int total = all.indexOf("Total geral: 4.095.000");
    // Only the first position needs a check against 0. A text that is missing gives -1, which
    // cannot be greater than the position before it, so the chain proves presence and order
    // together.
    EXPECT_GE(mg, 0);
    EXPECT_GT(mgTotal, mg);
    EXPECT_GT(rj, mgTotal);
    EXPECT_GT(rjTotal, rj);
    EXPECT_GT(sp, rjTotal);
    EXPECT_GT(spTotal, sp);
    EXPECT_GT(total, spTotal);
}

TEST_F(ListingTest, NewPageGroupsAndLandscape)
{
    rep.Prepare();
    const int portraitPages = rep.PageCount();
    EXPECT_LT(rep.Prepared().pages[0].size.width(), rep.Prepared().pages[0].size.height());

    const double portraitWidth = rep.BandWidth();
    rep.PageOrientation = report::Orientation::Landscape;
    // The band width follows the orientation at once, before anything is prepared again: the 297
    // mm long side of A4 less 20 gives 277.
    EXPECT_NEAR(rep.BandWidth(), 297 - 20, 0.01);
    EXPECT_GT(rep.BandWidth(), portraitWidth);
    const QStringList landscape = pdfPages();
    EXPECT_GT(rep.Prepared().pages[0].size.width(), rep.Prepared().pages[0].size.height());
    EXPECT_GT(landscape.size(), portraitPages);  // shorter pages hold fewer rows
    // Both places hold %1, so one arg fills them with the page count, as the last page must show.
    EXPECT_TRUE(landscape.last().contains(QString("Página %1 de %1").arg(landscape.size())));

    rep.PageOrientation = report::Orientation::Portrait;
    group->NewPage = true;
    const QStringList perState = pdfPages();
    for (const QString& page : perState) {
        // Counts the state headers on the page. A page that only continues a state's rows may have
        // none, hence at most one rather than exactly one.
        const int states = int(page.contains("Estado: MG")) + int(page.contains("Estado: RJ")) + int(page.contains("Estado: SP"));
        EXPECT_LE(states, 1);
    }
    EXPECT_TRUE(perState.last().contains("Total geral:"));
}

TEST_F(ListingTest, HandlersSetComponentsAndSkipBands)
{
    rep.BeforePrint = [](report::Report* sender) {
        sender->component<TppLabel>("pplbTitulo")->Caption = "Cidades por Estado";
    };
    // The detail band skips the cities of RJ; totals still count them.
    rep.FindBand(report::BandKind::Detail)->BeforePrint = [this](report::Band*, bool& print) {
        // The handler runs with the query standing on the row about to be printed, so the current
        // field decides for that row. Clearing print drops the band from the page but not the
        // record from the sums.
        print = query.FieldByName("UF")->AsString() != "RJ";
    };
    const QString all = pdfPages().join("\n");
    EXPECT_TRUE(all.contains("Cidades por Estado"));
    EXPECT_FALSE(all.contains("Cidade RJ 001"));
    EXPECT_TRUE(all.contains("Cidade SP 001"));
    EXPECT_TRUE(all.simplified().contains("Total do estado: 30 cidades 1.365.000"));
    // A lookup raises for an unknown name, and the next line shows that it also raises when the
    // name exists but belongs to another type: the title is a label, not a database text.
    EXPECT_THROW(rep.component<TppLabel>("naoExiste"), Exception);
    EXPECT_THROW(rep.component<TppDBText>("pplbTitulo"), Exception);
}

// A footer's sub-report walks its own records while the footers close around it: each of
// its rows prints once, in order, and the outer group's footer after it still shows the
// group it closes.
TEST_F(ListingTest, ASubReportInAClosingFooterWalksItsOwnRecords) {
    query.SQL.clear();
    // METADE splits each state in two: ids 1 to 15 give 0, 16 to 30 give 1, 31 to 45 give 2, up to
    // 5 for 76 to 90. No half crosses a state boundary.
    query.SQL << "SELECT ID, NOME, UF, POP, TRUNC((ID - 1) / 15) METADE FROM CIDADE ORDER BY UF, ID";
    // Stands between the count and the sum, so the footer reads "30 cidades MG 465.000" and shows
    // which record the outer footer was printed from.
    field(group->FooterBand(), "dbEstadoRodape", "UF", 110, 15);
    TQuery capitais;
    capitais.DatabaseName = "Data_Base";
    capitais.SQL << "SELECT ID, 'Capital ' || ID NOME FROM CIDADE WHERE ID <= 3 ORDER BY ID";
    TDataSource fonteCapitais;
    fonteCapitais.SetDataSet(&capitais);
    TppDBPipeline ppCapitais;
    ppCapitais.Name = "ppCapitais";
    ppCapitais.DataSource = &fonteCapitais;

    auto* metade = new TppGroup(&rep);
    metade->DataPipeline = &pipeline;
    metade->DataField = "METADE";
    auto* rodapeMetade = new TppGroupFooterBand(&rep);
    rodapeMetade->BandGroup = metade;
    // The three child rows take 15 mm against a footer height of 2, so they print in full only
    // when the sub-report can run past the set height.
    rodapeMetade->Height = 2;
    auto* sub = add<TppSubReport>(rodapeMetade, "ppSubCapitais", 0, 1, 190, 1);
    report::Report* filho = sub->ChildReport();
    filho->DataPipeline = &ppCapitais;
    // Grouping the child by its own key closes a child group after each row, while the outer
    // groups are closing too.
    auto* porCapital = new TppGroup(filho);
    porCapital->DataPipeline = &ppCapitais;
    porCapital->DataField = "ID";
    auto* detalhe = new TppDetailBand(filho);
    detalhe->Height = 5;
    auto* nome = new TppDBText(&rep);
    nome->SetParent(detalhe);
    nome->Left = 20;
    nome->Width = 60;
    nome->Height = 4.5;
    nome->DataPipeline = &ppCapitais;
    nome->DataField = "NOME";

    const QString all = pdfPages().join("\n").simplified();
    // Two halves per state: six footers, each with the three capitals once and in order.
    for (const char* capital : {"Capital 1", "Capital 2", "Capital 3"})
        EXPECT_EQ(all.count(QString::fromLatin1(capital)), 6) << capital;
    // The count alone would accept rows in a wrong order; this phrase shows them in sequence. The
    // loop after it fails if the child's walk moves the outer data off the state being closed.
    EXPECT_GE(all.indexOf("Capital 1 Capital 2 Capital 3"), 0) << all.toStdString();
    for (const char* total : {"Total do estado: 30 cidades MG 465.000", "Total do estado: 30 cidades RJ 1.365.000",
                              "Total do estado: 30 cidades SP 2.265.000"})
        EXPECT_GE(all.indexOf(QString::fromLatin1(total)), 0) << total;
}

TEST_F(ListingTest, EmptyDataPrintsFrameOrNothing)
{
    query.SQL.clear();
    // The condition is never true, so there are no rows, but the columns stay and the fields of
    // the layout still resolve.
    query.SQL << "SELECT ID, NOME, UF, POP FROM CIDADE WHERE 1 = 0";
    QStringList pages = pdfPages();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Página 1 de 1"));
    // The summary prints even without records and its sum shows 0, while the group footer is
    // absent because no group ever opened.
    EXPECT_TRUE(pages[0].simplified().contains("Total geral: 0"));
    EXPECT_FALSE(pages[0].contains("Total do estado"));

    // Closed between the runs, so the second Prepare does not start from a query left open by the
    // first.
    query.Close();
    rep.PrintIfEmpty = false;
    EXPECT_EQ(rep.Prepare().pageCount(), 0);
}

}  // namespace
