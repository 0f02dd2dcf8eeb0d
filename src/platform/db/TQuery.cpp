/*
 * Runs the text in SQL on a database, as an open cursor or a plain execution, and can follow a
 * master dataset. syncParams brings the parameter list in line with the text before each run,
 * engineParams fills unbound parameters from the master, and returned values go back into the
 * list. OpenCursor records the text and values it opened with, which AggregateOpenResult,
 * NeedsReopen and masterChanged later reuse or compare.
 */
#include "platform/db/TQuery.h"

#include "platform/rtl/Exception.h"
#include "platform/db/SqlParams.h"
#include "platform/db/TDataLink.h"
#include "platform/db/TDatabase.h"
#include "platform/db/TUpdateSQL.h"

// All three events lead to masterChanged, which decides by value whether a reopen is needed.
class TQuery::MasterLink : public TDataLink {
public:
    explicit MasterLink(TQuery* detail) : detail_(detail) {}
    void ActiveChanged() override { detail_->masterChanged(); }
    void DataSetChanged() override { detail_->masterChanged(); }
    void DataSetScrolled(int) override { detail_->masterChanged(); }

private:
    TQuery* detail_;
};

TQuery::TQuery(TComponent* owner) : TDataSet(owner) {}

TQuery::~TQuery() {
    // Closed here because virtual calls made from the base destructor would no longer reach
    // TQuery's overrides.
    CloseForDestroy();
    if (updateObject_)
        updateObject_->dataSet_ = nullptr;
}

TDatabase* TQuery::Database() const {
    if (database_)
        return database_;
    return TDatabase::FindDatabase(DatabaseName);
}

void TQuery::SetDatabase(TDatabase* database) {
    if (database_ == database)
        return;
    // Closing first lets an open result go while database_ still holds the old database.
    Close();
    database_ = database;
}

db::Connection& TQuery::EngineConnection() {
    TDatabase* db = Database();
    if (!db)
        DatabaseError(QStringLiteral("Unknown database: %1").arg(DatabaseName));
    return db->Connection();
}

void TQuery::syncParams() {
    const QString text = SQL.join(QLatin1Char('\n'));
    if (text == parsedSql_)
        return;
    params_.Rebuild(db::SqlParams::parse(text).names);
    parsedSql_ = text;
    prepared_ = false;
}

TParams& TQuery::Params() {
    syncParams();
    return params_;
}

void TQuery::Prepare() {
    syncParams();
    EngineConnection();
    prepared_ = true;
}

// list and params_ share indexes, as toEngine appends one entry per parameter in order. The
// master's value goes only into the list: an unbound ID with the master at 7 sends 7, yet stays
// unbound and follows the next move.
db::ParamList TQuery::engineParams() {
    db::ParamList list = params_.toEngine();
    TDataSet* master = masterLink_ ? masterLink_->DataSet() : nullptr;
    if (master && master->Active())
        for (int i = 0; i < params_.Count(); ++i)
            if (!params_[i]->Bound())
                if (TField* f = master->FindField(params_[i]->Name)) {
                    list[i].value = f->Value();
                    list[i].type = db::toEngineType(f->DataType());
                }
    return list;
}

std::unique_ptr<db::Cursor> TQuery::OpenCursor() {
    syncParams();
    TDatabase* db = Database();
    db::Connection& connection = EngineConnection();
    db::ParamList list = engineParams();
    masterValues_.clear();
    for (const db::Param& p : list)
        masterValues_.append(p.value);
    const QString text = SQL.join(QLatin1Char('\n'));
    // Copied before execute, because list also brings back returned values.
    openedParams_ = list;
    db::ExecResult result = connection.execute(text, list);
    params_.fromEngine(list);
    rowsAffected_ = result.rowsAffected;
    db->registerDataSet(this);
    openedOn_ = db;
    openedSql_ = text;
    return std::move(result.cursor);
}

void TQuery::CloseCursor() {
    if (openedOn_)
        openedOn_->unregisterDataSet(this);
    openedOn_ = nullptr;
}

// The newline before the closing parenthesis keeps a trailing "--" comment in the text from
// swallowing it. False means that there was no open result, no row, or a database error.
bool TQuery::AggregateOpenResult(const QString& expression, QVariant* result) {
    if (!openedOn_)
        return false;
    // The open text as a subquery, with the parameter values it was opened with; a text that
    // cannot stand there (a trailing ";", FOR UPDATE) leaves the sum to the dataset.
    const QString sql = QStringLiteral("SELECT %1 FROM (\n%2\n)").arg(expression, openedSql_);
    // A copy, so that openedParams_ stays as opened for the next aggregate.
    db::ParamList list = openedParams_;
    try {
        db::ExecResult r = EngineConnection().execute(sql, list);
        if (!r.cursor || !r.cursor->fetch())
            return false;
        *result = r.cursor->value(0);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

bool TQuery::NeedsReopen() const {
    return SQL.join(QLatin1Char('\n')) != openedSql_;
}

void TQuery::ExecSQL() {
    syncParams();
    db::Connection& connection = EngineConnection();
    db::ParamList list = engineParams();
    db::ExecResult result = connection.execute(SQL.join(QLatin1Char('\n')), list);
    params_.fromEngine(list);
    rowsAffected_ = result.rowsAffected;
}

void TQuery::SetUpdateObject(TUpdateSQL* updateObject) {
    if (updateObject_)
        updateObject_->dataSet_ = nullptr;
    updateObject_ = updateObject;
    if (updateObject_)
        updateObject_->dataSet_ = this;
}

void TQuery::WriteRecord(TUpdateKind kind, const QVector<QVariant>& oldValues, const QVector<QVariant>& newValues) {
    if (updateObject_)
        updateObject_->Apply(kind, oldValues, newValues);
}

TDataSource* TQuery::DataSource() const {
    return masterLink_ ? masterLink_->DataSource() : nullptr;
}

void TQuery::SetDataSource(TDataSource* master) {
    if (master && master->DataSet() == this)
        DatabaseError(QStringLiteral("Circular datalinks are not allowed"));
    if (!master) {
        masterLink_.reset();
        return;
    }
    if (!masterLink_)
        masterLink_ = std::make_unique<MasterLink>(this);
    masterLink_->SetDataSource(master);
}

// A reopen happens only when some parameter value differs from masterValues_, so moving between
// master rows with equal values costs no query. While the master is inserting, the detail keeps
// its rows.
void TQuery::masterChanged() {
    if (!Active() || !masterLink_)
        return;
    TDataSet* master = masterLink_->DataSet();
    if (!master || !master->Active() || master->State() == dsInsert)
        return;
    syncParams();
    const db::ParamList list = engineParams();
    // Nullness is compared apart from the value, so a null and a non-null value never count as the
    // same.
    bool same = list.size() == masterValues_.size();
    for (int i = 0; same && i < list.size(); ++i)
        same = list[i].value == masterValues_[i] && list[i].value.isNull() == masterValues_[i].isNull();
    if (same)
        return;
    // Controls stay disabled across Close and Open, and both the normal and the failing path must
    // enable them again.
    DisableControls();
    try {
        Close();
        Open();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}
