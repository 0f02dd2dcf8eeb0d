// The manifest list on 100 000 manifests (the demo's six of company 1 copied, with their
// documents, drivers and the other rows that hang on them): the real list screen opened and
// its first screen painted, beside SQLite reading the first 256 rows of the list's own
// translated query with the same values bound; sorting by a column title and filtering by
// situation (a click on one box), each beside SQLite doing the same ORDER BY / WHERE. Prints
// the ratios and the first screen's cost over the query's own.

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BenchRatio.h"

#include "HostDb.h"
#include "HostScale.h"
#include "mdfe/U_MDFe.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteStatement.h"
#include "platform/db/TParam.h"
#include "platform/db/TQuery.h"
#include "platform/db/oracle/OracleDialect.h"
#include "platform/db/oracle/Translation.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/TCheckBox.h"
#include "platform/vcl/TSpeedButton.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBColumn.h"
#include "platform/vcl/TcxGridDBTableView.h"

namespace {

constexpr int kManifests = 100000;
constexpr int kFirstRows = 256;

hostsim::HostDb* host = nullptr;

// The list as the host opens it after its login as company 1, shown and painted.
struct Lista {
    Lista() {
        F_MDFe = form = TForm::Create<TF_MDFe>(Application);
        form->Show();
        pintar();
    }
    ~Lista() {
        form->Free();
        F_MDFe = nullptr;
    }
    void pintar() { benchmark::DoNotOptimize(form->grdMDFe->grab()); }
    TF_MDFe* form = nullptr;
};

// SQLite stepping the first rows of the list's query as the dialect translated it, with the
// values the list bound; wrapped when an ORDER BY or WHERE of SQLite's own is given.
struct Nativo {
    explicit Nativo(TQuery* q, const QString& envolver = QString()) {
        const QString text = q->SQL.join(QLatin1Char('\n'));
        auto dialect = oracle::installDialect();
        auto tr = dialect->translation(host->host().handle(), text);
        sql = QString::fromUtf8(tr->sql);
        if (!envolver.isEmpty())
            sql = envolver.arg(sql);
        // As the dialect binds them: Oracle keeps no empty strings, a bound '' is NULL.
        for (const QString& b : tr->binds) {
            TParam* p = q->ParamByName(b.mid(1));
            QVariant v = p ? p->Value() : QVariant();
            if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
                v = QVariant();
            valores << v;
        }
    }
    int primeiras(int linhas) const {
        db::SqliteStatement st(host->host().handle(), sql);
        for (int i = 0; i < valores.size(); ++i)
            st.bind(i + 1, valores[i]);
        sqlite3_stmt* h = st.handle();
        const int colunas = sqlite3_column_count(h);
        int n = 0;
        while (n < linhas && sqlite3_step(h) == SQLITE_ROW) {
            for (int c = 0; c < colunas; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(h, c));
            ++n;
        }
        return n;
    }
    QString sql;
    QVariantList valores;
};

std::unique_ptr<Nativo> listaNativa, ordemNativa, situacaoNativa;

void ListaPrimeiraTela(benchmark::State& state) {
    for (auto _ : state) {
        Lista l;
        benchmark::DoNotOptimize(l.form->MainTable->Active());
    }
}
BENCHMARK(ListaPrimeiraTela)->Unit(benchmark::kMillisecond);

void SqlitePrimeiras256(benchmark::State& state) {
    for (auto _ : state)
        if (listaNativa->primeiras(kFirstRows) != kFirstRows)
            state.SkipWithError("the list's query gave fewer rows");
}
BENCHMARK(SqlitePrimeiras256)->Unit(benchmark::kMillisecond);

void ListaOrdenadaPeloTitulo(benchmark::State& state) {
    Lista l;
    TcxGridDBColumn* numero = l.form->grdMDFeDBTableView1->ColumnByFieldName(QStringLiteral("NUMERO_MDFE"));
    bool descendente = false;
    for (auto _ : state) {
        descendente = !descendente;
        numero->setSortOrder(descendente ? soDescending : soAscending);
        l.pintar();
    }
}
BENCHMARK(ListaOrdenadaPeloTitulo)->Unit(benchmark::kMillisecond);

void SqliteOrderBy(benchmark::State& state) {
    for (auto _ : state)
        if (ordemNativa->primeiras(kFirstRows) != kFirstRows)
            state.SkipWithError("the sorted query gave fewer rows");
}
BENCHMARK(SqliteOrderBy)->Unit(benchmark::kMillisecond);

// A click on the typing manifests' box, as a user filters: each change of a box searches again.
void ListaFiltradaPorSituacao(benchmark::State& state) {
    Lista l;
    TCheckBox* abertos = l.form->ckbAbertos;
    for (auto _ : state) {
        abertos->setChecked(!abertos->Checked());
        l.pintar();
    }
    abertos->setChecked(true);
}
BENCHMARK(ListaFiltradaPorSituacao)->Unit(benchmark::kMillisecond);

// The same two lists in turn: without the typing manifests, and all of them.
void SqliteWhereSituacao(benchmark::State& state) {
    bool semAbertos = false;
    for (auto _ : state) {
        semAbertos = !semAbertos;
        benchmark::DoNotOptimize((semAbertos ? situacaoNativa : listaNativa)->primeiras(kFirstRows));
    }
}
BENCHMARK(SqliteWhereSituacao)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir pasta;
    qputenv("TMPDIR", QFile::encodeName(pasta.path()));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    hostsim::HostDb db;
    host = &db;
    db.exec(
        QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_USUARIO(USER); KEVRA.PKG_KEVRA.SET_EMPRESA(1); "
                       "KEVRA.PKG_KEVRA.SET_TELA('F_MDFE'); END;"));
    // KEVRA_BENCH_MANIFESTS=N runs it on another count.
    const int pedidos = qEnvironmentVariableIntValue("KEVRA_BENCH_MANIFESTS");
    const int total = hostsim::seedManifestsAtScale(db.host(), pedidos > 0 ? pedidos : kManifests);
    {
        Lista l;
        TQuery* q = l.form->MainTable;
        listaNativa = std::make_unique<Nativo>(q);
        std::printf("manifests: %d; the list's first screen: %d rows\n", total, listaNativa->primeiras(kFirstRows));
        // How SQLite runs the list's query: a sort over every row computes each row's columns first.
        db::SqliteStatement plano(host->host().handle(), QStringLiteral("EXPLAIN QUERY PLAN ") + listaNativa->sql);
        for (int i = 0; i < listaNativa->valores.size(); ++i)
            plano.bind(i + 1, listaNativa->valores[i]);
        while (plano.step())
            std::printf("  plan: %s\n", qPrintable(plano.value(3, db::FieldType::String).toString()));
        ordemNativa = std::make_unique<Nativo>(q, QStringLiteral("SELECT * FROM (%1) ORDER BY NUMERO_MDFE DESC"));
        // All but the typing manifests, as the list gives them with their box cleared.
        situacaoNativa = std::make_unique<Nativo>(
            q, QStringLiteral("SELECT * FROM (%1) WHERE coalesce(SITUACAO_MDFE, 'D') NOT IN ('D', 'P')"));
    }

    std::vector<char*> args = bench::withDefaultRepetitions(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("list's first screen / SQLite's first 256 rows of its query", "ListaPrimeiraTela",
                        "SqlitePrimeiras256", 2.0);
    reporter.printRatio("sort by a column title / SQLite ORDER BY, first 256 rows", "ListaOrdenadaPeloTitulo",
                        "SqliteOrderBy", 2.0);
    reporter.printRatio("filter by situation / SQLite WHERE, first 256 rows", "ListaFiltradaPorSituacao",
                        "SqliteWhereSituacao", 2.0);
    const auto lista = reporter.cpu.find("ListaPrimeiraTela"), consulta = reporter.cpu.find("SqlitePrimeiras256");
    if (lista != reporter.cpu.end() && consulta != reporter.cpu.end()) {
        const double a = bench::RatioReporter::median(lista->second) * 1e3;
        const double b = bench::RatioReporter::median(consulta->second) * 1e3;
        std::printf("first screen over the query's own cost: %.1f ms (%.1f - %.1f) target <= 16.0%s\n", a - b, a, b,
                    a - b <= 16.0 ? "" : "  ABOVE TARGET");
    }
    listaNativa.reset();
    ordemNativa.reset();
    situacaoNativa.reset();
    benchmark::Shutdown();
    return 0;
}
