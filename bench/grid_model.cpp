// Cost of a grid over a 100 000-row dataset. The first screen: opening the dataset under a
// table view and painting it, which reads one batch of rows; with a footer sum, which must
// read them all. Scrolling: painting a screenful at another position once every row is read,
// and scrolling to the end batch by batch as a user dragging the bar down does. Cells are read
// from the dataset's buffer only for the rows that are painted. The "rows_read" counter is what
// the dataset read from its cursor.

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDateTime>
#include <QModelIndex>
#include <QPixmap>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include "platform/vcl/DataSetTableModel.h"
#include "platform/db/TDataSet.h"
#include "platform/db/TDataSource.h"
#include "platform/vcl/TcxGrid.h"
#include "platform/vcl/TcxGridDBTableView.h"
#include "platform/vcl/TcxGridSite.h"

namespace {

constexpr int kRows = 100000;

// Rows made up as the dataset fetches them: ID, NOME, VALOR, EMISSAO, SEL.
class GeneratedCursor : public db::Cursor {
public:
    GeneratedCursor() {
        columns_ = {{"ID", db::FieldType::Integer, 0}, {"NOME", db::FieldType::String, 40},
                    {"VALOR", db::FieldType::Float, 0}, {"EMISSAO", db::FieldType::DateTime, 0},
                    {"SEL", db::FieldType::Integer, 0}};
    }
    const QVector<db::ColumnInfo>& columns() const override { return columns_; }
    bool fetch() override { return ++row_ <= kRows; }
    QVariant value(int column) const override {
        switch (column) {
        case 0: return row_;
        case 1: return QStringLiteral("Documento numero %1").arg(row_);
        case 2: return row_ * 1.25;
        case 3: return QDateTime(QDate(2024, 1, 1).addDays(row_ % 365), QTime(0, 0));
        default: return row_ % 2;
        }
    }

private:
    QVector<db::ColumnInfo> columns_;
    int row_ = 0;
};

class GeneratedDataSet : public TDataSet {
public:
    ~GeneratedDataSet() override { CloseForDestroy(); }

protected:
    std::unique_ptr<db::Cursor> OpenCursor() override { return std::make_unique<GeneratedCursor>(); }
};

struct GridForm {
    GeneratedDataSet dataSet;
    TDataSource source;
    std::unique_ptr<TcxGrid> grid;
    TcxGridDBTableView* view;

    explicit GridForm(bool footerSum = false)
        : grid(std::make_unique<TcxGrid>(nullptr)), view(new TcxGridDBTableView(grid.get())) {
        source.SetDataSet(&dataSet);
        view->setDataSource(&source);
        view->CreateColumn("SEL")->setCheckBox(1, 0);
        view->CreateColumn("ID", "Código");
        view->CreateColumn("NOME", "Nome")->setWidth(160);
        auto* valor = view->CreateColumn("VALOR", "Valor");
        valor->DisplayFormat = "#,0.00";
        if (footerSum) {
            valor->FooterKind = skSum;
            valor->FooterFormat = "#,0.00";
            view->setFooterVisible(true);
        }
        view->CreateColumn("EMISSAO", "Emissão");
        grid->setActiveView(view);
        grid->resize(640, 480);
        grid->show();
    }
    ~GridForm() {
        grid->setActiveView(nullptr);
        dataSet.Close();
    }
    void paint() {
        QPixmap target(grid->size());
        grid->render(&target);
    }
};

void openAndPaintFirstScreen(benchmark::State& state, bool footerSum) {
    int rowsRead = 0;
    for (auto _ : state) {
        GridForm form(footerSum);
        form.dataSet.Open();
        form.paint();
        state.PauseTiming();
        rowsRead = form.dataSet.FetchedRowCount();
        form.dataSet.Close();
        state.ResumeTiming();
    }
    state.counters["rows_read"] = rowsRead;
}

void BM_OpenAndPaintFirstScreen(benchmark::State& state) { openAndPaintFirstScreen(state, false); }
BENCHMARK(BM_OpenAndPaintFirstScreen)->Unit(benchmark::kMillisecond);

void BM_OpenAndPaintFirstScreenWithFooterSum(benchmark::State& state) { openAndPaintFirstScreen(state, true); }
BENCHMARK(BM_OpenAndPaintFirstScreenWithFooterSum)->Unit(benchmark::kMillisecond);

void BM_PaintScreenAfterScroll(benchmark::State& state) {
    GridForm form;
    form.dataSet.Open();
    benchmark::DoNotOptimize(form.view->ViewRowCount());  // reads every row
    form.paint();
    QScrollBar* bar = form.grid->Site()->verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        position = (position + 7919 * 20) % bar->maximum();
        bar->setValue(position);
        form.paint();
    }
}
BENCHMARK(BM_PaintScreenAfterScroll)->Unit(benchmark::kMillisecond);

void BM_ScrollToTheEndBatchByBatch(benchmark::State& state) {
    for (auto _ : state) {
        GridForm form;
        form.dataSet.Open();
        form.paint();
        QScrollBar* bar = form.grid->Site()->verticalScrollBar();
        // The bar at its end makes the view ask for the next batch; the bound keeps a view
        // that stopped asking from looping for ever.
        for (int step = 0; step < kRows && form.view->model()->canFetchMore(QModelIndex()); ++step) {
            bar->setValue(bar->maximum());
            QApplication::processEvents();
        }
        state.PauseTiming();
        if (form.dataSet.FetchedRowCount() != kRows)
            state.SkipWithError("not every row was read");
        form.dataSet.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScrollToTheEndBatchByBatch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
