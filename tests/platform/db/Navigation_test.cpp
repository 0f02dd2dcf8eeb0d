/*
 * Checks how a dataset is moved through, searched and filtered, and how other objects follow it. A
 * small table of cities serves most tests, opened through a helper and listed by ID through
 * another. Later tests connect a detail query and a recording link through a TDataSource, which
 * passes on the master's moves, edits and posts. The last test sends binary and text data through
 * blob fields and reads it back with a second query.
 */
#include <memory>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "MemoryDatabase.h"
#include "platform/db/TBlobField.h"
#include "platform/db/TDataLink.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TQuery.h"
#include "platform/db/TUpdateSQL.h"

namespace {

// Five cities in three states. The fifth has no POP, which lets the tests see how searches and
// filters treat a null.
class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        mem.exec("CREATE TABLE CIDADE (ID INTEGER PRIMARY KEY, NOME VARCHAR2(30), UF CHAR(2), POP NUMBER(9));"
                 "INSERT INTO CIDADE VALUES (1, 'São Paulo', 'SP', 12000);"
                 "INSERT INTO CIDADE VALUES (2, 'Santos', 'SP', 400);"
                 "INSERT INTO CIDADE VALUES (3, 'Rio de Janeiro', 'RJ', 6000);"
                 "INSERT INTO CIDADE VALUES (4, 'Niterói', 'RJ', 500);"
                 "INSERT INTO CIDADE VALUES (5, 'Belo Horizonte', 'MG', NULL);");
    }
    // Returns the query already open, so anything that must be set before opening, such as a
    // calculated field or a data source, needs a query built by hand.
    std::unique_ptr<TQuery> open(const QString& sql) {
        auto q = std::make_unique<TQuery>();
        q->DatabaseName = "Data_Base";
        q->SQL << sql;
        q->Open();
        return q;
    }
    // Starts from the first record and leaves the query at its end, so a caller that cares about
    // the current record has to move again afterwards.
    static QStringList ids(TQuery& q) {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName("ID")->AsString();
        return out;
    }
    db::MemoryDatabase mem;
};

TEST_F(NavigationTest, LocateAndLookup) {
    auto q = open("SELECT * FROM CIDADE ORDER BY ID");
    struct Case {
        const char* fields;
        QVariant values;
        TLocateOptions options;
        int want;  // 0: not found
    } cases[] = {
        {"NOME", "Santos", 0, 2},
        {"nome", "santos", 0, 0},
        {"NOME", "santos", loCaseInsensitive, 2},
        {"NOME", "Rio", loPartialKey, 3},
        {"NOME", "rio", loPartialKey | loCaseInsensitive, 3},
        {"UF;POP", QVariantList{"RJ", 500}, 0, 4},
        {"POP", QVariant(), 0, 5},
        {"ID", QString("3"), 0, 3},
        {"NOME", "Campinas", 0, 0},
    };
    // The cases show that field names ignore case while values do not unless asked, that several
    // fields take a list of values, that an empty QVariant finds the null POP, and that the text
    // "3" matches the number 3.
    for (const Case& c : cases) {
        // Starting from ID 1 gives a failed search a known place to stay, which is the 1 expected
        // below when want is 0.
        q->First();
        const bool found = q->Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.want != 0) << c.fields << " " << c.values.toString().toStdString();
        EXPECT_EQ(q->FieldByName("ID")->AsInteger(), c.want ? c.want : 1) << c.fields;
    }
    // Standing on ID 5, away from the rows looked up, makes a move by Lookup visible in the final
    // check.
    q->Last();
    EXPECT_EQ(q->Lookup("UF", "SP", "NOME").toString(), "São Paulo");
    // Several result fields come back as a list, in the order they were named.
    EXPECT_EQ(q->Lookup("ID", 4, "NOME;UF").toList(), QVariantList({"Niterói", "RJ"}));
    EXPECT_TRUE(q->Lookup("ID", 99, "NOME").isNull());
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 5);  // Lookup does not move
}

TEST_F(NavigationTest, FiltersByExpressionAndEvent) {
    auto q = open("SELECT * FROM CIDADE ORDER BY ID");
    struct Case {
        const char* filter;
        const char* want;
    } cases[] = {
        {"UF = 'SP'", "1,2"},
        {"UF <> 'SP'", "3,4,5"},
        {"POP > 500", "1,3"},
        {"POP < 500 OR UF = 'MG'", "2,5"},
        {"UF = 'RJ' AND POP >= 500", "3,4"},
        {"NOT (UF = 'SP') AND POP IS NOT NULL", "3,4"},
        {"POP IS NULL", "5"},
        {"NOME = 'S*'", "1,2"},
        {"uf = 'sp'", ""},
    };
    // Set once: while filtering is on, a new filter text takes effect at once. City 5 fails
    // comparisons on its null POP, so "POP > 500" gives 1 and 3, and it enters "POP < 500 OR UF =
    // 'MG'" through its state alone.
    q->SetFiltered(true);
    for (const Case& c : cases) {
        q->SetFilter(c.filter);
        EXPECT_EQ(ids(*q).join(','), c.want) << c.filter;
        // The count covers accepted records, not the five in the table.
        EXPECT_EQ(q->RecordCount(), ids(*q).size()) << c.filter;
    }
    q->FilterOptions = foCaseInsensitive;
    q->SetFilter("uf = 'sp'");
    EXPECT_EQ(ids(*q).join(','), "1,2");
    q->FilterOptions = 0;

    q->SetFilter("UF = 'RJ'");
    q->Last();
    // Numbering follows the filter as well: Niterói is the fourth row of the table but the second
    // of RJ. RowValue below counts the same way, from 0.
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(q->RowValue(1, q->FieldByName("NOME")->Index()).toString(), "Niterói");

    // With the text filter cleared, the event alone decides which records pass.
    q->SetFilter("");
    q->OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() % 2 == 0; };
    EXPECT_EQ(ids(*q).join(','), "2,4");
    q->SetFiltered(false);
    EXPECT_EQ(ids(*q).size(), 5);
    // A malformed expression is refused when it is set, even though filtering is off at this
    // point.
    EXPECT_THROW(q->SetFilter("UF = "), EDatabaseError);
}

TEST_F(NavigationTest, BookmarksReturnToTheRecord) {
    auto q = open("SELECT * FROM CIDADE ORDER BY ID");
    // Two steps from ID 1 reach ID 3, the record the bookmark must lead back to.
    q->MoveBy(2);
    const TBookmark bm = q->GetBookmark();
    q->Last();
    EXPECT_TRUE(q->BookmarkValid(bm));
    q->GotoBookmark(bm);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
    q->FreeBookmark(bm);
    q->Close();
    q->Open();
    // A bookmark does not outlive the opening it was taken in, even when the same SQL is opened
    // again.
    EXPECT_FALSE(q->BookmarkValid(bm));
}

TEST_F(NavigationTest, CalculatedFieldsFollowTheRecord) {
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = "Data_Base";
    q->SQL << "SELECT ID, NOME, UF FROM CIDADE ORDER BY ID";
    // Added before Open, the field takes its place after the three columns of the query, hence
    // index 3.
    TField* label = q->AddCalcField("ROTULO", ftString, 40);
    q->OnCalcFields = [](TDataSet* ds) {
        // The handler runs in a state of its own, which is what lets it write to a field while the
        // dataset is merely browsing.
        EXPECT_EQ(ds->State(), dsCalcFields);
        ds->FieldByName("ROTULO")->SetAsString(ds->FieldByName("NOME")->AsString() + "/" +
                                               ds->FieldByName("UF")->AsString());
    };
    q->Open();
    EXPECT_EQ(q->FieldCount(), 4);
    EXPECT_EQ(label->Index(), 3);
    q->Next();
    EXPECT_EQ(label->AsString(), "Santos/SP");
    q->CachedUpdates = true;
    q->Edit();
    q->FieldByName("UF")->SetAsString("XX");
    // Changing UF recalculates the label at once, without waiting for Post.
    EXPECT_EQ(label->AsString(), "Santos/XX");
    q->Close();
    q->Open();  // the calculated field survives Close
    EXPECT_EQ(q->FindField("ROTULO"), label);
    EXPECT_EQ(label->AsString(), "São Paulo/SP");
}

TEST_F(NavigationTest, MasterDetailFollowsTheMaster) {
    mem.exec("CREATE TABLE UF (UF CHAR(2), NOME VARCHAR2(20));"
             "INSERT INTO UF VALUES ('SP', 'São Paulo'); INSERT INTO UF VALUES ('RJ', 'Rio');"
             "INSERT INTO UF VALUES ('AC', 'Acre');");
    // Descending order gives SP, RJ and then AC, a state without cities, so the detail also has to
    // follow into an empty result.
    auto master = open("SELECT UF, NOME FROM UF ORDER BY UF DESC");
    TDataSource ds;
    ds.SetDataSet(master.get());
    TQuery detail;
    detail.DatabaseName = "Data_Base";
    detail.SQL << "SELECT ID FROM CIDADE WHERE UF = :UF AND POP >= :MINIMO ORDER BY ID";
    detail.SetDataSource(&ds);
    // The UF parameter is filled from the master's field of that name. MINIMO matches no master
    // field, so its 450 must survive the reopenings; it keeps out Santos, with 400.
    detail.ParamByName("MINIMO")->SetAsInteger(450);
    int opens = 0;
    detail.AfterOpen = [&](TDataSet*) { ++opens; };
    detail.Open();
    EXPECT_EQ(ids(detail).join(','), "1");
    master->Next();
    EXPECT_EQ(ids(detail).join(','), "3,4");
    master->Next();
    EXPECT_TRUE(detail.IsEmpty());
    master->First();
    EXPECT_EQ(ids(detail).join(','), "1");
    // One opening by hand and one for each of the three master moves. Listing the detail's rows
    // does not reopen it.
    EXPECT_EQ(opens, 4);
    // Edits to the master's fields do not reopen the detail before they are posted.
    master->CachedUpdates = true;
    master->Edit();
    master->FieldByName("UF")->SetAsString("RJ");
    EXPECT_EQ(ids(detail).join(','), "1");
    master->Post();
    EXPECT_EQ(ids(detail).join(','), "3,4");
}

// A control that records what the dataset told it.
class RecordingLink : public TDataLink {
public:
    QStringList seen;
    void ActiveChanged() override { seen << "active"; }
    // A null field means the whole record may have changed.
    void RecordChanged(TField* f) override { seen << (f ? "field:" + f->FieldName : QString("record")); }
    void DataSetChanged() override { seen << "changed"; }
    void DataSetScrolled(int d) override { seen << QStringLiteral("scrolled:%1").arg(d); }
    void EditingChanged() override { seen << "state"; }
    void UpdateData() override { seen << "update"; }
};

TEST_F(NavigationTest, DataLinksFollowTheDatasetAndDisableControls) {
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = "Data_Base";
    q->SQL << "SELECT * FROM CIDADE ORDER BY ID";
    q->CachedUpdates = true;
    TDataSource ds;
    ds.SetDataSet(q.get());
    RecordingLink link;
    link.SetDataSource(&ds);
    int dataChanges = 0, stateChanges = 0;
    ds.OnDataChange = [&](TObject*, TField*) { ++dataChanges; };
    ds.OnStateChange = [&](TObject*) { ++stateChanges; };
    // Drops what the link recorded while it was being connected.
    link.seen.clear();
    q->Open();
    q->Next();
    // Editing is requested through the link, as a control would do it, and reports whether the
    // dataset can now be edited.
    EXPECT_TRUE(link.Edit());
    q->FieldByName("NOME")->SetAsString("x");
    q->Post();
    // Open gives "active" and Next "scrolled:1". Edit gives "state" and "record", and the
    // assignment "field:NOME". Post first asks the link for its data with "update", then reports
    // the new state and the change.
    EXPECT_EQ(link.seen, QStringList({"active", "scrolled:1", "state", "record", "field:NOME", "update", "state",
                                      "changed"}));
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_GT(dataChanges, 0);
    // Opening, entering edit and returning to browse on Post.
    EXPECT_EQ(stateChanges, 3);

    link.seen.clear();
    // While controls are disabled, the walk over five records tells the link nothing. Enabling
    // them sends one "changed" for all of it.
    q->DisableControls();
    q->First();
    while (!q->Eof())
        q->Next();
    q->EnableControls();
    EXPECT_EQ(link.seen, QStringList({"changed"}));
    q->Close();
    EXPECT_EQ(link.seen.last(), "active");
    EXPECT_FALSE(link.Active());
}

TEST_F(NavigationTest, BlobAndMemoRoundTrips) {
    mem.exec("CREATE TABLE ARQUIVO (ID NUMBER(9) PRIMARY KEY, DADOS BLOB, TEXTO CLOB)");
    auto q = open("SELECT ID, DADOS, TEXTO FROM ARQUIVO");
    TUpdateSQL upd;
    upd.InsertSQL << "INSERT INTO ARQUIVO (ID, DADOS, TEXTO) VALUES (:ID, :DADOS, :TEXTO)";
    upd.ModifySQL << "UPDATE ARQUIVO SET DADOS = :DADOS, TEXTO = :TEXTO WHERE ID = :OLD_ID";
    q->SetUpdateObject(&upd);
    QByteArray bytes;
    // Multiplying by 7 and cutting to a byte runs through all 256 values, zero included, so
    // treating the data as text or stopping at a zero would show. The length also exceeds 65535.
    for (int i = 0; i < 70000; ++i)
        bytes.append(static_cast<char>(i * 7));
    const QString text = QString::fromUtf8("Observação\nlinha 2 — ç");
    QTemporaryDir dir;
    const QString in = dir.filePath("in.bin"), out = dir.filePath("out.bin");
    {
        // The enclosing block closes the file, so its contents are on disk before LoadFromFile
        // opens it.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto* dados = dynamic_cast<TBlobField*>(q->FieldByName("DADOS"));
    auto* texto = dynamic_cast<TBlobField*>(q->FieldByName("TEXTO"));
    ASSERT_NE(dados, nullptr);
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->ClassName(), "TMemoField");
    q->Insert();
    q->FieldByName("ID")->SetAsInteger(1);
    EXPECT_FALSE(dados->Modified());
    dados->LoadFromFile(in);
    EXPECT_TRUE(dados->Modified());
    QBuffer memo;
    memo.setData(text.toUtf8());
    memo.open(QIODevice::ReadOnly);
    texto->LoadFromStream(&memo);
    q->Post();
    // Posting clears the flag that loading the file had set.
    EXPECT_FALSE(dados->Modified());

    // A second query reads the row, so the values come from the database and not from what the
    // first query still holds.
    auto back = open("SELECT DADOS, TEXTO FROM ARQUIVO WHERE ID = 1");
    auto* dados2 = dynamic_cast<TBlobField*>(back->FieldByName("DADOS"));
    dados2->SaveToFile(out);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(back->FieldByName("TEXTO")->AsString(), text);
    EXPECT_EQ(dados2->BlobSize(), 70000);
    // A file that cannot be opened is reported as a file error, not as a database error.
    EXPECT_THROW(dados->LoadFromFile(dir.filePath("missing")), EFOpenError);
}

}  // namespace
