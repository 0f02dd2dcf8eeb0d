/*
 * Walks a report's data and lays its bands out as pages of drawing operations. run sets the page
 * geometry and calls body, which drives details: for each record it closes and opens groups, feeds
 * the totals and prints the detail bands. Printing goes through printBand, which breaks pages and
 * recurses into sub-detail bands and sub-reports. y_, pageEmpty_ and inFrame_ describe the current
 * page, and levels_ lists the walks in progress so a new page can repeat their group headers.
 * Snapshots let footers show a record the pipeline has already left.
 */
#include "platform/report/Generator.h"

#include <utility>

#include "platform/report/Band.h"
#include "platform/report/CalcText.h"
#include "platform/report/Group.h"
#include "platform/report/Item.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Region.h"
#include "platform/report/Report.h"
#include "platform/report/SubReport.h"

namespace report {

namespace {
// Descends into regions at any depth, since a total missed here would be neither reset nor
// accumulated.
void collectCalcs(const QList<Item*>& items, QList<CalcText*>& out) {
    for (Item* item : items) {
        if (auto* calc = dynamic_cast<CalcText*>(item))
            out.append(calc);
        else if (auto* region = dynamic_cast<Region*>(item))
            collectCalcs(region->Items(), out);
    }
}
}  // namespace

Generator::Generator(Report& report) : root_(report) {
    unit = pointsPerUnit(report.GeometryUnits);
}

QString Generator::reportTitle() const {
    return root_.Title;
}

QVariant Generator::fieldValue(Pipeline* pipeline, const QString& field) const {
    if (!pipeline)
        return QVariant();
    // The snapshot answers only while its pipeline is marked in snapshotted_; at other times the
    // live record does. Keys are upper case, so field names match in any case.
    if (snapshotted_.contains(pipeline)) {
        auto it = snapshots_.constFind(pipeline);
        if (it != snapshots_.constEnd())
            return it->values.value(field.toUpper());
    }
    if (pipeline->eof())
        return QVariant();
    return pipeline->fieldValue(field);
}

QString Generator::displayText(Pipeline* pipeline, const QString& field) const {
    if (!pipeline)
        return QString();
    if (snapshotted_.contains(pipeline)) {
        auto it = snapshots_.constFind(pipeline);
        if (it != snapshots_.constEnd())
            return it->texts.value(field.toUpper());
    }
    if (pipeline->eof())
        return QString();
    return pipeline->displayText(field);
}

PreparedReport Generator::run() {
    printTime_ = root_.PrintDateTime > 0 ? root_.PrintDateTime : Now();
    out_.title = root_.Title;
    if (root_.BeforePrint)
        root_.BeforePrint(&root_);
    Pipeline* pipeline = root_.DataPipeline;
    if (pipeline) {
        pipeline->open();
        pipeline->first();
        recordCount_ = pipeline->recordCount();
        // Returns a report without pages. This comes before beginTraversal, so there is nothing to
        // undo.
        if (pipeline->eof() && !root_.PrintIfEmpty)
            return out_;
    }
    if (root_.BeforeGenerate)
        root_.BeforeGenerate(&root_);
    if (pipeline)
        pipeline->beginTraversal();
    try {
        const QSizeF page = root_.PageSizeMm();
        marginLeft_ = mmToPoints(root_.LeftMargin);
        bodyTop_ = mmToPoints(root_.TopMargin);
        // The footer's strip is taken off the body once for all pages: with the bottom margin at
        // 814 points and footers of 40, bands may reach 774.
        bodyBottom_ = mmToPoints(page.height() - root_.BottomMargin) - footerHeight();
        startPage();
        printKind(root_, int(BandKind::Title), 0);
        // startPage leaves the column header out on page one so that it follows the title. If the
        // title ran on to a second page, startPage has already printed the header there.
        if (out_.pages.size() == 1) {
            inFrame_ = true;
            printKind(root_, int(BandKind::ColumnHeader), 0);
            inFrame_ = false;
        }
        body(root_, 0);
        finishPage(true);
    } catch (...) {
        if (pipeline)
            pipeline->endTraversal();
        throw;
    }
    if (pipeline)
        pipeline->endTraversal();
    if (root_.AfterPrint)
        root_.AfterPrint(&root_);
    return out_;
}

double Generator::footerHeight() {
    double height = 0;
    for (Band* band : root_.Bands())
        if (band->Kind == BandKind::PageFooter && band->Visible)
            height += band->Height * unit;
    return height;
}

void Generator::startPage() {
    PreparedPage page;
    const QSizeF size = root_.PageSizeMm();
    page.size = QSizeF(mmToPoints(size.width()), mmToPoints(size.height()));
    out_.pages.append(page);
    y_ = bodyTop_;
    // Bands printed as part of the frame skip the page-break test; without this a header could
    // call newPage from within startPage.
    inFrame_ = true;
    if (out_.pages.size() > 1 || root_.FirstPageHeader)
        printKind(root_, int(BandKind::PageHeader), 0);
    // On the first page the title comes between the page header and the column header.
    if (out_.pages.size() > 1)
        printKind(root_, int(BandKind::ColumnHeader), 0);
    // Levels and groups are stored from the outside in, so repeated headers come back in nesting
    // order.
    for (Level* level : levels_)
        for (Group* group : level->openGroups)
            if (group->ReprintHeader && out_.pages.size() > 1)
                if (Band* header = group->HeaderBand())
                    printBand(header, level->left, true);
    inFrame_ = false;
    // Headers do not count as content. A band taller than the body is therefore printed on this
    // page instead of asking for new pages without end.
    pageEmpty_ = true;
}

void Generator::finishPage(bool last) {
    if (last && !root_.LastPageFooter)
        return;
    const bool wasFrame = inFrame_;
    inFrame_ = true;
    y_ = bodyBottom_;
    // A page break can happen while a group footer is reading a snapshot. The marks are set aside
    // so the page footer reads live data, then put back for the group footer to continue.
    const QSet<Pipeline*> snapshotted = std::exchange(snapshotted_, {});
    printKind(root_, int(BandKind::PageFooter), 0);
    snapshotted_ = snapshotted;
    inFrame_ = wasFrame;
}

void Generator::newPage() {
    finishPage(false);
    startPage();
}

void Generator::printKind(Report& report, int kind, double left) {
    // Loops over a copy of the list, so a handler that adds or removes bands does not disturb the
    // iteration.
    for (Band* band : QList<Band*>(report.Bands()))
        if (int(band->Kind) == kind)
            printBand(band, left, inFrame_);
}

void Generator::printBand(Band* band, double left, bool frame) {
    if (!band->begin())
        return;
    bandWidth = band->ParentReport()->BandWidth() * unit - left;
    // The components' handlers run in this first layout only; the layouts repeated after a page
    // break pass false.
    double height = band->layout(*this, true);
    if (!frame) {
        if (band->ForceNewPage && !pageEmpty_) {
            newPage();
            height = band->layout(*this, false);
        }
        // The 0.01 absorbs rounding, so a band ending at 774.005 still fits a body ending at 774.
        // After a forced new page pageEmpty_ is true, which prevents a second break here.
        if (y_ + height > bodyBottom_ + 0.01 && !pageEmpty_) {
            newPage();
            // Page numbers and other values may differ on the new page.
            height = band->layout(*this, false);
        }
    }
    band->draw(*this, QPointF(marginLeft_ + left, y_), out_.pages.last().ops);
    y_ += height;
    if (!frame)
        pageEmpty_ = false;
    if (band->AfterPrint)
        band->AfterPrint(band);
    // Frame bands print no sub-detail bands or sub-reports, as those could break the page.
    if (frame)
        return;
    subBands(band, left);
    for (Item* item : band->Items())
        if (auto* sub = dynamic_cast<SubReport*>(item); sub && sub->Visible)
            body(*sub->ChildReport(), left + sub->Left * unit);
}

void Generator::subBands(Band* master, double left) {
    for (Band* band : QList<Band*>(master->ParentReport()->Bands())) {
        if (band->Kind != BandKind::SubDetail || band->Master != master)
            continue;
        Pipeline* pipeline = band->DataPipeline;
        if (!pipeline) {
            printBand(band, left);
            continue;
        }
        pipeline->open();
        pipeline->beginTraversal();
        try {
            // printBand calls subBands in turn, so a sub-detail band can itself be the master of
            // another.
            for (pipeline->first(); !pipeline->eof(); pipeline->next())
                printBand(band, left);
        } catch (...) {
            pipeline->endTraversal();
            throw;
        }
        pipeline->endTraversal();
    }
}

QVariant Generator::groupKey(Group* group) const {
    // A Key function takes precedence over the group's field.
    if (group->Key)
        return group->Key();
    return fieldValue(group->DataPipeline, group->DataField);
}

void Generator::takeSnapshot(Pipeline* pipeline) {
    Snapshot& snap = snapshots_[pipeline];
    snap.values.clear();
    snap.texts.clear();
    for (const QString& field : pipeline->fieldNames()) {
        snap.values.insert(field.toUpper(), pipeline->fieldValue(field));
        snap.texts.insert(field.toUpper(), pipeline->displayText(field));
    }
}

QList<CalcText*> Generator::calcsOf(Report& report) const {
    QList<CalcText*> calcs;
    for (Band* band : report.Bands())
        collectCalcs(band->Items(), calcs);
    return calcs;
}

void Generator::accumulate(Report& report) {
    for (CalcText* calc : calcsOf(report))
        calc->accumulate(*this);
}

void Generator::resetCalcs(Report& report, Group* group) {
    // A null group selects the totals without a reset group, which run over the whole report.
    for (CalcText* calc : calcsOf(report))
        if (calc->ResetGroup == group)
            calc->reset();
}

void Generator::closeGroups(Level& level, int from) {
    // Innermost first: a group's footer follows the footers of the groups inside it.
    while (level.openGroups.size() > from) {
        // The group leaves the open list before its footer prints, so a page break caused by that
        // footer does not repeat the group's header.
        Group* group = level.openGroups.takeLast();
        if (Band* footer = group->FooterBand())
            printBand(footer, level.left);
        // Reset only after the footer has shown the total.
        resetCalcs(*level.report, group);
    }
}

void Generator::body(Report& report, double left) {
    Level level{&report, left, {}, {}};
    // levels_ points at a local variable, so both the normal and the exception path must remove
    // it.
    levels_.append(&level);
    const bool root = &report == &root_;
    Pipeline* pipeline = report.DataPipeline;
    try {
        // For the root report, run has already printed the title, opened the pipeline and begun
        // the traversal.
        if (!root) {
            if (report.BeforePrint)
                report.BeforePrint(&report);
            printKind(report, int(BandKind::Title), left);
        }
        resetCalcs(report, nullptr);
        for (Group* group : report.Groups())
            resetCalcs(report, group);
        if (!pipeline) {
            printKind(report, int(BandKind::Detail), left);
        } else {
            if (!root) {
                pipeline->open();
                pipeline->first();
                pipeline->beginTraversal();
            }
            try {
                details(report, level);
            } catch (...) {
                if (!root)
                    pipeline->endTraversal();
                throw;
            }
            if (!root)
                pipeline->endTraversal();
        }
        // The walk is over: the closing footers and the summary show the last record printed.
        const bool snapshot = pipeline != nullptr && snapshots_.contains(pipeline);
        // A snapshot exists only if a record was printed. For an empty pipeline the closing bands
        // read live data, which is null at the end.
        if (snapshot)
            snapshotted_.insert(pipeline);
        closeGroups(level, 0);
        printKind(report, int(BandKind::Summary), left);
        if (snapshot)
            snapshotted_.remove(pipeline);
        // Dropped so that a sub-report printed again for the next master record cannot show values
        // from this walk.
        if (pipeline)
            snapshots_.remove(pipeline);
    } catch (...) {
        if (pipeline)
            snapshotted_.remove(pipeline);
        levels_.removeOne(&level);
        throw;
    }
    levels_.removeOne(&level);
}

void Generator::details(Report& report, Level& level) {
    Pipeline* pipeline = report.DataPipeline;
    const QList<Group*> groups = report.Groups();
    const bool root = &report == &root_;
    bool firstRecord = true;
    for (; !pipeline->eof(); pipeline->next()) {
        // Only the root report's records are numbered; sub-report records leave the count alone.
        if (root)
            ++recordNo_;
        QList<QVariant> keys;
        for (Group* group : groups)
            keys.append(groupKey(group));
        // changed becomes the outermost group whose key differs, and the groups inside it restart
        // even with equal keys. Going from (A, 1) to (B, 1) gives 0, so both close and reopen;
        // groups.size() means no change.
        int changed = int(groups.size());
        for (int i = 0; i < groups.size(); ++i)
            if (firstRecord || keys[i] != level.keys.value(i)) {
                changed = i;
                break;
            }
        if (!firstRecord && changed < groups.size()) {
            // The footers of the groups the record leaves show that group's last record; only
            // this walk's pipeline reads its snapshot: a sub-report printed by one of these
            // footers walks its own pipeline live.
            snapshotted_.insert(pipeline);
            try {
                closeGroups(level, changed);
            } catch (...) {
                snapshotted_.remove(pipeline);
                throw;
            }
            snapshotted_.remove(pipeline);
        }
        level.keys = keys;
        // Groups that open on the same record share one page break: an inner group's new page
        // does not leave the outer group's header alone on the page before.
        bool cabecalhoImpresso = false;
        for (int i = changed; i < groups.size(); ++i) {
            Group* group = groups[i];
            if (group->NewPage && !pageEmpty_ && !cabecalhoImpresso)
                newPage();
            if (Band* header = group->HeaderBand()) {
                printBand(header, level.left);
                cabecalhoImpresso = true;
            }
            // Added after the header has printed, so a page break caused by that header does not
            // print it twice.
            level.openGroups.append(group);
        }
        // Runs after the old groups are closed and reset, so the record counts towards its own
        // groups, and before the detail bands, so a running total there includes it.
        accumulate(report);
        printKind(report, int(BandKind::Detail), level.left);
        // Taken before next moves the pipeline, since the footers for this record print only once
        // a later record, or the end, has been reached.
        takeSnapshot(pipeline);
        firstRecord = false;
    }
}

}  // namespace report
