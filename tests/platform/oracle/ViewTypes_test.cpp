// Columns read through a view keep the types of what the view selects: a date stays a date for
// the functions and operators applied to it and for the field it arrives in, in this session
// and in later ones.

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/rtl/Exception.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TField.h"
#include "platform/db/TQuery.h"

namespace {

class ViewTypes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("views.db"));
        open();
        exec("CREATE TABLE KEVRA_FIS.DOC (ID NUMBER(5), EMISSAO DATE, NOME VARCHAR2(20))");
        exec("INSERT INTO KEVRA_FIS.DOC VALUES (7, TO_DATE('10/03/2026 15:40:00', 'DD/MM/YYYY HH24:MI:SS'), 'abc')");
        // A plain reference, a date expression, a number and a text; the second view reads
        // through a derived table and names its columns in a list, one of them quoted.
        exec("CREATE VIEW KEVRA_FIS.V_DOC AS SELECT ID, EMISSAO, NVL(EMISSAO, SYSDATE) ULTIMA, NOME FROM KEVRA_FIS.DOC");
        exec("CREATE OR REPLACE VIEW KEVRA_FIS.V_DOC2 (CODIGO, \"Dia\") AS SELECT X.ID, CASE WHEN X.ID > 0 THEN TRUNC(X.EMISSAO) END "
             "FROM (SELECT ID, EMISSAO FROM KEVRA_FIS.DOC) X");
    }
    void TearDown() override { close(); }

    // A session of its own: a new dialect, as a new process would have.
    void open() {
        dialect = std::make_shared<oracle::OracleDialect>();
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        dialect->install(db);
    }
    void close() {
        sqlite3_close_v2(db);
        db = nullptr;
    }
    void exec(const char* sql) {
        db::ParamList none;
        dialect->execute(db, QString::fromUtf8(sql), none);
    }

    // The first column's type and its value in the first row, dates as "yyyy-MM-dd hh:mm".
    std::pair<db::FieldType, QString> first(const QString& sql, db::ParamList params = {}) {
        db::ExecResult r = dialect->execute(db, sql, params);
        if (!r.cursor || r.cursor->columns().isEmpty()) return {db::FieldType::Unknown, QStringLiteral("(no column)")};
        const db::FieldType type = r.cursor->columns()[0].type;
        if (!r.cursor->fetch()) return {type, QStringLiteral("(no row)")};
        const QVariant v = r.cursor->value(0);
        if (v.typeId() == QMetaType::QDateTime) return {type, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"))};
        return {type, v.toString()};
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<oracle::OracleDialect> dialect;
    sqlite3* db = nullptr;
};

struct ViewCase {
    const char* sql;
    db::FieldType type;
    const char* want;
};

constexpr auto kDate = db::FieldType::DateTime;
constexpr auto kNumber = db::FieldType::Float;
constexpr auto kText = db::FieldType::String;
constexpr auto kInteger = db::FieldType::Integer;  // NUMBER(5) as declared

const ViewCase kCases[] = {
    {"SELECT TRUNC(EMISSAO) FROM KEVRA_FIS.V_DOC", kDate, "2026-03-10 00:00"},
    {"SELECT TRUNC(ULTIMA) FROM KEVRA_FIS.V_DOC", kDate, "2026-03-10 00:00"},
    // unnamed: the default name keeps its quoted part
    {"SELECT TRUNC(V.\"Dia\") FROM KEVRA_FIS.V_DOC2 V", kDate, "2026-03-10 00:00"},
    {"SELECT TRUNC(ID / 2) FROM KEVRA_FIS.V_DOC", kNumber, "3"},
    {"SELECT TO_CHAR(EMISSAO, 'DD/MM/YYYY HH24:MI') FROM KEVRA_FIS.V_DOC", kText, "10/03/2026 15:40"},
    {"SELECT TO_CHAR(ULTIMA, 'DD/MM/YYYY') FROM KEVRA_FIS.V_DOC", kText, "10/03/2026"},
    {"SELECT TO_CHAR(\"Dia\", 'DD/MM/YYYY HH24:MI') FROM KEVRA_FIS.V_DOC2", kText, "10/03/2026 00:00"},
    {"SELECT TO_CHAR(ID) FROM KEVRA_FIS.V_DOC", kText, "7"},
    {"SELECT EMISSAO + 1 FROM KEVRA_FIS.V_DOC", kDate, "2026-03-11 15:40"},
    {"SELECT ULTIMA + 1 FROM KEVRA_FIS.V_DOC", kDate, "2026-03-11 15:40"},
    {"SELECT ID + 1 FROM KEVRA_FIS.V_DOC", kNumber, "8"},
    {"SELECT NOME || '!' FROM KEVRA_FIS.V_DOC", kText, "abc!"},
    {"SELECT EMISSAO || '' FROM KEVRA_FIS.V_DOC", kText, "10/03/26"},
    // the columns themselves, named and through *
    {"SELECT ULTIMA FROM KEVRA_FIS.V_DOC", kDate, "2026-03-10 15:40"},
    {"SELECT * FROM (SELECT ULTIMA FROM KEVRA_FIS.V_DOC)", kDate, "2026-03-10 15:40"},
    {"SELECT V.* FROM KEVRA_FIS.V_DOC2 V", kInteger, "7"},
    {"SELECT \"Dia\" FROM KEVRA_FIS.V_DOC2", kDate, "2026-03-10 00:00"},
    // the period filter: the day of a date-time within whole days
    {"SELECT COUNT(*) FROM KEVRA_FIS.V_DOC WHERE TRUNC(EMISSAO) BETWEEN TO_DATE('10/03/2026', 'DD/MM/YYYY') AND "
     "TO_DATE('10/03/2026', 'DD/MM/YYYY')",
     kNumber, "1"},
    {"SELECT COUNT(*) FROM KEVRA_FIS.V_DOC WHERE TRUNC(ULTIMA) = TO_DATE('10/03/2026', 'DD/MM/YYYY')", kNumber, "1"},
};

TEST_F(ViewTypes, ViewColumnsKeepTheirTypesInThisSessionAndTheNext) {
    for (const char* session : {"creating", "reopened"}) {
        if (QLatin1String(session) == QLatin1String("reopened")) {
            close();
            open();
        }
        for (const ViewCase& c : kCases) {
            try {
                const auto [type, value] = first(QString::fromUtf8(c.sql));
                EXPECT_EQ(type, c.type) << session << ": " << c.sql;
                EXPECT_EQ(value.toStdString(), c.want) << session << ": " << c.sql;
            } catch (const Exception& e) {
                ADD_FAILURE() << session << ": " << c.sql << ": " << e.Message.toStdString();
            }
        }
        // compared with bound dates, as the period filter binds them
        db::Param a, b;
        a.name = QStringLiteral("A");
        a.value = QDateTime(QDate(2026, 3, 10), QTime(0, 0));
        a.type = db::FieldType::DateTime;
        b = a;
        b.name = QStringLiteral("B");
        for (const char* column : {"EMISSAO", "ULTIMA"}) {
            const QString sql = QStringLiteral("SELECT COUNT(*) FROM KEVRA_FIS.V_DOC WHERE TRUNC(%1) BETWEEN :A AND :B").arg(QLatin1String(column));
            EXPECT_EQ(first(sql, {a, b}).second, QStringLiteral("1")) << session << ": " << column;
        }
    }
}

TEST_F(ViewTypes, ReplacedAndDroppedViewsForgetTheirColumns) {
    exec("CREATE OR REPLACE VIEW KEVRA_FIS.V_DOC AS SELECT ID, ID + 0 ULTIMA, NOME EMISSAO FROM KEVRA_FIS.DOC");
    close();
    open();
    EXPECT_EQ(first(QStringLiteral("SELECT ULTIMA FROM KEVRA_FIS.V_DOC")), std::make_pair(kNumber, QStringLiteral("7")));
    EXPECT_EQ(first(QStringLiteral("SELECT EMISSAO FROM KEVRA_FIS.V_DOC")).first, kText);
    exec("DROP VIEW KEVRA_FIS.V_DOC");
    exec("CREATE VIEW KEVRA_FIS.V_DOC AS SELECT ID ULTIMA FROM KEVRA_FIS.DOC");
    EXPECT_EQ(first(QStringLiteral("SELECT ULTIMA FROM KEVRA_FIS.V_DOC")).first, kInteger);
    // a failed CREATE leaves the existing view's types alone
    EXPECT_THROW(exec("CREATE VIEW KEVRA_FIS.V_DOC AS SELECT EMISSAO ULTIMA FROM KEVRA_FIS.DOC"), EDatabaseError);
    close();
    open();
    EXPECT_EQ(first(QStringLiteral("SELECT ULTIMA + 1 FROM KEVRA_FIS.V_DOC")), std::make_pair(kNumber, QStringLiteral("8")));
    EXPECT_EQ(first(QStringLiteral("SELECT TRUNC(ULTIMA / 2) FROM KEVRA_FIS.V_DOC")).second, QStringLiteral("3"));
}

TEST_F(ViewTypes, DateColumnsOfAViewArriveAsDateTimeFields) {
    close();
    oracle::installDialect();
    TDatabase database;
    database.DatabaseName = QStringLiteral("Views_Base");
    database.SetParams({QStringLiteral("SERVER NAME=") + path});
    TQuery q;
    q.DatabaseName = QStringLiteral("Views_Base");
    q.SQL = QStringList{QStringLiteral("SELECT V.*, TRUNC(V.ULTIMA) DIA, V.EMISSAO + 1 AMANHA FROM KEVRA_FIS.V_DOC V")};
    q.Open();
    const std::pair<const char*, TFieldType> want[] = {{"ID", ftInteger}, {"EMISSAO", ftDateTime}, {"ULTIMA", ftDateTime},
                                                       {"NOME", ftString}, {"DIA", ftDateTime}, {"AMANHA", ftDateTime}};
    for (const auto& [name, type] : want) EXPECT_EQ(q.FieldByName(QString::fromLatin1(name))->DataType(), type) << name;
    EXPECT_EQ(q.FieldByName(QStringLiteral("DIA"))->Value().toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    q.Close();
    database.Close();
    open();
}

}  // namespace
