/*
 * Buffers the rows of a cursor in memory and offers navigation, filters, searches, editing and
 * cached updates over them. rows_ holds the records in order, each with a slot in store_ where its
 * values lie; cur_ is an index into rows_, or -1 without a current record. ensureRow() fetches on
 * demand and accepted() applies the filter. Edits change the slot in place, with editBackup_ to
 * undo them; Post() and Delete() then either call WriteRecord() or note a change for
 * ApplyUpdates(). DataEvent() tells the data sources.
 */
#include "platform/db/TDataSet.h"

#include <algorithm>
#include <limits>

#include "platform/rtl/Exception.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/TBlobField.h"
#include "platform/db/TMemoField.h"
#include "platform/db/ValueConvert.h"

namespace {

// Null matches only null. The record's type picks the comparison: text honours both options, so
// with both set "ABC" matches the key "ab", while dates and numbers must be equal whatever the
// options. A key that cannot be converted is no match rather than an error.
bool valuesMatch(const QVariant& recordValue, const QVariant& key, TLocateOptions options) {
    if (recordValue.isNull() || key.isNull())
        return recordValue.isNull() && key.isNull();
    const int t = recordValue.typeId();
    if (t == QMetaType::QString || t == QMetaType::QByteArray) {
        const QString a = db::variantToText(recordValue);
        const QString b = db::variantToText(key);
        const Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return (options & loPartialKey) ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    try {
        if (t == QMetaType::QDateTime || t == QMetaType::QDate)
            return db::variantToDateTime(recordValue) == db::variantToDateTime(key);
        return db::variantToFloat(recordValue) == db::variantToFloat(key);
    } catch (const EConvertError&) {
        return false;
    }
}

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

TDataSet::~TDataSet() {
    CloseForDestroy();
    // Works on a copy of the list, because a source may take itself off dataSources_ while it lets
    // go of the dataset.
    for (TDataSource* source : QList<TDataSource*>(dataSources_))
        source->SetDataSet(nullptr);
    const QList<TField*> fields = fields_;
    fields_.clear();
    for (TField* f : fields) {
        // Cut loose before deletion, so that a field being destroyed does not point back at a
        // dataset that is itself going away.
        f->dataSet_ = nullptr;
        delete f;
    }
}

void TDataSet::DatabaseError(const QString& message) const {
    throw EDatabaseError(Name.isEmpty() ? message : Name + QStringLiteral(": ") + message);
}

void TDataSet::checkActive() const {
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// ---- opening ---------------------------------------------------------------------------

void TDataSet::Open() {
    if (Active()) {
        if (!NeedsReopen())
            return;
        Close();
    }
    fire(BeforeOpen);
    try {
        openInternal();
    } catch (...) {
        // A failed open drops whatever was built so far and leaves the dataset inactive; the
        // sources hear nothing, since no event has gone out yet.
        closeInternal();
        throw;
    }
    DataEvent(deActiveChange);
    fire(AfterOpen);
    fire(AfterScroll);
}

void TDataSet::openInternal() {
    cursor_ = OpenCursor();
    if (!cursor_)
        DatabaseError(QStringLiteral("Error creating cursor handle"));
    // Must come before the first fetch: it sizes store_ and fills readColumns_, and ensureRow()
    // needs both.
    bindFields(cursor_->columns());
    state_ = dsBrowse;
    cur_ = nextAccepted(0);
    bof_ = true;
    eof_ = cur_ < 0;
}

void TDataSet::Close() {
    if (!Active())
        return;
    // While the dataset is being destroyed the close handlers stay silent, but the sources are
    // still told.
    const bool quiet = Destroying() || closingForDestroy_;
    if (!quiet)
        fire(BeforeClose);
    closeInternal();
    DataEvent(deActiveChange);
    if (!quiet)
        fire(AfterClose);
}

void TDataSet::CloseForDestroy() {
    closingForDestroy_ = true;
    Close();
}

// Also cleans up after an open that failed halfway, so it may not assume that a cursor, rows or
// bound fields exist.
void TDataSet::closeInternal() {
    state_ = dsInactive;
    cursor_.reset();
    CloseCursor();
    rows_.clear();
    deleted_.clear();
    changes_.clear();
    store_.reset(0);
    editBackup_.clear();
    visible_.clear();
    visibleValid_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    overrideSlot_ = -1;
    const QList<TField*> all = fields_;
    fields_.clear();
    for (TField* f : all) {
        // Fields made by bindFields() live only as long as the open result, so a TField pointer
        // kept across Close() dangles unless the field is persistent.
        if (f->persistent_) {
            fields_.append(f);
        } else {
            f->dataSet_ = nullptr;
            delete f;
        }
    }
    rebuildFieldIndex();
}

// Works in two ways. If a persistent data field exists, the fields stay as they are and look for
// their columns by name; otherwise one field per column is created. Either way a data field
// without a column raises an error, and readColumns_ ends up pairing column numbers with field
// numbers for ensureRow().
void TDataSet::bindFields(const QVector<db::ColumnInfo>& columns) {
    bool persistentData = false;
    for (TField* f : fields_)
        persistentData = persistentData || f->kind_ == fkData;
    if (!persistentData) {
        QList<TField*> calc = fields_;
        fields_.clear();
        QHash<QString, int> seen;
        for (const db::ColumnInfo& c : columns) {
            QString name = c.name;
            // Repeated names get a number, counted without regard to case: ID, ID, id become ID,
            // ID_1, id_2.
            const int n = seen[name.toUpper()]++;
            if (n > 0)
                name += QStringLiteral("_%1").arg(n);
            const TFieldType type = db::toFieldType(c.type) == ftUnknown ? ftString : db::toFieldType(c.type);
            TField* f = nullptr;
            if (type == ftMemo)
                f = new TMemoField(this, name, type, c.size);
            else if (type == ftBlob)
                f = new TBlobField(this, name, type, c.size);
            else
                f = new TField(this, name, type, c.size);
            f->persistent_ = false;
        }
        // The constructor appended the new fields; calculated ones come after them.
        for (TField* f : calc) {
            fields_.removeAll(f);
            fields_.append(f);
        }
    }
    QVector<int> columnOfField(FieldCount(), -1);
    store_.reset(FieldCount());
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = fields_[i];
        if (f->kind_ != fkData)
            continue;
        // Created fields are matched by position, because a numbered name such as ID_1 is no
        // column name. That works since they stand first, in column order, with the calculated
        // fields behind them.
        for (int c = 0; c < columns.size(); ++c)
            if (persistentData ? columns[c].name.compare(f->FieldName, Qt::CaseInsensitive) == 0 : c == i) {
                columnOfField[i] = c;
                break;
            }
        if (columnOfField[i] < 0)
            DatabaseError(QStringLiteral("Field '%1' not found").arg(f->FieldName));
    }
    readColumns_.clear();
    for (int i = 0; i < FieldCount(); ++i)
        if (columnOfField[i] >= 0)
            readColumns_.push_back({columnOfField[i], i});
    rebuildFieldIndex();
}

// Must run after each change to fields_: a field's index is also its column in store_. If two
// names differ only in case, the lookup finds the first.
void TDataSet::rebuildFieldIndex() {
    fieldIndex_.clear();
    for (int i = 0; i < FieldCount(); ++i)
        fields_[i]->index_ = i;
    for (TField* f : fields_) {
        const QString key = f->FieldName.toUpper();
        if (!fieldIndex_.contains(key))
            fieldIndex_.insert(key, f);
    }
}

// Makes sure rows_[index] exists, fetching up to it, and returns false when the result ends
// earlier. The cursor is freed at the end, so a null cursor_ means that everything is read. The
// call can grow rows_, so no reference into rows_ may be held across it.
bool TDataSet::ensureRow(int index) {
    while (static_cast<int>(rows_.size()) <= index) {
        if (!cursor_)
            return false;
        if (!cursor_->fetch()) {
            cursor_.reset();
            return false;
        }
        Record r;
        r.slot = store_.allocate();
        cursor_->readRow(readColumns_.data(), static_cast<int>(readColumns_.size()), store_, r.slot);
        r.id = nextId_++;
        // calculate() works on the slot, so it can run before the record has joined rows_.
        if (hasCalcFields())
            calculate(r.slot);
        rows_.push_back(std::move(r));
    }
    return true;
}

void TDataSet::fetchAll() {
    while (ensureRow(static_cast<int>(rows_.size()))) {
    }
}

// A write through the dataset can change what its open cursor has still to give (a record
// whose key moves in the result's order would be read again): the rest is read first.
void TDataSet::readBeforeWriting() {
    fetchAll();
}

// The base dataset cannot ask an engine, so EngineSummary() returns false here and leaves the
// counting to its caller.
bool TDataSet::AggregateOpenResult(const QString&, QVariant*) {
    return false;
}

bool TDataSet::EngineSummary(bool count, const TField* field, QVariant* result) {
    // While rows are still to be read the buffer holds the result's first rows unchanged: a
    // write without cached updates reads the rest first, and a cached one is a change.
    if (!Active() || state_ != dsBrowse || !cursor_ || !changes_.empty() || filterActive())
        return false;
    QString expression = QStringLiteral("COUNT(*)");
    if (!count) {
        if (!field || field->DataSet() != this || field->FieldKind() != fkData || !field->IsNumeric())
            return false;
        // The name goes into the SQL text without quotes, so only ASCII letters, digits and
        // underscores pass, and no digit in front. A column called "TOTAL SUM" gives false.
        const QString& name = field->FieldName;
        if (name.isEmpty() || name[0].isDigit())
            return false;
        for (QChar c : name)
            if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 127)
                return false;
        expression = QStringLiteral("SUM(%1)").arg(name);
    }
    QVariant v;
    if (!AggregateOpenResult(expression, &v))
        return false;
    // As the dataset adds up: no values at all total 0.
    *result = count ? QVariant(v.toLongLong()) : QVariant(v.isNull() ? 0.0 : v.toDouble());
    return true;
}

// Runs the query again and returns to the same row number, not to the same key: if rows came or
// went before it, another record is current. Cached changes that were not applied are dropped.
// nextId_ keeps counting, so bookmarks taken earlier match none of the new rows.
void TDataSet::Refresh() {
    checkActive();
    CheckBrowseMode();
    const int position = cur_;
    cursor_.reset();
    rows_.clear();
    deleted_.clear();
    changes_.clear();
    store_.reset(FieldCount());
    visibleValid_ = false;
    cursor_ = OpenCursor();
    // Reads as far as the old position, so that the test below can tell whether that row still
    // exists.
    ensureRow(std::max(position, 0));
    cur_ =
        position >= 0 && position < static_cast<int>(rows_.size()) && accepted(position) ? position : nextAccepted(0);
    bof_ = cur_ <= 0;
    eof_ = cur_ < 0;
    DataEvent(deDataSetChange);
}

// ---- filters ---------------------------------------------------------------------------

bool TDataSet::filterActive() const {
    return filtered_ && (filterExpr_ || OnFilterRecord);
}

// Lets the filter look at a record that is not the current one: overrideSlot_ points field reads
// at its slot and state_ says dsFilter for the duration. Both are put back on an exception as
// well, otherwise later reads would stay on the wrong record.
bool TDataSet::accepted(int index) {
    if (!filterActive())
        return true;
    const Record& r = rows_[static_cast<size_t>(index)];
    const int saved = overrideSlot_;
    const TDataSetState savedState = state_;
    overrideSlot_ = r.slot;
    state_ = dsFilter;
    bool accept = true;
    try {
        if (filterExpr_)
            accept = filterExpr_->matches(
                [this](const QString& name) -> QVariant {
                    TField* f = FindField(name);
                    if (!f)
                        DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
                    return fieldValue(f->Index());
                },
                FilterOptions& foCaseInsensitive, !(FilterOptions & foNoPartialCompare));
        // The handler is asked only about records the expression let through, and accept is true
        // when it starts.
        if (accept && OnFilterRecord)
            OnFilterRecord(this, accept);
    } catch (...) {
        overrideSlot_ = saved;
        state_ = savedState;
        throw;
    }
    overrideSlot_ = saved;
    state_ = savedState;
    return accept;
}

// Fetches while it searches, so a filter that rejects everything reads the whole result before -1
// comes back.
int TDataSet::nextAccepted(int from) {
    for (int i = std::max(from, 0); ensureRow(i); ++i)
        if (accepted(i))
            return i;
    return -1;
}

// Looks only at rows already in the buffer; a caller that wants the true last record calls
// fetchAll() first.
int TDataSet::prevAccepted(int from) {
    for (int i = std::min(from, static_cast<int>(rows_.size()) - 1); i >= 0; --i)
        if (accepted(i))
            return i;
    return -1;
}

void TDataSet::SetFilter(const QString& filter) {
    std::unique_ptr<db::FilterExpression> expr;
    // Parsed before any member changes, so if the text is rejected with an exception the old
    // filter stays in force.
    if (!filter.trimmed().isEmpty())
        expr = db::FilterExpression::parse(filter);
    filter_ = filter;
    filterExpr_ = std::move(expr);
    visibleValid_ = false;
    if (Active() && filtered_)
        First();
}

void TDataSet::SetFiltered(bool filtered) {
    if (filtered_ == filtered)
        return;
    // Ends a pending edit while the old filter setting still holds; First() then picks a record
    // under the new one.
    if (Active())
        CheckBrowseMode();
    filtered_ = filtered;
    visibleValid_ = false;
    if (Active())
        First();
}

// Rows read after the last scan are appended to the index without looking at the others
// again; a change that can move or reject a record clears visibleValid_ and rescans.
const QVector<int>& TDataSet::fetchedVisibleRows() {
    if (!visibleValid_) {
        visible_.clear();
        visibleScanned_ = 0;
        visibleValid_ = true;
    }
    for (; visibleScanned_ < static_cast<int>(rows_.size()); ++visibleScanned_)
        if (accepted(visibleScanned_))
            visible_.append(visibleScanned_);
    return visible_;
}

const QVector<int>& TDataSet::visibleRows() {
    fetchAll();
    return fetchedVisibleRows();
}

// Turns a row number as the user sees it into an index in rows_, fetching as far as needed; -1
// means there is no such row. With records 0 to 4 buffered and 1 and 3 rejected, visible_ is {0,
// 2, 4}, so row 1 gives index 2.
int TDataSet::bufferIndexOfRow(int row) {
    if (row < 0)
        return -1;
    if (!filterActive())
        return ensureRow(row) ? row : -1;
    // A row already in the index needs no scan of the rows read after it.
    if (visibleValid_ && row < visible_.size())
        return visible_[row];
    // Adds one record per turn, since it is unknown how many must be read before the filter
    // accepts enough.
    while (fetchedVisibleRows().size() <= row)
        if (!ensureRow(static_cast<int>(rows_.size())))
            return -1;
    return visible_[row];
}

int TDataSet::FetchedRowCount() {
    if (!Active())
        return 0;
    if (!filterActive())
        return static_cast<int>(rows_.size());
    try {
        return static_cast<int>(fetchedVisibleRows().size());
    } catch (...) {
        // The read that fetched the record whose filter check fails has raised already; the
        // record waits unindexed and is checked again by the next read.
        return static_cast<int>(visible_.size());
    }
}

// Returns how many visible rows were really added, which is fewer than asked at the end of the
// result. With 100 rows present and 50 asked, the unfiltered case needs index 149.
int TDataSet::FetchMore(int rows) {
    const int before = FetchedRowCount();
    if (rows <= 0 || !Active())
        return 0;
    // Keeps before + rows within int even when the caller asks for the largest possible number.
    rows = std::min(rows, std::numeric_limits<int>::max() - before);
    if (!filterActive())
        ensureRow(before + rows - 1);
    else
        while (fetchedVisibleRows().size() < before + rows && ensureRow(static_cast<int>(rows_.size()))) {
        }
    return FetchedRowCount() - before;
}

// Without a current record it still gives one null value per field, so callers can index the
// result.
QVector<QVariant> TDataSet::CurrentValues() const {
    if (cur_ < 0)
        return QVector<QVariant>(FieldCount());
    return store_.copy(rows_[static_cast<size_t>(cur_)].slot);
}

// Reads any visible row without moving the current record. An edit in progress shows through,
// because it is made in the slot itself. A row or field out of range gives an invalid QVariant.
QVariant TDataSet::RowValue(int row, int field) {
    const int index = bufferIndexOfRow(row);
    if (index < 0 || field < 0 || field >= FieldCount())
        return QVariant();
    return store_.sharedValue(rows_[static_cast<size_t>(index)].slot, field);
}

// ---- navigation ------------------------------------------------------------------------

void TDataSet::First() {
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    visibleValid_ = false;  // FilterOptions or OnFilterRecord may have changed
    cur_ = nextAccepted(0);
    bof_ = true;
    eof_ = cur_ < 0;
    DataEvent(deDataSetChange);
    fire(AfterScroll);
}

void TDataSet::Last() {
    checkActive();
    CheckBrowseMode();
    fire(BeforeScroll);
    // The last record is known only when the cursor is used up, so this reads the whole result.
    fetchAll();
    cur_ = prevAccepted(static_cast<int>(rows_.size()) - 1);
    eof_ = true;
    bof_ = cur_ < 0;
    DataEvent(deDataSetChange);
    fire(AfterScroll);
}

// Returns the signed number of visible records really moved. From index 3 of five unfiltered rows,
// MoveBy(5) reaches index 4, finds nothing further, sets eof_ and returns 1.
int TDataSet::MoveBy(int distance) {
    checkActive();
    if (state_ != dsBrowse)  // a walk calls this per row: browsing needs no check
        CheckBrowseMode();
    fire(BeforeScroll);
    int moved = 0;
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        // The flags come back only when a step fails. Arriving on the last record therefore does
        // not set eof_ yet, and a loop that runs until the end still handles that record.
        bof_ = eof_ = false;
        while (distance > 0) {
            const int n = cur_ < 0 ? -1 : nextAccepted(cur_ + 1);
            if (n < 0) {
                eof_ = true;
                break;
            }
            cur_ = n;
            ++moved;
            --distance;
        }
        while (distance < 0) {
            const int p = cur_ <= 0 ? -1 : prevAccepted(cur_ - 1);
            if (p < 0) {
                bof_ = true;
                break;
            }
            cur_ = p;
            --moved;
            ++distance;
        }
        if (moved != 0)
            DataEvent(deDataSetScroll, nullptr, moved);
    }
    fire(AfterScroll);
    return moved;
}

// Counts from 1, with 0 for no record. Under a filter it checks each record up to the current one,
// so the cost grows with the position. The const_cast is needed because accepted() changes state_
// and overrideSlot_ for a moment.
int TDataSet::RecNo() const {
    if (cur_ < 0)
        return 0;
    if (!filterActive())
        return cur_ + 1;
    int n = 0;
    for (int i = 0; i <= cur_; ++i)
        if (const_cast<TDataSet*>(this)->accepted(i))
            ++n;
    return n;
}

void TDataSet::SetRecNo(int recNo) {
    checkActive();
    CheckBrowseMode();
    // A number below 1 or past the end is ignored without an error, though a pending edit has been
    // ended by then.
    if (recNo < 1)
        return;
    const int index = bufferIndexOfRow(recNo - 1);
    if (index >= 0)
        scrollTo(index);
}

void TDataSet::scrollTo(int index) {
    // Fired before cur_ changes, so a handler that throws leaves the position as it was.
    fire(BeforeScroll);
    const int distance = index - cur_;
    cur_ = index;
    bof_ = eof_ = false;
    DataEvent(deDataSetScroll, nullptr, distance);
    fire(AfterScroll);
}

// Needs the whole result in the buffer, so the first call on a large one is slow; under a filter
// only accepted records count.
int TDataSet::RecordCount() {
    checkActive();
    if (filterActive())
        return static_cast<int>(visibleRows().size());
    fetchAll();
    return static_cast<int>(rows_.size());
}

// "ID; NAME" gives two fields, as blanks around the names are trimmed. An unknown name raises
// through FieldByName().
QList<TField*> TDataSet::fieldList(const QString& names) const {
    QList<TField*> list;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list.append(FieldByName(n.trimmed()));
    return list;
}

// Searches from the first visible record, and all keys must match. A miss reads the result to its
// end. If there are fewer values than keys, the missing ones are null and match only null fields.
int TDataSet::findRecord(const QList<TField*>& keys, const QVariantList& values, TLocateOptions options) {
    for (int i = nextAccepted(0); i >= 0; i = nextAccepted(i + 1)) {
        const int slot = rows_[static_cast<size_t>(i)].slot;
        bool match = true;
        for (int k = 0; k < keys.size() && match; ++k)
            match = valuesMatch(store_.value(slot, keys[k]->Index()), values.value(k), options);
        if (match)
            return i;
    }
    return -1;
}

// A single key may come as a plain value, but several keys need a list, one value for each field
// in the same order.
static QVariantList keyList(const QVariant& keyValues, int count) {
    if (count > 1 || keyValues.typeId() == QMetaType::QVariantList)
        return keyValues.toList();
    return QVariantList{keyValues};
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    checkActive();
    CheckBrowseMode();
    // Resolved before BeforeScroll fires, so an unknown field name raises without a scroll having
    // been announced.
    const QList<TField*> keys = fieldList(keyFields);
    fire(BeforeScroll);
    const int i = findRecord(keys, keyList(keyValues, static_cast<int>(keys.size())), options);
    // A miss leaves cur_, bof_ and eof_ untouched.
    if (i < 0)
        return false;
    const int distance = i - cur_;
    cur_ = i;
    bof_ = eof_ = false;
    DataEvent(deDataSetScroll, nullptr, distance);
    fire(AfterScroll);
    return true;
}

// Searches like Locate() but without options, and neither moves the current record nor ends an
// edit. One result field gives its plain value, several give a list in the order named, and no
// match gives an invalid QVariant.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) {
    checkActive();
    const QList<TField*> keys = fieldList(keyFields);
    const QList<TField*> results = fieldList(resultFields);
    const int i = findRecord(keys, keyList(keyValues, static_cast<int>(keys.size())), 0);
    if (i < 0)
        return QVariant();
    const int slot = rows_[static_cast<size_t>(i)].slot;
    if (results.size() == 1)
        return store_.value(slot, results[0]->Index());
    QVariantList out;
    for (TField* f : results)
        out.append(store_.value(slot, f->Index()));
    return out;
}

// ---- fields ----------------------------------------------------------------------------

void TDataSet::fieldIndexError(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TField* TDataSet::FindField(const QString& name) const {
    return fieldIndex_.value(name.toUpper(), nullptr);
}

TField* TDataSet::FieldByName(const QString& name) const {
    if (TField* f = FindField(name))
        return f;
    DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
}

QStringList TDataSet::FieldNames() const {
    QStringList names;
    for (TField* f : fields_)
        names.append(f->FieldName);
    return names;
}

// Allowed only while closed, because store_ gets its number of columns from the field count at
// opening. The new field adds itself to fields_ in its constructor.
TField* TDataSet::AddCalcField(const QString& name, TFieldType type, int size) {
    if (Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    return new TField(this, name, type, size, fkCalculated);
}

bool TDataSet::hasCalcFields() const {
    if (!OnCalcFields)
        return false;
    for (TField* f : fields_)
        if (f->kind_ == fkCalculated)
            return true;
    return false;
}

// Runs OnCalcFields on one slot, whichever record is current. In state dsCalcFields,
// setFieldValue() writes to overrideSlot_ and takes calculated fields only. Call it only when
// hasCalcFields() is true, as the handler is not checked here.
void TDataSet::calculate(int slot) {
    // Cleared first, so a field the handler leaves alone becomes null instead of keeping its
    // result from the previous run.
    for (int i = 0; i < FieldCount(); ++i)
        if (fields_[i]->kind_ == fkCalculated)
            store_.setNull(slot, i);
    const int saved = overrideSlot_;
    const TDataSetState savedState = state_;
    overrideSlot_ = slot;
    state_ = dsCalcFields;
    try {
        OnCalcFields(this);
    } catch (...) {
        overrideSlot_ = saved;
        state_ = savedState;
        throw;
    }
    overrideSlot_ = saved;
    state_ = savedState;
}

// The value before the change: none for a new record, the value before the first cached edit for a
// modified one, the backup during an edit. The order matters: when a cached modification is edited
// again, its first original wins over editBackup_.
QVariant TDataSet::oldFieldValue(int index) const {
    if (overrideSlot_ >= 0 || cur_ < 0)
        return fieldValue(index);
    const Record& r = rows_[static_cast<size_t>(cur_)];
    if (r.status == usInserted || (state_ == dsInsert))
        return QVariant();
    if (r.status == usModified)
        return original(r).value(index);
    if (state_ == dsEdit)
        return editBackup_.value(index);
    return fieldValue(index);
}

void TDataSet::setFieldValue(TField* field, const QVariant& value) {
    const int index = field->Index();
    if (state_ == dsCalcFields) {
        if (field->kind_ != fkCalculated)
            DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName));
        store_.set(overrideSlot_, index, db::coerce(value, field->DataType()));
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field->ReadOnly)
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(field->FieldName));
    const int slot = rows_[static_cast<size_t>(cur_)].slot;
    const QVariant previous = store_.value(slot, index);
    // Stored before OnValidate runs, so the handler sees the new value through the field; if it
    // throws, the previous value goes back in.
    store_.set(slot, index, db::coerce(value, field->DataType()));
    if (field->OnValidate) {
        try {
            field->OnValidate(field);
        } catch (...) {
            store_.set(slot, index, previous);
            throw;
        }
    }
    modified_ = true;
    field->modified_ = true;
    // Recalculated before OnChange, so that handler and the sources already see calculated fields
    // that fit the new value.
    if (field->kind_ == fkData && hasCalcFields())
        calculate(rows_[static_cast<size_t>(cur_)].slot);
    if (field->OnChange)
        field->OnChange(field);
    DataEvent(deFieldChange, field);
}

// ---- editing ---------------------------------------------------------------------------

void TDataSet::setState(TDataSetState state) {
    if (state_ == state)
        return;
    state_ = state;
    // Each state starts as unmodified; CheckBrowseMode() decides by this flag between posting and
    // cancelling.
    modified_ = false;
    for (TField* f : fields_)
        f->modified_ = false;
    DataEvent(deUpdateState);
}

void TDataSet::CheckBrowseMode() {
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert) {
        // Must come before the test of modified_: controls write their text into the fields here,
        // which can be the first real change. An edit or insert without changes is cancelled, so
        // an untouched new row disappears again.
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord() {
    if (state_ != dsEdit && state_ != dsInsert)
        DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    DataEvent(deUpdateRecord);
}

void TDataSet::Insert() {
    insertRecord(false);
}

void TDataSet::Append() {
    insertRecord(true);
}

void TDataSet::insertRecord(bool append) {
    checkActive();
    CheckBrowseMode();
    fire(BeforeInsert);
    fire(BeforeScroll);
    int pos = append ? -1 : cur_;
    if (pos < 0) {
        // Rows still in the cursor would otherwise be added behind the new record. Insert() on an
        // empty dataset has cur_ = -1 and takes this way too.
        fetchAll();
        pos = static_cast<int>(rows_.size());
    }
    Record r;
    r.slot = store_.allocate();
    r.id = nextId_++;
    rows_.insert(rows_.begin() + pos, std::move(r));
    visibleValid_ = false;
    cur_ = pos;
    bof_ = false;
    eof_ = append;
    editBackup_.clear();
    setState(dsInsert);
    fire(OnNewRecord);
    // Values filled in by OnNewRecord are defaults and do not count as the user's change, so
    // leaving the row untouched still cancels it.
    modified_ = false;
    DataEvent(deDataSetChange);
    fire(AfterInsert);
    fire(AfterScroll);
}

void TDataSet::Edit() {
    checkActive();
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    // With no record to edit, an edit becomes an insert.
    if (IsEmpty()) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    // Taken before the first change, since edits overwrite the slot; Cancel() and the old values
    // given to WriteRecord() depend on it.
    editBackup_ = CurrentValues();
    setState(dsEdit);
    DataEvent(deRecordChange);
    fire(AfterEdit);
}

void TDataSet::Post() {
    checkActive();
    // Brings in the text held by controls before the required fields are checked, and raises
    // unless a record is being edited or inserted.
    UpdateRecord();
    fire(BeforePost);
    for (TField* f : fields_)
        if (f->Required && f->kind_ == fkData && f->IsNull())
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    if (!CachedUpdates)
        readBeforeWriting();
    // This reference is taken only after the remaining rows are read, because that grows rows_.
    Record& r = rows_[static_cast<size_t>(cur_)];
    if (CachedUpdates) {
        if (state_ == dsInsert) {
            r.status = usInserted;
            changed(r).seq = nextSeq_++;
        } else if (r.status == usUnmodified) {
            r.status = usModified;
            changed(r).original = editBackup_;
            changed(r).seq = nextSeq_++;
        }
    } else {
        // If this throws, the state and editBackup_ are still as they were, so the record stays in
        // edit and can be corrected or cancelled.
        WriteRecord(state_ == dsInsert ? ukInsert : ukModify, state_ == dsInsert ? QVector<QVariant>() : editBackup_,
                    store_.copy(r.slot));
    }
    editBackup_.clear();
    visibleValid_ = false;
    if (hasCalcFields())
        calculate(rows_[static_cast<size_t>(cur_)].slot);
    setState(dsBrowse);
    DataEvent(deDataSetChange);
    fire(AfterPost);
}

void TDataSet::Cancel() {
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    fire(BeforeCancel);
    if (state_ == dsInsert) {
        rows_.erase(rows_.begin() + cur_);
        visibleValid_ = false;
        // After the erase, cur_ is the index of the record that followed the new one. If no
        // accepted record is found from there on, the nearest one before it becomes current.
        const int next = nextAccepted(cur_);
        cur_ = next >= 0 ? next : prevAccepted(cur_ - 1);
        bof_ = eof_ = cur_ < 0;
    } else {
        store_.assign(rows_[static_cast<size_t>(cur_)].slot, editBackup_);
    }
    editBackup_.clear();
    setState(dsBrowse);
    DataEvent(deDataSetChange);
    fire(AfterCancel);
}

void TDataSet::Delete() {
    checkActive();
    // The new record was never posted, so dropping it is all there is to delete.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    DataEvent(deUpdateRecord);
    fire(BeforeDelete);
    fire(BeforeScroll);
    // Undoes an unposted edit first, so the values handed on as the old ones are those last
    // posted.
    if (state_ == dsEdit)
        store_.assign(rows_[static_cast<size_t>(cur_)].slot, editBackup_);
    if (!CachedUpdates)
        readBeforeWriting();
    Record& r = rows_[static_cast<size_t>(cur_)];
    if (CachedUpdates) {
        // A record inserted and deleted before updates are applied leaves no trace, as the
        // database never saw it. Any other record is copied to deleted_; if it was modified, it
        // keeps its first original, and only the delete is written.
        if (r.status != usInserted) {
            Record gone = r;
            if (gone.status == usUnmodified)
                changed(gone).original = store_.copy(gone.slot);
            gone.status = usDeleted;
            changed(gone).seq = nextSeq_++;
            // The position at the time of deletion, which CancelUpdates() uses to put the record
            // back.
            changed(gone).deletedAt = cur_;
            deleted_.push_back(std::move(gone));
        }
    } else {
        WriteRecord(ukDelete, r.status == usModified ? original(r) : store_.copy(r.slot), QVector<QVariant>());
    }
    rows_.erase(rows_.begin() + cur_);
    visibleValid_ = false;
    editBackup_.clear();
    // The record that moved up into the gap becomes current. If none follows, it is the one
    // before, with eof_ set, so that a loop deleting until the end stops.
    const int next = nextAccepted(cur_);
    if (next >= 0) {
        cur_ = next;
        bof_ = eof_ = false;
    } else {
        cur_ = prevAccepted(cur_ - 1);
        eof_ = true;
        bof_ = cur_ < 0;
    }
    setState(dsBrowse);
    DataEvent(deDataSetChange);
    fire(AfterDelete);
    fire(AfterScroll);
}

// The base version accepts each change without writing it anywhere.
void TDataSet::WriteRecord(TUpdateKind, const QVector<QVariant>&, const QVector<QVariant>&) {}

// Gives the record its entry in changes_ on first use. The record keeps an index, not a pointer,
// since changes_ may move when it grows; for the same reason the returned reference is good only
// until the next new entry. A copied record shares its entry with the source if it already has
// one.
TDataSet::Change& TDataSet::changed(Record& record) {
    if (record.change < 0) {
        record.change = static_cast<int>(changes_.size());
        changes_.emplace_back();
    }
    return changes_[static_cast<size_t>(record.change)];
}

const QVector<QVariant>& TDataSet::original(const Record& record) const {
    static const QVector<QVariant> none;
    return record.change < 0 ? none : changes_[static_cast<size_t>(record.change)].original;
}

// Empties the values but keeps the entry, so the other records' indexes and deletedAt stay valid.
void TDataSet::clearOriginal(Record& record) {
    if (record.change >= 0)
        changes_[static_cast<size_t>(record.change)].original.clear();
}

// ---- cached updates --------------------------------------------------------------------

bool TDataSet::UpdatesPending() const {
    // Deleted records are no longer in rows_, so they are asked about separately.
    if (!deleted_.empty())
        return true;
    for (const Record& r : rows_)
        if (r.status != usUnmodified)
            return true;
    return false;
}

TUpdateStatus TDataSet::UpdateStatus() const {
    if (cur_ < 0)
        return usUnmodified;
    return rows_[static_cast<size_t>(cur_)].status;
}

// Sends the cached changes but clears none of them. They stay pending until CommitUpdates(), so if
// a write throws midway the whole set is still there to be applied again.
void TDataSet::ApplyUpdates() {
    checkActive();
    CheckBrowseMode();
    readBeforeWriting();
    // Copies: a write that reads further rows grows rows_.
    std::vector<Record> changes;
    for (const Record& r : rows_)
        if (r.status != usUnmodified)
            changes.push_back(r);
    changes.insert(changes.end(), deleted_.begin(), deleted_.end());
    // Writes in the order the changes were first made: if the row with key 7 was deleted (seq 5)
    // and a new one with key 7 inserted (seq 6), the delete must run first or the key would exist
    // twice.
    std::stable_sort(changes.begin(), changes.end(),
                     [this](const Record& a, const Record& b) { return seqOf(a) < seqOf(b); });
    for (const Record& r : changes) {
        switch (r.status) {
        case usInserted: WriteRecord(ukInsert, QVector<QVariant>(), store_.copy(r.slot)); break;
        case usModified: WriteRecord(ukModify, original(r), store_.copy(r.slot)); break;
        case usDeleted: WriteRecord(ukDelete, original(r), QVector<QVariant>()); break;
        default: break;
        }
    }
}

// Writes nothing; it only makes the buffered values the new unmodified state, so call it after
// ApplyUpdates() has succeeded.
void TDataSet::CommitUpdates() {
    checkActive();
    for (Record& r : rows_) {
        r.status = usUnmodified;
        r.change = -1;
    }
    deleted_.clear();
    changes_.clear();
}

void TDataSet::CancelUpdates() {
    checkActive();
    // Ends an edit in progress and does nothing in browse state.
    Cancel();
    // Goes backwards, so that erasing a record does not shift those still to be visited.
    for (size_t i = rows_.size(); i-- > 0;) {
        Record& r = rows_[i];
        if (r.status == usInserted) {
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (r.status == usModified) {
            store_.assign(r.slot, original(r));
            clearOriginal(r);
            r.status = usUnmodified;
        }
    }
    // Last deleted, first restored, so each position fits the list as it was. From A, B, C,
    // deleting A and then B notes position 0 twice; putting back B at 0 and then A at 0 gives A,
    // B, C again.
    for (auto it = deleted_.rbegin(); it != deleted_.rend(); ++it) {
        Record r = *it;
        store_.assign(r.slot, original(r));
        clearOriginal(r);
        r.status = usUnmodified;
        // Capped at the end, because inserted records removed above may have left fewer rows than
        // there were at the deletion.
        const int at = std::min(r.change < 0 ? 0 : changes_[static_cast<size_t>(r.change)].deletedAt,
                                static_cast<int>(rows_.size()));
        rows_.insert(rows_.begin() + at, std::move(r));
    }
    deleted_.clear();
    visibleValid_ = false;
    // By index: a handler that reads further rows grows rows_.
    if (hasCalcFields())
        for (size_t i = 0; i < rows_.size(); ++i)
            calculate(rows_[i].slot);
    if (cur_ >= static_cast<int>(rows_.size()))
        cur_ = prevAccepted(static_cast<int>(rows_.size()) - 1);
    if (cur_ < 0)
        cur_ = nextAccepted(0);
    bof_ = cur_ <= 0;
    eof_ = cur_ < 0;
    DataEvent(deDataSetChange);
}

// ---- bookmarks -------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const {
    // An id stays with its record while inserts and deletes shift the indexes; 0 means no record.
    return cur_ >= 0 ? rows_[static_cast<size_t>(cur_)].id : 0;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const {
    if (!Active() || bookmark == 0)
        return false;
    // Searching the fetched rows is enough, since a bookmark is only taken from a record already
    // in the buffer.
    return std::any_of(rows_.begin(), rows_.end(), [&](const Record& r) { return r.id == bookmark; });
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
    checkActive();
    // Done before the search, because cancelling an insert removes its row and shifts the indexes
    // behind it.
    CheckBrowseMode();
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
        if (rows_[static_cast<size_t>(i)].id == bookmark) {
            scrollTo(i);
            return;
        }
    DatabaseError(QStringLiteral("Record not found"));
}

// ---- controls --------------------------------------------------------------------------

void TDataSet::DisableControls() {
    // Calls nest. Only the outermost one notes the state, with which EnableControls() later
    // compares.
    if (disableCount_++ == 0)
        disableState_ = state_;
}

void TDataSet::EnableControls() {
    // A call without a matching DisableControls() is ignored, and inner calls of a nest only count
    // down.
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    // Events in between were swallowed, so the difference between then and now decides what to
    // report: opened or closed, or merely another state. An open dataset then reports its rows as
    // changed in any case.
    const bool wasActive = disableState_ != dsInactive;
    if (wasActive != Active())
        DataEvent(deActiveChange);
    else if (disableState_ != state_)
        DataEvent(deUpdateState);
    if (Active())
        DataEvent(deDataSetChange);
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int distance) {
    // deUpdateRecord passes even while controls are disabled; without it Post() would miss text
    // that a control still holds.
    if ((disableCount_ > 0 && event != deUpdateRecord) || dataSources_.isEmpty())
        return;
    // A const copy: a source may detach itself while told, and iterating a const list
    // allocates nothing.
    const QList<TDataSource*> sources = dataSources_;
    // The check skips a source that was removed by the handler of an earlier one in this same
    // round.
    for (TDataSource* source : sources)
        if (dataSources_.contains(source))
            source->DataEvent(event, field, distance);
}

void TDataSet::addDataSource(TDataSource* source) {
    dataSources_.append(source);
}

void TDataSet::removeDataSource(TDataSource* source) {
    dataSources_.removeAll(source);
}
