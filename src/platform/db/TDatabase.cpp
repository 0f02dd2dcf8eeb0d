/*
 * Keeps one connection_ per database, either opened from params_ or adopted through a handle, and
 * a process-side list of databases searched by name. Statements and transaction calls reach the
 * engine through Connection(), which opens on demand. Close is the common way down: the
 * destructor, a failed AfterConnect and a change of handle all go through it, and it closes the
 * registered datasets before the connection they use.
 */
#include "platform/db/TDatabase.h"

#include <QSqlDatabase>

#include "platform/rtl/Exception.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TDataSet.h"

namespace {

// Every TDatabase of this copy of the library, in creation order.
QList<TDatabase*>& allDatabases() {
    static QList<TDatabase*> list;
    return list;
}

}  // namespace

TDatabase::TDatabase(TComponent* owner) : TComponent(owner) {
    allDatabases().append(this);
}

TDatabase::~TDatabase() {
    // Leaves the list before closing, so FindDatabase cannot return a half-destroyed database to
    // code that runs during Close.
    allDatabases().removeAll(this);
    Close();
}

TDatabase* TDatabase::FindDatabase(const QString& name) {
    TDatabase* found = nullptr;
    for (TDatabase* d : allDatabases())
        if (d->DatabaseName.compare(name, Qt::CaseInsensitive) == 0) {
            if (d->Connected())
                return d;
            // Remembers the first match that is not connected, as a fallback when no connected one
            // turns up; with no match at all the result is null.
            if (!found)
                found = d;
        }
    return found;
}

void TDatabase::SetParams(const QStringList& params) {
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
    params_ = params;
}

QString TDatabase::ParamValue(const QString& name) const {
    for (const QString& line : params_) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Splits at the first '=', so "A=b=c" gives "b=c" for A. Lines without a name are skipped,
        // the first match wins, and spaces around the name count.
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

bool TDatabase::Connected() const {
    return connection_ && connection_->isOpen();
}

void TDatabase::Open() {
    if (Connected())
        return;
    connection_ = db::openConnection(params_);
    // A session whose set-up failed is not left open: later statements would run without it.
    if (AfterConnect) {
        try {
            AfterConnect(this);
        } catch (...) {
            Close();
            throw;
        }
    }
}

void TDatabase::Close() {
    CloseDataSets();
    if (connection_) {
        connection_->close();
        connection_.reset();
    }
    handle_ = nullptr;
}

void TDatabase::CloseDataSets() {
    // Walks a copy, so a dataset that unregisters itself while closing does not disturb the loop.
    for (TDataSet* ds : QList<TDataSet*>(dataSets_))
        ds->Close();
}

void TDatabase::SetHandle(KevraDbHandle* handle) {
    // Only a repeated non-null handle is a no-op; null goes on to Close, which also ends a
    // connection opened from params_.
    if (handle == handle_ && handle)
        return;
    // The old connection goes before the new handle is checked, so a rejected handle leaves the
    // database closed with handle_ null.
    Close();
    if (!handle)
        return;
    if (handle->magic != KEVRA_DB_HANDLE_MAGIC || handle->version < 1 || !handle->connectionName)
        throw EDatabaseError(QStringLiteral("Invalid database handle"));
    const QString session = QString::fromUtf8(handle->sessionName ? handle->sessionName : "");
    if (session.compare(SessionName, Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("Database handle owned by a different session"));
    const QString name = QString::fromUtf8(handle->connectionName);
    // Passing false looks the connection up without opening it. An unknown name yields no driver
    // name and ends in the exception below.
    const QString driver = QSqlDatabase::database(name, false).driverName();
    if (driver == QLatin1String("QSQLITE"))
        connection_ = db::SqliteConnection::adopt(name);
    else if (driver.startsWith(QLatin1String("QODBC")))
        connection_ = db::OdbcConnection::adopt(name);
    else
        throw EDatabaseError(QStringLiteral("Invalid database handle"));
    handle_ = handle;
}

db::Connection& TDatabase::Connection() {
    if (!Connected())
        Open();
    return *connection_;
}

void TDatabase::StartTransaction() {
    db::Connection& c = Connection();
    if (c.inTransaction())
        throw EDatabaseError(QStringLiteral("A user transaction is already in progress."));
    c.startTransaction();
}

void TDatabase::Commit() {
    Connection().commit();
}

void TDatabase::Rollback() {
    Connection().rollback();
}

bool TDatabase::InTransaction() const {
    // Tests Connected() first rather than calling Connection(), so merely asking never opens a
    // connection.
    return Connected() && connection_->inTransaction();
}

qint64 TDatabase::Execute(const QString& sql) {
    db::ParamList none;
    return Connection().execute(sql, none).rowsAffected;
}

void TDatabase::registerDataSet(TDataSet* dataSet) {
    if (!dataSets_.contains(dataSet))
        dataSets_.append(dataSet);
}

void TDatabase::unregisterDataSet(TDataSet* dataSet) {
    dataSets_.removeAll(dataSet);
}
