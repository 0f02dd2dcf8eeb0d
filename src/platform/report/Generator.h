#pragma once

// Produces the pages of a report: walks its pipeline, prints the bands in their order,
// breaks pages, keeps the group totals and the record the groups ended with.

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

#include "platform/report/GenerateContext.h"
#include "platform/report/PreparedPage.h"

namespace report {

class Band;
class CalcText;
class Group;
class Item;
class Report;

class Generator : public GenerateContext {
public:
    explicit Generator(Report& report);
    PreparedReport run();

    QVariant fieldValue(Pipeline* pipeline, const QString& field) const override;
    QString displayText(Pipeline* pipeline, const QString& field) const override;
    int pageNumber() const override { return int(out_.pages.size()); }
    int recordNumber() const override { return recordNo_; }
    int recordCount() const override { return recordCount_; }
    TDateTime printDateTime() const override { return printTime_; }
    QString reportTitle() const override;

private:
    struct Snapshot {
        QHash<QString, QVariant> values;  // keys upper-cased
        QHash<QString, QString> texts;
    };
    struct Level {
        Report* report;
        double left;               // points from the left margin
        QList<QVariant> keys;      // of the groups, for the current record
        QList<Group*> openGroups;  // whose header printed and footer not yet
    };

    void body(Report& report, double left);
    void details(Report& report, Level& level);
    void printBand(Band* band, double left, bool frame = false);
    void printKind(Report& report, int kind, double left);
    void subBands(Band* master, double left);
    void startPage();
    void finishPage(bool last);
    void newPage();
    void closeGroups(Level& level, int from);
    QVariant groupKey(Group* group) const;
    void takeSnapshot(Pipeline* pipeline);
    void accumulate(Report& report);
    void resetCalcs(Report& report, Group* group);
    QList<CalcText*> calcsOf(Report& report) const;
    double footerHeight();

    Report& root_;
    PreparedReport out_;
    double y_ = 0, bodyTop_ = 0, bodyBottom_ = 0;
    double marginLeft_ = 0;
    bool pageEmpty_ = true;  // nothing but the page frame on the current page
    bool inFrame_ = false;   // printing the page header, column header or footer
    int recordNo_ = 0, recordCount_ = -1;
    TDateTime printTime_ = 0;
    QHash<Pipeline*, Snapshot> snapshots_;
    // The pipelines whose fields read their snapshot (their walk has moved past the record the
    // bands being printed belong to).
    QSet<Pipeline*> snapshotted_;
    QList<Level*> levels_;
};

}  // namespace report
