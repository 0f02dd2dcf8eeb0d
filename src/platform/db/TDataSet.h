#pragma once

// The dataset: an open result kept as a buffer of rows, read lazily from the engine's cursor
// as the dataset moves forward (RecordCount and Last read all; a grid reads ahead in batches
// through FetchMore and shows FetchedRowCount rows), with the VCL's states,
// events (in the VCL's order), navigation, fields, filters, bookmarks, cached updates and
// data links. A derived class supplies the cursor and writes changed records.
//
// Writing: with CachedUpdates, Post and Delete only mark the buffer; ApplyUpdates writes
// every change in the order it was made and leaves the cache as it is, on success (until
// CommitUpdates) and on failure (so the caller can roll back and let the user retry).
// Without CachedUpdates, Post and Delete write at once; a failing write leaves the record
// and the state as they were.

#include <deque>
#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include "platform/db/DBTypes.h"
#include "platform/db/Engine.h"
#include "platform/db/RowStore.h"
#include "platform/rtl/TComponent.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TField.h"

namespace db {
class FilterExpression;
}

class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner = nullptr);
    ~TDataSet() override;
    QString ClassName() const override { return QStringLiteral("TDataSet"); }

    // Opening. A failing Open leaves the dataset closed.
    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    // Reads the rows again, keeping the position when it still exists.
    void Refresh();

    // Navigation.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const;  // 1-based; 0 when empty
    void SetRecNo(int recNo);
    int RecordCount();
    bool IsEmpty() const { return cur_ < 0 && state_ != dsInsert; }
    // keyFields "A;B"; keyValues a value, or a QVariantList with one value per field.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    // The result field's value (a QVariantList for "A;B") of the first matching record,
    // without moving; null when none matches.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // Fields, in result order; names compare without regard to case.
    const QList<TField*>& Fields() const { return fields_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Field(int index) const {  // raises EListError out of range
        if (index < 0 || index >= fields_.size())
            fieldIndexError(index);
        return fields_[index];
    }
    TField* FindField(const QString& name) const;
    TField* FieldByName(const QString& name) const;  // raises EDatabaseError
    QStringList FieldNames() const;

    // Editing.
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit or insert.
    void CheckBrowseMode();
    // Asks the controls to write their text into the fields (before Post).
    void UpdateRecord();
    bool Modified() const { return modified_; }

    // Cached updates.
    bool CachedUpdates = false;
    bool UpdatesPending() const;
    void ApplyUpdates();
    void CommitUpdates();
    void CancelUpdates();
    TUpdateStatus UpdateStatus() const;

    // Filters: Filter is an expression such as "UF = 'SP' AND VALOR > 10" (a string ending
    // in "*" matches a prefix); OnFilterRecord decides too when Filtered is set.
    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions = 0;

    // Bookmarks.
    TBookmark GetBookmark() const;
    void GotoBookmark(TBookmark bookmark);
    void FreeBookmark(TBookmark) {}
    bool BookmarkValid(TBookmark bookmark) const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(TBookmark bookmark) { GotoBookmark(bookmark); }

    // Controls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Row access for grids: row is 0-based among the visible records (filter applied),
    // field an index into Fields. Reads the buffer without moving; a row not read yet is read
    // from the cursor first; a text read here is kept for the next read of the same cell.
    // RowCount counts every record, as RecordCount does.
    int RowCount() { return RecordCount(); }
    QVariant RowValue(int row, int field);
    // The visible records read from the cursor so far, without reading more.
    int FetchedRowCount();
    // False once the cursor has given its last row.
    bool CanFetchMore() const { return cursor_ != nullptr; }
    // Reads until `rows` more visible records are in the buffer or the result ends; returns
    // how many were added.
    int FetchMore(int rows);
    // The current record's values in field order.
    QVector<QVariant> CurrentValues() const;
    // The number of records (count) or the total of a numeric data field (otherwise) computed
    // by the engine over the open result, without reading the rows still to be read; false
    // when the dataset has to add up what it holds instead: every row read already, a cached
    // change, a filter, a field of the dataset's own, or an engine that cannot be asked.
    bool EngineSummary(bool count, const TField* field, QVariant* result);
    int CurrentRow() const { return RecNo() - 1; }

    // Calculated fields are persistent fields of kind fkCalculated; OnCalcFields fills them
    // for each record, in dsCalcFields state.
    TField* AddCalcField(const QString& name, TFieldType type, int size = 0);

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;

protected:
    // The result to show; raises on failure.
    virtual std::unique_ptr<db::Cursor> OpenCursor() = 0;
    // Writes one change. oldValues/newValues are in field order; the default keeps it local.
    virtual void WriteRecord(TUpdateKind kind, const QVector<QVariant>& oldValues, const QVector<QVariant>& newValues);
    // True when an open dataset must be reopened by Open (its SQL changed).
    virtual bool NeedsReopen() const { return false; }
    // Runs after the cursor is dropped at Close.
    virtual void CloseCursor() {}
    // One value of "SELECT expression" over the open result, or false.
    virtual bool AggregateOpenResult(const QString& expression, QVariant* result);
    void DataEvent(TDataEvent event, TField* field = nullptr, int distance = 0);
    // Closes without firing events; a derived destructor calls it first.
    void CloseForDestroy();
    [[noreturn]] void DatabaseError(const QString& message) const;

private:
    [[noreturn]] static void fieldIndexError(int index);
    friend class TField;
    friend class TDataSource;
    // What a cached change keeps of a record; most records never have one.
    struct Change {
        QVector<QVariant> original;  // as read, for modified and deleted records
        qint64 seq = 0;              // order of the first cached change
        int deletedAt = 0;           // position before a cached delete
    };
    // Trivially copied and destroyed, and sixteen bytes: a result of many rows is read, grown
    // and freed quickly.
    struct Record {
        int slot = 0;     // the row's values in the store
        int change = -1;  // index into changes_, or none
        qint64 id : 56 = 0;
        TUpdateStatus status : 8 = usUnmodified;
    };
    static_assert(sizeof(Record) == 16);
    Change& changed(Record& record);
    const QVector<QVariant>& original(const Record& record) const;
    qint64 seqOf(const Record& record) const {
        return record.change < 0 ? 0 : changes_[static_cast<size_t>(record.change)].seq;
    }
    void clearOriginal(Record& record);

    void insertRecord(bool append);
    void openInternal();
    void closeInternal();
    void bindFields(const QVector<db::ColumnInfo>& columns);
    bool ensureRow(int index);
    void fetchAll();
    void readBeforeWriting();
    bool accepted(int index);
    bool filterActive() const;
    int nextAccepted(int from);
    int prevAccepted(int from);
    int bufferIndexOfRow(int row);
    void calculate(int slot);
    bool hasCalcFields() const;
    int findRecord(const QList<TField*>& keys, const QVariantList& values, TLocateOptions options);
    QList<TField*> fieldList(const QString& names) const;
    void rebuildFieldIndex();
    void scrollTo(int index);
    const QVector<int>& fetchedVisibleRows();
    const QVector<int>& visibleRows();
    void fire(const TDataSetNotifyEvent& event) {
        if (event)
            event(this);
    }
    void checkActive() const;
    void setState(TDataSetState state);
    void addDataSource(TDataSource* source);
    void removeDataSource(TDataSource* source);

    // Field access for TField.
    QVariant fieldValue(int index) const {
        const int slot = overrideSlot_ >= 0 ? overrideSlot_ : cur_ >= 0 ? rows_[static_cast<size_t>(cur_)].slot : -1;
        return slot >= 0 && index >= 0 && index < FieldCount() ? store_.value(slot, index) : QVariant();
    }
    QVariant oldFieldValue(int index) const;
    void setFieldValue(TField* field, const QVariant& value);

    TDataSetState state_ = dsInactive;
    bool closingForDestroy_ = false;
    std::unique_ptr<db::Cursor> cursor_;
    std::vector<db::ColumnRead> readColumns_;  // the data fields and the result columns they read
    // Records move as the vector grows: hold indexes or slots, not references, across a read.
    std::vector<Record> rows_;
    std::vector<Record> deleted_;
    std::deque<Change> changes_;  // of the records with cached changes
    int cur_ = -1;
    bool bof_ = true, eof_ = true;
    bool modified_ = false;
    QVector<QVariant> editBackup_;
    QList<TField*> fields_;
    QHash<QString, TField*> fieldIndex_;
    db::RowStore store_;
    int overrideSlot_ = -1;  // record under OnCalcFields / OnFilterRecord
    qint64 nextId_ = 1, nextSeq_ = 1;
    QString filter_;
    bool filtered_ = false;
    std::unique_ptr<db::FilterExpression> filterExpr_;
    // Indexes of the accepted records among rows_[0, visibleScanned_).
    QVector<int> visible_;
    int visibleScanned_ = 0;
    bool visibleValid_ = false;
    int disableCount_ = 0;
    TDataSetState disableState_ = dsInactive;
    QList<TDataSource*> dataSources_;
};
