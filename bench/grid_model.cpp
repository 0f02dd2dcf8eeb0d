// Cost of a grid over a 100 000-row dataset: opening it under a table view (the dataset reads
// its rows, the model copies none of them) and painting one screenful, then painting a
// screenful at another scroll position. Cells are read from the dataset's buffer only for the
// rows that are painted.

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDateTime>
#include <QPixmap>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include "TDataSet.h"
#include "TDataSource.h"
#include "TcxGrid.h"
#include "TcxGridDBTableView.h"
#include "TcxGridSite.h"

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

    GridForm() : grid(std::make_unique<TcxGrid>(nullptr)), view(new TcxGridDBTableView(grid.get())) {
        source.SetDataSet(&dataSet);
        view->setDataSource(&source);
        view->CreateColumn("SEL")->setCheckBox(1, 0);
        view->CreateColumn("ID", "Código");
        view->CreateColumn("NOME", "Nome")->setWidth(160);
        auto* valor = view->CreateColumn("VALOR", "Valor");
        valor->DisplayFormat = "#,0.00";
        valor->FooterKind = skSum;
        valor->FooterFormat = "#,0.00";
        view->CreateColumn("EMISSAO", "Emissão");
        view->setFooterVisible(true);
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

void BM_OpenAndPaintFirstScreen(benchmark::State& state) {
    for (auto _ : state) {
        GridForm form;
        form.dataSet.Open();
        form.paint();
        benchmark::DoNotOptimize(form.view->ViewRowCount());
        state.PauseTiming();
        form.dataSet.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndPaintFirstScreen)->Unit(benchmark::kMillisecond);

void BM_PaintScreenAfterScroll(benchmark::State& state) {
    GridForm form;
    form.dataSet.Open();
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
