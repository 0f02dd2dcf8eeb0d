#pragma once

// ODBC through QtSql's QODBC driver, for an installation whose server is reached over ODBC:
// SQL goes to the server unchanged; ":name" markers become "?" and are bound positionally
// (a name used several times is bound at each of its places).

#include <memory>

#include <QString>

#include "platform/db/Engine.h"

namespace db {

class OdbcConnection : public Connection {
public:
    static std::unique_ptr<OdbcConnection> open(const QString& connectionString, const QString& user = QString(),
                                                const QString& password = QString());
    // Adopts the registered QSqlDatabase connectionName; close() leaves it open.
    static std::unique_ptr<OdbcConnection> adopt(const QString& connectionName);
    ~OdbcConnection() override;

    ExecResult execute(const QString& sql, ParamList& params) override;
    void startTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return inTransaction_; }
    bool isOpen() const override { return open_; }
    void close() override;

    QString connectionName() const { return connectionName_; }

private:
    OdbcConnection() = default;

    QString connectionName_;
    bool adopted_ = false;
    bool open_ = false;
    bool inTransaction_ = false;
};

}  // namespace db
