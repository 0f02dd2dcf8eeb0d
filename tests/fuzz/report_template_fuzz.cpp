// libFuzzer target: the report-template reader on arbitrary bytes, then the pages of every
// template it accepts, produced and written as PDF. Templates come from BLOB columns: each
// input is either refused with an Exception or read and printed; nothing may crash, hang or
// allocate without bound.

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QVariant>

#include "platform/rtl/Exception.h"
#include "platform/report/Pipeline.h"
#include "platform/report/ReportExport.h"
#include "platform/report/TppReport.h"

namespace {

// A few records in memory, under the names the corpus templates use.
class MemoryPipeline : public report::Pipeline {
public:
    MemoryPipeline(const QString& name, QStringList fields, QList<QVariantList> rows)
        : name_(name), fields_(std::move(fields)), rows_(std::move(rows)) {}
    QString pipelineName() const override { return name_; }
    void first() override { at_ = 0; }
    void next() override { ++at_; }
    bool eof() const override { return at_ >= rows_.size(); }
    int recordCount() const override { return int(rows_.size()); }
    QStringList fieldNames() const override { return fields_; }
    QVariant fieldValue(const QString& field) const override
    {
        const qsizetype column = fields_.indexOf(field.toUpper());
        if (column < 0)
            throw Exception(QStringLiteral("Campo não encontrado: ") + field);
        return eof() ? QVariant() : rows_[at_].value(column);
    }

private:
    QString name_;
    QStringList fields_;
    QList<QVariantList> rows_;
    qsizetype at_ = 0;
};

struct Target {
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
    QGuiApplication* app;
    QString pdf;
    MemoryPipeline relatorio{QStringLiteral("Q_Relatorio"),
                             {QStringLiteral("DATA"), QStringLiteral("DOCUMENTO"), QStringLiteral("DESCRICAO"),
                              QStringLiteral("UF"), QStringLiteral("VALOR")},
                             {{QDate(2026, 12, 1), "NF 100", "Conta contábil não informada", "SP", 10.5},
                              {QDate(2026, 12, 2), "NF 101", "Histórico padrão inexistente", "SP", 2},
                              {QDate(2026, 12, 3), "NF 102", "Centro de custo bloqueado", "RJ", QVariant()}}};
    MemoryPipeline itens{QStringLiteral("Q_Itens"),
                         {QStringLiteral("ITEM"), QStringLiteral("QUANTIDADE")},
                         {{"Caixa", 3}, {"Pallet", 1}}};
    Target()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QGuiApplication(argc, argv);
        pdf = QDir::temp().filePath(QStringLiteral("fuzz_report_template-%1.pdf").arg(QCoreApplication::applicationPid()));
    }
    ~Target() { QFile::remove(pdf); }
};

}  // namespace

// Font configuration keeps caches for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Target target;
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    TppReport report;
    report.PrintDateTime = 46000.5;
    try {
        report.LoadTemplate(json, {&target.relatorio, &target.itens});
        report::ReportExport::writePdf(report.Prepare(), target.pdf);
    } catch (const Exception&) {
    }
    return 0;
}
