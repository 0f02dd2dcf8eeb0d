/*
 * Exercises TQuery and its fields on a small CLIENTE table: opening, walking rows, parameters,
 * errors and display text. The fixture builds the table afresh for each test and leaves q closed
 * with its database name set, so a test adds SQL lines, fills the parameters and then calls Open
 * or ExecSQL. Results are read through the fields of the current row, while mem runs statements
 * beside the query to prepare or check stored data.
 */
#include <memory>

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "MemoryDatabase.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TQuery.h"

namespace {

class QueryTest : public ::testing::Test {
protected:
    // CADASTRO is left null in all four rows and LIMITE in row 3 alone, which the null checks
    // below count on.
    void SetUp() override {
        mem.exec("CREATE TABLE CLIENTE (ID NUMBER(9) PRIMARY KEY, NOME VARCHAR2(40), UF CHAR(2), "
                 "LIMITE NUMBER(12,2), CADASTRO DATE, OBS CLOB, FOTO BLOB);"
                 "INSERT INTO CLIENTE (ID, NOME, UF, LIMITE) VALUES (1, 'Ana', 'SP', 100.5);"
                 "INSERT INTO CLIENTE (ID, NOME, UF, LIMITE) VALUES (2, 'Bruno', 'RJ', 20);"
                 "INSERT INTO CLIENTE (ID, NOME, UF, LIMITE) VALUES (3, 'carla', 'SP', NULL);"
                 "INSERT INTO CLIENTE (ID, NOME, UF, LIMITE) VALUES (4, 'Daniel', 'MG', 7);");
        q = std::make_unique<TQuery>();
        q->DatabaseName = "Data_Base";
    }
    // Gives the caller an already open query of its own, apart from q.
    std::unique_ptr<TQuery> select(const QString& sql) {
        auto query = std::make_unique<TQuery>();
        query->DatabaseName = "Data_Base";
        query->SQL << sql;
        query->Open();
        return query;
    }
    // Declared before q, so the query is destroyed while its database still exists.
    db::MemoryDatabase mem;
    std::unique_ptr<TQuery> q;
};

TEST_F(QueryTest, OpensAndWalksRowsWithTypedFields) {
    q->SQL << "SELECT ID, NOME, LIMITE, CADASTRO, OBS, FOTO FROM CLIENTE ORDER BY ID";
    q->Open();
    ASSERT_TRUE(q->Active());
    ASSERT_EQ(q->FieldCount(), 6);
    // The declared column type decides the field type: NUMBER(9) gives an integer, NUMBER(12,2) a
    // float, and the 40 of VARCHAR2(40) becomes Size.
    EXPECT_EQ(q->Field(0)->DataType(), ftInteger);
    EXPECT_EQ(q->Field(1)->DataType(), ftString);
    EXPECT_EQ(q->Field(1)->Size, 40);
    EXPECT_EQ(q->Field(2)->DataType(), ftFloat);
    EXPECT_EQ(q->Field(3)->DataType(), ftDateTime);
    EXPECT_EQ(q->Field(4)->DataType(), ftMemo);
    EXPECT_EQ(q->Field(5)->DataType(), ftBlob);
    EXPECT_TRUE(q->Bof());
    QStringList names;
    while (!q->Eof()) {
        names << q->FieldByName("nome")->AsString();
        q->Next();
    }
    EXPECT_EQ(names, QStringList({"Ana", "Bruno", "carla", "Daniel"}));
    // Running past the end sets Eof but leaves the last row current.
    EXPECT_EQ(q->RecNo(), 4);
    EXPECT_EQ(q->RecordCount(), 4);
    q->First();
    EXPECT_EQ(q->FieldByName("LIMITE")->AsString(), "100,5");
    q->Prior();
    EXPECT_TRUE(q->Bof());
    // From row 1, two steps land on row 3, the one with no limit, and the result is the number of
    // rows moved.
    EXPECT_EQ(q->MoveBy(2), 2);
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3);
    EXPECT_TRUE(q->FieldByName("LIMITE")->IsNull());
    q->Last();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 4);
    // FindField answers null for an unknown name where FieldByName raises.
    EXPECT_EQ(q->FindField("NOPE"), nullptr);
    EXPECT_THROW(q->FieldByName("NOPE"), EDatabaseError);
}

TEST_F(QueryTest, EmptyResultIsBofAndEof) {
    q->SQL << "SELECT * FROM CLIENTE WHERE 1 = 0";
    q->Open();
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_TRUE(q->Bof());
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecordCount(), 0);
    EXPECT_EQ(q->RecNo(), 0);
    EXPECT_TRUE(q->FieldByName("NOME")->IsNull());
}

TEST_F(QueryTest, FailingOpenLeavesTheQueryClosed) {
    bool afterOpen = false;
    // Must stay false: the event belongs to an Open that succeeded.
    q->AfterOpen = [&](TDataSet*) { afterOpen = true; };
    q->SQL << "SELECT NO_SUCH_COLUMN FROM CLIENTE";
    try {
        q->Open();
        FAIL() << "Open succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains("no such column")) << e.Message.toStdString();
    }
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(afterOpen);
    EXPECT_EQ(q->FieldCount(), 0);
    q->SQL.clear();
    q->SQL << "SELECT ID FROM CLIENTE";
    q->Open();
    EXPECT_TRUE(q->Active());
}

TEST_F(QueryTest, ParametersRepeatedNamesLiteralColonsAndNull) {
    // Each << adds a line, so the -- comment ends with the second line and ORDER BY on the third
    // still takes effect.
    q->SQL << "SELECT NOME, 'a::b' AS LIT, '12:30' AS HORA FROM CLIENTE"
           << "WHERE (UF = :uf OR UF = :UF) AND ID > :min -- :not_a_param"
           << "/* :nor_this */ ORDER BY ID";
    ASSERT_EQ(q->ParamCount(), 2);
    EXPECT_EQ(q->Params()[0]->Name, "uf");
    EXPECT_EQ(q->Params()[1]->Name, "min");
    q->ParamByName("UF")->SetAsString("SP");
    q->ParamByName("min")->SetAsInteger(1);
    q->Open();
    // UF 'SP' matches rows 1 and 3, and ID > 1 leaves carla alone.
    EXPECT_EQ(q->FieldByName("NOME")->AsString(), "carla");
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("LIT")->AsString(), "a::b");
    EXPECT_EQ(q->FieldByName("HORA")->AsString(), "12:30");
    EXPECT_THROW(q->ParamByName("nope"), EDatabaseError);

    auto nul = std::make_unique<TQuery>();
    nul->DatabaseName = "Data_Base";
    nul->SQL << "SELECT COUNT(*) AS N FROM CLIENTE WHERE LIMITE IS NULL AND :p IS NULL";
    // Clear sends a null, so :p IS NULL holds and the count is the one client with no limit.
    nul->ParamByName("p")->Clear();
    nul->Open();
    EXPECT_EQ(nul->FieldByName("N")->AsInteger(), 1);
}

TEST_F(QueryTest, ParameterValuesSurviveSqlChangesWithTheSameNames) {
    q->SQL << "SELECT NOME FROM CLIENTE WHERE ID = :ID";
    q->ParamByName("ID")->SetAsInteger(2);
    // The value 2 belongs to the name, not to the text, and :id finds it whatever the case.
    q->SQL.clear();
    q->SQL << "SELECT NOME, UF FROM CLIENTE WHERE ID = :id";
    q->Open();
    EXPECT_EQ(q->FieldByName("NOME")->AsString(), "Bruno");
    // A changed text reopens an open query.
    q->SQL.clear();
    q->SQL << "SELECT UF FROM CLIENTE WHERE ID = :ID";
    q->Open();
    // One field instead of two shows that the new text was run.
    EXPECT_EQ(q->FieldCount(), 1);
    EXPECT_EQ(q->FieldByName("UF")->AsString(), "RJ");
}

TEST_F(QueryTest, TypedParametersConvertTheirValues) {
    q->SQL << "INSERT INTO CLIENTE (ID, NOME, LIMITE, CADASTRO) VALUES (:ID, :NOME, :LIMITE, :CADASTRO)";
    q->ParamByName("ID")->DataType = ftInteger;
    q->ParamByName("ID")->SetValue(QString("10"));
    // Set again after SetValue, so the type is integer at ExecSQL whatever SetValue did to it.
    q->ParamByName("ID")->DataType = ftInteger;
    q->ParamByName("NOME")->SetAsString("Eva");
    q->ParamByName("LIMITE")->SetAsFloat(3.25);
    // Half a day added to the date is noon, which both the stored value and the shown text must
    // give.
    q->ParamByName("CADASTRO")->SetAsDateTime(EncodeDate(2024, 2, 29) + 0.5);
    q->ExecSQL();
    EXPECT_EQ(q->RowsAffected(), 1);
    EXPECT_EQ(mem.scalar("SELECT typeof(ID) FROM CLIENTE WHERE ID = 10").toString(), "integer");
    EXPECT_EQ(mem.scalar("SELECT datetime(CADASTRO) FROM CLIENTE WHERE ID = 10").toString(), "2024-02-29 12:00:00");
    auto r = select("SELECT CADASTRO, LIMITE FROM CLIENTE WHERE ID = 10");
    EXPECT_EQ(r->FieldByName("CADASTRO")->AsDateTime(), EncodeDate(2024, 2, 29) + 0.5);
    EXPECT_EQ(r->FieldByName("CADASTRO")->AsString(), "29/02/2024 12:00:00");
    EXPECT_DOUBLE_EQ(r->FieldByName("LIMITE")->AsFloat(), 3.25);
}

TEST_F(QueryTest, EngineErrorsCarryTheEngineText) {
    q->SQL << "INSERT INTO CLIENTE (ID, NOME) VALUES (1, 'dup')";
    try {
        q->ExecSQL();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "UNIQUE constraint failed: CLIENTE.ID");
    }
}

TEST_F(QueryTest, UnknownDatabaseNameFails) {
    q->DatabaseName = "Other";
    q->SQL << "SELECT 1";
    EXPECT_THROW(q->Open(), EDatabaseError);
    EXPECT_FALSE(q->Active());
}

}  // namespace

namespace {

TEST_F(QueryTest, DisplayTextFollowsTheFieldFormats) {
    mem.exec("UPDATE CLIENTE SET CADASTRO = julianday('2024-03-05 14:07:00') WHERE ID = 1");
    q->SQL << "SELECT ID, LIMITE, CADASTRO FROM CLIENTE ORDER BY ID";
    q->Open();
    TField* limite = q->FieldByName("LIMITE");
    TField* cadastro = q->FieldByName("CADASTRO");
    EXPECT_EQ(limite->DisplayText(), "100,5");
    limite->DisplayFormat = "#,##0.00";
    limite->EditFormat = "0.00";
    EXPECT_EQ(limite->DisplayText(), "100,50");
    EXPECT_EQ(limite->Text(), "100,50");
    // Formats the number passed in, not the field's own value. The comma in the format asks for
    // grouping and comes out as a full stop, and its point comes out as a comma.
    EXPECT_EQ(limite->DisplayTextFor(1234.5), "1.234,50");
    cadastro->DisplayFormat = "dd/mm/yyyy hh:nn";
    EXPECT_EQ(cadastro->DisplayText(), "05/03/2024 14:07");
    q->Next();
    // The same TField objects follow the current row; row 2 has no date, so the text is empty.
    EXPECT_EQ(cadastro->DisplayText(), "");
    EXPECT_EQ(q->FieldByName("ID")->ClassName(), "TIntegerField");
    EXPECT_EQ(limite->ClassName(), "TFloatField");
}

}  // namespace
