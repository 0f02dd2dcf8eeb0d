// Opening a 100 000-row, five-column query and walking it through the dataset, beside SQLite
// reading the same rows with its own API, in the same run; and a footer's sum over the same
// open query beside SQLite's own sum; each pair runs in rounds taken in turns. Prints the ratios
// (targets: <= 1.25), and for reference what making the walk's variants alone adds to SQLite's
// loop.

#include <malloc.h>

#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BenchRatio.h"

#include "platform/db/TDatabase.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/TQuery.h"

namespace {

constexpr int kRows = 100000;
const char* const kSelect = "SELECT ID, NOME, VALOR, EMISSAO, UF FROM DOC ORDER BY ID";
QString databaseFile;

void createDatabase() {
    sqlite3* db = nullptr;
    sqlite3_open(databaseFile.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE DOC (ID NUMBER(9) PRIMARY KEY, NOME VARCHAR2(40), VALOR NUMBER(12,2), "
                 "EMISSAO DATE, UF CHAR(2)); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO DOC VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
    for (int i = 1; i <= kRows; ++i) {
        const std::string name = "Documento numero " + std::to_string(i);
        sqlite3_bind_int(ins, 1, i);
        sqlite3_bind_text(ins, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 3, i * 1.25);
        sqlite3_bind_double(ins, 4, 2460000.5 + i % 365);
        sqlite3_bind_text(ins, 5, i % 2 ? "SP" : "RJ", 2, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The floors' connection is opened as the engine opens its own (QtSql's driver): without the
// connection's mutex, which every sqlite3_column_* call would otherwise lock and unlock.
sqlite3* openAsTheEngine() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(databaseFile.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    return db;
}

// SQLite's own loop over the query, doing readRow(stmt) for each row.
template <typename ReadRow>
void sqliteLoop(benchmark::State& state, ReadRow readRow) {
    sqlite3* db = openAsTheEngine();
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
        long rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            readRow(stmt);
            ++rows;
        }
        sqlite3_finalize(stmt);
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    sqlite3_close(db);
}

void BM_SqliteApi(benchmark::State& state) {
    sqliteLoop(state, [](sqlite3_stmt* stmt) {
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
        benchmark::DoNotOptimize(sqlite3_column_double(stmt, 2));
        benchmark::DoNotOptimize(sqlite3_column_double(stmt, 3));
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 4));
    });
}

// SQLite's loop again, handing out the variants a walk of the dataset gets for each row and
// dropping them, made as cheaply as a reader's own variants allow: the texts are one string kept
// per column (shared, not converted), the date made from its Julian day as the dataset makes
// it. No dataset that gives its reader variants of its own can walk faster than this.
void BM_SqliteVariants(benchmark::State& state) {
    const QString name = QStringLiteral("Documento numero 1"), uf = QStringLiteral("SP");
    sqliteLoop(state, [&](sqlite3_stmt* stmt) {
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 4));
        benchmark::DoNotOptimize(QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, 0))));
        benchmark::DoNotOptimize(QVariant(name));
        benchmark::DoNotOptimize(QVariant(sqlite3_column_double(stmt, 2)));
        benchmark::DoNotOptimize(QVariant(db::fromJulianDay(sqlite3_column_double(stmt, 3))));
        benchmark::DoNotOptimize(QVariant(uf));
    });
}

void BM_DataSetOpenAndWalk(benchmark::State& state) {
    TDatabase database;
    database.DatabaseName = "Bench_Base";
    database.SetParams({"SERVER NAME=" + databaseFile});
    database.Open();
    auto openAndWalk = [&] {
        TQuery q;
        q.SetDatabase(&database);
        q.SQL << kSelect;
        q.Open();
        long rows = 0;
        const int fields = q.FieldCount();
        while (!q.Eof()) {
            for (int i = 0; i < fields; ++i)
                benchmark::DoNotOptimize(q.Field(i)->Value());
            q.Next();
            ++rows;
        }
        return rows;
    };
    // Untimed passes first, once a process: the row buffer's first uses grow the process heap
    // (until the allocator stops returning freed memory to the system), whose page faults
    // would otherwise dominate the timed passes; the SQLite loop keeps no rows.
    static bool warm = false;
    for (int pass = 0; !warm && pass < 3; ++pass)
        openAndWalk();
    warm = true;
    for (auto _ : state)
        if (openAndWalk() != kRows)
            state.SkipWithError("wrong row count");
}

// A footer's total over the open query: the dataset asks the engine and reads no further rows.
void BM_DataSetOpenAndSum(benchmark::State& state) {
    TDatabase database;
    database.DatabaseName = "Bench_Sum";
    database.SetParams({"SERVER NAME=" + databaseFile});
    database.Open();
    int read = 0;
    for (auto _ : state) {
        TQuery q;
        q.SetDatabase(&database);
        q.SQL << kSelect;
        q.Open();
        QVariant total;
        if (!q.EngineSummary(false, q.FieldByName("VALOR"), &total))
            state.SkipWithError("the engine was not asked");
        benchmark::DoNotOptimize(total);
        read = q.FetchedRowCount();
    }
    state.counters["rows_read"] = read;
}

// The floor: SQLite adding up the same column of the same query.
void BM_SqliteSum(benchmark::State& state) {
    sqlite3* db = openAsTheEngine();
    const std::string sql = std::string("SELECT SUM(VALOR) FROM (") + kSelect + ")";
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_double(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    // The module runs inside a long-lived host process whose heap stays grown; without this
    // the allocator hands the freed row buffer back to the system after every pass and the
    // timed passes measure page faults. "--default-heap" keeps the allocator's own policy.
    bool defaultHeap = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--default-heap") {
            defaultHeap = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    if (!defaultHeap) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    databaseFile = QDir(dir.path()).filePath("bench.db");
    createDatabase();
    // The host process has QtSql's SQLite driver loaded before any query runs, and loading it
    // leaves this machine's vector unit in a state that slows SQLite's own code by about half
    // (legacy SSE instructions after dirty AVX upper halves). Both loops read in that state,
    // so the ratio measures the dataset and not the order the loops run in.
    {
        TDatabase warm;
        warm.DatabaseName = "Bench_Warm";
        warm.SetParams({"SERVER NAME=" + databaseFile});
        warm.Open();
    }
    bench::registerInTurns("BM_DataSetOpenAndWalk", BM_DataSetOpenAndWalk, "BM_SqliteApi", BM_SqliteApi,
                           benchmark::kMillisecond);
    bench::registerInTurns("BM_SqliteVariants", BM_SqliteVariants, "BM_SqliteApi", BM_SqliteApi,
                           benchmark::kMillisecond);
    bench::registerInTurns("BM_DataSetOpenAndSum", BM_DataSetOpenAndSum, "BM_SqliteSum", BM_SqliteSum,
                           benchmark::kMillisecond);
    std::vector<char*> args = bench::inTurns(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("dataset open and walk / SQLite's own loop", "BM_DataSetOpenAndWalk", "BM_SqliteApi", 1.25);
    reporter.printRatio("(reference) SQLite's own loop making the walk's variants / SQLite's own loop",
                        "BM_SqliteVariants", "BM_SqliteApi", 0);
    reporter.printRatio("dataset open and footer sum / SQLite's sum of the query", "BM_DataSetOpenAndSum",
                        "BM_SqliteSum", 1.25);
    benchmark::Shutdown();
    return 0;
}
