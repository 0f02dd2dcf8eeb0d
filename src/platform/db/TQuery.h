#pragma once

// A query on a database found by DatabaseName (or set directly). Parameters come from the
// SQL text (":name"; "::" is a literal colon; a name used several times is one parameter)
// and keep their values while the text keeps their names. With DataSource set, the query is
// the detail of that source's dataset: parameters never assigned take the master's fields of
// the same name, and the query reopens when the master moves.
//
// Editing goes through UpdateObject: ModifySQL, InsertSQL and DeleteSQL with ":NAME" for a
// field's new value and ":OLD_NAME" for its old one. Without an update object, or with
// statements that are empty or only comments, edits stay in the dataset.

#include <memory>

#include <QString>
#include <QStringList>

#include "platform/db/TDataSet.h"
#include "platform/db/TParams.h"

class TDatabase;
class TUpdateSQL;

class TQuery : public TDataSet {
public:
    explicit TQuery(TComponent* owner = nullptr);
    ~TQuery() override;
    QString ClassName() const override { return QStringLiteral("TQuery"); }

    QString DatabaseName;
    // The database in use: the one set directly, else the one named DatabaseName.
    TDatabase* Database() const;
    void SetDatabase(TDatabase* database);

    QStringList SQL;
    TParams& Params();
    int ParamCount() { return Params().Count(); }
    TParam* ParamByName(const QString& name) { return Params().ParamByName(name); }

    void Prepare();
    void UnPrepare() { prepared_ = false; }
    bool Prepared() const { return prepared_; }
    // Runs a statement without a result set (or a block); OUT parameters are written back.
    void ExecSQL();
    qint64 RowsAffected() const { return rowsAffected_; }

    TUpdateSQL* UpdateObject() const { return updateObject_; }
    void SetUpdateObject(TUpdateSQL* updateObject);

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* master);

    // The engine connection of Database(), connecting it when needed.
    db::Connection& EngineConnection();

protected:
    std::unique_ptr<db::Cursor> OpenCursor() override;
    void WriteRecord(TUpdateKind kind, const QVector<QVariant>& oldValues, const QVector<QVariant>& newValues) override;
    bool NeedsReopen() const override;
    void CloseCursor() override;
    bool AggregateOpenResult(const QString& expression, QVariant* result) override;

private:
    class MasterLink;
    void syncParams();
    db::ParamList engineParams();
    void masterChanged();

    TDatabase* database_ = nullptr;
    TDatabase* openedOn_ = nullptr;
    TParams params_;
    QString parsedSql_;
    QString openedSql_;
    db::ParamList openedParams_;  // as the open result was asked for
    bool prepared_ = false;
    qint64 rowsAffected_ = -1;
    TUpdateSQL* updateObject_ = nullptr;
    std::unique_ptr<MasterLink> masterLink_;
    QVector<QVariant> masterValues_;
};
