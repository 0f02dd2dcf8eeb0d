// The Oracle dialect's cost, each against SQLite's best at the same work in the same run: a
// cached, translated statement against the same statement written natively and run from one
// prepared statement (reset, rebound, stepped), and the first translation of a 2 KB statement
// against sqlite3_prepare_v2 of the text it translates to.

#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "platform/db/Engine.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/oracle/Translation.h"

#include "BenchRatio.h"

namespace {

struct Database {
    std::shared_ptr<oracle::OracleDialect> dialect = std::make_shared<oracle::OracleDialect>();
    sqlite3* db = nullptr;

    Database() {
        const QString uri =
            QStringLiteral("file:bench_%1?mode=memory&cache=shared").arg(QUuid::createUuid().toString(QUuid::Id128));
        // Without the connection's mutex, as the engine's connections are opened (QtSql's driver):
        // both sides would otherwise pay a lock at every value they read.
        sqlite3_open_v2(uri.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        dialect->install(db);
        // As on every connection the module opens through the engine (SqliteConnection).
        dialect->keepStatements(db);
        db::ParamList none;
        dialect->execute(db,
                         QStringLiteral("CREATE TABLE KEVRA_FIS.MDFE (ID_MDFE NUMBER(10) NOT NULL PRIMARY KEY, "
                                        "CODIGO_EMPRESA NUMBER(5), SERIE VARCHAR2(3), NUMERO NUMBER(9), "
                                        "SITUACAO VARCHAR2(1), DATA_EMISSAO DATE, VALOR NUMBER(15,2))"),
                         none);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 1; i <= 2000; ++i) {
            const QByteArray sql =
                QStringLiteral(
                    "INSERT INTO KEVRA_FIS.MDFE VALUES (%1, %2, '1', %1, '%3', julianday('2021-01-01') + %4, %5)")
                    .arg(i)
                    .arg(i % 3 + 1)
                    .arg(i % 2 ? 'A' : 'D')
                    .arg(i % 300)
                    .arg(i * 1.5)
                    .toUtf8();
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Database() {
        dialect->release(db);
        sqlite3_close_v2(db);
    }
};

// The list query of the manifests, as the module writes it.
const char* const kOracle =
    "SELECT M.ID_MDFE, M.SERIE, M.NUMERO, NVL(M.SITUACAO, 'D') SITUACAO, M.DATA_EMISSAO, M.VALOR "
    "FROM KEVRA_FIS.MDFE M WHERE M.CODIGO_EMPRESA = :EMPRESA AND M.ID_MDFE BETWEEN :DE AND :ATE "
    "ORDER BY M.ID_MDFE";
// The same, as one would write it for SQLite by hand.
const char* const kNative =
    "SELECT M.ID_MDFE AS ID_MDFE, M.SERIE AS SERIE, M.NUMERO AS NUMERO, coalesce(M.SITUACAO, 'D') AS SITUACAO, "
    "M.DATA_EMISSAO AS DATA_EMISSAO, M.VALOR AS VALOR FROM KEVRA_FIS.MDFE AS M WHERE M.CODIGO_EMPRESA = ?1 "
    "AND M.ID_MDFE BETWEEN ?2 AND ?3 ORDER BY M.ID_MDFE ASC NULLS LAST";

db::ParamList params() {
    db::ParamList p(3);
    p[0].name = QStringLiteral("EMPRESA");
    p[0].value = 2;
    p[1].name = QStringLiteral("DE");
    p[1].value = 100;
    p[2].name = QStringLiteral("ATE");
    p[2].value = 400;
    return p;
}

// Reads every value of every row of a run.
int readAll(db::Cursor& cursor) {
    int rows = 0;
    while (cursor.fetch()) {
        for (int i = 0; i < 6; ++i)
            benchmark::DoNotOptimize(cursor.value(i));
        ++rows;
    }
    return rows;
}

void CachedTranslatedStatement(benchmark::State& state) {
    Database d;
    const QString sql = QString::fromLatin1(kOracle);
    db::ParamList p = params();
    readAll(*d.dialect->execute(d.db, sql, p).cursor);  // translated and kept before the timing
    for (auto _ : state) {
        db::ExecResult r = d.dialect->execute(d.db, sql, p);
        benchmark::DoNotOptimize(readAll(*r.cursor));
    }
}

// The floor: the same statement written for SQLite, prepared once and then reset, rebound and
// stepped, its values read through the statement's value().
void NativeStatementReused(benchmark::State& state) {
    Database d;
    db::SqliteStatement st(d.db, QString::fromLatin1(kNative));
    db::ParamList p = params();
    const QVector<db::ColumnInfo> cols = st.columns();
    for (auto _ : state) {
        st.reset();
        for (int i = 0; i < 3; ++i)
            st.bind(i + 1, p[i].value);
        int rows = 0;
        while (st.step()) {
            for (int i = 0; i < 6; ++i)
                benchmark::DoNotOptimize(st.value(i, i == 4 ? db::FieldType::DateTime : cols[i].type));
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}

// A 2 KB statement of the module's kind: functions, a subquery, an outer join, ORDER BY.
QString statement2KB() {
    QString body = QStringLiteral(
        "SELECT M.ID_MDFE, M.SERIE, LPAD(M.NUMERO, 9, '0') NUMERO, DECODE(M.SITUACAO, 'A', 'Autorizado', 'C', "
        "'Cancelado', "
        "'E', 'Encerrado', 'Digitado') DESCRICAO, TO_CHAR(M.DATA_EMISSAO, 'DD/MM/YYYY HH24:MI:SS') EMISSAO, "
        "NVL(M.VALOR, 0) VALOR, (SELECT COUNT(*) FROM KEVRA_FIS.MDFE X WHERE X.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
        "AND X.SITUACAO = 'A') AUTORIZADOS, TRUNC(M.DATA_EMISSAO) DIA, ADD_MONTHS(M.DATA_EMISSAO, 1) VENCIMENTO "
        "FROM KEVRA_FIS.MDFE M, KEVRA_FIS.MDFE N WHERE M.CODIGO_EMPRESA = :EMPRESA AND N.ID_MDFE(+) = M.ID_MDFE "
        "AND (NVL(M.SITUACAO, 'D') IN ('D', 'P') OR M.SITUACAO = 'A' AND M.VALOR > 10) ");
    int n = 0;
    while (body.size() < 2000)
        body += QStringLiteral("AND M.NUMERO <> %1 AND TO_CHAR(M.VALOR, 'FM999990.00') <> '%1' ").arg(++n);
    body += QStringLiteral("ORDER BY M.DATA_EMISSAO DESC, M.ID_MDFE");
    return body;
}

// Translated for the first time: a new text every iteration.
void FirstTranslation2KB(benchmark::State& state) {
    Database d;
    const QString body = statement2KB();
    state.counters["bytes"] = double(body.size());
    qint64 i = 0;
    for (auto _ : state) {
        const QString sql = body + QStringLiteral(" /* %1 */").arg(++i);
        benchmark::DoNotOptimize(d.dialect->translation(d.db, sql));
    }
}

// The floor: SQLite compiling the text the statement translates to.
void PrepareTranslated2KB(benchmark::State& state) {
    Database d;
    const QByteArray text = d.dialect->translation(d.db, statement2KB())->sql;
    state.counters["bytes"] = double(text.size());
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(d.db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(d.db));
        sqlite3_finalize(st);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::registerInTurns("CachedTranslatedStatement", CachedTranslatedStatement, "NativeStatementReused",
                           NativeStatementReused, benchmark::kMicrosecond);
    bench::registerInTurns("FirstTranslation2KB", FirstTranslation2KB, "PrepareTranslated2KB", PrepareTranslated2KB,
                           benchmark::kMicrosecond);
    std::vector<char*> args = bench::inTurns(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("cached statement / native statement reused", "CachedTranslatedStatement",
                        "NativeStatementReused", 1.05);
    reporter.printRatio("first translation / sqlite3_prepare_v2 of its text", "FirstTranslation2KB",
                        "PrepareTranslated2KB", 2.0);
    benchmark::Shutdown();
    return 0;
}
