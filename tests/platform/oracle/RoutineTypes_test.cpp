// Server functions selected in SQL arrive typed by their declared result: a DATE function is a
// date field (not the Julian number SQLite holds), a VARCHAR2 one text and a NUMBER one a number,
// whatever the first row's value looks like; the type also drives the functions applied to the
// result and survives a view. The routines may have been put on the connection by another copy
// of the registry, which only their SQL-level functions and signatures reach.

#include <cstring>

#include <QDateTime>

#include <sqlite3.h>

#include "OracleFixture.h"
#include "platform/db/oracle/OracleFormat.h"
#include "platform/db/oracle/PackageRegistry.h"

namespace {

const QDateTime kVigencia(QDate(2026, 3, 10), QTime(15, 40));

// KEVRA_PDV.F_VIGENCIA(n): the validity date, n - 1 days after the first one.
void fVigencia(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_double(ctx, oracle::julianFromDateTime(kVigencia) + sqlite3_value_double(argv[0]) - 1);
}
void fHoje(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, oracle::julianFromDateTime(kVigencia));
}
// A code the routine hands back as a number although it is declared text.
void fCodigo(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) * 7);
}
// A total handed back as text, or NULL for 0.
void fTotal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_int64(argv[0]) == 0) return sqlite3_result_null(ctx);
    sqlite3_result_text(ctx, "12.5", -1, SQLITE_STATIC);
}
// A function with an OUT parameter answers its values marshalled.
void fMarshal(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_text(ctx, "[2461110,3]", -1, SQLITE_STATIC);
}

struct Foreign {
    const char* name;
    int argc;
    const char* signature;
    void (*body)(sqlite3_context*, int, sqlite3_value**);
};

const Foreign kForeign[] = {
    {"KEVRA_PDV.F_VIGENCIA", 1, "F:DATE|IN:NUMBER", fVigencia},
    {"KEVRA_PDV.F_HOJE", 0, "F:DATE", fHoje},
    {"KEVRA_PDV.F_CODIGO", 1, "F:VARCHAR2|IN:NUMBER", fCodigo},
    {"F_TOTAL", 1, "F:NUMBER|IN:NUMBER", fTotal},
    {"KEVRA_PDV.F_MARSHAL", 2, "F:DATE|IN:NUMBER|OUT:NUMBER", fMarshal},
};

void foreignSignature(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const QByteArray name = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))).toUpper();
    for (const Foreign& f : kForeign)
        if (name == f.name) return sqlite3_result_text(ctx, f.signature, -1, SQLITE_STATIC);
    sqlite3_result_null(ctx);
}

class RoutineTypes : public OracleTest {
protected:
    void SetUp() override {
        OracleTest::SetUp();
        for (const Foreign& f : kForeign)
            sqlite3_create_function_v2(db, f.name, f.argc, SQLITE_UTF8, nullptr, f.body, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "ora_routine", 1, SQLITE_UTF8, nullptr, foreignSignature, nullptr, nullptr, nullptr);
    }

    // The first column's type and the first row's value.
    std::pair<db::FieldType, QString> first(const QString& sql) {
        const QStringList rows = run(sql);
        db::ParamList none;
        db::ExecResult r = exec(sql, none);
        return {r.cursor->columns().value(0).type, rows.value(1).section(u'|', 0, 0)};
    }
};

TEST_F(RoutineTypes, SelectedFunctionsTakeTheirDeclaredResultType) {
    using T = db::FieldType;
    struct Case {
        const char* sql;
        T type;
        const char* value;
    } cases[] = {
        {"SELECT KEVRA_PDV.F_VIGENCIA(1) FROM DUAL", T::DateTime, "2026-03-10 15:40:00"},
        {"SELECT kevra_pdv.f_vigencia(2) VIGENCIA FROM DUAL", T::DateTime, "2026-03-11 15:40:00"},
        {"SELECT KEVRA_PDV.F_HOJE H FROM DUAL", T::DateTime, "2026-03-10 15:40:00"},
        {"SELECT NVL(KEVRA_PDV.F_VIGENCIA(1), SYSDATE) D FROM DUAL", T::DateTime, "2026-03-10 15:40:00"},
        // the date type chooses the date forms of the functions and operators around it
        {"SELECT TO_CHAR(KEVRA_PDV.F_VIGENCIA(1), 'DD/MM/YYYY HH24:MI') T FROM DUAL", T::String, "10/03/2026 15:40"},
        {"SELECT TO_CHAR(KEVRA_PDV.F_VIGENCIA(1)) T FROM DUAL", T::String, "10/03/26"},
        {"SELECT TRUNC(KEVRA_PDV.F_VIGENCIA(1)) D FROM DUAL", T::DateTime, "2026-03-10 00:00:00"},
        {"SELECT KEVRA_PDV.F_VIGENCIA(1) + 1 D FROM DUAL", T::DateTime, "2026-03-11 15:40:00"},
        {"SELECT ROUND(KEVRA_PDV.F_VIGENCIA(2) - KEVRA_PDV.F_VIGENCIA(1), 6) DIAS FROM DUAL", T::Float, "1"},
        // text and number results whatever the first value looks like
        {"SELECT KEVRA_PDV.F_CODIGO(2) C FROM DUAL", T::String, "14"},
        {"SELECT F_TOTAL(1) N FROM DUAL", T::Float, "12.5"},
        {"SELECT F_TOTAL(0) N FROM DUAL", T::Float, "~"},
        {"SELECT F_TOTAL(CODIGO_EMPRESA) N FROM KEVRA.EMPRESA WHERE 1 = 0", T::Float, ""},
        // a marshalled result is left as the routine gives it
        {"SELECT KEVRA_PDV.F_MARSHAL(1, NULL) M FROM DUAL", T::String, "[2461110,3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto [type, value] = first(QString::fromUtf8(c.sql));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(value.toStdString(), c.value);
    }
    // compared with a number, the declared text is converted as Oracle converts it
    EXPECT_EQ(run(QStringLiteral("SELECT CODIGO_EMPRESA FROM KEVRA.EMPRESA WHERE KEVRA_PDV.F_CODIGO(CODIGO_EMPRESA) = 14")),
              (QStringList{"CODIGO_EMPRESA", "2"}));
}

TEST_F(RoutineTypes, ViewsKeepTheTypesOfTheFunctionsTheySelect) {
    exec(QStringLiteral("CREATE VIEW KEVRA.V_VIGENCIA AS SELECT CODIGO_EMPRESA, KEVRA_PDV.F_VIGENCIA(CODIGO_EMPRESA) VIGENCIA, "
                        "KEVRA_PDV.F_CODIGO(CODIGO_EMPRESA) CODIGO, F_TOTAL(CODIGO_EMPRESA - 1) TOTAL FROM KEVRA.EMPRESA"));
    db::ParamList none;
    db::ExecResult r = exec(QStringLiteral("SELECT * FROM KEVRA.V_VIGENCIA ORDER BY CODIGO_EMPRESA"), none);
    const auto& cols = r.cursor->columns();
    ASSERT_EQ(cols.size(), 4);
    EXPECT_EQ(cols[1].type, db::FieldType::DateTime);
    EXPECT_EQ(cols[2].type, db::FieldType::String);
    EXPECT_EQ(cols[3].type, db::FieldType::Float);  // NULL in the first row
    r = {};
    EXPECT_EQ(run(QStringLiteral("SELECT V.VIGENCIA, V.CODIGO, TO_CHAR(V.VIGENCIA, 'DD/MM') DIA FROM KEVRA.V_VIGENCIA V "
                                 "WHERE V.CODIGO_EMPRESA = 2")),
              (QStringList{"VIGENCIA|CODIGO|DIA", "2026-03-11 15:40:00|14|11/03"}));
}

// The registry's own signatures, as the host's copy installs them, type the same way, in
// queries and in PL/SQL.
TEST_F(OracleTest, RegisteredFunctionsAnswerTypedResults) {
    auto& registry = oracle::PackageRegistry::instance();
    registry.addFunction(QStringLiteral("KEVRA_PDV.F_REGISTRADA"), {{QStringLiteral("P_DIAS"), oracle::ParamMode::In, db::FieldType::Float}},
                         db::FieldType::DateTime,
                         [](oracle::RoutineCall& c) { c.result = kVigencia.addDays(c.arg(0).toInt()); });
    registry.addFunction(QStringLiteral("KEVRA_PDV.F_NOME"), {}, db::FieldType::String,
                         [](oracle::RoutineCall& c) { c.result = 10; });
    registry.addFunction(QStringLiteral("KEVRA_PDV.F_SALDO"), {}, db::FieldType::Float,
                         [](oracle::RoutineCall& c) { c.result = QStringLiteral(" 12.5"); });
    registry.install(db);
    EXPECT_EQ(run(QStringLiteral("SELECT KEVRA_PDV.F_REGISTRADA(1) D, KEVRA_PDV.F_NOME N, KEVRA_PDV.F_SALDO S FROM DUAL")),
              (QStringList{"D|N|S", "2026-03-11 15:40:00|10|12.5"}));
    // the values themselves are of the declared types, for comparisons and arithmetic
    EXPECT_EQ(run(QStringLiteral("SELECT COUNT(*) C FROM DUAL WHERE KEVRA_PDV.F_NOME = '10' AND KEVRA_PDV.F_SALDO + 1 = 13.5")),
              (QStringList{"C", "1"}));
    db::ParamList p{out(QStringLiteral("D"))};
    exec(QStringLiteral("BEGIN :D := KEVRA_PDV.F_REGISTRADA(2); END;"), p);
    EXPECT_EQ(p[0].value.typeId(), QMetaType::QDateTime);
    EXPECT_EQ(p[0].value.toDateTime(), kVigencia.addDays(2));
}

}  // namespace
