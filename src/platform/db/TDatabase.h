#pragma once

// A database session, found by the queries through its DatabaseName ("Data_Base" is the
// module's shared one). It either adopts the host's connection through SetHandle (see
// HostHandle.h: no login, no AfterConnect, and detaching never closes the host's
// connection) or opens a connection of its own from Params through db::openConnection
// (see Engine.h), after which AfterConnect fires.

#include <memory>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/DBTypes.h"
#include "platform/db/Engine.h"
#include "platform/db/HostHandle.h"
#include "platform/rtl/TComponent.h"

class TDataSet;

class TDatabase : public TComponent {
public:
    explicit TDatabase(TComponent* owner = nullptr);
    ~TDatabase() override;
    QString ClassName() const override { return QStringLiteral("TDatabase"); }

    QString DatabaseName;
    QString DriverName;
    QString SessionName = QStringLiteral("Default");
    bool LoginPrompt = false;

    // "NAME=value" lines; they cannot change while connected.
    const QStringList& Params() const { return params_; }
    void SetParams(const QStringList& params);
    QString ParamValue(const QString& name) const;

    bool Connected() const;
    void SetConnected(bool connected) { connected ? Open() : Close(); }
    void Open();
    // Closes the datasets on this database, then the connection (an adopted one is only
    // released).
    void Close();

    KevraDbHandle* Handle() const { return handle_; }
    // Attaches to the host's connection, or detaches with nullptr. Raises EDatabaseError
    // "Invalid database handle" or "Database handle owned by a different session".
    void SetHandle(KevraDbHandle* handle);

    void StartTransaction();  // raises while a transaction is in progress
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Runs one statement without a dataset; the rows affected.
    qint64 Execute(const QString& sql);

    TNotifyEvent AfterConnect;

    int DataSetCount() const { return static_cast<int>(dataSets_.size()); }
    TDataSet* DataSets(int index) const { return dataSets_.at(index); }
    void CloseDataSets();

    // The engine connection, opening one from Params when neither attached nor connected.
    db::Connection& Connection();

    // The database of this name (without regard to case): the connected one first.
    static TDatabase* FindDatabase(const QString& name);

private:
    friend class TQuery;
    void registerDataSet(TDataSet* dataSet);
    void unregisterDataSet(TDataSet* dataSet);

    QStringList params_;
    std::unique_ptr<db::Connection> connection_;
    KevraDbHandle* handle_ = nullptr;
    QList<TDataSet*> dataSets_;
};
